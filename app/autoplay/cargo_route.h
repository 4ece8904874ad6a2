#pragma once
// The cargo bot's map of the farm and its route planner. The map is read from the live driving
// scene: the road and yard surfaces beneath the farm's "Roads" object are cheap to drive on, their
// verges nearly so, open ground costs more (a player keeps to the roads), the lanes that road
// traffic follows are dear (a tractor keeps to the verge of a busy road), and every solid static
// collider (fences, walls, buildings, the pond) is blocked, grown by the vehicle's clearance. A
// route is an A* search over that grid, straightened wherever a straight line costs no more than
// the stretch of path it replaces, so that it still follows the roads but takes their bends
// smoothly.
//
// Positions are metres on the ground plane: x east, y here standing for the world's z (north).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

namespace furrow {

class SceneObject;
class World;

struct DriveMapDef {
    float cellMetres = 1.0f;
    float clearanceMetres = 2.2f;  // blocked this far around a solid collider's footprint
    float cautionMetres = 4.0f;    // dearer up to this far, so routes keep off fences
    float roadCost = 1.0f;         // per metre along the middle of a road or yard surface
    float centrePull = 0.6f;       // added per metre at a surface's edge (less towards its middle)
    float openCost = 6.0f;         // per metre on open ground (grass, fields)
    float cautionCost = 3.0f;      // added per metre within the caution band
    // Beside a road: the verge, nearly as good as the road.
    float vergeMetres = 5.0f;
    float vergeCost = 2.2f;
    // Where road traffic runs (the routes its vehicles follow): dear, so that a tractor keeps to
    // the verge of a busy road and only crosses its lanes.
    float laneMetres = 3.0f;  // either side of the route
    float laneCost = 10.0f;   // added per metre
    // The object whose descendants are drivable surfaces (road strips, yards).
    std::string roadsPath = "/Farm/Roads";
    // Surfaces thinner than this across or along are markings, not road.
    float minimumSurfaceMetres = 3.0f;
};

// A planned route: points from the start to the goal, first point the start.
struct Route {
    std::vector<glm::vec2> points;
    float lengthMetres() const;
};

class DriveMap {
public:
    // Reads the scene: the surfaces beneath def.roadsPath and the solid colliders of every active
    // object, leaving out those on or beneath `vehicle` (the player's tractor and what it tows)
    // and on rigid bodies that are not kinematic (they move: traffic, trailers).
    static DriveMap fromScene(World& world, const SceneObject* vehicle,
                              const DriveMapDef& def = {});

    // The cheapest route from `from` to `to`; nullopt when no route exists. The goal (and the
    // start) may lie inside blocked cells: the route leaves and reaches them by the nearest free
    // cell within `reachMetres`.
    std::optional<Route> plan(glm::vec2 from, glm::vec2 to, float reachMetres = 8.0f) const;

    // Whether a point is on a road or yard surface, on one or its verge, in a traffic lane;
    // whether it is blocked.
    bool onRoad(glm::vec2 p) const;
    bool onRoadOrVerge(glm::vec2 p) const;
    bool inTrafficLane(glm::vec2 p) const;
    bool blocked(glm::vec2 p) const;

    // What was read, for reports: surfaces and solid colliders counted.
    int surfaceCount() const { return surfaces_; }
    int obstacleCount() const { return obstacles_; }
    int laneCount() const { return lanes_; }

private:
    struct Cell {
        float cost = 0.0f;  // per metre; 0 = blocked
        bool road = false;
        bool verge = false;
        bool lane = false;
    };
    int index(int x, int y) const { return y * width_ + x; }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    glm::ivec2 cellOf(glm::vec2 p) const;
    glm::vec2 centreOf(int x, int y) const;
    std::optional<glm::ivec2> nearestFree(glm::ivec2 c, int radiusCells) const;
    // The cost of driving straight from cell a to cell b (infinite across blocked ground).
    float straightCost(glm::ivec2 a, glm::ivec2 b) const;

    DriveMapDef def_;
    glm::vec2 origin_{0.0f};  // the corner of cell (0, 0)
    int width_ = 0, height_ = 0;
    std::vector<Cell> cells_;
    int surfaces_ = 0, obstacles_ = 0, lanes_ = 0;
};

}  // namespace furrow
