// Road traffic: loops, vehicles and zones.
#include "tools/farm/traffic.h"

#include <cmath>
#include <map>
#include <stdexcept>

#include "tools/farm/parts.h"

namespace furrow::farm {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Layer 10 lies outside 13 to 17, so traffic is not cut off at one of the game camera's per-layer
// distances.
constexpr int kLayerTraffic = kLayerRoad + 1;
constexpr double kZoneHeight = 4;
// The route a traffic prefab names until its instance points it at its loop.
constexpr const char* kUnsetRoute = "TrafficRoute";

const std::string kTyre = "materials/garage/tyre.json";
const std::string kGlass = "materials/garage/glass.json";
const std::string kChassis = "materials/garage/chassis.json";

std::string m(const std::string& name) {
    return farmMaterial(name);
}

// The first road of that name wins. The result refers into the layout, so it must not outlive it;
// an unknown name throws.
const Road& roadNamed(const Layout& layout, const std::string& name) {
    for (const Road& r : layout.roads)
        if (r.name == name) return r;
    throw std::runtime_error("traffic: no road \"" + name + "\"");
}

Json wheel(const std::string& name, Vec3 at, double radius) {
    return part(name, "cylinder", kTyre, at, {radius * 2, 0.12, radius * 2}, {0, 0, 90});
}

// Sizes are full extents and each "At" is a centre, with the origin on the ground and z forwards.
// The table below fills the fields by position, so reordering them would silently change the
// vehicles. wheelX and wheelZ are half the track and half the wheelbase.
struct CarShape {
    Vec3 body, bodyAt;  // the painted shell
    Vec3 cabin, cabinAt;
    double wheelRadius, wheelX, wheelZ;
    bool sixWheels = false;
};

// The key serves as the model name in a layout's cars, in the prefab's file name and in its root's
// name.
const std::map<std::string, CarShape>& carShapes() {
    static const std::map<std::string, CarShape> shapes = {
        {"car", {{1.7, 0.7, 4.0}, {0, 0.65, 0}, {1.5, 0.55, 2.0}, {0, 1.25, -0.2}, 0.33, 0.8, 1.3}},
        {"van", {{1.9, 1.8, 4.8}, {0, 1.25, 0}, {1.8, 0.6, 0.9}, {0, 1.75, 1.95}, 0.36, 0.85, 1.6}},
        {"pickup",
         {{1.8, 0.75, 5.0}, {0, 0.75, 0}, {1.7, 0.75, 1.8}, {0, 1.5, 0.6}, 0.4, 0.82, 1.7}},
        {"truck",
         {{2.3, 2.8, 6.4}, {0, 2.0, -0.9}, {2.2, 2.2, 2.0}, {0, 1.6, 3.1}, 0.5, 0.95, 2.4, true}}};
    return shapes;
}

Json carPrefab(const std::string& model) {
    const CarShape& s = carShapes().at(model);
    Json root = object("Traffic_" + model);
    root["layer"] = kLayerTraffic;
    // The collider is centred on the origin in z, so its length is twice the farthest reach. For
    // the truck the body gives 3.2 + 0.9 = 4.1 and the cabin 3.1 + 1.0 = 4.1, hence 8.2.
    double length = std::max(s.body.z / 2 + std::abs(s.bodyAt.z), s.cabinAt.z + s.cabin.z / 2) * 2;
    double height = std::max(s.bodyAt.y + s.body.y / 2, s.cabinAt.y + s.cabin.y / 2);
    withComponent(root, Json{{"type", "Rigidbody"}, {"isKinematic", true}, {"useGravity", false}});
    // Lowering the height by 0.2 and raising the centre by 0.1 puts the box between 0.2 m and the
    // roof, clear of the road.
    withComponent(root,
                  boxCollider({s.body.x + 0.1, height - 0.2, length}, {0, height / 2 + 0.1, 0}));
    // The speed here is a stand-by value: trafficObject overrides it, with the route, on each
    // instance it places.
    withComponent(root, Json{{"type", "PathFollower"},
                             {"routeName", kUnsetRoute},
                             {"speed", 10},
                             {"rotationSpeed", 75},
                             {"loop", true},
                             {"joinAlongAxis", true}});
    // Child 0, the painted shell: an instance gives it its paint.
    addChild(root, part("Body", "cube", m("car_white"), s.bodyAt, s.body));
    addChild(root, part("Cabin", "cube", kGlass, s.cabinAt, s.cabin));
    double front = s.bodyAt.z + s.body.z / 2, back = s.bodyAt.z - s.body.z / 2;
    // The truck's cabin stands ahead of its box, so its lamps and bumper go at 4.1 rather than at
    // the body's front, 2.3.
    if (model == "truck") front = s.cabinAt.z + s.cabin.z / 2;
    addChild(root, part("Headlights", "cube", m("lamp_glow"), {0, 0.8, front + 0.01},
                        {s.body.x * 0.75, 0.14, 0.04}));
    addChild(root, part("TailLights", "cube", m("tail_light"), {0, 0.85, back - 0.01},
                        {s.body.x * 0.75, 0.12, 0.04}));
    addChild(root, part("Bumper", "cube", kChassis, {0, 0.45, front + 0.05},
                        {s.body.x + 0.05, 0.18, 0.12}));
    std::vector<double> axles = {s.wheelZ, -s.wheelZ};
    // The third axle sits 1.3 m ahead of the rear one, for the truck at -2.4 + 1.3 = -1.1. Being
    // added last, it gets Wheel5 and Wheel6.
    if (s.sixWheels) axles.push_back(-s.wheelZ + 1.3);
    int i = 1;
    for (double z : axles)
        for (double x : {-s.wheelX, s.wheelX})
            addChild(root,
                     wheel("Wheel" + std::to_string(i++), {x, s.wheelRadius, z}, s.wheelRadius));
    inheritLayers(root);
    return Json{{"format", "furrow-prefab/1"}, {"root", root}};
}

// The arguments are x then z, so 0 degrees faces +z and 90 faces +x.
double yawOf(Vec2 from, Vec2 to) {
    return std::atan2(to.x - from.x, to.z - from.z) * 180.0 / kPi;
}

// A point `fraction` of the way round a closed loop, and the heading there.
std::pair<Vec2, double> alongLoop(const std::vector<Vec2>& points, double fraction) {
    // The modulo index includes the closing stretch from the last point back to the first.
    double total = 0;
    for (std::size_t i = 0; i < points.size(); ++i)
        total += std::hypot(points[(i + 1) % points.size()].x - points[i].x,
                            points[(i + 1) % points.size()].z - points[i].z);
    // The second fmod brings negative fractions into range: -0.25 becomes 0.75, as 1.25 becomes
    // 0.25.
    double want = std::fmod(std::fmod(fraction, 1.0) + 1.0, 1.0) * total;
    for (std::size_t i = 0; i < points.size(); ++i) {
        Vec2 a = points[i], b = points[(i + 1) % points.size()];
        double len = std::hypot(b.x - a.x, b.z - a.z);
        // The last stretch takes whatever remains, so rounding in the subtractions cannot run past
        // the loop's end. A stretch of zero length uses t = 0 to avoid dividing by zero.
        if (want <= len || i + 1 == points.size()) {
            double t = len > 0 ? std::min(want / len, 1.0) : 0;
            return {{a.x + (b.x - a.x) * t, a.z + (b.z - a.z) * t}, yawOf(a, b)};
        }
        want -= len;
    }
    return {points.front(), 0};
}

Json zone(const TrafficZone& z) {
    Json o = object(z.tag);
    o["tag"] = z.tag;
    at(o, {z.at.x, 0, z.at.z});
    // Raising the centre by half the height makes the trigger reach from the ground to 4 m.
    withComponent(o, boxCollider({z.size.x, kZoneHeight, z.size.z}, {0, kZoneHeight / 2, 0}, true));
    return o;
}

}  // namespace

std::string trafficPrefab(const std::string& model) {
    return "prefabs/driving/traffic_" + model + ".json";
}

std::vector<PrefabFile> trafficPrefabs() {
    std::vector<PrefabFile> out;
    for (const auto& [model, shape] : carShapes())
        out.push_back({trafficPrefab(model), carPrefab(model)});
    return out;
}

// Just the road's two end points are used, so the loop follows the straight line between them.
// They must differ, since the direction is divided by their distance.
std::vector<Vec2> loopPoints(const Layout& layout, const TrafficLoop& loop) {
    const Road& road = roadNamed(layout, loop.road);
    Vec2 a = road.points.front(), b = road.points.back();
    double len = std::hypot(b.x - a.x, b.z - a.z);
    Vec2 d{(b.x - a.x) / len, (b.z - a.z) / len};
    Vec2 right{d.z, -d.x};  // the right-hand side, driving along d
    auto point = [&](double s, double side) {
        return Vec2{a.x + d.x * s + right.x * loop.lane * side,
                    a.z + d.z * s + right.z * loop.lane * side};
    };
    // The two points on the centre line, one lane beyond each end, round off the turns. With the
    // road along +z from the origin, from 10, to 100 and lane 3, the points are (3,10), (3,100),
    // (0,103), (-3,100), (-3,10), (0,7).
    return {point(loop.from, 1), point(loop.to, 1),    point(loop.to + loop.lane, 0),
            point(loop.to, -1),  point(loop.from, -1), point(loop.from - loop.lane, 0)};
}

std::vector<std::string> trafficGroupPaths(const Layout& layout) {
    std::vector<std::string> out;
    for (const TrafficGroup& g : layout.traffic.groups)
        out.push_back(std::string(kTrafficRoot) + "/" + g.name);
    return out;
}

Json trafficObject(const Layout& layout) {
    Json o = object("Traffic");
    Json zones = object("Zones");
    for (const TrafficZone& z : layout.traffic.zones) addChild(zones, zone(z));
    addChild(o, zones);
    for (const TrafficGroup& g : layout.traffic.groups) {
        // Built the same way as in trafficGroupPaths; the two must agree, and the route overrides
        // below rely on it too.
        const std::string groupPath = std::string(kTrafficRoot) + "/" + g.name;
        Json group = object(g.name);
        group["layer"] = kLayerTraffic;
        if (!g.active) group["active"] = false;
        // The counter runs on across the group's loops, so vehicle names stay unique in it: car1,
        // van2, car3.
        int car = 1;
        for (std::size_t l = 0; l < g.loops.size(); ++l) {
            const TrafficLoop& loop = g.loops[l];
            std::vector<Vec2> points = loopPoints(layout, loop);
            std::string routeName = "Route" + std::to_string(l + 1);
            Json route = object(routeName);
            for (std::size_t i = 0; i < points.size(); ++i) {
                Json p = object("P" + std::to_string(i + 1));
                at(p, {points[i].x, 0, points[i].z});
                addChild(route, p);
            }
            addChild(group, route);
            for (const TrafficCar& c : loop.cars) {
                // Checked here because trafficPrefab would build a path for a model that has no
                // generated file.
                if (!carShapes().count(c.model))
                    throw std::runtime_error("traffic " + g.name + ": no vehicle model \"" +
                                             c.model + "\"");
                auto [where, yaw] = alongLoop(points, c.at);
                Json v = instance(trafficPrefab(c.model), c.model + std::to_string(car++),
                                  {where.x, 0, where.z}, yaw);
                // The empty path addresses the prefab's root and "Body" its painted shell, so
                // renaming that part in carPrefab breaks the paint.
                v["overrides"] =
                    Json::array({Json{{"path", ""},
                                      {"component", "PathFollower"},
                                      {"fields", Json{{"route", groupPath + "/" + routeName},
                                                      {"speed", num(loop.speed)}}}},
                                 Json{{"path", "Body"},
                                      {"component", "MeshRenderer"},
                                      {"fields", Json{{"materials", Json::array({m(c.paint)})}}}}});
                addChild(group, v);
            }
        }
        // Routes and waypoints take the traffic layer here; the vehicles, being prefab instances,
        // keep the one carPrefab gave them.
        inheritLayers(group, kLayerTraffic);
        addChild(o, group);
    }
    return o;
}

}  // namespace furrow::farm
