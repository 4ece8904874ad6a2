#pragma once
// A driving scene built in code the way the level content has to be built for the level scripts:
// five level roots holding a child at every index the scripts reach (with the trailer's minimap
// marker and level 2's figure), each level's trailer and the broken-down tractor of level 3
// placed after those children, four tractors with their exact own child counts and the jeep, the
// chase camera rig with its direction arrow, the canvases, covers, cutscene objects, sounds and
// twelve traffic groups. The controller's object stays inactive: its own set-up is not under
// test here, so the scene plays what that set-up leaves (the selected tractor and level active)
// and registers the controller as Instance itself.

#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/physics/rigidbody.h"
#include "engine/ui/slider.h"
#include "game/driving/direction_arrow.h"
#include "game/driving/game_play_handler.h"
#include "game/driving/player.h"
#include "game/state/tags.h"
#include "services/minimap/minimap.h"
#include "services/vehicle/chase_camera.h"
#include "services/vehicle/trailer.h"
#include "services/vehicle/vehicle_controller.h"

namespace furrow::test {

// Own children of tractors 0..3; a hitched object lands right after them.
inline constexpr int kOwnChildren[] = {25, 16, 27, 14};
inline constexpr int kLevelCount = 5;
inline constexpr int kTrafficGroups = 12;
inline constexpr int kObjectiveLines = 4;

// One object of a level root's content: its child path and whether it starts active.
struct ContentPart {
    std::vector<int> path;
    bool active;
};

// What each level root holds before its trailer (and, in level 3, the broken-down tractor).
// Parents come before their children; a path's missing ancestors are made active.
inline const std::vector<ContentPart> kLevelContent[kLevelCount] = {
    // Level 0: 1 arrow after the hitch, 2 and 3 shown at the unload, 4 arrow at the start, 5 the
    // trailer's marker with cutscene parts 1 and 2, 6 the hitch swap 0 -> 1, 7 shown after it.
    {{{0}, true},
     {{1}, true},
     {{2}, false},
     {{3}, false},
     {{4}, true},
     {{5}, true},
     {{5, 0}, true},
     {{5, 1}, false},
     {{5, 2}, false},
     {{6}, true},
     {{6, 0}, true},
     {{6, 1}, false},
     {{7}, false}},
    // Level 1: 1 and 5/0 and 7/1 shown by the closing cutscene (7/1 hidden at its end), 2 the
    // hitch swap, 3 unload prop, 4 start arrow, 5 the trailer's marker.
    {{{0}, true},
     {{1}, false},
     {{2}, true},
     {{2, 0}, true},
     {{2, 1}, false},
     {{3}, false},
     {{4}, true},
     {{5}, true},
     {{5, 0}, false},
     {{6}, true},
     {{7}, true},
     {{7, 0}, true},
     {{7, 1}, false}},
    // Level 2: 1 and 5/0..2 the cutscene (5/0 the figure), 5 the trailer's marker, 6 the swap.
    {{{0}, true},
     {{1}, false},
     {{2}, false},
     {{3}, false},
     {{4}, true},
     {{5}, true},
     {{5, 0}, false},
     {{5, 1}, false},
     {{5, 2}, false},
     {{6}, true},
     {{6, 0}, true},
     {{6, 1}, false}},
    // Level 3: 2 shown at the workshop, 4 the broken-down tractor's marker (and start arrow), 6
    // the arrow once it is hitched, 9 shown by the cutscene and holding the hitch swap 2 -> 3,
    // 12 the cutscene set; 5/1, 7 and 10 are what the repair routine shows.
    {{{0}, true},     {{1}, true},        {{2}, false},        {{3}, false},   {{4}, true},
     {{5}, true},     {{5, 0}, true},     {{5, 1}, false},     {{6}, true},    {{7}, false},
     {{8}, true},     {{9}, false},       {{9, 0}, true},      {{9, 1}, true}, {{9, 2}, true},
     {{9, 3}, false}, {{10}, false},      {{11}, true},        {{12}, true},   {{12, 0}, false},
     {{12, 1}, true}, {{12, 1, 0}, true}, {{12, 1, 1}, false}, {{12, 2}, true}},
    // Level 4: 2 the cutscene, 4 the drop goal (marker), 4..6 shown at the first drop, 9 the
    // cargo swap (0 -> 1 at the hitch, 1 -> 2 at the drop), 10 shown after it.
    {{{0}, true},
     {{1}, true},
     {{2}, false},
     {{3}, false},
     {{4}, false},
     {{5}, false},
     {{6}, false},
     {{7}, true},
     {{8}, true},
     {{9}, true},
     {{9, 0}, true},
     {{9, 1}, false},
     {{9, 2}, false},
     {{10}, false}},
};
// The child carrying the trailer's minimap marker, per level.
inline constexpr int kMarkerChild[kLevelCount] = {5, 5, 5, 4, 4};

// Children of the broken-down tractor: 1 hidden and 12 shown at the hitch, 13 its trigger.
inline constexpr int kBrokenDownChildren = 13;

// Where things stand, far apart so that physics brings no contact of its own.
inline glm::vec3 trailerSpot(int level) {
    return {100.0f * static_cast<float>(level) + 10.0f, 0.0f, 40.0f};
}
inline const glm::vec3 kBrokenDownSpot{330.0f, 0.0f, 80.0f};

struct LevelSceneRefs {
    Handle<GamePlayHandler> handler;
    std::vector<Handle<SceneObject>> tractors;  // 0..3 and the jeep
    std::vector<Handle<SceneObject>> levels;
    std::vector<Handle<SceneObject>> trailers;  // by level
    Handle<SceneObject> brokenDown;
    Handle<SceneObject> rig;
    std::vector<Handle<SceneObject>> traffic;
};

class LevelScene {
public:
    LevelScene(World& world, LevelSceneRefs& refs) : w_(world), refs_(refs) {}

    // Builds the scene with tractor `tractor` and level root `level` active.
    void build(int level, int tractor) {
        refs_ = {};
        SceneObject& controller = node("GamePlayHandler", nullptr, false);
        GamePlayHandler& g = controller.addComponent<GamePlayHandler>();
        refs_.handler = &g;
        GamePlayHandler::Instance = &g;

        SceneObject& rig = node("RccCamera", nullptr, true);
        rig.addComponent<ChaseCamera>();
        node("View", &rig, true);
        SceneObject& arrow = node("Arrow", &rig, true);
        node("ArrowModel", &arrow, true);
        g.rcc_Camera = rig.handle();
        g.rccTarget = rig.getComponent<ChaseCamera>();
        refs_.rig = rig.handle();

        SceneObject& traffic = node("Traffic", nullptr, true);
        for (int i = 0; i < kTrafficGroups; ++i)
            refs_.traffic.push_back(node("Group" + std::to_string(i), &traffic, true).handle());
        // As wired in the scene, the arrow points at the traffic until a level script aims it.
        arrow.addComponent<DirectionArrow>().target = &traffic.transform();

        SceneObject& levels = node("Levels", nullptr, true);
        g.mainLevels = levels.handle();
        for (int i = 0; i < kLevelCount; ++i) levelRoot(g, levels, i, i == level);

        SceneObject& tractors = node("Tractors", nullptr, true);
        g.Tractors = tractors.handle();
        for (int t = 0; t < 4; ++t) vehicle(tractors, t, t == tractor);
        vehicle(tractors, -1, tractor == 4);

        canvases(g);
        g.fadeScreen = node("FadeScreen", nullptr, false).handle();
        g.cutseenimg = node("CutseenImg", nullptr, false).handle();
        g.blackimg = node("BlackImg", nullptr, false).handle();
        g.blackimg1 = node("BlackImg1", nullptr, false).handle();
        g.tralaOne = node("TralaOne", nullptr, true).handle();
        g.tralaTwo = node("TralaTwo", nullptr, true).handle();
        g.Lvl4P1 = node("Lvl4P1", nullptr, true).handle();
        g.Lvl4P2 = node("Lvl4P2", nullptr, false).handle();
        g.Lvl4P3 = node("Lvl4P3", nullptr, false).handle();
        SceneObject& cutscenes = node("Cutscenes", nullptr, true);
        for (int i = 0; i < 10; ++i)
            g.CutseenOne.push_back(
                node("Cutscene" + std::to_string(i), &cutscenes, false).handle());
        g.trailerPosMap = &node("WiredTrailerMarker", nullptr, true).addComponent<MinimapMarker>();
        g.unloadMap = &node("WiredUnloadMarker", nullptr, true).addComponent<MinimapMarker>();

        AudioSource& music = node("SceneMusic", nullptr, true).addComponent<AudioSource>();
        music.setClip("sounds/menu_music.wav");
        music.setLoop(true);
        music.setPlayOnAwake(true);
        g.bgAudio = &music;
        AudioSource& jingle = node("WinJingle", nullptr, true).addComponent<AudioSource>();
        jingle.setPlayOnAwake(false);
        jingle.setClip("sounds/win_jingle.wav");
        jingle.setLoop(true);
        g.winnSound = &jingle;

        // The broken-down tractor is wired into every Player.
        for (int t = 0; t < 4; ++t) {
            Player& p = refs_.tractors[static_cast<std::size_t>(t)]->requireComponent<Player>();
            p.AccidentTractorRb = refs_.brokenDown->getComponent<Rigidbody>();
        }
    }

    SceneObject& node(const std::string& name, SceneObject* parent, bool active) {
        SceneObject& o = w_.createObject(name, parent);
        o.setActive(active);
        return o;
    }

private:
    void levelRoot(GamePlayHandler& g, SceneObject& levels, int i, bool selected) {
        SceneObject& root = node("Level" + std::to_string(i), &levels, selected);
        root.transform().setPosition({100.0f * static_cast<float>(i), 0.0f, 0.0f});
        refs_.levels.push_back(root.handle());
        for (const ContentPart& part : kLevelContent[i]) {
            SceneObject* at = &root;
            for (std::size_t k = 0; k + 1 < part.path.size(); ++k) at = &at->child(part.path[k]);
            const int index = part.path.back();
            while (at->childCount() < index)
                node("Filler" + std::to_string(at->childCount()), at, true);
            std::string name = "L" + std::to_string(i);
            for (int step : part.path) name += "." + std::to_string(step);
            // Each piece of content at a spot of its own, so that an aim can be told apart.
            node(name, at, part.active)
                .transform()
                .setLocalPosition({3.0f * static_cast<float>(index), 0.0f, 10.0f});
        }
        root.child(kMarkerChild[i]).addComponent<MinimapMarker>();
        if (i == 2) {
            SceneObject& figure = root.child(5).child(0);
            figure.addComponent<Animator>().controller = AnimControllerRef{"anim/figure.json"};
            node("Body", &figure, true);
        }
        g.cargoLevels.push_back({root.handle(), 0, Handle<Transform>(&root.child(0).transform())});

        SceneObject& trailer = towed(root, "Trailer" + std::to_string(i), trailerSpot(i));
        for (const char* part : {"Cargo", "Indicator", "CargoIndicator"})
            node(part, &trailer, true);
        hitchTrigger(trailer, tags::kTrailer);
        refs_.trailers.push_back(trailer.handle());
        g.allTrailor.push_back(trailer.getComponent<Rigidbody>());

        if (i != 3) return;
        SceneObject& broken = towed(root, "BrokenDownTractor", kBrokenDownSpot);
        broken.addComponent<MinimapMarker>();
        for (int k = 0; k < kBrokenDownChildren; ++k)
            node("Part" + std::to_string(k), &broken, k != 12);
        // The two pieces a scene binding of Cutscene_Off_Level3 hides.
        node("Piece0", &broken.child(0), true);
        node("Piece1", &broken.child(0), true);
        hitchTrigger(broken, tags::kAccidentTractor);
        refs_.brokenDown = broken.handle();
    }

    // A towed object as parked: a kinematic body, its joint off, its trailer component off.
    SceneObject& towed(SceneObject& parent, const std::string& name, glm::vec3 at) {
        SceneObject& o = node(name, &parent, true);
        o.transform().setPosition(at);
        Rigidbody& body = o.addComponent<Rigidbody>();
        body.isKinematic = true;
        body.useGravity = false;
        o.addComponent<BoxCollider>().size = {2.0f, 1.5f, 4.0f};
        o.addComponent<HingeJoint>().setEnabled(false);
        o.addComponent<Trailer>().setEnabled(false);
        return o;
    }

    void hitchTrigger(SceneObject& towed, const char* tag) {
        SceneObject& t = node("HitchTrigger", &towed, true);
        t.setTag(tag);
        t.transform().setLocalPosition({0.0f, 0.0f, 3.0f});
        BoxCollider& box = t.addComponent<BoxCollider>();
        box.isTrigger = true;
        box.size = {3.0f, 2.0f, 2.0f};
    }

    // A garage tractor (0..3) with Player, or the jeep (-1): child 0 its alternate camera,
    // children 1..4 its wheels, then parts up to its own child count.
    void vehicle(SceneObject& parent, int t, bool selected) {
        SceneObject& v = node(t < 0 ? "Jeep" : "Tractor" + std::to_string(t), &parent, selected);
        v.setTag(tags::kPlayer);
        v.transform().setPosition({0.0f, 0.0f, -20.0f * static_cast<float>(t + 2)});
        node("AltCamera", &v, false);
        Rigidbody& body = v.addComponent<Rigidbody>();
        body.mass = 3000.0f;
        body.useGravity = false;
        v.addComponent<BoxCollider>().size = {2.0f, 1.5f, 4.0f};
        VehicleController& c = v.addComponent<VehicleController>();
        c.frontLeftWheel = node("FL", &v, true).handle();
        c.frontRightWheel = node("FR", &v, true).handle();
        c.rearLeftWheel = node("RL", &v, true).handle();
        c.rearRightWheel = node("RR", &v, true).handle();
        c.frontLeftWheel->transform().setLocalPosition({-0.9f, 0.5f, 1.4f});
        c.frontRightWheel->transform().setLocalPosition({0.9f, 0.5f, 1.4f});
        c.rearLeftWheel->transform().setLocalPosition({-0.9f, 0.5f, -1.4f});
        c.rearRightWheel->transform().setLocalPosition({0.9f, 0.5f, -1.4f});
        refs_.tractors.push_back(v.handle());
        if (t < 0) return;
        v.addComponent<MinimapMarker>().followRotation = true;
        Player& p = v.addComponent<Player>();
        p.rcc_Camera = refs_.rig;
        p.trafficArray = refs_.traffic;
        while (v.childCount() < kOwnChildren[t])
            node("Part" + std::to_string(v.childCount()), &v, true);
    }

    void canvases(GamePlayHandler& g) {
        SceneObject& controls = node("RccKaCanvas", nullptr, true);
        g.RccKaCanvas = controls.handle();
        SceneObject& lever = node("FSlider", &controls, true);
        Slider& slider = lever.addComponent<Slider>();
        slider.setValueWithoutNotify(0.7f);
        g.FSlider = &slider;

        SceneObject& canvas = node("GameCanvas", nullptr, true);
        g.gameCanvas = canvas.handle();
        for (int i = 0; i < 5; ++i) node("Hud" + std::to_string(i), &canvas, true);
        SceneObject& objectives = node("Objectives", &canvas, false);
        SceneObject& pages = node("Pages", &objectives, true);
        for (int i = 0; i < kLevelCount; ++i) {
            SceneObject& page = node("Page" + std::to_string(i), &pages, false);
            for (int k = 0; k < kObjectiveLines; ++k)
                node("Line" + std::to_string(k), &page, k == 0);
        }
        node("JeepNotice", &canvas, false);
        g.levelCompletePanel = node("LevelCompletePanel", nullptr, false).handle();
    }

    World& w_;
    LevelSceneRefs& refs_;
};

}  // namespace furrow::test
