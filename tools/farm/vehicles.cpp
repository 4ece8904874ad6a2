// The vehicle prefabs: built from primitives in the garage's paints, on Bullet raycast wheels.
#include "tools/farm/vehicles.h"

#include <algorithm>
#include <stdexcept>

#include "tools/farm/parts.h"

namespace furrow::farm {

namespace {

const std::string kChassis = "materials/garage/chassis.json";
const std::string kTyre = "materials/garage/tyre.json";
const std::string kRim = "materials/garage/rim.json";
const std::string kGlass = "materials/garage/glass.json";
const char* const kDriverPrefab = "prefabs/fx/driver.json";

// A paint of the garage ("paint_red"), or of the farm ("farm/jeep_khaki").
std::string garagePaint(const std::string& name) {
    // The rfind at position 0 is a prefix test, and 5 is the length of "farm/". So
    // "farm/jeep_khaki" gives materials/farm/jeep_khaki.json, while "paint_red" gives
    // materials/garage/paint_red.json.
    if (name.rfind("farm/", 0) == 0) return farmMaterial(name.substr(5));
    return "materials/garage/" + name + ".json";
}

// Shared by the tractors and the jeep, so a change here alters how both ride; towed bodies use
// trailerSuspension instead.
Json suspension() {
    return Json{{"restLength", num(0.25)},
                {"travel", num(0.15)},
                {"stiffness", 30},
                {"compressionDamping", num(2.8)},
                {"relaxationDamping", num(3.8)},
                {"frictionSlip", num(1.5)},
                {"rollInfluence", num(0.1)}};
}

// A wheel object at its centre: the tyre and the hub turned to face sideways.
Json wheel(const std::string& name, Vec3 centre, double diameter, double width, bool left) {
    Json w = object(name);
    at(w, centre);
    // The cylinder primitive is two units tall, so half the width as its y scale gives the full
    // width. The turn is on the tyre and not on the wheel object, which keeps its own axes
    // straight.
    addChild(w, part("Tyre", "cylinder", kTyre, {}, {diameter, width / 2, diameter}, {0, 0, 90}));
    // The hub goes on the outer face, towards -x on the left. For a width of 0.3 its centre is
    // 0.16 from the wheel's centre, which leaves it standing 3 cm proud of the tyre.
    double side = left ? -1 : 1;
    addChild(w, part("Hub", "cylinder", kRim, {side * (width / 2 + 0.01), 0, 0},
                     {diameter / 2, 0.02, diameter / 2}, {0, 0, 90}));
    return w;
}

// The children keep the order given. The whole group counts as a single child of its parent, which
// matters where tractorRoot counts children against the spec.
Json group(const std::string& name, std::initializer_list<Json> children) {
    Json g = object(name);
    for (const Json& c : children) addChild(g, c);
    return g;
}

Json spotLight(const std::string& name, Vec3 position, double range, double intensity) {
    Json o = object(name);
    at(o, position);
    // A positive turn about x tips the beam down, here 12 degrees below straight ahead.
    turned(o, {12, 0, 0});
    withComponent(o, Json{{"type", "Light"},
                          {"lightType", "spot"},
                          {"color", rgba(1, 0.93, 0.78)},
                          {"intensity", num(intensity)},
                          {"range", num(range)},
                          {"spotAngle", 70}});
    return o;
}

Json altCamera(Vec3 position) {
    Json cam = object("AltCamera");
    at(cam, position);
    // Starts switched off. Its depth of 1 is above the chase camera's 0, so when active it draws
    // over that view.
    inactive(cam);
    withComponent(cam, Json{{"type", "Camera"},
                            {"fieldOfView", 70},
                            {"nearClipPlane", num(0.1)},
                            {"farClipPlane", 600},
                            {"depth", 1}});
    return cam;
}

Json prefabDoc(Json root) {
    // Must run before the root is moved into the document. The root has to name its layer
    // beforehand, or its parts fall back to the default one.
    inheritLayers(root);
    return Json{{"format", "furrow-prefab/1"}, {"root", std::move(root)}};
}

// ---- tractors ----

struct TractorShape {
    // Metres throughout; rear and front are wheel diameters and are halved wherever a radius is
    // needed. tractorRoot fills the fields by position, so their order matters.
    double hood, cab, rear, front, fender;
    // The hood's rear end is fixed at z = 0.05 and a longer hood grows forwards. A hood of 1.9 has
    // its centre at 1.0 and its nose at 1.95.
    double hoodCentre() const { return 0.05 + hood / 2; }
    double nose() const { return 0.05 + hood; }
};

// The optional parts, in the order they are added after the fourteen every tractor has.
std::vector<Json> extraParts(const TractorShape& s, const std::string& paint) {
    // The height of the roof slab's centre, matching the roof built in tractorRoot: the cab base's
    // centre at 1.5 plus 0.3 plus the cab height.
    double roofY = 1.8 + s.cab;
    // Just behind the rear tyres: the axle is at -0.75 and a tyre reaches half its diameter back,
    // so 0.55 clears it. A 1.6 m wheel gives -1.63.
    double tail = -0.75 - s.rear * 0.55;
    // The order is a contract: tractorRoot takes parts from the front of this list until the
    // spec's child count is met. Moving an entry changes which parts existing tractors show.
    std::vector<Json> parts;
    parts.push_back(group("TailLights", {part("TailL", "cube", farmMaterial("tail_light"),
                                              {-0.55, 1.3, tail}, {0.18, 0.12, 0.05}),
                                         part("TailR", "cube", farmMaterial("tail_light"),
                                              {0.55, 1.3, tail}, {0.18, 0.12, 0.05})}));
    parts.push_back(group(
        "Mirrors", {part("MirrorL", "cube", kChassis, {-0.9, 2.3, -0.05}, {0.06, 0.25, 0.16}),
                    part("MirrorR", "cube", kChassis, {0.9, 2.3, -0.05}, {0.06, 0.25, 0.16})}));
    // Half the depth is 0.25, so the block starts 5 cm ahead of the hood's nose whatever the
    // hood's length.
    parts.push_back(
        part("FrontWeights", "cube", kChassis, {0, 0.75, s.nose() + 0.3}, {0.8, 0.4, 0.5}));
    parts.push_back(part("Beacon", "cylinder", farmMaterial("beacon"), {0.5, roofY + 0.12, -0.2},
                         {0.16, 0.08, 0.16}));
    // The roof's front edge is at -0.65 + 0.725 = 0.075, so the lamps straddle it.
    parts.push_back(group("WorkLights", {part("WorkL", "cube", farmMaterial("lamp_glow"),
                                              {-0.55, roofY - 0.02, 0.08}, {0.2, 0.12, 0.06}),
                                         part("WorkR", "cube", farmMaterial("lamp_glow"),
                                              {0.55, roofY - 0.02, 0.08}, {0.2, 0.12, 0.06})}));
    parts.push_back(group(
        "Steps", {part("StepLow", "cube", kChassis, {-0.78, 0.6, -0.1}, {0.3, 0.05, 0.35}),
                  part("StepHigh", "cube", kChassis, {-0.78, 0.95, -0.1}, {0.3, 0.05, 0.35})}));
    // The quarter turn about x lays the tank along the tractor, 0.7 m long.
    parts.push_back(
        part("FuelTank", "cylinder", kChassis, {0.62, 1.0, 0.25}, {0.4, 0.35, 0.4}, {90, 0, 0}));
    parts.push_back(part("Toolbox", "cube", paint, {-0.62, 1.0, 0.4}, {0.3, 0.3, 0.5}));
    // Reaches from tail + 0.05 to tail - 0.55, so the controller's hitch point at tail - 0.4 lies
    // inside it. Change the two together.
    parts.push_back(part("Drawbar", "cube", kChassis, {0, 0.72, tail - 0.25}, {0.15, 0.1, 0.6}));
    parts.push_back(part("NumberPlate", "cube", farmMaterial("plate"), {0, 1.05, tail - 0.02},
                         {0.5, 0.16, 0.02}));
    // Half of its height is 0.45, so raising the centre by that much stands its foot on the roof.
    parts.push_back(
        part("Antenna", "cylinder", kChassis, {-0.65, roofY + 0.45, -1.2}, {0.02, 0.45, 0.02}));
    parts.push_back(
        group("AirCleaner", {part("Stack", "cylinder", kChassis,
                                  {-0.32, 2.0, s.hoodCentre() + 0.35}, {0.14, 0.4, 0.14}),
                             part("Bowl", "cylinder", kGlass, {-0.32, 2.45, s.hoodCentre() + 0.35},
                                  {0.22, 0.08, 0.22})}));
    // The tyres' outer faces are at 0.95 + 0.25 = 1.2, so discs at 1.22 sit over the hubs at axle
    // height. They are children of the root, not of the wheels.
    parts.push_back(
        group("RearWeights", {part("WeightL", "cylinder", kChassis, {-1.22, s.rear / 2, -0.75},
                                   {s.rear * 0.45, 0.05, s.rear * 0.45}, {0, 0, 90}),
                              part("WeightR", "cylinder", kChassis, {1.22, s.rear / 2, -0.75},
                                   {s.rear * 0.45, 0.05, s.rear * 0.45}, {0, 0, 90})}));
    return parts;
}

// Assembles the tractor in a fixed order: components on the root, then fourteen standard children,
// then as many extras as the spec asks for. The path is the tractor's own scene path, used to name
// its wheels to the controller.
Json tractorRoot(const VehicleSpec& spec, const std::string& path, const Json& playerFields) {
    TractorShape s{spec.hoodLength, spec.cabHeight, spec.rearWheel, spec.frontWheel,
                   spec.fenderHeight};
    std::string paint = garagePaint(spec.paint);
    std::string roof = garagePaint(spec.roof);
    const std::string& n = spec.name;
    Json root = object(n);
    root["layer"] = kLayerVehicle;
    // The centre of mass is set by hand, low and a little behind the origin, instead of being
    // worked out from the colliders, so reshaping a collider does not shift the balance.
    withComponent(root, Json{{"type", "Rigidbody"},
                             {"mass", num(spec.massKg)},
                             {"angularDrag", num(0.1)},
                             {"automaticCenterOfMass", false},
                             {"centerOfMass", vec3(0, 0.7, -0.2)}});
    // The four wheel paths must match the names of the wheel children added below, and the radii
    // are half the diameters those wheels are drawn with. The steering lock shrinks with speed: a
    // handling of 4 gives 32 degrees, and 12 at high speed. The hitch point moves back with the
    // rear wheel's size; a 1.6 m wheel puts it at z = -2.03.
    withComponent(root, Json{{"type", "VehicleController"},
                             {"maxEngineTorque", num(engineTorque(spec))},
                             {"maxEngineTorqueAtRPM", 1500},
                             {"maxEngineRPM", 2600},
                             {"minEngineRPM", 700},
                             {"gearRatios",
                              Json::array({num(3.2), num(2.1), num(1.45), num(1.05), num(0.8)})},
                             {"reverseGearRatio", num(3.2)},
                             {"finalDriveRatio", 12},
                             {"wheelDrive", 1},
                             {"maxSpeedKmh", num(topSpeedKmh(spec))},
                             {"maxReverseSpeedKmh", 14},
                             {"brakeForce", 6000},
                             {"handbrakeForce", 14000},
                             {"steerAngle", num(steerAngleDegrees(spec))},
                             {"highSpeedSteerAngle", num(8 + spec.handling)},
                             {"steerSpeed", 110},
                             {"frontLeftWheel", path + "/WheelFL"},
                             {"frontRightWheel", path + "/WheelFR"},
                             {"rearLeftWheel", path + "/WheelRL"},
                             {"rearRightWheel", path + "/WheelRR"},
                             {"frontWheelRadius", num(s.front / 2)},
                             {"rearWheelRadius", num(s.rear / 2)},
                             {"suspension", suspension()},
                             {"hitchPoint", vec3(0, 0.75, -0.75 - s.rear * 0.55 - 0.4)}});
    Json player{{"type", "Player"}};
    // The caller's fields are merged into a bare Player component, so they should not carry a
    // "type" of their own.
    player.update(playerFields);
    withComponent(root, player);
    withComponent(root, Json{{"type", "MinimapMarker"},
                             {"icon", "arrow"},
                             {"color", rgba(1, 0.85, 0.2)},
                             {"size", 28},
                             {"followRotation", true}});
    withComponent(root, Json{{"type", "AudioSource"},
                             {"clip", "sounds/engine_loop.wav"},
                             {"volume", num(0.3)},
                             {"loop", true},
                             {"playOnAwake", true}});
    // The engine note follows the rpm.
    withComponent(root, Json{{"type", "EngineSound"}});

    // Half tracks and axle positions in metres: the rear wheels stand wider apart, and the
    // wheelbase is 2.1. The fenders reuse the rear pair of values, so they follow the wheels.
    double frontX = 0.7, rearX = 0.95, frontZ = 1.35, rearZ = -0.75;
    // 0: the alternate camera, in the cab looking over the hood.
    addChild(root, altCamera({0, 1.8 + s.cab * 0.7, -0.45}));
    // 1, 2: the body's colliders (the wheels are rays; the colliders stay clear of the ground).
    // The body's colliders carry the player's tag: props react to what touches them.
    Json body = object("BodyCollider");
    body["tag"] = "Player";
    // The centre moves by half of what the hood gains over 1.9, and the box's length by all of it,
    // so the rear end stays at -1.7 while the front follows the hood. With a hood of 1.9 the box
    // runs from -1.7 to 2.4, and its underside is 0.8 m up.
    at(body, {0, 1.15, 0.35 + (s.hood - 1.9) / 2});
    withComponent(body, boxCollider({1.3, 0.7, s.hood + 2.2}));
    addChild(root, body);
    Json cab = object("CabCollider");
    cab["tag"] = "Player";
    // The cab height cancels out at the bottom, which stays at 1.45 and overlaps the body box's
    // top at 1.5, leaving no gap. The top is at 2.05 plus the cab height, 0.2 above the roof.
    at(cab, {0, 1.75 + s.cab / 2, -0.65});
    withComponent(cab, boxCollider({1.5, s.cab + 0.6, 1.45}));
    addChild(root, cab);
    // 3..6: wheels.
    addChild(root, wheel("WheelFL", {-frontX, s.front / 2, frontZ}, s.front, 0.3, true));
    // Each wheel's centre is one radius up, so the tyres just touch y = 0, the ground the tractor
    // is placed on.
    addChild(root, wheel("WheelFR", {frontX, s.front / 2, frontZ}, s.front, 0.3, false));
    addChild(root, wheel("WheelRL", {-rearX, s.rear / 2, rearZ}, s.rear, 0.5, true));
    addChild(root, wheel("WheelRR", {rearX, s.rear / 2, rearZ}, s.rear, 0.5, false));
    // 7..13: the body as in the garage.
    addChild(root, part("Chassis", "cube", kChassis, {0, 0.85, 0.3}, {0.9, 0.35, 3.2}));
    // Parts beneath a scaled part are placed in its unit box.
    Json hood = part("Hood", "cube", paint, {0, 1.25, s.hoodCentre()}, {1, 0.7, s.hood});
    // Dividing by the hood length cancels the parent's z scale, so the grille's centre is 3 cm
    // ahead of the hood for any length. Without it the gap would grow with the hood.
    addChild(hood,
             part("Grille", "cube", kChassis, {0, -0.07, 0.5 + 0.03 / s.hood}, {0.9, 0.85, 0.03}));
    // In the hood's unit box 0.5 is the top face, so 0.51 lays the stripe on it; the width of 1.02
    // hangs 1 cm over either side.
    addChild(hood,
             part("Stripe", "cube", farmMaterial("trim_cream"), {0, 0.51, 0}, {1.02, 0.04, 1.0}));
    addChild(root, hood);
    Json cabBase = part("Cab", "cube", paint, {0, 1.5, -0.65}, {1.4, 0.5, 1.3});
    // The ratios undo the cab base's scale of 1.4 by 0.5 by 1.3 and leave a pane of 1.3 by the cab
    // height by 1.2 metres. A y of 0.5 + cab puts its lower edge on the base: with a cab of 0.8
    // the centre is at 1.5 + 1.3 * 0.5 = 2.15.
    addChild(cabBase, part("Glass", "cube", kGlass, {0, 0.5 + s.cab, 0},
                           {1.3 / 1.4, s.cab / 0.5, 1.2 / 1.3}));
    // Dividing by 0.5 turns metres into the base's units. The slab is 0.2 * 0.5 = 0.1 thick and
    // its centre is 5 cm above the glass, so it rests on the pane's top edge.
    addChild(cabBase,
             part("Roof", "cube", roof, {0, (0.3 + s.cab) / 0.5, 0}, {1.5 / 1.4, 0.2, 1.45 / 1.3}));
    addChild(root, cabBase);
    // Slightly longer than the wheel's diameter, so the fender covers the tyre from front to back.
    double fenderLength = s.rear * 1.05;
    addChild(root, group("Fenders", {part("FenderL", "cube", paint, {-rearX, s.fender, rearZ},
                                          {0.56, 0.08, fenderLength}),
                                     part("FenderR", "cube", paint, {rearX, s.fender, rearZ},
                                          {0.56, 0.08, fenderLength})}));
    // The pipe spans 1.5 to 2.4 in height, so its foot is sunk 10 cm into the hood, whose top is
    // at 1.6.
    Json exhaust = part("Exhaust", "cylinder", kChassis, {0.32, 1.95, s.hoodCentre() + 0.39},
                        {0.1, 0.45, 0.1});
    addChild(root, exhaust);
    Json lights = part("Headlights", "cube", farmMaterial("lamp_glow"), {0, 1.42, s.nose() + 0.01},
                       {0.7, 0.1, 0.04});
    // Placed in the lamp bar's unit box, where z = 0.5 is the front face, so the light starts at
    // the bar's surface and not inside it.
    addChild(lights, spotLight("Beam", {0, 0, 0.5}, 40, 2.2));
    addChild(root, lights);
    // An unscaled holder, so unlike the hood's and the cab's children these parts and the driver
    // are placed in plain metres.
    Json seat = object("DriverSeat");
    at(seat, {0, 1.85, -0.85});
    addChild(seat, part("Seat", "cube", kChassis, {0, 0, 0}, {0.5, 0.12, 0.5}));
    addChild(seat, part("Back", "cube", kChassis, {0, 0.3, -0.22}, {0.5, 0.5, 0.08}));
    addChild(seat, part("SteeringWheel", "cylinder", kChassis, {0, 0.45, 0.45}, {0.38, 0.02, 0.38},
                        {-50, 0, 0}));
    // The driver's hands take the tractor's own wheel: the driver's rim is hidden.
    Json driver = instance(kDriverPrefab, "Driver", {0, 0, 0});
    // The override path is looked up inside the driver prefab, and it changes this instance alone.
    driver["overrides"] = Json::array({Json{{"path", "SteeringWheel/Rim"}, {"active", false}}});
    addChild(seat, driver);
    addChild(root, seat);

    std::vector<Json> extras = extraParts(s, paint);
    // Counted from the root rather than written as a constant, so a new standard part shifts the
    // allowed range by itself. Children of a group or of a scaled part are not included.
    int base = static_cast<int>(root["children"].size());
    // With fourteen standard children, a spec of 20 takes the first six extras, tail lights to
    // steps. Thirteen extras make 27 the upper limit; a spec outside 14 to 27 throws with the
    // range in its message.
    int wanted = spec.children - base;
    if (wanted < 0 || wanted > static_cast<int>(extras.size()))
        throw std::runtime_error(spec.name + ": a tractor has " + std::to_string(base) + " to " +
                                 std::to_string(base + extras.size()) + " own children, not " +
                                 std::to_string(spec.children));
    for (int i = 0; i < wanted; ++i) addChild(root, extras[static_cast<std::size_t>(i)]);
    return root;
}

// ---- the jeep ----

Json jeepRoot(const VehicleSpec& spec, const std::string& path) {
    std::string paint = garagePaint(spec.paint);
    const std::string& n = spec.name;
    // The spec's front wheel size serves all four wheels here; its rear wheel, hood, cab and
    // fender sizes are not used for the jeep.
    double r = spec.frontWheel / 2;
    Json root = object(n);
    root["layer"] = kLayerVehicle;
    // Lower than the tractors' 0.7 and centred lengthwise.
    withComponent(root, Json{{"type", "Rigidbody"},
                             {"mass", num(spec.massKg)},
                             {"angularDrag", num(0.1)},
                             {"automaticCenterOfMass", false},
                             {"centerOfMass", vec3(0, 0.55, 0)}});
    // Built on the same spec formulas as the tractor's, but with higher revs and a final drive of
    // 4.5 instead of 12. As there, the wheel paths have to match the children's names. The hitch
    // point at -2.3 is behind the spare wheel, which ends at -2.22.
    withComponent(
        root, Json{{"type", "VehicleController"},
                   {"maxEngineTorque", num(engineTorque(spec))},
                   {"maxEngineTorqueAtRPM", 1500},
                   {"maxEngineRPM", 4200},
                   {"minEngineRPM", 800},
                   {"gearRatios", Json::array({num(3.4), num(2.2), num(1.5), num(1.1), num(0.85)})},
                   {"reverseGearRatio", num(3.4)},
                   {"finalDriveRatio", num(4.5)},
                   {"wheelDrive", 2},
                   {"maxSpeedKmh", num(topSpeedKmh(spec))},
                   {"maxReverseSpeedKmh", 20},
                   {"brakeForce", 4000},
                   {"handbrakeForce", 8000},
                   {"steerAngle", num(steerAngleDegrees(spec))},
                   {"highSpeedSteerAngle", num(8 + spec.handling)},
                   {"steerSpeed", 140},
                   {"frontLeftWheel", path + "/WheelFL"},
                   {"frontRightWheel", path + "/WheelFR"},
                   {"rearLeftWheel", path + "/WheelRL"},
                   {"rearRightWheel", path + "/WheelRR"},
                   {"frontWheelRadius", num(r)},
                   {"rearWheelRadius", num(r)},
                   {"suspension", suspension()},
                   {"hitchPoint", vec3(0, 0.6, -2.3)}});
    withComponent(root, Json{{"type", "MinimapMarker"},
                             {"icon", "arrow"},
                             {"color", rgba(0.55, 0.95, 0.45)},
                             {"size", 26},
                             {"followRotation", true}});
    // The same clip as the tractors', pitched up by 1.4 and slightly quieter.
    withComponent(root, Json{{"type", "AudioSource"},
                             {"clip", "sounds/engine_loop.wav"},
                             {"volume", num(0.25)},
                             {"pitch", num(1.4)},
                             {"loop", true},
                             {"playOnAwake", true}});
    withComponent(root, Json{{"type", "EngineSound"}});
    // The x of -0.4 is that of the driver's seat, so the view is from the left side.
    addChild(root, altCamera({-0.4, 1.55, -0.2}));
    Json body = object("BodyCollider");
    body["tag"] = "Player";
    at(body, {0, 1.0, 0});
    // One box stands for the whole jeep, from 0.6 to 1.4 m high and 2.05 m either way from the
    // origin.
    withComponent(body, boxCollider({1.8, 0.8, 4.1}));
    addChild(root, body);
    double x = 0.82, front = 1.35, rear = -1.3;
    addChild(root, wheel("WheelFL", {-x, r, front}, spec.frontWheel, 0.32, true));
    addChild(root, wheel("WheelFR", {x, r, front}, spec.frontWheel, 0.32, false));
    addChild(root, wheel("WheelRL", {-x, r, rear}, spec.frontWheel, 0.32, true));
    addChild(root, wheel("WheelRR", {x, r, rear}, spec.frontWheel, 0.32, false));
    addChild(root, part("Body", "cube", paint, {0, 0.95, 0}, {1.75, 0.6, 3.9}));
    addChild(root, part("Bonnet", "cube", paint, {0, 1.3, 1.15}, {1.6, 0.12, 1.5}));
    // The body's top and the cabin's underside are both at 1.25, so changing the height of either
    // opens a gap or buries the glass.
    Json cabin = part("Cabin", "cube", kGlass, {0, 1.6, -0.55}, {1.65, 0.7, 1.9});
    // In the cabin's unit box the roof's underside is at 0.55 - 0.05 = 0.5, exactly the cabin's
    // top face.
    addChild(cabin, part("Roof", "cube", garagePaint(spec.roof), {0, 0.55, 0}, {1.03, 0.1, 1.02}));
    addChild(root, cabin);
    addChild(root, group("Bumpers",
                         {part("Front", "cube", kChassis, {0, 0.75, 2.0}, {1.85, 0.22, 0.15}),
                          part("Rear", "cube", kChassis, {0, 0.75, -2.0}, {1.85, 0.22, 0.15})}));
    Json lights =
        part("Headlights", "cube", farmMaterial("lamp_glow"), {0, 1.12, 1.97}, {1.3, 0.14, 0.04});
    addChild(lights, spotLight("Beam", {0, 0, 0.5}, 45, 2.4));
    addChild(root, lights);
    addChild(root, group("TailLights", {part("TailL", "cube", farmMaterial("tail_light"),
                                             {-0.7, 1.05, -1.97}, {0.22, 0.14, 0.04}),
                                        part("TailR", "cube", farmMaterial("tail_light"),
                                             {0.7, 1.05, -1.97}, {0.22, 0.14, 0.04})}));
    // Turned about x rather than z, so the wheel stands upright across the tail with its flat side
    // to the rear.
    addChild(root, part("SpareWheel", "cylinder", kTyre, {0, 1.25, -2.1}, {0.75, 0.12, 0.75},
                        {90, 0, 0}));
    Json seats = object("Seats");
    addChild(seats, part("Driver", "cube", kChassis, {-0.4, 1.35, -0.3}, {0.5, 0.15, 0.5}));
    addChild(seats, part("Passenger", "cube", kChassis, {0.4, 1.35, -0.3}, {0.5, 0.15, 0.5}));
    // Scaled to 85 percent, unlike the tractors' driver. The prefab's steering rim stays visible,
    // since the jeep has no steering wheel of its own to replace it.
    Json driver = instance(kDriverPrefab, "Driver", {-0.4, 1.38, -0.3});
    driver["scale"] = vec3(0.85, 0.85, 0.85);
    addChild(seats, driver);
    addChild(root, seats);
    return root;
}

}  // namespace

// A speed rating of 5 gives 50 km/h for the jeep and 31 for a tractor.
double topSpeedKmh(const VehicleSpec& spec) {
    return spec.model == "jeep" ? 30 + 4 * spec.speed : 16 + 3 * spec.speed;
}

// A handling of 4 gives 32 degrees. The controllers' high speed angle, 8 + handling, is a separate
// formula and has to stay below this one.
double steerAngleDegrees(const VehicleSpec& spec) {
    return 26 + 1.5 * spec.handling;
}

// 100 horsepower gives 3200; the result goes straight into the controller's maxEngineTorque.
double engineTorque(const VehicleSpec& spec) {
    return 200 + 30 * spec.horsepower;
}

// The returned object must be placed under parentPath with its name unchanged, because the
// controller already holds absolute paths to its wheels. A model other than "jeep" is built as a
// tractor, and playerFields go to tractors alone.
Json vehicleObject(const VehicleSpec& spec, const std::string& parentPath,
                   const Json& playerFields) {
    std::string path = parentPath + "/" + spec.name;
    Json o = spec.model == "jeep" ? jeepRoot(spec, path) : tractorRoot(spec, path, playerFields);
    // The vehicle the player drives: the level props react to this tag.
    o["tag"] = "Player";
    // Runs after the whole tree is built, so each part without a layer ends up on the vehicle
    // layer; the driver, a prefab instance, keeps its own.
    inheritLayers(o);
    return o;
}

// The farm trailer's springs (the vehicle package's recommended trailer values).
Json trailerSuspension() {
    // Longer and stiffer than the springs of the driven vehicles, with a rest length of 0.3
    // against 0.25 and a stiffness of 45 against 30.
    return Json{{"restLength", num(0.3)},   {"travel", num(0.2)},     {"stiffness", 45},
                {"compressionDamping", 3},  {"relaxationDamping", 4}, {"frictionSlip", num(1.5)},
                {"rollInfluence", num(0.1)}};
}

// A hitch that turns about the vertical and lets the towed body pitch and roll on its own wheels.
Json hitchJoint(Vec3 anchor) {
    // Written disabled, like the Trailer component beside it, so a parked body is not held by a
    // joint before it is hitched. The anchor is in the towed body's own space.
    return Json{{"type", "HingeJoint"},
                {"enabled", false},
                {"anchor", vec3(anchor.x, anchor.y, anchor.z)},
                {"axis", vec3(0, 1, 0)},
                {"swingLimit", 25}};
}

Json trailerPrefab() {
    // The root rests under the ground (kTrailerRootY); every part stands that much higher.
    const double lift = -kTrailerRootY;
    // Heights below are written as seen above the ground, and this adds the lift. With a root at
    // -1, a height of 1.15 is stored as 2.15 and still appears 1.15 above the ground. A part added
    // without it would sit too low.
    auto up = [lift](Vec3 v) { return Vec3{v.x, v.y + lift, v.z}; };
    // One point used for both the joint's anchor and the Trailer's hitch point, so they cannot
    // drift apart. It is at the front end of the drawbar, which reaches 1.9 + 0.7 = 2.6.
    const Vec3 tongue = up({0, 0.75, 2.6});
    Json root = object("FarmTrailer");
    root["layer"] = kLayerVehicle;
    // The centre of mass needs the lift as well. At z = 0.4 it is ahead of the axle at -0.4, so
    // part of the weight rests on the tongue.
    Vec3 com = up({0, 0.8, 0.4});
    // Kinematic while parked, so the trailer stays put when something bumps into it.
    withComponent(root, Json{{"type", "Rigidbody"},
                             {"mass", 1500},
                             {"angularDrag", num(0.1)},
                             {"isKinematic", true},
                             {"automaticCenterOfMass", false},
                             {"centerOfMass", vec3(com.x, com.y, com.z)}});
    withComponent(root, hitchJoint(tongue));
    // The wheel paths start at the prefab's root name and must match the WheelL and WheelR
    // children; the radius is half their diameter of 1.0.
    withComponent(root,
                  Json{{"type", "Trailer"},
                       {"enabled", false},
                       {"wheels", Json::array({"/FarmTrailer/WheelL", "/FarmTrailer/WheelR"})},
                       {"wheelRadius", num(0.5)},
                       {"suspension", trailerSuspension()},
                       {"hitchPoint", vec3(tongue.x, tongue.y, tongue.z)},
                       {"brakeForce", 4000},
                       {"followBrakes", true},
                       {"coastDeceleration", num(0.2)}});
    withComponent(root,
                  Json{{"type", "MinimapMarker"}, {"color", rgba(1, 0.55, 0.15)}, {"size", 22}});
    // 0: the load: the bales dropped at a first unload point, on the sacks that stay on.
    Json cargo = object("Cargo");
    addChild(cargo, group("LoadFront", {part("Bale1", "cube", farmMaterial("hay"),
                                             up({-0.45, 1.8, 0.7}), {0.85, 0.7, 1.4}),
                                        part("Bale2", "cube", farmMaterial("hay"),
                                             up({0.45, 1.8, 0.7}), {0.85, 0.7, 1.4})}));
    addChild(cargo, group("LoadBack", {part("Bale3", "cube", farmMaterial("hay"),
                                            up({-0.45, 1.8, -1.0}), {0.85, 0.7, 1.4}),
                                       part("Bale4", "cube", farmMaterial("hay_dark"),
                                            up({0.45, 1.8, -1.0}), {0.85, 0.7, 1.4})}));
    // Added first to be child 0; the numbered notes here depend on the order of these calls.
    addChild(root, cargo);
    // 1, 2: the pick-up indicators, hidden once the trailer is hitched.
    addChild(root, part("Indicator", "cylinder", farmMaterial("beacon"), up({0, 4.2, 0}),
                        {0.5, 0.6, 0.5}));
    // Flattened to 2 cm and raised so that its underside clears the ground by 2 cm, which keeps
    // the two surfaces from flickering through each other.
    addChild(root, part("GroundRing", "cylinder", farmMaterial("ring_glow"), up({0, 0.03, 0}),
                        {6.5, 0.01, 7.5}));
    Json trigger = object("HitchTrigger");
    trigger["tag"] = "Trailer";
    // The trigger begins at the tongue, z = 2.6, and reaches 1.4 m further, from the ground up to
    // 2 m, where a vehicle backing up to the trailer arrives.
    at(trigger, up({0, 1.0, 3.3}));
    withComponent(trigger, boxCollider({3.0, 2.0, 1.4}, {}, true));
    addChild(root, trigger);
    // The bed and drawbar colliders repeat the poses and sizes of the model's Floor and Bar, which
    // have none themselves. Move each pair together.
    Json bed = object("Bed");
    at(bed, up({0, 1.15, -0.2}));
    withComponent(bed, boxCollider({2.0, 0.5, 3.6}));
    addChild(root, bed);
    Json drawbar = object("Drawbar");
    at(drawbar, up({0, 0.8, 1.9}));
    withComponent(drawbar, boxCollider({0.2, 0.15, 1.4}));
    addChild(root, drawbar);
    std::string side = "materials/vehicles/trailer_paint.json";
    std::string metal = "materials/vehicles/metal.json";
    // The boards stand on the floor's top at 1.4, and the end boards' outer faces are flush with
    // its ends at 1.6 and -2.0. The reflectors sit just outside the back board.
    addChild(root,
             group("Model", {part("Floor", "cube", "materials/vehicles/trailer_bed.json",
                                  up({0, 1.15, -0.2}), {2.0, 0.5, 3.6}),
                             part("SideL", "cube", side, up({-0.97, 1.65, -0.2}), {0.06, 0.5, 3.6}),
                             part("SideR", "cube", side, up({0.97, 1.65, -0.2}), {0.06, 0.5, 3.6}),
                             part("Front", "cube", side, up({0, 1.65, 1.57}), {2.0, 0.5, 0.06}),
                             part("Back", "cube", side, up({0, 1.65, -1.97}), {2.0, 0.5, 0.06}),
                             part("Bar", "cube", metal, up({0, 0.8, 1.9}), {0.2, 0.15, 1.4}),
                             part("Jack", "cylinder", metal, up({0, 0.5, 2.3}), {0.12, 0.15, 0.12}),
                             part("Reflectors", "cube", farmMaterial("tail_light"),
                                  up({0, 1.1, -2.01}), {1.6, 0.1, 0.02})}));
    // The centres are one radius above the ground before the lift, and the tyres' inner faces at
    // 0.95 tuck 5 cm under the bed's sides.
    addChild(root, wheel("WheelL", up({-1.1, 0.5, -0.4}), 1.0, 0.3, true));
    addChild(root, wheel("WheelR", up({1.1, 0.5, -0.4}), 1.0, 0.3, false));
    // The sacks under the bales: what a first drop leaves on the trailer.
    addChild(root, group("Sacks", {part("SackRow1", "cube", farmMaterial("sack"),
                                        up({0, 1.55, 0.2}), {1.7, 0.3, 1.2}),
                                   part("SackRow2", "cube", farmMaterial("sack"),
                                        up({0, 1.55, -1.4}), {1.7, 0.3, 1.0})}));
    return prefabDoc(root);
}

Json brokenTractorPrefab() {
    const std::string n = "BrokenTractor";
    std::string paint = farmMaterial("rusty_paint");
    Json root = object(n);
    root["layer"] = kLayerVehicle;
    withComponent(root, Json{{"type", "Rigidbody"},
                             {"mass", 3000},
                             {"angularDrag", num(0.1)},
                             {"isKinematic", true},
                             {"automaticCenterOfMass", false},
                             {"centerOfMass", vec3(0, 0.7, 0)}});
    // The anchor is in front of the nose, so the tractor is towed forwards. It is the same point
    // as the Trailer's hitchPoint below and has to change with it. This prefab needs no lift, as
    // its heights are stored as written.
    withComponent(root, hitchJoint({0, 0.75, 2.6}));
    // The rear pair alone is listed, so the front wheels are just drawn; the towed body is carried
    // at the back by these and at the front by the hitch. The radius of 0.7 is half the rear
    // wheels' 1.4.
    withComponent(root, Json{{"type", "Trailer"},
                             {"enabled", false},
                             {"wheels", Json::array({"/" + n + "/WheelRL", "/" + n + "/WheelRR"})},
                             {"wheelRadius", num(0.7)},
                             {"suspension", trailerSuspension()},
                             {"hitchPoint", vec3(0, 0.75, 2.6)},
                             {"brakeForce", 3000},
                             {"followBrakes", true}});
    withComponent(root,
                  Json{{"type", "MinimapMarker"}, {"color", rgba(1, 0.3, 0.2)}, {"size", 24}});
    // 0: the tractor itself, its nose towards the tow.
    addChild(root, group("Model",
                         {part("Chassis", "cube", kChassis, {0, 0.85, 0.3}, {0.9, 0.35, 3.2}),
                          part("Hood", "cube", paint, {0, 1.25, 1.0}, {1, 0.7, 1.9}),
                          part("Cab", "cube", paint, {0, 1.5, -0.65}, {1.4, 0.5, 1.3}),
                          part("Glass", "cube", kGlass, {0, 2.15, -0.65}, {1.3, 0.8, 1.2}),
                          part("Roof", "cube", paint, {0, 2.6, -0.65}, {1.5, 0.1, 1.45}),
                          part("FenderL", "cube", paint, {-0.95, 1.55, -0.75}, {0.56, 0.08, 1.5}),
                          part("FenderR", "cube", paint, {0.95, 1.55, -0.75}, {0.56, 0.08, 1.5})}));
    // 1: the hazard beacon, switched off once the tow is hitched.
    addChild(root,
             part("Hazard", "cylinder", farmMaterial("beacon"), {0, 2.8, -0.65}, {0.3, 0.15, 0.3}));
    // The same box as the trailer's hitch trigger, told apart by its tag.
    Json trigger = object("TowTrigger");
    trigger["tag"] = "AccidentTractor";
    at(trigger, {0, 1.0, 3.3});
    withComponent(trigger, boxCollider({3.0, 2.0, 1.4}, {}, true));
    addChild(root, trigger);
    // The workshop's steam greets the towed tractor's body.
    Json body = object("BodyCollider");
    // The tag is on this collider alone; the cab's collider below is left untagged.
    body["tag"] = "garagepartical";
    at(body, {0, 1.15, 0.3});
    withComponent(body, boxCollider({1.3, 0.7, 3.6}));
    addChild(root, body);
    Json cab = object("CabCollider");
    at(cab, {0, 2.1, -0.65});
    withComponent(cab, boxCollider({1.5, 1.3, 1.45}));
    addChild(root, cab);
    addChild(root, wheel("WheelFL", {-0.7, 0.45, 1.35}, 0.9, 0.3, true));
    addChild(root, wheel("WheelFR", {0.7, 0.45, 1.35}, 0.9, 0.3, false));
    addChild(root, wheel("WheelRL", {-0.95, 0.7, -0.75}, 1.4, 0.5, true));
    addChild(root, wheel("WheelRR", {0.95, 0.7, -0.75}, 1.4, 0.5, false));
    Json smoke = object("Smoke");
    at(smoke, {0, 1.7, 1.2});
    // Six puffs a second living three seconds make about 18 at once, well under the limit of 40.
    // The negative gravity lets them rise, and they grow and fade to an alpha of 0, so none
    // vanishes abruptly.
    withComponent(smoke, Json{{"type", "ParticleSystem"},
                              {"looping", true},
                              {"emissionRate", 6},
                              {"startLifetime", 3},
                              {"startSpeed", num(1.2)},
                              {"startSize", num(0.6)},
                              {"endSize", num(2.2)},
                              {"startColor", rgba(0.25, 0.25, 0.27, 0.7)},
                              {"endColor", rgba(0.4, 0.4, 0.42, 0)},
                              {"gravityModifier", num(-0.05)},
                              {"coneAngle", 15},
                              {"radius", num(0.3)},
                              {"maxParticles", 40},
                              {"seed", 7}});
    addChild(root, smoke);
    // Tipped back by 55 degrees with its front edge up. The lower edge comes to about 1.54, just
    // under the hood's top at 1.6, so the panel seems hinged there.
    addChild(root,
             part("OpenBonnet", "cube", paint, {0, 1.95, 1.5}, {1.0, 0.06, 1.0}, {-55, 0, 0}));
    // Turned 45 degrees to stand on a corner, 4 m behind the origin. As a child of the root it
    // moves with the tractor.
    addChild(root, part("WarningTriangle", "cube", farmMaterial("tail_light"), {0, 0.35, -4.0},
                        {0.6, 0.5, 0.04}, {0, 0, 45}));
    // 12: the tow bar, shown once the tow is hitched.
    Json towBar = part("TowBar", "cube", kChassis, {0, 0.8, 2.5}, {0.12, 0.12, 1.6});
    // Hidden until then. It reaches from 1.7 to 3.3, past the hitch point at 2.6. A child inserted
    // before it would change its index of 12.
    inactive(towBar);
    addChild(root, towBar);
    return prefabDoc(root);
}

}  // namespace furrow::farm
