// The canvases of the driving scene, on a 1920 x 1080 reference screen.
#include "tools/farm/hud.h"

#include <cmath>
#include <string>

#include "tools/farm/parts.h"

namespace furrow::farm {

namespace {

using Colour = std::vector<double>;
// Colours are red, green, blue and alpha in 0..1. An alpha below 1 leaves the scene visible
// through the shape, as with the HUD buttons at 0.62 and the shade at 0.6.
const Colour kCream{1.0, 0.97, 0.88, 1};
const Colour kHudButton{0.06, 0.08, 0.1, 0.62};
const Colour kWood{0.24, 0.15, 0.08, 0.96};
const Colour kGreen{0.3, 0.65, 0.2, 1};
const Colour kOrange{0.9, 0.55, 0.15, 1};
const Colour kRed{0.72, 0.2, 0.14, 1};
const Colour kBlue{0.2, 0.45, 0.75, 1};
const Colour kShade{0, 0, 0, 0.6};

// Anchors are fractions of the parent with y growing upwards, so an offset from a top anchor has a
// negative y to come down into the screen, and one from a right anchor a negative x.
const Vec2 kTopLeft{0, 1};
const Vec2 kTopRight{1, 1};
const Vec2 kBottomLeft{0, 0};
const Vec2 kBottomRight{1, 0};
const Vec2 kCentre{0.5, 0.5};
const Vec2 kTop{0.5, 1};

// The game canvas's button row runs along the top, right of the banner at the top left (a fixed
// size in pixels, so wider in canvas units on a smaller screen) and within the canvas's width
// down to 4:3. The minimap sits at the left under the banner, clear of the row and of the
// lever at the right.
constexpr double kRowStart = 660;
// A step of 146 leaves a gap of 6 between buttons 140 wide. The row has slots 0 to 6, the last at
// 660 + 6 * 146 = 1536, so a wider step or another slot moves its end towards the canvas's right
// edge.
constexpr double kRowStep = 146;
const Vec2 kButtonSize{140, 110};

// Gives a one-entry list of bindings to the scene's controller. The method is only a string here,
// so the compiler can't catch a misspelt one; names such as "DaynNightButton" and "onEndDrag" have
// to stay exactly as they are spelt.
Json onClick(const std::string& method) {
    return Json::array({binding(kHandler, "GamePlayHandler", method)});
}

Json label(const std::string& name, const std::string& content, int size, const Rect& rect,
           const Colour& colour = kCream, int alignment = 4) {
    Json o = uiObject(name, rect);
    withComponent(o, text(content, size, colour, alignment));
    return o;
}

// Images that are only decoration pass false for raycast, so they don't take the touches meant for
// the control they lie on. Backdrops, covers and things to press keep the default.
Json panelImage(const std::string& name, const Rect& rect, const Colour& colour,
                bool raycast = true) {
    Json o = uiObject(name, rect);
    withComponent(o, image(colour, raycast));
    return o;
}

// Uses the same rectangle as the lever, so all three pedals lie on top of each other beneath it;
// move or resize them together. The kinds passed in this file are 0 to 2 here and 3 to 5 through
// pedalButton, one for each control.
Json pedal(const std::string& name, int kind) {
    Json o = uiObject(name, anchored(kBottomRight, {-200, 330}, {150, 520}));
    withComponent(o, Json{{"type", "PedalControl"}, {"kind", kind}});
    return o;
}

// The drive lever: a tall slider, reverse at the bottom, neutral at 0.2, full ahead at the top.
Json lever() {
    // The slider refers to its own children by full scene path, so the object name "FSlider" and
    // the child names "Fill" and "Handle" must agree with hud::kLever and the two suffixes below.
    const std::string path = hud::kLever;
    Json o = uiObject("FSlider", anchored(kBottomRight, {-200, 330}, {150, 520}));
    withComponent(o, image({0.08, 0.09, 0.1, 0.75}));
    // The lever starts at 0.2, which is neutral, and not at 0, which is reverse. MarkNeutral is
    // anchored at the same fraction, so a new neutral has to be changed in both places.
    withComponent(o, Json{{"type", "Slider"},
                          {"fillRect", path + "/Fill"},
                          {"handleRect", path + "/Handle"},
                          {"direction", 2},
                          {"minValue", 0},
                          {"maxValue", 1},
                          {"value", num(0.2)}});
    // The slider only holds the value; what a press, a drag or a release means is left to the
    // controller, which gets each of the four events under its own method name.
    withComponent(o, Json{{"type", "EventTrigger"},
                          {"pointerDown", onClick("OnPointerDown")},
                          {"pointerUp", onClick("OnPointerUp")},
                          {"drag", onClick("OnPointerDrag")},
                          {"endDrag", onClick("onEndDrag")}});
    withComponent(o, Json{{"type", "UpdateEvent"}, {"onUpdate", onClick("Custom")}});
    // Both anchors lie on the bottom edge and span the full width, so the fill begins as a strip
    // at the reverse end.
    Rect fill;
    fill.anchorMin = {0, 0};
    fill.anchorMax = {1, 0};
    addChild(o, panelImage("Fill", fill, {0.3, 0.65, 0.2, 0.8}, false));
    Rect handle;
    handle.anchorMin = {0, 0};
    handle.anchorMax = {1, 0};
    // Size is added to the span of the anchors: the width is the lever's 150 plus 20, so the
    // handle sticks out at both sides, while the height is 90 because the anchors span none.
    handle.size = {20, 90};
    Json h = panelImage("Handle", handle, {0.92, 0.74, 0.2, 1});
    addChild(h, label("Grip", "=", 64, fullScreen(), {0.25, 0.16, 0.05, 1}));
    addChild(o, h);
    // Marks beside the lever: full ahead, neutral (0.2 of the way up) and reverse.
    addChild(o, label("MarkForward", "F", 48, anchored({0, 1}, {-50, -30}, {60, 60})));
    // On a lever 520 high the anchor at 0.2 puts this mark 104 above the bottom. The marks at the
    // two ends are shifted inwards by 30, half their height, to stay within the lever's length.
    addChild(o, label("MarkNeutral", "N", 48, anchored({0, 0.2}, {-50, 0}, {60, 60})));
    addChild(o, label("MarkReverse", "R", 48, anchored({0, 0}, {-50, 30}, {60, 60}),
                      {0.95, 0.5, 0.4, 1}));
    return o;
}

// Unlike pedal(), this has a picture that takes touches, so a finger can press it directly. The
// handbrake and the two steering buttons are made with it.
Json pedalButton(const std::string& name, const Rect& rect, int kind, const std::string& caption,
                 const Colour& colour) {
    Json o = panelImage(name, rect, colour);
    withComponent(o, Json{{"type", "PedalControl"}, {"kind", kind}});
    addChild(o, label("Label", caption, 56, fullScreen()));
    return o;
}

// Rim bars, spokes and mark are children of the wheel's square, so they turn along with it, and
// none of them takes touches, which leaves the whole square as the touch area.
Json steeringWheel() {
    Json group = uiObject("WheelGroup", fullScreen());
    // The wheel's square is only where it is touched (clear); the rim is a ring of short bars,
    // each turned along it, with the spokes and the mark at the top inside.
    Json w = panelImage("SteeringWheel", anchored(kBottomLeft, {270, 260}, {380, 380}),
                        {0.1, 0.1, 0.12, 0});
    withComponent(w,
                  Json{{"type", "SteeringWheel"}, {"maxSteeringAngle", 270}, {"returnSpeed", 540}});
    constexpr int kRimBars = 28;
    constexpr double kRimRadius = 168.0, kRimWidth = 34.0;
    // The side of a regular polygon drawn around a circle is 2 * r * tan(pi / n). For 28 bars at
    // radius 168 that is about 37.86, and the extra 2 makes neighbouring bars overlap a little
    // instead of showing seams.
    const double kBarLength = 2.0 * kRimRadius * std::tan(std::acos(-1.0) / kRimBars) + 2.0;
    for (int i = 0; i < kRimBars; ++i) {
        double degrees = 360.0 * i / kRimBars;
        // Sine for x and cosine for y start the ring at the top and run it clockwise: bar 0 is at
        // (0, 168), bar 7, at 90 degrees, at (168, 0).
        double a = degrees * std::acos(-1.0) / 180.0;
        Json bar =
            panelImage("Rim" + std::to_string(i),
                       anchored(kCentre, {kRimRadius * std::sin(a), kRimRadius * std::cos(a)},
                                {kBarLength, kRimWidth}),
                       {0.22, 0.22, 0.25, 1}, false);
        // Positive rotation is counter-clockwise, hence the minus sign to keep each bar's long
        // side along the rim. Bar 1 gets -12.8571, and num writes bar 0's negative zero as a plain
        // 0.
        bar["rotation"] = Json::array({0, 0, num(-degrees)});
        addChild(w, bar);
    }
    addChild(w, panelImage("SpokeAcross", anchored(kCentre, {0, 0}, {340, 36}),
                           {0.75, 0.75, 0.78, 0.9}, false));
    addChild(w, panelImage("SpokeDown", anchored(kCentre, {0, -90}, {36, 170}),
                           {0.75, 0.75, 0.78, 0.9}, false));
    // The wheel's half size is 190 and the rim's radius 168, so the rim's middle is 22 below the
    // top edge; at 24 the mark sits on the rim. It is added last, after the bars it covers.
    addChild(
        w, panelImage("TopMark", anchored(kTop, {0, -24}, {40, 40}), {0.92, 0.74, 0.2, 1}, false));
    addChild(group, w);
    return group;
}

// Starts hidden while the wheel group starts shown, so the wheel is the scheme in view at first.
// DrivingControls is given the paths of both groups.
Json steerButtons() {
    Json group = uiObject("ButtonGroup", fullScreen());
    inactive(group);
    addChild(group, pedalButton("SteerLeft", anchored(kBottomLeft, {170, 200}, {220, 220}), 4, "<",
                                kHudButton));
    addChild(group, pedalButton("SteerRight", anchored(kBottomLeft, {430, 200}, {220, 220}), 5, ">",
                                kHudButton));
    return group;
}

// A toggle: children 0 and 1 are its two state images; the controller swaps them.
Json toggle(const std::string& name, Vec2 position, const std::string& method,
            const std::string& first, const std::string& second, bool secondShown) {
    // The object name is also the last part of hud::kWheelDrive or hud::kDayNight, so renaming a
    // toggle means changing its path there too.
    Json o = uiObject(name, anchored(kTopLeft, position, kButtonSize));
    withComponent(o, image(kHudButton));
    withComponent(o, Json{{"type", "Button"}, {"onClick", onClick(method)}});
    Json a = panelImage("State" + first, fullScreen(), {0.3, 0.65, 0.2, 0.55}, false);
    addChild(a, label("Label", first, 40, fullScreen()));
    Json b = panelImage("State" + second, fullScreen(), {0.2, 0.3, 0.7, 0.55}, false);
    addChild(b, label("Label", second, 40, fullScreen()));
    // Exactly one state starts active. With secondShown false the drive button opens on "2WD";
    // with true the day and night button opens on "NIGHT".
    if (secondShown)
        inactive(a);
    else
        inactive(b);
    addChild(o, a);
    addChild(o, b);
    return o;
}

Json hudButton(const std::string& name, Vec2 position, const std::string& caption,
               const std::string& method) {
    return button(name, anchored(kTopLeft, position, kButtonSize), kHudButton, caption, 40,
                  onClick(method));
}

// A HUD button that a key presses too (while the HUD shows).
Json hudButton(const std::string& name, Vec2 position, const std::string& caption,
               const std::string& method, const std::string& key) {
    // The key is bound to the same method as the click, so both do the same thing and a change of
    // method reaches both.
    Json b = hudButton(name, position, caption, method);
    withComponent(b, Json{{"type", "KeyShortcut"}, {"key", key}, {"onPressed", onClick(method)}});
    return b;
}

Json radio() {
    // Slot 4 of the row, between the second horn and the drive toggle. The position is worked out
    // here because the radio needs a child panel that hudButton doesn't make.
    Json o = uiObject("Radio", anchored(kTopLeft, {kRowStart + 4 * kRowStep, -80}, kButtonSize));
    withComponent(o, image(kHudButton));
    withComponent(o, Json{{"type", "Button"}, {"onClick", onClick("Radio")}});
    // 0: the panel of tracks, shown for a few seconds by the radio button.
    Json panel = panelImage("RadioPanel", anchored({0.5, 0}, {0, -170}, {540, 180}), kWood);
    inactive(panel);
    // Inside the 540 wide panel the three 160 wide buttons are evenly spread: they cover 15 to
    // 175, 190 to 350 and 365 to 525, with 15 between them and at both ends.
    addChild(panel, button("Music1", anchored({0, 0.5}, {95, 0}, {160, 130}), kGreen, "TRACK 1", 32,
                           onClick("Music1")));
    addChild(panel, button("Music2", anchored({0.5, 0.5}, {0, 0}, {160, 130}), kGreen, "TRACK 2",
                           32, onClick("Music2")));
    addChild(panel, button("StopMusic", anchored({1, 0.5}, {-95, 0}, {160, 130}), kRed, "OFF", 32,
                           onClick("StopMusic")));
    addChild(o, panel);
    addChild(o, label("Label", "RADIO", 40, fullScreen()));
    return o;
}

// Child 5 of the game canvas: child 0 holds one page per level, each page its lines.
Json objectivesPanel(const Layout& layout) {
    Json o = panelImage("ObjectivesPanel", anchored(kCentre, {0, 40}, {1120, 560}), kWood);
    // The panel, each page and each line start hidden, so a line is seen only once all three are
    // switched on. The "Pages" holder itself stays active.
    inactive(o);
    Json pages = uiObject("Pages", fullScreen());
    // A level without objectives still gets its page, which keeps the page's child index equal to
    // the level's index. Only the names count from 1.
    for (std::size_t i = 0; i < layout.levels.size(); ++i) {
        Json page = uiObject("Page" + std::to_string(i + 1), fullScreen());
        inactive(page);
        const std::vector<std::string>& lines = layout.levels[i].objectives;
        // Lines are 72 apart and 70 high, at -150, -222, -294 and -366. A fourth still clears the
        // OK button; a fifth at -438 would reach it. The factor 72.0 makes the sum a double, where
        // an integer 72 would give unsigned arithmetic that wraps round below zero.
        for (std::size_t k = 0; k < lines.size(); ++k) {
            Json line = label("Line" + std::to_string(k + 1), lines[k], 44,
                              anchored(kTop, {0, -150 - 72.0 * k}, {1040, 70}), kCream, 3);
            inactive(line);
            addChild(page, line);
        }
        addChild(pages, page);
    }
    // Added before the title and the button, because the pages have to be child 0 of the panel.
    addChild(o, pages);
    addChild(o, label("Title", "OBJECTIVES", 60, anchored(kTop, {0, -60}, {900, 80}),
                      {0.98, 0.78, 0.16, 1}));
    addChild(o, button("OkButton", anchored({0.5, 0}, {0, 75}, {300, 105}), kGreen, "OK", 56,
                       onClick("Ok_Objectives")));
    return o;
}

// Each card has the object name "Card", and hud::kHomeButton runs through that name, so it can't
// be changed here alone.
Json card(const std::string& title, const Colour& titleColour) {
    Json c = panelImage("Card", anchored(kCentre, {0, 0}, {920, 700}), kWood);
    addChild(c, label("Title", title, 84, anchored(kTop, {0, -90}, {880, 120}), titleColour));
    return c;
}

// The y offset is from the card's centre. Callers step it by 150, which leaves 20 between buttons
// 130 high.
Json menuButton(const std::string& name, double y, const Colour& colour, const std::string& caption,
                const std::string& method) {
    return button(name, anchored(kCentre, {0, y}, {520, 130}), colour, caption, 60,
                  onClick(method));
}

// The backdrop covers the screen and takes touches, so while the panel is up a press beside the
// card doesn't reach the controls below. It is added before the card so that the card is drawn
// over it.
Json modalPanel(const std::string& name, Json cardObject) {
    Json o = uiObject(name, fullScreen());
    inactive(o);
    addChild(o, panelImage("Backdrop", fullScreen(), kShade));
    addChild(o, std::move(cardObject));
    return o;
}

// Black bars over the top and the bottom of the screen.
void addLetterbox(Json& parent) {
    // The anchors span the full width, so the 0 in the size adds nothing to it and the bar fits a
    // screen of any width. The pivot on the top edge makes the 110 of height hang down from there.
    Rect top;
    top.anchorMin = {0, 1};
    top.anchorMax = {1, 1};
    top.pivot = {0.5, 1};
    top.size = {0, 110};
    addChild(parent, panelImage("BarTop", top, {0, 0, 0, 1}, false));
    // Mirrors the top bar: same size, with anchors and pivot moved to the bottom edge, so a new
    // height set above applies to both.
    Rect bottom = top;
    bottom.anchorMin = {0, 0};
    bottom.anchorMax = {1, 0};
    bottom.pivot = {0.5, 0};
    addChild(parent, panelImage("BarBottom", bottom, {0, 0, 0, 1}, false));
}

// Hidden until the controller needs it. Its image takes touches, so while shown it also keeps
// presses from what it covers.
Json cover(const std::string& name, const Colour& colour) {
    Json o = panelImage(name, fullScreen(), colour);
    inactive(o);
    return o;
}

}  // namespace

Json drivingControlsCanvas() {
    Json c = canvas("RccKaCanvas", 1);
    inactive(c);
    // A std::string, since the paths below are joined with + and two C strings can't be. The names
    // of the groups and controls added further down must match these paths letter for letter,
    // including the lower-case "brake" and "reversebrake".
    std::string root = hud::kControls;
    withComponent(c, Json{{"type", "DrivingControls"},
                          {"accelerator", hud::kGas},
                          {"brake", hud::kBrake},
                          {"reverse", hud::kReverse},
                          {"handbrake", root + "/Handbrake"},
                          {"steerLeft", root + "/ButtonGroup/SteerLeft"},
                          {"steerRight", root + "/ButtonGroup/SteerRight"},
                          {"steeringWheel", root + "/WheelGroup/SteeringWheel"},
                          {"wheelGroup", root + "/WheelGroup"},
                          {"buttonGroup", root + "/ButtonGroup"}});
    addChild(c, steeringWheel());
    addChild(c, steerButtons());
    // The lever presses these; they have no picture of their own, so fingers reach the lever.
    Json pedals = uiObject("Pedals", fullScreen());
    addChild(pedals, pedal("Gas", 0));
    addChild(pedals, pedal("brake", 1));
    addChild(pedals, pedal("reversebrake", 2));
    addChild(c, pedals);
    addChild(c, lever());
    addChild(c, pedalButton("Handbrake", anchored(kBottomRight, {-500, 170}, {220, 150}), 3, "STOP",
                            {0.72, 0.2, 0.14, 0.8}));
    return c;
}

Json gameCanvas(const Layout& layout) {
    Json c = canvas("GameCanvas", 2);
    inactive(c);
    // The order of the addChild calls matters, not only the positions: four buttons and the radio
    // take indexes 0 to 4, which makes the objectives panel child 5. New children belong after it.
    addChild(c, hudButton("PauseButton", {kRowStart, -80}, "II", "PauseButton"));
    addChild(c, hudButton("CameraButton", {kRowStart + kRowStep, -80}, "CAM", "ChangeCamera", "C"));
    addChild(c,
             hudButton("Horn1Button", {kRowStart + 2 * kRowStep, -80}, "HORN", "PlayHorn1", "H"));
    addChild(c, hudButton("Horn2Button", {kRowStart + 3 * kRowStep, -80}, "HONK", "PlayHorn2"));
    addChild(c, radio());
    addChild(c, objectivesPanel(layout));
    Json notice = panelImage("JeepNotice", anchored(kTop, {0, -250}, {1100, 150}), kWood);
    inactive(notice);
    addChild(notice, label("Text", layout.jeepNotice, 50, fullScreen()));
    addChild(c, notice);
    // The toggles fill slots 5 and 6 of the row but are added after the objectives panel, so that
    // they don't shift its index.
    addChild(c, toggle("WheelDriveButton", {kRowStart + 5 * kRowStep, -80}, "WheelDriveButton",
                       "2WD", "4WD", false));
    addChild(c, toggle("DayNightButton", {kRowStart + 6 * kRowStep, -80}, "DaynNightButton", "DAY",
                       "NIGHT", true));
    Json map = uiObject("Minimap", anchored(kTopLeft, {180, -272}, {324, 324}));
    // Centred on the vehicle driven (the one of them that is active); on the chase camera while
    // none is.
    Json driven = Json::array();
    // One path per vehicle of the layout, so each vehicle's object has to sit under "/Tractors"
    // with its layout name for the map to find it.
    for (const VehicleSpec& v : layout.vehicles) driven.push_back("/Tractors/" + v.name);
    withComponent(map, Json{{"type", "MinimapRenderer"},
                            {"targets", driven},
                            {"target", kMinimapTarget},
                            {"viewRadius", 140},
                            {"rotateWithTarget", true},
                            {"round", true}});
    addChild(map, label("Caption", "MAP", 32, anchored({0.5, 0}, {0, -30}, {200, 50})));
    addChild(c, map);
    return c;
}

// This canvas stays active, unlike the controls and game canvases; its panels are hidden one by
// one instead, so each can be shown alone.
Json panelsCanvas() {
    Json c = canvas("PanelsCanvas", 10);
    Json pause = card("PAUSED", kCream);
    addChild(pause, menuButton("ResumeButton", 110, kGreen, "RESUME", "ResumeButton"));
    addChild(pause, menuButton("RestartButton", -40, kOrange, "RESTART", "RestartButton"));
    addChild(pause, menuButton("HomeButton", -190, kBlue, "HOME", "HomeButton"));
    addChild(c, modalPanel("PausePanel", pause));
    Json complete = card("LEVEL COMPLETE!", {0.98, 0.78, 0.16, 1});
    // The reward is fixed text and isn't read from the layout. The buttons below sit 50 lower than
    // on the pause card to make room for this line.
    addChild(complete, label("Reward", "+100 COINS", 56, anchored(kTop, {0, -200}, {800, 80})));
    addChild(complete, menuButton("NextButton", 60, kGreen, "NEXT", "NextButton"));
    // Restart and home have their own methods on this card, while the failed card shares those of
    // the pause card. A change to the shared pair therefore affects both of those menus.
    addChild(complete, menuButton("RestartButton", -90, kOrange, "RESTART", "Restart_LvlComplete"));
    addChild(complete, menuButton("HomeButton", -240, kBlue, "HOME", "Home_LvlComplete"));
    addChild(c, modalPanel("LevelCompletePanel", complete));
    Json failed = card("LEVEL FAILED", {0.95, 0.45, 0.35, 1});
    addChild(failed, label("Reason", "The load did not make it.", 48,
                           anchored(kTop, {0, -200}, {800, 80})));
    addChild(failed, menuButton("RestartButton", 20, kOrange, "TRY AGAIN", "RestartButton"));
    addChild(failed, menuButton("HomeButton", -130, kBlue, "HOME", "HomeButton"));
    addChild(c, modalPanel("LevelFailedPanel", failed));
    // Built without modalPanel because it is opaque and has no card; it covers the whole screen by
    // itself.
    Json loading = panelImage("LoadingPanel", fullScreen(), {0.05, 0.06, 0.08, 1});
    inactive(loading);
    addChild(loading, label("Text", "LOADING...", 72, anchored(kCentre, {0, 0}, {900, 120})));
    addChild(c, loading);
    // An instance of a prefab: only its name and its hidden start are set here, the contents come
    // from the prefab file. The name has to match hud::kLoadingAds.
    Json ads{{"prefab", "prefabs/menu/ad_countdown_panel.json"},
             {"name", "LoadingAds"},
             {"active", false}};
    addChild(c, ads);
    return c;
}

Json coversCanvas() {
    Json c = canvas("CoversCanvas", 20);
    // The fade the level scripts raise while they park the tractor and play a level's scene: the
    // view dims behind letterbox bars, so what the scene shows can still be watched.
    Json fade = cover("FadeScreen", {0, 0, 0, 0.55});
    // The bars are children of the fade, so they appear and vanish with it.
    addLetterbox(fade);
    addChild(c, fade);
    addChild(c, cover("BlackImg", {0, 0, 0, 1}));
    addChild(c, cover("BlackImg1", {0, 0, 0, 1}));
    Json hitch = cover("CutseenImg", {0.05, 0.04, 0.03, 1});
    addChild(hitch, label("Text", "HITCHING UP...", 64, anchored(kCentre, {0, 0}, {900, 120})));
    addChild(c, hitch);
    return c;
}

Json cutsceneCanvas(const std::string& handOver, bool skipShowsAd) {
    Json c = canvas("CutsceneCanvas", 5);
    addLetterbox(c);
    // Built by hand since onClick gives just one binding. The list holds the hand-over alone, or
    // the ad call followed by the hand-over.
    Json clicks = Json::array();
    if (skipShowsAd) clicks.push_back(binding(kHandler, "GamePlayHandler", "adsshowonskip"));
    clicks.push_back(binding(kHandler, "GamePlayHandler", handOver));
    addChild(c, button("SkipButton", anchored(kBottomRight, {-170, 170}, {240, 100}),
                       {0.1, 0.1, 0.1, 0.7}, "SKIP >>", 44, clicks));
    return c;
}

Json letterboxCanvas() {
    Json c = canvas("LetterboxCanvas", 5);
    addLetterbox(c);
    return c;
}

}  // namespace furrow::farm
