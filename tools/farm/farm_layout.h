#pragma once
// The farm's layout as the generator reads it from tools/farm/farm_layout.json: materials, named
// places, roads, fields, buildings, fences, trees, lamps, props, the vehicles with their looks
// and stats, the cargo levels with their objectives, and the cutscene shots. Distances are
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

// A child of a level root (or of another such child), placed at a place of the layout.
struct LevelChild {
    std::string name;
    // marker, stage (empty objects), trailer, broken_tractor, hint, camera, figure (a farmer
    // with an animator)
    std::string kind = "marker";
    std::string place;  // "" = at the level root's origin
    bool active = true;
    bool minimap = false;       // carries a minimap marker (an unload point, say)
    bool unloadMarker = false;  // the marker the scene's controller highlights as the unload
    std::vector<LevelChild> children;
};

struct Level {
    std::string name;
    int timeSeconds = 0;
    std::string start;  // the place of the start pose (child 0 of the level root)
    std::vector<LevelChild> children;
    std::vector<std::string> objectives;  // the objective lines, in the order they appear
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
    std::string jeepNotice;
    unsigned seed = 1;

    const Place& place(const std::string& name) const;  // throws LayoutError for an unknown name
};

// Reads the layout; throws LayoutError naming the file and the JSON location of the first fault.
Layout parseLayout(const std::string& text, const std::string& file);
Layout readLayoutFile(const std::string& path);

}  // namespace furrow::farm
