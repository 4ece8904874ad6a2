// The cargo levels' content: triggers, stage objects, cutscene shots, farm hands and props.
#include "tools/farm/levels.h"

#include <cmath>
#include <functional>
#include <map>
#include <stdexcept>

#include "tools/farm/anim.h"
#include "tools/farm/hud.h"
#include "tools/farm/parts.h"
#include "tools/farm/vehicles.h"

namespace furrow::farm {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Cutscene cameras stop drawing where the night fog has hidden everything.
constexpr double kShotFarPlane = 650;

std::string m(const std::string& name) {
    return farmMaterial(name);
}

double radians(double degrees) {
    return degrees * kPi / 180;
}

// A world point in the frame of `parent`.
Vec3 toLocal(const Frame& parent, double x, double y, double z) {
    // The offset is turned back by the parent's yaw, which runs clockwise from +z. With the parent
    // at the origin and yaw 90, the world point (5, 0, 0) becomes (0, 0, 5): five metres straight
    // ahead of it. Height is a plain difference, because frames carry no tilt.
    double r = radians(parent.yaw), dx = x - parent.x, dz = z - parent.z;
    return {dx * std::cos(r) - dz * std::sin(r), y - parent.y, dx * std::sin(r) + dz * std::cos(r)};
}

// Writes the pose of `o` relative to its parent. An earlier position and rotation are erased
// first, because a yaw of zero writes no rotation and would leave an old one standing.
void setLocalPose(Json& o, const Frame& parent, const Frame& world) {
    o.erase("position");
    o.erase("rotation");
    at(o, toLocal(parent, world.x, world.y, world.z));
    // The remainder folds the difference into -180..180, so world yaw 350 under a parent at 10
    // gives -20 and not 340.
    double yaw = std::remainder(world.yaw - parent.yaw, 360.0);
    if (std::abs(yaw) > 1e-9) turned(o, {0, yaw, 0});
}

// ---- figures ----

struct Outfit {
    std::string legs, torso, arms, cap;
};

// The materials are listed in the field order of Outfit: legs, torso, arms, cap. An unknown name
// throws, so a misspelt outfit stops the generator instead of dressing the figure wrongly.
Outfit outfitOf(const std::string& name) {
    const std::string overalls = "materials/garage/overalls.json";
    if (name == "farmer")
        return {overalls, overalls, m("shirt_check"), "materials/garage/cap.json"};
    if (name == "mechanic") return {m("overalls_dark"), m("hi_vis"), m("hi_vis"), m("roof_dark")};
    if (name == "shepherd") return {m("wood_dark"), m("jacket_green"), m("jacket_green"), m("hay")};
    if (name == "worker") return {overalls, m("hi_vis"), m("shirt_check"), m("sign_yellow")};
    throw std::runtime_error("figure: no outfit \"" + name + "\"");
}

Json limb(const std::string& name, Vec3 pivot, const std::string& material, double length,
          double width) {
    Json o = object(name);
    at(o, pivot);
    addChild(o, part(name == "LegL" || name == "LegR" ? "Leg" : "Arm", "cube", material,
                     {0, -length / 2, 0}, {width, length, width + 0.02}));
    return o;
}

// Resolves in order: a text containing ".json" is taken as a path, then come the short names, then
// the defaults for an empty one. A named controller therefore wins over `walks`; other names
// throw.
std::string controllerOf(const LevelChild& c) {
    if (c.controller.find(".json") != std::string::npos) return c.controller;
    if (c.controller == "wave") return kWaveController;
    if (c.controller == "shepherd") return kShepherdController;
    if (c.controller == "idle") return kIdleController;
    // A walking figure that names no controller gets the walk-then-wave file made for its own
    // walkSeconds, the same value figure() gives the path tween, so steps and movement end
    // together.
    if (c.controller == "walk_wave" || (c.controller.empty() && c.walks))
        return walkThenWaveController(c.walkSeconds);
    if (c.controller.empty()) return kIdleController;
    throw std::runtime_error("figure " + c.name + ": no controller \"" + c.controller + "\"");
}

// ---- props: small models built where they stand, facing +z ----

Json bale(const std::string& name, Vec3 at, const std::string& material, Vec3 rotation = {}) {
    // The size is fixed at 1.7 x 0.9 x 1.2, so a bale lying flat on the ground has its centre at y
    // 0.45 and one on top of it at 1.35.
    return part(name, "cube", m(material), at, {1.7, 0.9, 1.2}, rotation);
}

Json baleStack(const std::string& name) {
    Json o = object(name);
    o["layer"] = kLayerSmallProps;
    // The box spans the whole stack: three bales at a pitch of 1.8 make 5.4 across, and three rows
    // of 0.9 make 2.7 high.
    withComponent(o, boxCollider({5.4, 2.7, 1.2}, {0, 1.35, 0}));
    int i = 1;
    // Rows of three, two and one, centred over each other. Row 0 has x -1.8, 0, 1.8, row 1 has
    // -0.9 and 0.9, row 2 has 0. Dividing by 2.0 matters: in whole numbers row 1 would lose its
    // half-bale shift.
    for (int row = 0; row < 3; ++row)
        for (int k = 0; k < 3 - row; ++k)
            addChild(o, bale("Bale" + std::to_string(i++),
                             {(k - (2 - row) / 2.0) * 1.8, 0.45 + 0.9 * row, 0},
                             (row + k) % 2 ? "hay_dark" : "hay"));
    return o;
}

Json balePile(const std::string& name) {
    Json o = object(name);
    o["layer"] = kLayerSmallProps;
    addChild(o, bale("Bale1", {-1.2, 0.45, 0.3}, "hay", {0, 12, 0}));
    addChild(o, bale("Bale2", {0.7, 0.45, -0.4}, "hay_dark", {0, -20, 0}));
    addChild(o, bale("Bale3", {0.2, 0.45, 1.4}, "hay", {0, 75, 0}));
    addChild(o, bale("Bale4", {-0.3, 1.35, 0.1}, "hay", {0, 35, 0}));
    addChild(o, bale("Bale5", {2.0, 0.6, 1.0}, "hay_dark", {0, 40, 80}));
    return o;
}

Json balesTip(const std::string& name) {
    Json o = object(name);
    o["layer"] = kLayerSmallProps;
    withComponent(o, Json{{"type", "Animator"}, {"controller", kTipController}});
    // The names Bale1 to Bale3 are the ones the tip controller moves, so they and the count must
    // stay in step with it. The bales start in a line at z 0.9, 0 and -0.9, 1.8 above the origin.
    for (int i = 0; i < kTippedBales; ++i)
        addChild(o, part("Bale" + std::to_string(i + 1), "cube", m(i % 2 ? "hay_dark" : "hay"),
                         {-0.45, 1.8, 0.9 - 0.9 * i}, {0.85, 0.7, 1.4}));
    return o;
}

Json cone(const std::string& name, Vec3 where) {
    Json o = object(name);
    at(o, where);
    addChild(o, part("Base", "cube", m("cone_orange"), {0, 0.02, 0}, {0.5, 0.04, 0.5}));
    addChild(o, part("Body", "cylinder", m("cone_orange"), {0, 0.37, 0}, {0.32, 0.35, 0.32}));
    // The band is slightly wider than the body, 0.34 against 0.32, so that it shows around it
    // instead of being buried inside.
    addChild(o, part("Band", "cylinder", m("cone_white"), {0, 0.45, 0}, {0.34, 0.06, 0.34}));
    return o;
}

Json cones(const std::string& name) {
    Json o = object(name);
    o["layer"] = kLayerSmallProps;
    for (int i = 0; i < 5; ++i)
        addChild(o, cone("Cone" + std::to_string(i + 1), {(i - 2) * 1.6, 0, 0}));
    return o;
}

Json coneRing(const std::string& name) {
    Json o = object(name);
    o["layer"] = kLayerSmallProps;
    for (int i = 0; i < 6; ++i) {
        // The angle is measured from +z towards +x in steps of 60 degrees: Cone1 stands at (0,
        // 4.2) and Cone2 at about (3.64, 2.1).
        double a = 2 * kPi * i / 6;
        addChild(o,
                 cone("Cone" + std::to_string(i + 1), {4.2 * std::sin(a), 0, 4.2 * std::cos(a)}));
    }
    return o;
}

// Where a tractor stops: a glowing outline around its footprint.
Json parkingFrame(const std::string& name) {
    Json o = object(name);
    o["layer"] = kLayerSmallProps;
    const std::string glow = m("ring_glow");
    // The sides are centred at z 0.35 and 5.6 long, so they run from -2.45 to 3.15, exactly where
    // Back and Front lie. The cross bars are 3.56 wide, twice 1.7 plus one bar width of 0.16,
    // which closes the corners. Change these numbers together.
    addChild(o, part("SideL", "cube", glow, {-1.7, 0.04, 0.35}, {0.16, 0.03, 5.6}));
    addChild(o, part("SideR", "cube", glow, {1.7, 0.04, 0.35}, {0.16, 0.03, 5.6}));
    addChild(o, part("Front", "cube", glow, {0, 0.04, 3.15}, {3.56, 0.03, 0.16}));
    addChild(o, part("Back", "cube", glow, {0, 0.04, -2.45}, {3.56, 0.03, 0.16}));
    return o;
}

// Three arrows on the ground pointing the way (+z).
Json chevrons(const std::string& name) {
    Json o = object(name);
    o["layer"] = kLayerSmallProps;
    for (int i = 0; i < 3; ++i) {
        double z = 4.0 * i;
        std::string n = std::to_string(i + 1);
        // The two bars lean towards each other so that their front ends meet: half of 1.4 at 42
        // degrees reaches about 0.47 sideways, which brings the left bar from x -0.45 to the
        // middle. Swapping the signs would turn the arrow round.
        addChild(o, part("Left" + n, "cube", m("arrow_glow"), {-0.45, 0.04, z - 0.2},
                         {0.3, 0.03, 1.4}, {0, 42, 0}));
        addChild(o, part("Right" + n, "cube", m("arrow_glow"), {0.45, 0.04, z - 0.2},
                         {0.3, 0.03, 1.4}, {0, -42, 0}));
    }
    return o;
}

Json fieldGate(const std::string& name) {
    Json o = object(name);
    o["layer"] = kLayerSmallProps;
    // The collider covers the gate from post to post, 4.8 wide and 1.3 high, so a shut gate is one
    // solid block and not separate bars.
    withComponent(o, boxCollider({4.8, 1.3, 0.3}, {0, 0.65, 0}));
    addChild(o, part("PostL", "cube", m("fence_post"), {-2.3, 0.7, 0}, {0.22, 1.4, 0.22}));
    addChild(o, part("PostR", "cube", m("fence_post"), {2.3, 0.7, 0}, {0.22, 1.4, 0.22}));
    for (int i = 0; i < 3; ++i)
        addChild(o, part("Bar" + std::to_string(i + 1), "cube", m("fence_wood"),
                         {0, 0.4 + 0.35 * i, 0}, {4.4, 0.12, 0.08}));
    addChild(o, part("Brace", "cube", m("fence_wood"), {0, 0.75, 0}, {0.1, 1.0, 0.07}, {0, 0, 62}));
    return o;
}

Json lantern(const std::string& name) {
    Json o = object(name);
    o["layer"] = kLayerSmallProps;
    addChild(o, part("Post", "cube", m("wood_dark"), {0, 0.8, 0}, {0.1, 1.6, 0.1}));
    addChild(o, part("Lamp", "cube", m("lamp_glow"), {0, 1.75, 0}, {0.3, 0.35, 0.3}));
    return o;
}

Json warningLamp(const std::string& name) {
    Json o = object(name);
    o["layer"] = kLayerSmallProps;
    addChild(o, part("Stand", "cube", m("metal_band"), {0, 0.5, 0}, {0.08, 1.0, 0.08}));
    addChild(o, part("Beacon", "sphere", m("beacon"), {0, 1.1, 0}, {0.28, 0.28, 0.28}));
    return o;
}

// Two rows of lights set in the ground, leading along +z.
Json floorLights(const std::string& name) {
    Json o = object(name);
    o["layer"] = kLayerSmallProps;
    // Five pairs 3 m apart, from z 0 to 12. `side` takes the values -1 and 1, giving x -2.6 for L1
    // to L5 and 2.6 for R1 to R5.
    for (int i = 0; i < 5; ++i)
        for (int side = -1; side <= 1; side += 2)
            addChild(o, part((side < 0 ? "L" : "R") + std::to_string(i + 1), "cube", m("lamp_glow"),
                             {side * 2.6, 0.03, 3.0 * i}, {0.45, 0.03, 0.45}));
    return o;
}

// A roller door shut across a doorway 8 m wide (its x) and 5 m high.
Json doorClosed(const std::string& name) {
    Json o = object(name);
    o["layer"] = kLayerBuildings;
    withComponent(o, boxCollider({8, 5, 0.2}, {0, 2.5, 0}));
    addChild(o, part("Panel", "cube", m("roll_door"), {0, 2.5, 0}, {8, 5, 0.12}));
    // The slats lie at heights 1 to 4 m. Their z of 0.07 puts them just in front of the panel,
    // whose face is at 0.06, so they show on the +z side.
    for (int i = 0; i < 4; ++i)
        addChild(o, part("Slat" + std::to_string(i + 1), "cube", m("metal_band"),
                         {0, 1.0 + i, 0.07}, {8, 0.06, 0.02}));
    return o;
}

// The same door rolled up under the lintel.
Json doorRaised(const std::string& name) {
    // No box collider is added here, in contrast to doorClosed(), so swapping one model for the
    // other also opens the way through.
    Json o = object(name);
    o["layer"] = kLayerBuildings;
    addChild(
        o, part("Roll", "cylinder", m("roll_door"), {0, 5.05, 0.1}, {0.55, 4.0, 0.55}, {0, 0, 90}));
    addChild(o, part("Edge", "cube", m("metal_band"), {0, 4.75, 0.25}, {8, 0.12, 0.06}));
    return o;
}

Json sparks(const std::string& name) {
    Json o = object(name);
    withComponent(o, Json{{"type", "ParticleSystem"},
                          {"looping", true},
                          {"emissionRate", 24},
                          {"startLifetime", num(0.6)},
                          {"startSpeed", 3},
                          {"startSize", num(0.09)},
                          {"endSize", num(0.03)},
                          {"startColor", rgba(1, 0.8, 0.3, 1)},
                          {"endColor", rgba(1, 0.35, 0.05, 0)},
                          {"gravityModifier", num(0.8)},
                          {"coneAngle", 45},
                          {"radius", num(0.05)},
                          {"maxParticles", 30},
                          {"seed", 11}});
    return o;
}

Json toolCart(const std::string& name) {
    Json o = object(name);
    o["layer"] = kLayerSmallProps;
    addChild(o, part("Cabinet", "cube", m("drum_red"), {0, 0.5, 0}, {0.9, 0.8, 0.5}));
    addChild(o, part("Top", "cube", m("metal_band"), {0, 0.93, 0}, {0.95, 0.06, 0.55}));
    return o;
}

// A flock crossing from -x to +x of its object over kFlockSeconds.
Json sheepFlock(const std::string& name) {
    Json o = object(name);
    o["layer"] = kLayerSmallProps;
    withComponent(o, Json{{"type", "Animator"}, {"controller", kFlockController}});
    for (int i = 0; i < 7; ++i) {
        // The sheep start one behind another, from x -10 for Sheep1 back to -16.6 for Sheep7.
        double x = -10 - 1.1 * i;
        // A fixed scatter across the path instead of random numbers, so the generated file comes
        // out the same each time. The seven z values are -1.6, 0, 1.6, -0.8, 0.8, -1.6 and 0.
        double z = ((i * 37) % 5 - 2) * 0.8;
        Json sheep = object("Sheep" + std::to_string(i + 1));
        at(sheep, {x, 0, z});
        // Yaw 90 turns the sheep's +z, where its head is, to +x, the way the tween carries it.
        turned(sheep, {0, 90, 0});
        // The waypoint is in the flock's own frame, and each sheep goes the same distance in the
        // same time, so the spacing holds: Sheep1 ends at x 6 and Sheep7 at -0.6.
        withComponent(sheep, Json{{"type", "PathTween"},
                                  {"waypoints", Json::array({vec3(x + kFlockDistance, 0, z)})},
                                  {"duration", num(kFlockSeconds)},
                                  {"ease", "linear"},
                                  {"local", true}});
        // The visible parts hang under Body, so moving Body leaves the sheep's own position to the
        // tween.
        Json body = object("Body");
        addChild(body, part("Fleece", "cube", m("wool"), {0, 0.72, 0}, {0.75, 0.6, 1.1}));
        addChild(body, part("Head", "cube", m("sheep_face"), {0, 0.88, 0.66}, {0.3, 0.32, 0.38}));
        addChild(body,
                 part("LegsFront", "cube", m("sheep_face"), {0, 0.22, 0.35}, {0.5, 0.44, 0.14}));
        addChild(body,
                 part("LegsBack", "cube", m("sheep_face"), {0, 0.22, -0.35}, {0.5, 0.44, 0.14}));
        addChild(sheep, body);
        addChild(o, sheep);
    }
    return o;
}

// The grain depot's door lamps, lit when the player's tractor drives up to the doors (a Loader
// switches on child 0 of its child 0). It stands at the doors, its trigger out in the yard.
Json depotLoader(const std::string& name) {
    Json o = object(name);
    // The trigger reaches from z 12 to 20 in front of the doors and is 16 wide, while the lamps
    // stay at the origin.
    withComponent(o, boxCollider({16, 3, 8}, {0, 1.5, 16}, true));
    withComponent(o, Json{{"type", "Loader"}});
    // Lights has to stay the first child here and On the first child of Lights. An object added
    // ahead of either would be switched on in place of the lamps.
    Json lights = object("Lights");
    Json on = object("On");
    inactive(on);
    on["layer"] = kLayerBuildings;
    for (int i = 0; i < 3; ++i)
        addChild(on, part("Lamp" + std::to_string(i + 1), "cube", m("lamp_glow"),
                          {-8.0 + 8 * i, 5.3, 0.2}, {4.6, 0.2, 0.1}));
    addChild(lights, on);
    addChild(o, lights);
    return o;
}

// Steam from over the workshop doors when the towed tractor (its body tagged "garagepartical")
// comes into the yard. It stands at the doors, its trigger out in the yard.
Json workshopWelcome(const std::string& name, const std::string& path) {
    // This builder needs the object's full scene path, because its component refers to the steam
    // by path. That path must end in the name of the child created below.
    Json o = object(name);
    withComponent(o, boxCollider({14, 3, 14}, {0, 1.5, 16}, true));
    withComponent(o, Json{{"type", "GarageParticl"}, {"Gparticl", path + "/Steam"}});
    Json steam = object("Steam");
    inactive(steam);
    at(steam, {0, 5.6, 0.6});
    withComponent(steam, Json{{"type", "ParticleSystem"},
                              {"looping", true},
                              {"emissionRate", 5},
                              {"startLifetime", 3},
                              {"startSpeed", num(0.8)},
                              {"startSize", num(0.5)},
                              {"endSize", 2},
                              {"startColor", rgba(0.85, 0.85, 0.88, 0.6)},
                              {"endColor", rgba(0.7, 0.72, 0.75, 0)},
                              {"gravityModifier", num(-0.04)},
                              {"coneAngle", 20},
                              {"radius", num(0.4)},
                              {"maxParticles", 20},
                              {"seed", 5}});
    addChild(o, steam);
    return o;
}

using PropMaker = std::function<Json(const std::string& name, const std::string& path)>;

// Adapts a builder that takes just a name to the PropMaker signature; the scene path is dropped.
PropMaker named(Json (*make)(const std::string&)) {
    return [make](const std::string& name, const std::string&) { return make(name); };
}

// Maps the `model` text of a layout prop to its builder, and is built once on first use. A new
// prop model needs an entry here, otherwise prop() rejects it.
const std::map<std::string, PropMaker>& propModels() {
    static const std::map<std::string, PropMaker> models = {
        {"bale_stack", named(baleStack)},     {"bale_pile", named(balePile)},
        {"bales_tip", named(balesTip)},       {"cones", named(cones)},
        {"cone_ring", named(coneRing)},       {"parking_frame", named(parkingFrame)},
        {"chevrons", named(chevrons)},        {"field_gate", named(fieldGate)},
        {"lantern", named(lantern)},          {"warning_lamp", named(warningLamp)},
        {"floor_lights", named(floorLights)}, {"door_closed", named(doorClosed)},
        {"door_raised", named(doorRaised)},   {"sparks", named(sparks)},
        {"tool_cart", named(toolCart)},       {"sheep_flock", named(sheepFlock)},
        {"depot_loader", named(depotLoader)}, {"workshop_welcome", workshopWelcome}};
    return models;
}

// ---- the kinds ----

Json minimapMarker(bool unload) {
    return Json{{"type", "MinimapMarker"},
                {"color", unload ? rgba(0.35, 0.9, 0.4) : rgba(1, 0.55, 0.15)},
                {"size", 24}};
}

Json trigger(const LevelChild& c) {
    Json o = object(c.name);
    o["tag"] = c.tag;
    // Without a given centre the box is raised by half its height, so a box 3 high is centred at y
    // 1.5 and stands on the ground under the origin.
    Vec3 centre = c.boxAtGiven ? c.boxAt : Vec3{0, c.box.y / 2, 0};
    withComponent(o, boxCollider(c.box, centre, true));
    // The frame goes at the trigger's origin and does not follow a box shifted by boxAt.
    if (c.frame) addChild(o, parkingFrame("ParkingFrame"));
    return o;
}

// Overrides are written just for what the level switches off; otherwise the prefab stays as it is.
// The hitch loses its collider while its object remains active, whereas the two indicators are
// deactivated whole.
Json trailer(const LevelChild& c) {
    Json o{{"prefab", kTrailerPrefab}, {"name", c.name}};
    Json overrides = Json::array();
    if (!c.hitch)
        overrides.push_back(Json{{"path", "HitchTrigger"},
                                 {"component", "BoxCollider"},
                                 {"fields", Json{{"enabled", false}}}});
    if (!c.beacon) overrides.push_back(Json{{"path", "Indicator"}, {"active", false}});
    if (!c.ring) overrides.push_back(Json{{"path", "GroundRing"}, {"active", false}});
    if (!overrides.empty()) o["overrides"] = overrides;
    return o;
}

Json hint(const LevelChild& c) {
    // A tall glowing post over the next goal, seen from across the farm.
    Json o = object(c.name);
    o["layer"] = kLayerLandmarks;
    addChild(o, part("Beam", "cylinder", m("ring_glow"), {0, 12, 0}, {1.2, 12, 1.2}));
    addChild(o, part("Ring", "cylinder", m("beacon"), {0, 0.05, 0}, {9, 0.02, 9}));
    return o;
}

Json shot(const LevelChild& c, const Frame& self, const std::string& path) {
    Json o = object(c.name);
    Json cam = object("Camera");
    // The camera's own position must be relative to the shot object, while the tween below has no
    // "local" flag and gets world points. Both describe the same start, so the glide begins
    // without a jump.
    at(cam, toLocal(self, c.from.x, c.from.y, c.from.z));
    withComponent(cam, camera(c.fov, kShotFarPlane, kCutsceneCameraDepth));
    withComponent(cam, Json{{"type", "MainCamera"}});
    withComponent(cam, Json{{"type", "PathTween"},
                            {"waypoints", Json::array({vec3(c.from.x, c.from.y, c.from.z),
                                                       vec3(c.to.x, c.to.y, c.to.z)})},
                            {"duration", num(c.seconds)},
                            {"ease", "inOutSine"}});
    // The target is found by scene path, so the name "Look" and the path passed in must match the
    // object added below.
    withComponent(cam, Json{{"type", "SimpleLookAt"}, {"lookAtTarget", path + "/Look"}});
    addChild(o, cam);
    Json look = object("Look");
    at(look, toLocal(self, c.look.x, c.look.y, c.look.z));
    addChild(o, look);
    if (c.letterbox) addChild(o, letterboxCanvas());
    return o;
}

// Builds the figure and, if it walks, changes `self` as well: the caller must write the pose from
// `self` after this call, or the figure would not face its way.
Json figure(const LevelChild& c, const Frame& parent, Frame& self) {
    Json o = figureRig(c.name, c.outfit);
    withComponent(o, Json{{"type", "Animator"}, {"controller", controllerOf(c)}});
    if (c.walks) {
        double dx = c.walkTo.x - self.x, dz = c.walkTo.z - self.z;
        // atan2 takes dx first because yaw counts clockwise from +z: a walk due east, dx 5 and dz
        // 0, gives 90. The heading replaces whatever yaw the layout gave.
        self.yaw = std::atan2(dx, dz) * 180 / kPi;
        // The tween is local, so its target is expressed in the parent's frame, not the figure's
        // own. The starting height is kept.
        Vec3 to = toLocal(parent, c.walkTo.x, self.y, c.walkTo.z);
        withComponent(o, Json{{"type", "PathTween"},
                              {"waypoints", Json::array({vec3(to.x, to.y, to.z)})},
                              {"duration", num(c.walkSeconds)},
                              {"ease", "linear"},
                              {"local", true}});
    }
    return o;
}

Json prop(const LevelChild& c, const std::string& path) {
    auto it = propModels().find(c.model);
    if (it == propModels().end())
        throw std::runtime_error("prop " + c.name + ": no model \"" + c.model + "\"");
    return it->second(c.name, path);
}

Json instanceOf(const LevelChild& c) {
    Json o{{"prefab", c.prefab}, {"name", c.name}};
    // The overrides come as JSON text and are parsed here; malformed text throws from the parser.
    if (!c.overridesJson.empty()) o["overrides"] = Json::parse(c.overridesJson);
    return o;
}

// Goes through a child and its descendants depth first. Comparing the resolved controller catches
// both an explicit "walk_wave" and the default of a walking figure, and leaves out walkers that
// name another controller. Equal lengths are added again.
void collectWalks(const LevelChild& c, std::vector<double>& out) {
    if (c.kind == "figure" && controllerOf(c) == walkThenWaveController(c.walkSeconds))
        out.push_back(c.walkSeconds);
    for (const LevelChild& g : c.children) collectWalks(g, out);
}

}  // namespace

// World pose of a child: snapTo comes first, then its own place, then the parent's frame.
// `siblings` must be the list the child belongs to, since snapTo is looked up there.
Frame worldPose(const LevelChild& child, const std::vector<LevelChild>& siblings,
                const Frame& parent) {
    if (!child.snapTo.empty()) {
        for (const LevelChild& s : siblings) {
            if (s.name != child.snapTo) continue;
            if (s.kind != "trailer" && s.kind != "broken_tractor")
                throw std::runtime_error(child.name + ": snapTo names " + s.name +
                                         ", which is no trailer or broken-down tractor");
            // The towed sibling's pose is worked out by the same rules, so it may itself be
            // unplaced or snapped.
            Frame towed = worldPose(s, siblings, parent);
            double r = radians(towed.yaw);
            // The lead is laid along the towed object's heading: at yaw 90 it goes entirely into
            // x. Height comes from the child's own pose, so the trailer's raised root does not
            // lift the tractor.
            return {towed.x + kHitchLead * std::sin(r), child.pose.y,
                    towed.z + kHitchLead * std::cos(r), towed.yaw};
        }
        throw std::runtime_error(child.name + ": snapTo names no sibling \"" + child.snapTo + "\"");
    }
    // An unplaced child shares its parent's frame, which makes its local pose zero.
    if (!child.placed) return parent;
    Frame f{child.pose.place.at.x, child.pose.y, child.pose.place.at.z, child.pose.place.yaw};
    if (child.kind == "trailer") f.y += kTrailerRootY;
    return f;
}

// Turns one layout entry into a scene object with its whole subtree. The pose is found first, the
// builder for its kind runs, and then pose, minimap marker and children are added to the result.
Json contentObject(const Layout& layout, const LevelChild& c,
                   const std::vector<LevelChild>& siblings, const Frame& parent,
                   const std::string& parentPath) {
    Frame self = worldPose(c, siblings, parent);
    const std::string path = parentPath + "/" + c.name;
    Json o;
    // Kinds without a branch of their own, "marker" and "stage" among them, fall through to an
    // empty object carrying just the name.
    if (c.kind == "trigger")
        o = trigger(c);
    else if (c.kind == "trailer")
        o = trailer(c);
    else if (c.kind == "broken_tractor")
        o = Json{{"prefab", kBrokenTractorPrefab}, {"name", c.name}};
    else if (c.kind == "hint")
        o = hint(c);
    else if (c.kind == "shot")
        o = shot(c, self, path);
    else if (c.kind == "figure")
        o = figure(c, parent, self);
    else if (c.kind == "prop")
        o = prop(c, path);
    else if (c.kind == "instance")
        o = instanceOf(c);
    else
        o = object(c.name);
    // This has to follow the builders, because figure() may have turned `self` towards its walk.
    setLocalPose(o, parent, self);
    if (c.minimap) withComponent(o, minimapMarker(c.unloadMarker));
    // Nested children are placed against this object's final frame and see each other as siblings.
    // They come after the children the builder made, so a shot's Camera and Look keep their
    // indexes.
    for (const LevelChild& g : c.children)
        addChild(o, contentObject(layout, g, c.children, self, path));
    if (!c.active) o["active"] = false;
    return o;
}

Json levelRoot(const Layout& layout, const Level& level) {
    Json root = object(level.name);
    const std::string path = "/mainLevels/" + level.name;
    // Child 0: the start pose; the scripts address the other children by index.
    Json start = object("StartPos");
    // The layout gives no height for the start, so the shared spawn height is used.
    at(start, {level.start.at.x, kSpawnHeight, level.start.at.z});
    turned(start, {0, level.start.yaw, 0});
    addChild(root, start);
    // Children keep the layout's order behind StartPos, so the first listed is child 1; reordering
    // the layout changes what an index means. The empty parent frame holds because the root itself
    // gets no pose here.
    for (const LevelChild& c : level.children)
        addChild(root, contentObject(layout, c, level.children, Frame{}, path));
    return root;
}

// Heights build up from the ground: legs from 0 to 0.84, torso 0.85 to 1.55, head centred at 1.8.
// The animator controllers move these parts, so a renamed Body or limb needs the same change
// there.
Json figureRig(const std::string& name, const std::string& outfitName) {
    Outfit outfit = outfitOf(outfitName);
    Json o = object(name);
    o["layer"] = kLayerSmallProps;
    Json body = object("Body");
    addChild(body, limb("LegL", {-0.12, 0.84, 0}, outfit.legs, 0.84, 0.18));
    addChild(body, limb("LegR", {0.12, 0.84, 0}, outfit.legs, 0.84, 0.18));
    addChild(body, part("Torso", "cube", outfit.torso, {0, 1.2, 0}, {0.5, 0.7, 0.34}));
    addChild(body, limb("ArmL", {-0.33, 1.5, 0}, outfit.arms, 0.62, 0.12));
    addChild(body, limb("ArmR", {0.33, 1.5, 0}, outfit.arms, 0.62, 0.12));
    addChild(body,
             part("Head", "sphere", "materials/garage/skin.json", {0, 1.8, 0}, {0.3, 0.3, 0.3}));
    addChild(body, part("Cap", "cube", outfit.cap, {0, 1.95, 0.04}, {0.32, 0.06, 0.4}));
    addChild(o, body);
    return o;
}

// Gathers the walk times from the three places the layout keeps figures: levels, cutscene casts
// and farm hands. A further list of figures would have to be added here for its walk lengths to be
// reported. Repeated lengths are kept.
std::vector<double> walkLengths(const Layout& layout) {
    std::vector<double> out;
    for (const Level& l : layout.levels)
        for (const LevelChild& c : l.children) collectWalks(c, out);
    for (const Shot& s : layout.cutscenes)
        for (const LevelChild& c : s.cast) collectWalks(c, out);
    for (const LevelChild& c : layout.farmhands) collectWalks(c, out);
    return out;
}

// Searches depth first and returns the camera path of the first shot, or "" if there is none.
// `path` is the path of `child` itself, not of its parent, and "/Camera" has to match the name
// shot() gives its camera.
std::string firstShotCamera(const LevelChild& child, const std::string& path) {
    if (child.kind == "shot") return path + "/Camera";
    for (const LevelChild& g : child.children)
        if (std::string found = firstShotCamera(g, path + "/" + g.name); !found.empty())
            return found;
    return "";
}

}  // namespace furrow::farm
