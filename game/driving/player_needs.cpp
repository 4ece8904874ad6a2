// What the level scripts need from the driving scene, for the validator: each Player's own parts
// and, through the scene's GamePlayHandler, the level roots' children at every index the scripts
// reach, the trailers' hitch parts, and no trigger that would leave the player stuck.
#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/registry.h"
#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/physics/rigidbody.h"
#include "game/driving/direction_arrow.h"
#include "game/driving/game_play_handler.h"
#include "game/driving/player.h"
#include "game/driving/player_internal.h"
#include "game/state/tags.h"
#include "services/minimap/minimap.h"
#include "services/vehicle/trailer.h"
#include "services/vehicle/vehicle_controller.h"

namespace furrow {

namespace {

using namespace player_detail;
using Path = std::vector<int>;

constexpr std::size_t kTrafficEntries = 11;

// Every child path of level root i that a step of the level scripts reaches.
const std::vector<Path> kLevelPaths[kLevels] = {
    {{1}, {2}, {3}, {4}, {5, 1}, {5, 2}, {6, 0}, {6, 1}, {7}},
    {{1}, {2, 0}, {2, 1}, {3}, {4}, {5, 0}, {7, 1}},
    {{1}, {2}, {3}, {4}, {5, 0}, {5, 1}, {5, 2}, {6, 0}, {6, 1}},
    {{1}, {2}, {3}, {4}, {6}, {9, 2}, {9, 3}, {12, 0}, {12, 1, 1}, {12, 2}},
    {{1}, {2}, {3}, {4}, {5}, {6}, {9, 0}, {9, 1}, {9, 2}, {10}},
};
// The child of level root i that carries the trailer's minimap marker.
constexpr int kMarkerChild[kLevels] = {kLevelMarker, kLevelMarker, kLevelMarker, kRescueMarker,
                                       kRescueMarker};
// The children of level i's trailer that the indicator and cargo steps switch.
const Path kTrailerParts[kLevels] = {{1}, {1}, {1}, {1}, {0, 2}};
// Level 2's cutscene figure: child 0 of child 5, with the bool parameter "idle".
const Path kLevel2Figure = {5, 0};

const SceneObject* childAt(const SceneObject* from, const Path& path) {
    for (int index : path) {
        if (!from || index < 0 || index >= from->childCount()) return nullptr;
        from = &from->child(index);
    }
    return from;
}

void needChild(Needs& n, const Handle<SceneObject>& from, const Path& path,
               std::string_view field) {
    const SceneObject* at = from.get();
    if (!at) return n.set(from, field);
    for (int index : path) {
        if (index >= at->childCount()) {
            n.problemAt(at->path(), "scene.need-child", field, "child " + std::to_string(index),
                        std::to_string(at->childCount()) + " children");
            return;
        }
        at = &at->child(index);
    }
}

// A hitch trigger: a direct child of the towed root, a box collider tagged `tag`.
void needHitchTrigger(Needs& n, const SceneObject& towed, const char* tag, std::string_view field) {
    for (const SceneObject* c : towed.children())
        if (c->compareTag(tag)) return n.component<BoxCollider>(c->handle(), field);
    n.problemAt(towed.path(), "scene.need-child", field,
                std::string("a direct child tagged \"") + tag + "\" with a box collider", "none");
}

// What any towed object carries: the joint the hitch connects and the trailer that follows it.
void needTowedParts(Needs& n, const SceneObject& towed, std::string_view field) {
    n.component<Rigidbody>(towed.handle(), field);
    n.component<Joint>(towed.handle(), field);
    n.component<Trailer>(towed.handle(), field);
}

void trailerNeeds(const GamePlayHandler& g, Needs& n) {
    const std::size_t trailers = std::min<std::size_t>(g.allTrailor.size(), kLevels);
    for (std::size_t i = 0; i < trailers; ++i) {
        const Rigidbody* body = g.allTrailor[i].get();
        if (!body) continue;  // reported by the controller's own needs
        const std::string field = "allTrailor[" + std::to_string(i) + "]";
        const SceneObject& trailer = body->object();
        needTowedParts(n, trailer, field);
        needHitchTrigger(n, trailer, tags::kTrailer, field);
        for (int part : kTrailerParts[i]) needChild(n, trailer.handle(), {part}, field);
    }
}

void levelRootNeeds(const GamePlayHandler& g, int level, Needs& n) {
    const SceneObject* root = childAt(g.mainLevels.get(), {level});
    if (!root) return;  // the controller reports a missing level root
    const Handle<SceneObject> at = root->handle();
    const auto& paths = kLevelPaths[level];
    for (const Path& path : paths) needChild(n, at, path, "mainLevels");
    if (const SceneObject* marker = childAt(root, {kMarkerChild[level]}))
        n.component<MinimapMarker>(marker->handle(), "mainLevels");
    if (level == 2)
        if (const SceneObject* figure = childAt(root, kLevel2Figure))
            n.component<Animator>(figure->handle(), "mainLevels");

    // Hitching moves the towed object under the tractor: placed among the children the scripts
    // count, it would shift every later index of its level.
    int last = 0;
    for (const Path& path : paths) last = std::max(last, path.front());
    for (int i = 0; i <= last && i < root->childCount(); ++i)
        if (root->child(i).getComponent<Trailer>())
            n.problemAt(root->child(i).path(), "scene.need-value", "mainLevels",
                        "a towed object placed after child " + std::to_string(last) +
                            " of its level root (the hitch moves it out)",
                        "child " + std::to_string(i));
}

// Triggers a level's road must not hold: an attach point in level 0 leaves the tractor without
// control and no panel to give it back; a workshop works in the rescue level only.
void strandingTriggerNeeds(const GamePlayHandler& g, int level, Needs& n) {
    const SceneObject* root = childAt(g.mainLevels.get(), {level});
    if (!root) return;
    std::vector<const SceneObject*> open{root};
    while (!open.empty()) {
        const SceneObject* o = open.back();
        open.pop_back();
        for (const SceneObject* c : o->children()) open.push_back(c);
        if (level == 0 && o->compareTag(tags::kAttachTrigger))
            n.problemAt(o->path(), "scene.need-value", "mainLevels",
                        "no \"AttachTrigger\" in level 0", "one");
        if (level != kRescueLevel && o->compareTag(tags::kWorkshop))
            n.problemAt(o->path(), "scene.need-value", "mainLevels",
                        "a \"Workshop\" trigger in level 3 only",
                        "one in level " + std::to_string(level));
    }
}

}  // namespace

namespace player_detail {

void playerNeeds(const Player& p, Needs& n) {
    const Handle<SceneObject> self = p.object().handle();
    n.component<VehicleController>(self, "(object)");
    n.component<Rigidbody>(self, "(object)");
    n.component<MinimapMarker>(self, "(object)");
    needChild(n, p.rcc_Camera, {kDirectionArrow, kArrowModel}, "rcc_Camera");
    if (const SceneObject* arrow = childAt(p.rcc_Camera.get(), {kDirectionArrow}))
        n.component<DirectionArrow>(arrow->handle(), "rcc_Camera");
    n.listLength(p.trafficArray.size(), kTrafficEntries, "trafficArray");
    if (const Rigidbody* body = p.AccidentTractorRb.get()) {
        const SceneObject& towed = body->object();
        needTowedParts(n, towed, "AccidentTractorRb");
        n.component<MinimapMarker>(towed.handle(), "AccidentTractorRb");
        needHitchTrigger(n, towed, tags::kAccidentTractor, "AccidentTractorRb");
        needChild(n, towed.handle(), {1}, "AccidentTractorRb");
        needChild(n, towed.handle(), {12}, "AccidentTractorRb");
    }
}

}  // namespace player_detail

void levelScriptNeeds(const GamePlayHandler& g, Needs& n) {
    const int levels = std::min(static_cast<int>(g.cargoLevels.size()), kLevels);
    for (int level = 0; level < levels; ++level) {
        levelRootNeeds(g, level, n);
        strandingTriggerNeeds(g, level, n);
    }
    trailerNeeds(g, n);
}

}  // namespace furrow
