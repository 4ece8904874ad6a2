#pragma once
// The farm's layout as the generator reads it from tools/farm/farm_layout.json: materials, named
// places, roads, fields, buildings, fences, trees, lamps, props, the vehicles with their looks
// and stats, the cargo levels with their content, objectives and scripted roads, the cutscene
// shots, the road traffic and the farm hands. Distances are
// metres on the ground plane (x east, z north); yaw is degrees clockwise from north.
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace furrow::farm {

struct Vec2 {
    double x = 0, z = 0;
};
struct Vec3 {
    double x = 0, y = 0, z = 0;
};

// A layout that cannot be read: the file, the JSON pointer and what was wrong.
struct LayoutError : std::runtime_error {
    LayoutError(const std::string& file, const std::string& pointer, const std::string& what);
    std::string pointer;
};

struct MaterialSpec {
    std::string name;  // written as materials/farm/<name>.json
    std::vector<double> color;
    std::string shader = "lit";
    bool transparent = false;
};

struct Place {
    Vec2 at;
    double yaw = 0;
};

struct Road {
    std::string name;
    std::vector<Vec2> points;  // a polyline; each leg is one strip
    double width = 8;
    std::string surface = "asphalt";  // "asphalt" (edge lines, centre dashes) or "gravel"
};

struct Pad {  // a flat yard surface
    std::string name;
    Vec2 centre, size;
    std::string surface = "gravel";
};

struct Field {
    std::string name;
    Vec2 centre, size;
    std::string crop;        // "wheat", "corn", "ploughed", "stubble", "pasture", "sunflower"
    bool rowsAlongX = true;  // crop rows run east-west
    double rowSpacing = 6;
};

struct Building {
    std::string name;
    std::string kind;  // a building prefab: farmhouse, barn, silo, shed, workshop, depot, haybarn
    Place pose;
};

struct Fence {
    std::string name;
    std::vector<Vec2> points;
    double postSpacing = 6;
};

struct TreeRow {
    std::string name;
    Vec2 from, to;
    double spacing = 20;
    std::string kind = "oak";
};

struct TreeClump {
    std::string name;
    Vec2 centre;
    double radius = 20;
    int count = 8;
    std::string kind = "oak";
};

struct Lamp {
    Place pose;  // the arm reaches along the yaw
};

struct Prop {
    std::string name;
    std::string kind;  // hay_stack, trough, crates, drums, scarecrow, sign, bench
    Place pose;
};

struct Pond {
    Vec2 centre;
    double radius = 20;
    int reeds = 10;
};

struct VehicleSpec {
    std::string name;   // object name under Tractors
    std::string model;  // "tractor" or "jeep"
    std::string paint;  // material of the body
    std::string roof;   // material of the roof
    double hoodLength = 1.9;
    double cabHeight = 0.8;
    double rearWheel = 1.6;  // diameter, metres
    double frontWheel = 0.9;
    double fenderHeight = 1.68;
    int children = 14;  // own children; the level scripts hitch a trailer right after them
    // Garage bars, 0..10: speed, handling and horsepower become top speed, steering lock and
    // torque.
    double speed = 6, handling = 6, horsepower = 6;
    double massKg = 3500;
    Place parked;  // where the vehicle waits, inactive, until a level places it
};

// A pose on the farm: a place and a height above the ground.
struct Pose {
    Place place;
    double y = 0;
};

// A child of a level root (or of another such child, of a cutscene or of the farm hands), placed
// at a place of the layout (in world terms; beneath a placed parent it is made relative).
struct LevelChild {
    std::string name;
    // marker (an empty object), stage (the same, usually inactive), trigger (a tagged trigger
    // volume the tractor meets), trailer, broken_tractor, hint (a glowing post over a goal), shot
    // (a cutscene camera gliding from one point to another, turned onto a point), figure (a farm
    // hand with an animator), prop (a small built model) or instance (a prefab file).
    std::string kind = "marker";
    bool placed = false;  // a place or a snapTo was given; otherwise the parent's origin
    Pose pose;
    // Where a tractor stands hitched to the trailer or broken-down tractor of this name (a
    // sibling in the same level): the script's hitch lead ahead of it, facing the same way.
    std::string snapTo;
    bool active = true;
    bool minimap = false;       // carries a minimap marker (an unload point, say)
    bool unloadMarker = false;  // the marker the scene's controller highlights as the unload
    // trigger: its tag, its box (size, and centre in its own frame; default: standing on the
    // ground under its origin) and a glowing frame on the ground where the tractor stops.
    std::string tag;
    Vec3 box;
    bool boxAtGiven = false;
    Vec3 boxAt;
    bool frame = false;
    // trailer: whether its hitch trigger works, and which pick-up indicators it shows.
    bool hitch = true;
    bool beacon = true;
    bool ring = true;
    // shot: world points of the glide and of what the camera keeps turned to.
    Vec3 from, to, look;
    double seconds = 6;
    double fov = 50;
    bool letterbox = false;
    // figure: its animator controller, its clothes, and a world point it walks to.
    std::string controller;
    std::string outfit = "farmer";
    bool walks = false;
    Vec2 walkTo;
    double walkSeconds = 5;
    // prop: the model to build.
    std::string model;
    // instance: the prefab file and its overrides, as JSON text (paths in the scene file).
    std::string prefab;
    std::string overridesJson;
    std::vector<LevelChild> children;
};

// One step of a level's scripted road: a point to drive to, or the trigger it meets there (a
// child of the level by name, "Trailer" for the level's trailer hitch, or a traffic zone tag).
struct RoadStep {
    std::string trigger;  // "" for a plain point
    Vec2 at;
};

struct Level {
    std::string name;
    int timeSeconds = 0;
    Place start;  // the start pose (child 0 of the level root)
    std::vector<LevelChild> children;
    std::vector<std::string> objectives;  // the objective lines, by line index
    std::vector<RoadStep> road;           // the scripted road, in the order it is driven
};

// A cutscene shot: a camera that glides from one point to another looking at a place.
struct Shot {
    std::string name;
    bool hasCamera = false;  // false: an empty follow-up or spare entry
    Vec3 from, to;
    Vec3 lookAt;
    double seconds = 6;
    std::string handOver;  // the GamePlayHandler operation its end and its skip button call
    bool skipShowsAd = false;
    std::vector<LevelChild> cast;  // what acts in the shot
};

// Road traffic: a vehicle going round a loop laid along one straight road, out in the right-hand
// lane and back in the other.
struct TrafficCar {
    std::string model;  // car, van, pickup, truck
    std::string paint;  // a farm material
    double at = 0;      // where on the loop it starts, 0..1 of the way round
};

struct TrafficLoop {
    std::string road;   // a road of the layout with one straight leg
    double from = 0;    // metres along the road from its first point
    double to = 0;      // ... to here (from < to)
    double lane = 2.8;  // metres from the centre line to the middle of each lane
    double speed = 10;  // metres per second
    std::vector<TrafficCar> cars;
};

struct TrafficGroup {
    std::string name;
    bool active = false;  // on before any traffic zone is met
    std::vector<TrafficLoop> loops;
};

struct TrafficZone {
    std::string tag;  // T1..T5
    Vec2 at;
    Vec2 size;
};

struct Traffic {
    std::vector<TrafficZone> zones;
    std::vector<TrafficGroup> groups;  // in the order of the trafficArray
};

struct Layout {
    std::vector<MaterialSpec> materials;
    std::map<std::string, Place> places;
    Vec2 groundSize;
    std::vector<Road> roads;
    std::vector<Pad> pads;
    std::vector<Field> fields;
    std::vector<Building> buildings;
    std::vector<Fence> fences;
    std::vector<TreeRow> treeRows;
    std::vector<TreeClump> treeClumps;
    std::vector<Lamp> lamps;
    std::vector<Prop> props;
    Pond pond;
    std::vector<VehicleSpec> vehicles;
    std::vector<Level> levels;
    std::vector<Shot> cutscenes;  // the ten entries of CutseenOne; a shot without a camera is ""
    Traffic traffic;
    std::vector<LevelChild> farmhands;  // figures about the farm in every level
    std::string jeepNotice;
    unsigned seed = 1;

    const Place& place(const std::string& name) const;  // throws LayoutError for an unknown name
};

// Reads the layout; throws LayoutError naming the file and the JSON location of the first fault.
Layout parseLayout(const std::string& text, const std::string& file);
Layout readLayoutFile(const std::string& path);

}  // namespace furrow::farm
