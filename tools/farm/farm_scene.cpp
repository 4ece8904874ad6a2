// Assembling the driving scene: the farm, the vehicles, the levels, the cutscenes, the cameras,
// the sounds, the canvases and the controller wired to them.
#include "tools/farm/farm_scene.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>

#include "tools/farm/anim.h"
#include "tools/farm/hud.h"
#include "tools/farm/levels.h"
#include "tools/farm/parts.h"
#include "tools/farm/traffic.h"
#include "tools/farm/vehicles.h"
#include "tools/farm/world.h"

namespace furrow::farm {

namespace {

// atan2 gives radians while scene rotations are in degrees, so lookRotation scales by 180 / kPi.
constexpr double kPi = 3.14159265358979323846;
// The night fog hides everything past 520 m; the cameras stop drawing a little beyond.
constexpr double kFarPlane = 650;

// Both paths go to the handler as its day and night skies; environment() starts the scene with the
// night one.
const char* const kSkyDay = "materials/sky_day.json";
const char* const kSkyNight = "materials/sky_night.json";

// The handler and the cutscene lookup find a level by this string alone, so its prefix has to
// match the name of the object that levels() builds.
std::string levelPath(const Level& level) {
    return "/mainLevels/" + level.name;
}

Json materialFile(const MaterialSpec& spec) {
    Json doc{{"format", "furrow-material/1"}, {"shader", spec.shader}};
    Json colour = Json::array();
    for (double c : spec.color) colour.push_back(num(c));
    // A colour of three components gets an opaque alpha: {0.2, 0.4, 0.1} is written as [0.2, 0.4,
    // 0.1, 1]. One with four keeps its own alpha.
    if (spec.color.size() == 3) colour.push_back(1);
    doc["color"] = colour;
    if (spec.transparent) doc["transparent"] = true;
    return doc;
}

// Pitch and yaw (degrees) of a camera at `from` looking at `to`.
Vec3 lookRotation(Vec3 from, Vec3 to) {
    // atan2 takes dx first because yaw runs clockwise from north (+z), not anticlockwise from x.
    // Pitch is negated so that looking down is positive: from (0, 10, 0) to (10, 0, 0) gives yaw
    // 90 and pitch 45. Two equal points give no turn, as atan2(0, 0) is 0.
    double dx = to.x - from.x, dy = to.y - from.y, dz = to.z - from.z;
    double yaw = std::atan2(dx, dz) * 180 / kPi;
    double pitch = -std::atan2(dy, std::hypot(dx, dz)) * 180 / kPi;
    return {pitch, yaw, 0};
}

// The first top-level child of a level that passes `wanted`, as a path; "" when none.
std::string findChild(const Level& level, const std::function<bool(const LevelChild&)>& wanted) {
    // Layout order decides between several matches. Children of children are not searched, so the
    // path can be built from the level and one name.
    for (const LevelChild& c : level.children)
        if (wanted(c)) return levelPath(level) + "/" + c.name;
    return "";
}

// An index past the last level gives "" like a level without such a child, so callers can ask for
// level 1 of a one-level layout without checking first.
std::string kindIn(const Layout& layout, std::size_t level, const std::string& kind) {
    if (level >= layout.levels.size()) return "";
    return findChild(layout.levels[level], [&](const LevelChild& c) { return c.kind == kind; });
}

// Builds the controller object, which reaches the rest of the scene by path strings. Renaming an
// object elsewhere in this file means changing its path here too.
Json handlerObject(const Layout& layout) {
    Json cargo = Json::array();
    Json trailers = Json::array();
    // cargo and trailers each gain one entry per turn, so index i means the same level in
    // cargoLevels and in allTrailor.
    for (std::size_t i = 0; i < layout.levels.size(); ++i) {
        const Level& level = layout.levels[i];
        std::string root = levelPath(level);
        cargo.push_back(Json{{"LevelObj", root},
                             {"Level_Time", level.timeSeconds},
                             {"startPos", root + "/StartPos"}});
        std::string trailer = kindIn(layout, i, "trailer");
        // A skipped entry would shift the later trailers onto the wrong levels, so a level without
        // a top-level trailer stops the generation. generateFarm has then returned nothing, and no
        // file has been written.
        if (trailer.empty()) throw std::runtime_error("level " + level.name + ": needs a trailer");
        trailers.push_back(trailer);
    }
    std::string trailerMarker, unloadMarker, stage[4];
    if (!layout.levels.empty()) {
        const Level& first = layout.levels[0];
        // A child may carry both the minimap and the unload flag, so the unload marker is ruled
        // out here; otherwise it could be taken for the trailer's marker when it comes first.
        trailerMarker =
            findChild(first, [](const LevelChild& c) { return c.minimap && !c.unloadMarker; });
        unloadMarker = findChild(first, [](const LevelChild& c) { return c.unloadMarker; });
    }
    // Level index 3 supplies up to four stages. They fill the slots in layout order, not by the
    // number in their names: "Stage2" listed before "Stage1" would become Lvl4P1. The rfind test
    // at position 0 means "starts with", and slots left over stay empty and turn into null below.
    if (layout.levels.size() > 3) {
        int n = 0;
        for (const LevelChild& c : layout.levels[3].children)
            if (c.kind == "stage" && c.name.rfind("Stage", 0) == 0 && n < 4)
                stage[n++] = levelPath(layout.levels[3]) + "/" + c.name;
    }
    std::string hintOne = kindIn(layout, 0, "hint"), hintTwo = kindIn(layout, 1, "hint");
    // The camera of level index 2's cutscene, among the objects its cutscene switches on (child 5
    // of the level root; the layout's children follow the start pose).
    constexpr std::size_t kLevel2CutsceneChild = 5;
    std::string levelCam;
    // The start pose is child 0 of the built root, so built child 5 is children[4] in the layout,
    // and at least five layout children are needed. Inserting a child ahead of it would make this
    // pick a different object.
    if (layout.levels.size() > 2 && layout.levels[2].children.size() >= kLevel2CutsceneChild) {
        const LevelChild& c = layout.levels[2].children[kLevel2CutsceneChild - 1];
        levelCam = firstShotCamera(c, levelPath(layout.levels[2]) + "/" + c.name);
    }
    // Turns "not found" into a null reference, for parts that a layout with fewer levels or stages
    // may lack.
    auto orNull = [](const std::string& s) { return s.empty() ? Json(nullptr) : Json(s); };
    Json cutscenes = Json::array();
    // Shots without a camera are listed as well, which keeps the index of each later shot equal to
    // its position in the layout.
    for (const Shot& s : layout.cutscenes) cutscenes.push_back("/Cutscenes/" + s.name);

    // rcc_Camera and rccTarget are separate fields that both point at the one camera rig.
    Json g{{"type", "GamePlayHandler"},
           {"Tractors", "/Tractors"},
           {"mainLevels", "/mainLevels"},
           {"Gas", hud::kGas},
           {"brake", hud::kBrake},
           {"reversebrake", hud::kReverse},
           {"FSlider", hud::kLever},
           {"cargoLevels", cargo},
           {"RccKaCanvas", hud::kControls},
           {"rcc_Camera", "/rcc_Camera"},
           {"rccTarget", "/rcc_Camera"},
           {"pausePanel", hud::kPause},
           {"levelCompletePanel", hud::kComplete},
           {"levelFailedPanel", hud::kFailed},
           {"loadingPanel", hud::kLoading},
           {"fadeScreen", hud::kFade},
           {"gameCanvas", hud::kGame},
           {"wheelDriveButton", hud::kWheelDrive},
           {"daynNightButton", hud::kDayNight},
           {"day_Skybox", kSkyDay},
           {"night_Skybox", kSkyNight},
           {"directionalLight", "/Sun"},
           {"minimapRenderer", hud::kMinimap},
           {"trailerPosMap", trailerMarker},
           {"unloadMap", unloadMarker},
           {"miniMapCamera", "/MiniMapCamera"},
           {"radio", hud::kRadio},
           {"Sounds", Json::array({"sounds/horn1.wav", "sounds/horn2.wav"})},
           {"Music", Json::array({"sounds/radio_music1.wav", "sounds/radio_music2.wav"})},
           {"Lvl4P1", orNull(stage[0])},
           {"Lvl4P2", orNull(stage[1])},
           {"Lvl4P3", orNull(stage[2])},
           {"Lvl4P4", orNull(stage[3])},
           {"CutseenOne", cutscenes},
           {"tralaOne", orNull(hintOne)},
           {"lvl3Cam", orNull(levelCam)},
           {"blackimg", hud::kBlack},
           {"blackimg1", hud::kBlack1},
           {"cutseenimg", hud::kCutsceneCover},
           {"allTrailor", trailers},
           {"tralaTwo", orNull(hintTwo)},
           {"bgAudio", "/Audio/BgMusic"},
           {"winnSound", "/Audio/WinJingle"},
           {"LoadingAds", hud::kLoadingAds},
           {"homebutn", hud::kHomeButton}};
    Json o = object("GamePlayHandler");
    withComponent(o, g);
    return o;
}

// The scene opens at night. With linear fog from 90 to 520 m, something 305 m away is half hidden:
// (305 - 90) / (520 - 90) = 0.5.
Json environment() {
    Json o = object("Environment");
    withComponent(o, Json{{"type", "RenderSettings"},
                          {"skybox", kSkyNight},
                          {"ambientColor", rgba(0.3, 0.34, 0.5)},
                          {"ambientIntensity", 1},
                          {"fog", true},
                          {"fogColor", rgba(0.07, 0.09, 0.16)},
                          {"fogMode", "linear"},
                          {"fogStartDistance", 90},
                          {"fogEndDistance", 520},
                          {"sun", "/Sun"}});
    return o;
}

// Pitch 48 tilts the light downwards and yaw -35 turns it west of north. The name is referenced as
// "/Sun" by both the handler and the render settings.
Json sun() {
    Json o = object("Sun");
    turned(o, {48, -35, 0});
    withComponent(o, Json{{"type", "Light"},
                          {"lightType", "directional"},
                          {"color", rgba(0.78, 0.84, 1.0)},
                          {"intensity", num(0.5)},
                          {"shadows", true}});
    return o;
}

// Levels are searched in order and the first hit wins, so a broken tractor in a later level is not
// the one the vehicles are given.
std::string brokenTractorPath(const Layout& layout) {
    for (std::size_t i = 0; i < layout.levels.size(); ++i)
        if (std::string p = kindIn(layout, i, "broken_tractor"); !p.empty()) return p;
    return "";
}

Json tractors(const Layout& layout) {
    Json o = object("Tractors");
    Json traffic = Json::array();
    for (const std::string& g : trafficGroupPaths(layout)) traffic.push_back(g);
    std::string broken = brokenTractorPath(layout);
    // Filled once before the loop and handed to each vehicle, so whichever one is driven knows the
    // same camera, traffic groups and broken tractor.
    Json player{{"rcc_Camera", "/rcc_Camera"},
                {"trafficArray", traffic},
                {"AccidentTractorRb", broken.empty() ? Json(nullptr) : Json(broken)}};
    for (const VehicleSpec& v : layout.vehicles) {
        Json vehicle = vehicleObject(v, "/Tractors", player);
        // A parked place has only x and z, so the height comes from kSpawnHeight.
        at(vehicle, {v.parked.at.x, kSpawnHeight, v.parked.at.z});
        turned(vehicle, {0, v.parked.yaw, 0});
        vehicle["active"] = false;
        addChild(o, vehicle);
    }
    return o;
}

// Roots are added in layout order, the same order handlerObject uses for cargoLevels, so child i
// of mainLevels is the level of cargo entry i.
Json levels(const Layout& layout) {
    Json o = object("mainLevels");
    for (const Level& level : layout.levels) addChild(o, levelRoot(layout, level));
    return o;
}

// The figures about the farm in every level.
Json farmhands(const Layout& layout) {
    // The parent has no pose of its own, so the figures' world places are used with a default
    // Frame.
    Json o = object("Farmhands");
    for (const LevelChild& c : layout.farmhands)
        addChild(o, contentObject(layout, c, layout.farmhands, Frame{}, "/Farmhands"));
    return o;
}

Json cutscenes(const Layout& layout) {
    Json o = object("Cutscenes");
    for (const Shot& s : layout.cutscenes) {
        Json entry = object(s.name);
        // Entries start switched off, including those without a camera, which remain as empty
        // objects so that the paths listed by the handler exist.
        inactive(entry);
        if (s.hasCamera) {
            const std::string path = "/Cutscenes/" + s.name;
            Json cam = object("Camera");
            at(cam, s.from);
            turned(cam, lookRotation(s.to, s.lookAt));
            withComponent(cam, camera(50, kFarPlane, kCutsceneCameraDepth));
            withComponent(cam, Json{{"type", "MainCamera"}});
            // The target is found by path, so the object added below must keep the name "Look" and
            // stay directly under this entry.
            withComponent(cam, Json{{"type", "SimpleLookAt"}, {"lookAtTarget", path + "/Look"}});
            // The glide's end calls the handOver operation on the handler. The canvas below
            // receives the same operation, so watching the shot to its end and skipping it lead to
            // the same next step.
            withComponent(cam,
                          Json{{"type", "PathTween"},
                               {"waypoints", Json::array({vec3(s.from.x, s.from.y, s.from.z),
                                                          vec3(s.to.x, s.to.y, s.to.z)})},
                               {"duration", num(s.seconds)},
                               {"ease", "inOutQuad"},
                               {"onComplete",
                                Json::array({binding(kHandler, "GamePlayHandler", s.handOver)})}});
            addChild(entry, cam);
            Json look = object("Look");
            at(look, s.lookAt);
            addChild(entry, look);
            addChild(entry, cutsceneCanvas(s.handOver, s.skipShowsAd));
            // The cast comes after the camera, the look point and the canvas, so those three keep
            // child positions 0 to 2 however many actors a shot has.
            for (const LevelChild& c : s.cast)
                addChild(entry, contentObject(layout, c, s.cast, Frame{}, path));
        }
        addChild(o, entry);
    }
    return o;
}

// The arrow that points the way, drawn in front of the chase camera.
Json directionArrow() {
    // The offset is relative to the camera rig that chaseCamera() adds this to: 7 m ahead of it
    // and 1.6 m below.
    Json o = object("DirectionArrow");
    at(o, {0, -1.6, 7});
    withComponent(o, Json{{"type", "DirectionArrow"}});
    Json model = object("ArrowModel");
    std::string glow = farmMaterial("arrow_glow");
    // The two head bars are yawed 40 degrees inwards so that their front ends meet in a point.
    // HeadL's front end lies at x = -0.17 + 0.325 * sin 40, about 0.04, and z of about 0.45; HeadR
    // mirrors it. The shaft ends at z = 0.1, inside the head.
    addChild(model, part("Shaft", "cube", glow, {0, 0, -0.35}, {0.28, 0.1, 0.9}));
    addChild(model, part("HeadL", "cube", glow, {-0.17, 0, 0.2}, {0.16, 0.1, 0.65}, {0, 40, 0}));
    addChild(model, part("HeadR", "cube", glow, {0.17, 0, 0.2}, {0.16, 0.1, 0.65}, {0, -40, 0}));
    addChild(o, model);
    return o;
}

// The rig starts inactive. The game camera must be added before the arrow to stay child 0.
Json chaseCamera() {
    Json o = object("rcc_Camera");
    inactive(o);
    at(o, {0, 14, -40});
    withComponent(o, Json{{"type", "ChaseCamera"},
                          {"distance", 33},
                          {"height", 12},
                          {"heightOffset", num(1.5)},
                          {"pitchAngle", num(-4.5)}});
    // 0: the game camera, carried by the rig.
    Json cam = object("GameCamera");
    withComponent(cam, camera(55, kFarPlane, 0));
    withComponent(cam, Json{{"type", "MainCamera"}});
    addChild(o, cam);
    addChild(o, directionArrow());
    return o;
}

// Hangs 300 m up and is pitched 90 degrees to look straight down; a far plane of 600 reaches well
// past the ground. The camera component starts disabled while its object stays active.
Json miniMapCamera() {
    Json o = object("MiniMapCamera");
    at(o, {0, 300, 0});
    turned(o, {90, 0, 0});
    Json c{{"type", "Camera"},        {"enabled", false},    {"orthographic", true},
           {"orthographicSize", 140}, {"farClipPlane", 600}, {"depth", 4}};
    withComponent(o, c);
    return o;
}

// An empty clip and a false loop are left out of the JSON, whereas playOnAwake is written even
// when false.
Json audioSource(const std::string& clip, double volume, bool loop, bool playOnAwake) {
    Json a{{"type", "AudioSource"}};
    if (!clip.empty()) a["clip"] = clip;
    a["volume"] = num(volume);
    if (loop) a["loop"] = true;
    a["playOnAwake"] = playOnAwake;
    return a;
}

// Both sources are built without a clip and silent at start. Their names must match the two paths
// given to the component.
Json soundManager() {
    Json o = object("SoundManager");
    withComponent(o, Json{{"type", "SoundManager"},
                          {"EffectsSource", "/SoundManager/Effects"},
                          {"MusicSource", "/SoundManager/Music"}});
    Json effects = object("Effects");
    withComponent(effects, audioSource("", 1, false, false));
    Json music = object("Music");
    withComponent(music, audioSource("", 0.6, true, false));
    addChild(o, effects);
    addChild(o, music);
    return o;
}

// The night sound loops from the start of the scene, while the jingle waits to be played; the
// handler holds the paths of both.
Json audio() {
    Json o = object("Audio");
    Json bg = object("BgMusic");
    withComponent(bg, audioSource("sounds/farm_night.wav", 0.5, true, true));
    Json win = object("WinJingle");
    withComponent(win, audioSource("sounds/win_jingle.wav", 0.9, false, false));
    addChild(o, bg);
    addChild(o, win);
    return o;
}

// Binary mode keeps line endings as they are, so staleFiles can compare exact bytes. ok tells a
// file that cannot be opened from an existing empty one, as both give "".
std::string readText(const std::string& path, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

// The order of these calls is the order of the objects in the scene text, so moving one makes
// staleFiles report the scene as changed.
Json gameplayScene(const Layout& layout) {
    Json objects = Json::array();
    objects.push_back(handlerObject(layout));
    objects.push_back(environment());
    objects.push_back(sun());
    objects.push_back(farmObject(layout));
    objects.push_back(tractors(layout));
    objects.push_back(trafficObject(layout));
    objects.push_back(levels(layout));
    objects.push_back(cutscenes(layout));
    objects.push_back(farmhands(layout));
    objects.push_back(chaseCamera());
    objects.push_back(miniMapCamera());
    objects.push_back(soundManager());
    objects.push_back(audio());
    objects.push_back(drivingControlsCanvas());
    objects.push_back(gameCanvas(layout));
    objects.push_back(panelsCanvas());
    objects.push_back(coversCanvas());
    // Runs last, when each top-level object already has its whole tree of children.
    for (Json& o : objects) inheritLayers(o);
    return Json{{"format", "furrow-scene/1"}, {"objects", objects}};
}

// Works in memory only. Paths are relative to the assets directory, and the same list serves both
// writeFiles and staleFiles, so checking and writing agree on what belongs to the farm.
std::vector<GeneratedFile> generateFarm(const Layout& layout) {
    std::vector<GeneratedFile> files;
    for (const MaterialSpec& m : layout.materials)
        files.push_back({farmMaterial(m.name), jsonText(materialFile(m))});
    for (const PrefabFile& p : farmPrefabs()) files.push_back({p.path, jsonText(p.doc)});
    for (const PrefabFile& p : trafficPrefabs()) files.push_back({p.path, jsonText(p.doc)});
    // The animation files depend on the layout too, through its walk lengths, so editing a
    // figure's walk can change more than the scene file.
    for (const PrefabFile& p : animFiles(walkLengths(layout)))
        files.push_back({p.path, jsonText(p.doc)});
    files.push_back({kTrailerPrefab, jsonText(trailerPrefab())});
    files.push_back({kBrokenTractorPrefab, jsonText(brokenTractorPrefab())});
    files.push_back({kScenePath, jsonText(gameplayScene(layout))});
    return files;
}

// One failure does not stop the rest: each file that fails adds a message, and an empty result
// means none was noted.
std::vector<std::string> writeFiles(const std::string& assetsDir,
                                    const std::vector<GeneratedFile>& files) {
    namespace fs = std::filesystem;
    std::vector<std::string> errors;
    for (const GeneratedFile& f : files) {
        fs::path path = fs::path(assetsDir) / f.path;
        std::error_code ec;
        // The error code is not looked at here. If the directory could not be made, opening the
        // file fails and the check on out below reports it.
        fs::create_directories(path.parent_path(), ec);
        std::ofstream out(path, std::ios::binary);
        out << f.text;
        if (!out) errors.push_back(path.string() + ": cannot be written");
    }
    return errors;
}

// Changes nothing on disk. An empty result means each generated file exists with identical bytes;
// files on disk that are not in the list go unnoticed.
std::vector<std::string> staleFiles(const std::string& assetsDir,
                                    const std::vector<GeneratedFile>& files) {
    std::vector<std::string> stale;
    for (const GeneratedFile& f : files) {
        bool ok = false;
        std::string path = assetsDir + "/" + f.path;
        std::string onDisk = readText(path, ok);
        // Tested before the text, since an unreadable file also reads as "" and would otherwise be
        // reported as differing.
        if (!ok)
            stale.push_back(path + ": missing");
        else if (onDisk != f.text)
            stale.push_back(path + ": differs from what farm_scene generates");
    }
    return stale;
}

}  // namespace furrow::farm
