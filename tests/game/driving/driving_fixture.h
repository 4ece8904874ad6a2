#pragma once
// A small driving scene built in code, served to the game kit as the "Gameplay" scene of the
// build list, so that the controller's own scene loads (restart, next level) build it afresh and
// run its set-up again. Its shape follows what the controller reaches: five vehicles under Tractors
// (four tractors with their exact child counts, the jeep), one level root, start pose, objective
// page and trailer per level, the canvases, panels and buttons bound to the controller by name, the
// drive lever with its pointer and frame events, the sun, sky, minimap, radio and sounds. Loads of
// other scenes are only recorded. Frames of 1/64 s (exact in binary, so times add up exactly).

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/host.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/render_settings.h"
#include "engine/store/prefs.h"
#include "engine/ui/event_trigger.h"
#include "engine/ui/selectable.h"
#include "engine/ui/slider.h"
#include "game/driving/game_play_handler.h"
#include "game/driving/main_camera.h"
#include "game/driving/player.h"
#include "game/driving/update_event.h"
#include "game/frontend/sound_manager.h"
#include "game/state/global_script.h"
#include "game/state/saved_keys.h"
#include "game/state/scene_names.h"
#include "services/ads/ad_service.h"
#include "services/minimap/minimap.h"
#include "services/vehicle/chase_camera.h"
#include "services/vehicle/driving_controls.h"
#include "services/vehicle/vehicle_controller.h"
#include "tests/game/game_test_kit.h"

namespace furrow::test {

inline const char* const kDaySky = "materials/sky_day.json";
inline const char* const kNightSky = "materials/sky_night.json";
inline const AudioClipRef kHorn1{"sounds/horn1.wav"};
inline const AudioClipRef kHorn2{"sounds/horn2.wav"};
inline const AudioClipRef kRadio1{"sounds/radio_music1.wav"};
inline const AudioClipRef kRadio2{"sounds/radio_music2.wav"};

// Own children of the four tractors as the level scripts expect them.
inline constexpr int kTractorChildren[] = {25, 16, 27, 14};
inline constexpr int kObjectiveLines = 4;

// The chase camera's values as placed, before any vehicle's row is applied.
inline constexpr float kPlacedDistance = 5.0f, kPlacedHeight = 2.0f, kPlacedOffset = 0.7f,
                       kPlacedPitch = 1.0f;

// A start pose per level: level i starts at (10 i, 0, 5), turned 30 i + 15 degrees.
inline glm::vec3 startPosition(int level) {
    return {10.0f * static_cast<float>(level), 0.0f, 5.0f};
}
inline float startYaw(int level) {
    return 30.0f * static_cast<float>(level) + 15.0f;
}

// What a test may change in the scene before it loads.
struct SceneOptions {
    int levels = 5;
    // The tractors carry their level scripts (Player), as the real scene does. Off for the
    // controller's own tests: the scripts' scene (triggers, level children) is not built here.
    bool levelScripts = false;
    // Runs on the built scene before it wakes: break or adjust something.
    std::function<void(World&, GamePlayHandler&)> edit;
};

class SceneBuilder {
public:
    explicit SceneBuilder(World& world) : w_(world) {}

    void build(const SceneOptions& options) {
        SceneObject& root = w_.createObject("GamePlayHandler");
        GamePlayHandler& g = root.addComponent<GamePlayHandler>();
        Handle<Component> self(&g);

        SceneObject& env = w_.createObject("Environment");
        env.addComponent<RenderSettings>().skybox = MaterialRef{kDaySky};
        SceneObject& sun = w_.createObject("Sun");
        sun.addComponent<Light>().intensity = 1.0f;
        g.directionalLight = sun.handle();
        g.day_Skybox = MaterialRef{kDaySky};
        g.night_Skybox = MaterialRef{kNightSky};
        soundManager();

        SceneObject& tractors = w_.createObject("Tractors");
        g.Tractors = tractors.handle();
        for (int t = 0; t < 4; ++t)
            vehicle(tractors, "Tractor" + std::to_string(t), t, options.levelScripts);
        vehicle(tractors, "Jeep", -1, false);

        SceneObject& levels = w_.createObject("Levels");
        g.mainLevels = levels.handle();
        for (int i = 0; i < options.levels; ++i) {
            SceneObject& level = node("Level" + std::to_string(i), &levels, true);
            SceneObject& start = node("Start", &level, true);
            start.transform().setPosition(startPosition(i));
            start.transform().setEulerAngles({0.0f, startYaw(i), 0.0f});
            g.cargoLevels.push_back(
                {level.handle(), 60 * (i + 1), Handle<Transform>(&start.transform())});
            SceneObject& trailer = node("Trailer", &level, true);
            trailer.addComponent<Rigidbody>().isKinematic = true;
            g.allTrailor.push_back(Handle<Rigidbody>(trailer.getComponent<Rigidbody>()));
        }

        SceneObject& controls = node("RccKaCanvas", nullptr, false);
        g.RccKaCanvas = controls.handle();
        g.Gas = pedal(controls, "Gas", PedalKind::Accelerator);
        g.brake = pedal(controls, "Brake", PedalKind::Brake);
        g.reversebrake = pedal(controls, "Reverse", PedalKind::Reverse);
        SceneObject& lever = node("FSlider", &controls, true);
        Slider& slider = lever.addComponent<Slider>();
        slider.setValueWithoutNotify(lever::kNeutral);
        g.FSlider = &slider;
        EventTrigger& events = lever.addComponent<EventTrigger>();
        events.pointerDown.bindings.push_back({self, "OnPointerDown", {}});
        events.pointerUp.bindings.push_back({self, "OnPointerUp", {}});
        events.drag.bindings.push_back({self, "OnPointerDrag", {}});
        events.endDrag.bindings.push_back({self, "onEndDrag", {}});
        lever.addComponent<UpdateEvent>().onUpdate.bindings.push_back({self, "Custom", {}});

        SceneObject& rig = node("RccCamera", nullptr, false);
        ChaseCamera& chase = rig.addComponent<ChaseCamera>();
        chase.distance = kPlacedDistance;
        chase.height = kPlacedHeight;
        chase.heightOffset = kPlacedOffset;
        chase.pitchAngle = kPlacedPitch;
        node("View", &rig, true);
        node("Arrow", &rig, true);
        g.rcc_Camera = rig.handle();
        g.rccTarget = &chase;

        SceneObject& pause = node("PausePanel", nullptr, false);
        g.pausePanel = pause.handle();
        g.homebutn = &button(pause, "Home", self, "HomeButton");
        button(pause, "Resume", self, "ResumeButton");
        button(pause, "Restart", self, "RestartButton");
        SceneObject& complete = node("LevelCompletePanel", nullptr, false);
        g.levelCompletePanel = complete.handle();
        button(complete, "Next", self, "NextButton");
        button(complete, "Restart", self, "Restart_LvlComplete");
        button(complete, "Home", self, "Home_LvlComplete");
        g.levelFailedPanel = node("LevelFailedPanel", nullptr, false).handle();
        g.loadingPanel = node("LoadingPanel", nullptr, false).handle();
        g.fadeScreen = node("FadeScreen", nullptr, false).handle();
        g.LoadingAds = node("LoadingAds", nullptr, false).handle();

        SceneObject& canvas = node("GameCanvas", nullptr, false);
        g.gameCanvas = canvas.handle();
        for (int i = 0; i < 5; ++i) node("Hud" + std::to_string(i), &canvas, true);
        SceneObject& objectives = node("Objectives", &canvas, false);
        SceneObject& pages = node("Pages", &objectives, true);
        for (int i = 0; i < options.levels; ++i) {
            SceneObject& page = node("Page" + std::to_string(i), &pages, false);
            for (int k = 0; k < kObjectiveLines; ++k)
                node("Line" + std::to_string(k), &page, false);
        }
        button(objectives, "Ok", self, "Ok_Objectives");
        node("JeepNotice", &canvas, false);

        SceneObject& wheelDrive = node("WheelDrive", nullptr, true);
        node("FrontWheel", &wheelDrive, true);
        node("AllWheel", &wheelDrive, false);
        g.wheelDriveButton = wheelDrive.handle();
        SceneObject& dayNight = node("DayNight", nullptr, true);
        node("Day", &dayNight, false);
        node("Night", &dayNight, true);
        g.daynNightButton = dayNight.handle();

        g.minimapRenderer = &w_.createObject("Minimap").addComponent<MinimapRenderer>();
        g.trailerPosMap = &w_.createObject("TrailerMarker").addComponent<MinimapMarker>();
        g.unloadMap = &w_.createObject("UnloadMarker").addComponent<MinimapMarker>();
        g.miniMapCamera = &w_.createObject("MinimapCamera").addComponent<Camera>();
        SceneObject& radio = node("Radio", nullptr, true);
        node("RadioPanel", &radio, false);
        g.radio = radio.handle();
        g.Sounds = {kHorn1, kHorn2};
        g.Music = {kRadio1, kRadio2};

        g.Lvl4P1 = node("Lvl4P1", nullptr, true).handle();
        g.Lvl4P2 = node("Lvl4P2", nullptr, false).handle();
        g.Lvl4P3 = node("Lvl4P3", nullptr, false).handle();
        g.Lvl4P4 = node("Lvl4P4", nullptr, false).handle();
        SceneObject& cutscenes = w_.createObject("Cutscenes");
        for (int i = 0; i < 10; ++i)
            g.CutseenOne.push_back(
                node("Cutscene" + std::to_string(i), &cutscenes, false).handle());
        g.tralaOne = node("TralaOne", nullptr, true).handle();
        g.lvl3Cam = node("Lvl3Cam", nullptr, false).handle();
        g.blackimg = node("BlackImg", nullptr, true).handle();
        g.blackimg1 = node("BlackImg1", nullptr, false).handle();
        g.cutseenimg = node("CutseenImg", nullptr, false).handle();
        g.tralaTwo = node("TralaTwo", nullptr, true).handle();
        g.bgAudio = &source("SceneMusic", "sounds/menu_music.wav");
        g.winnSound = &source("WinJingle", "sounds/win_jingle.wav");

        SceneObject& camera = w_.createObject("Main Camera");
        camera.setTag("MainCamera");
        camera.addComponent<Camera>().farClipPlane = 5000.0f;
        camera.addComponent<MainCamera>();

        if (options.edit) options.edit(w_, g);
    }

private:
    SceneObject& node(const std::string& name, SceneObject* parent, bool active) {
        SceneObject& o = w_.createObject(name, parent);
        o.setActive(active);
        return o;
    }

    // A vehicle on four wheels with its alternate camera as child 0; a tractor (index >= 0) is
    // padded to its exact child count.
    void vehicle(SceneObject& parent, const std::string& name, int tractor, bool scripts) {
        SceneObject& v = node(name, &parent, false);
        node("AltCamera", &v, false);
        Rigidbody& body = v.addComponent<Rigidbody>();
        body.mass = 3000.0f;
        node("Body", &v, true).addComponent<BoxCollider>().size = {2.0f, 1.0f, 4.0f};
        VehicleController& c = v.addComponent<VehicleController>();
        c.frontLeftWheel = node("FL", &v, true).handle();
        c.frontRightWheel = node("FR", &v, true).handle();
        c.rearLeftWheel = node("RL", &v, true).handle();
        c.rearRightWheel = node("RR", &v, true).handle();
        c.frontLeftWheel->transform().setLocalPosition({-0.9f, 0.5f, 1.4f});
        c.frontRightWheel->transform().setLocalPosition({0.9f, 0.5f, 1.4f});
        c.rearLeftWheel->transform().setLocalPosition({-0.9f, 0.5f, -1.4f});
        c.rearRightWheel->transform().setLocalPosition({0.9f, 0.5f, -1.4f});
        if (tractor < 0) return;
        if (scripts) v.addComponent<Player>();
        while (v.childCount() < kTractorChildren[tractor])
            node("Part" + std::to_string(v.childCount()), &v, true);
    }

    Handle<SceneObject> pedal(SceneObject& parent, const std::string& name, PedalKind kind) {
        SceneObject& o = node(name, &parent, true);
        o.addComponent<PedalControl>().kind = kind;
        return o.handle();
    }

    Button& button(SceneObject& parent, const std::string& name, Handle<Component> target,
                   const std::string& method) {
        Button& b = node(name, &parent, true).addComponent<Button>();
        b.onClick.bindings.push_back({target, method, {}});
        return b;
    }

    AudioSource& source(const std::string& name, const std::string& clip) {
        AudioSource& s = w_.createObject(name).addComponent<AudioSource>();
        s.setPlayOnAwake(false);
        s.setClip(clip);
        return s;
    }

    void soundManager() {
        SceneObject& o = w_.createObject("SoundManager");
        SoundManager& m = o.addComponent<SoundManager>();
        AudioSource& fx = w_.createObject("Effects", &o).addComponent<AudioSource>();
        AudioSource& music = w_.createObject("Music", &o).addComponent<AudioSource>();
        fx.setPlayOnAwake(false);
        music.setPlayOnAwake(false);
        m.EffectsSource = &fx;
        m.MusicSource = &music;
    }

    World& w_;
};

class DrivingGame : public GameTestKit {
protected:
    static constexpr double kFrame = 1.0 / 64;

    DrivingGame() : GameTestKit(def(this)) {}

    // Loads the driving scene in `mode` with the selection given, and runs its first frame.
    void play(int mode, int level, int tractor = 0) {
        wake(mode, level, tractor);
        frames(1);
    }
    // Loads and wakes the driving scene, its first frame not yet run.
    void wake(int mode, int level, int tractor = 0) {
        prefs().setInt(keys::kMode, mode);
        GlobalScript::selectedLevel = level;
        GlobalScript::selectedTractor = tractor;
        startScene(scene_names::kGameplay);
        ASSERT_NE(GamePlayHandler::Instance, none);
    }
    void frame() { frames(1); }
    void run(double s) { seconds(s); }

    GamePlayHandler& g() const { return *GamePlayHandler::Instance; }
    SceneObject& vehicle(int t) const { return g().Tractors->child(t); }
    SceneObject& objectivesPanel() const { return g().gameCanvas->child(5); }
    SceneObject& page(int level) const { return objectivesPanel().child(0).child(level); }
    SceneObject& levelButton(const char* name) const {
        return *g().levelCompletePanel->findChild(name);
    }
    bool pedalPressed(const Handle<SceneObject>& pedal) const {
        return pedal->requireComponent<PedalControl>().pressed;
    }

    static bool shown(const Handle<SceneObject>& o) { return o->activeSelf(); }
    static int pref(const char* key) { return prefs().getInt(key); }
    // Ad requests since `from` (an index into the request list).
    static std::vector<std::string> requestsFrom(std::size_t from) {
        const auto& all = AdService::Instance().requests();
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end()};
    }
    static std::size_t requestMark() { return AdService::Instance().requests().size(); }
    int logCount(const std::string& line) const {
        return static_cast<int>(std::count(logs.lines().begin(), logs.lines().end(), line));
    }

    // Every gap the needs checks of the driving scene's own behaviours find, as "code field at
    // path".
    static std::vector<std::string> needIssues(World& world) {
        std::vector<std::string> out;
        for (SceneObject* o : world.allObjects(true))
            for (const auto& c : o->components()) {
                if (!dynamic_cast<GamePlayHandler*>(c.get()) && !dynamic_cast<MainCamera*>(c.get()))
                    continue;
                for (const NeedIssue& i : needsOf(*c))
                    out.push_back(i.code + " " + i.field + " at " + i.objectPath);
            }
        return out;
    }

    // What the driving scene is built with; a change applies to the next load.
    SceneOptions options;
    // Every scene loaded, by name, in order.
    std::vector<std::string> loads;

private:
    // The build list of the game with the driving scene built by SceneBuilder; the start-up and
    // menu scenes are empty, and every load is recorded.
    static GameTestDef def(DrivingGame* self) {
        GameTestDef d;
        d.frameSeconds = kFrame;
        auto recorded = [self](const char* name) {
            return [self, name](World& w) {
                self->loads.push_back(name);
                if (std::string_view(name) == scene_names::kGameplay)
                    SceneBuilder(w).build(self->options);
            };
        };
        d.scenes = {{scene_names::kStart, recorded(scene_names::kStart)},
                    {scene_names::kMainMenu, recorded(scene_names::kMainMenu)},
                    {scene_names::kGameplay, recorded(scene_names::kGameplay)}};
        d.tags = {"Player", "MainCamera"};
        return d;
    }
};

}  // namespace furrow::test
