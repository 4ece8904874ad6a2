// The cargo bot's map of the farm (road surfaces, solid colliders) and its A* route planner.
#include "app/autoplay/cargo_route.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <queue>

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "services/path/path_follower.h"

namespace furrow {

namespace {

// Heights between which a collider stands in a tractor's way (metres above the ground).
constexpr float kObstacleBottom = 2.5f;
// Despite the names, this is the lower limit and kObstacleBottom the upper one: a collider is
// ignored when its top is below 0.25 or its underside above 2.5.
constexpr float kObstacleTop = 0.25f;
constexpr float kMapMarginMetres = 20.0f;
// Bounds the grid's memory at 16 million cells. Ground past the cap, towards larger x and z, is
// left off the map and so counts as blocked.
constexpr int kMaxCellsPerSide = 4000;
// Limit on the world height span, so a strip that is thin but steeply tilted is left out as well.
constexpr float kSurfaceMaxThickness = 0.5f;
// A straight shortcut may cost this much more than the stretch of path it replaces.
constexpr float kStraightSlack = 1.02f;

glm::vec2 ground(glm::vec3 p) {
    return {p.x, p.z};
}

// A rectangle on the ground: centre, unit axes and half lengths along them.
struct Footprint {
    glm::vec2 centre{0.0f};
    glm::vec2 u{1.0f, 0.0f}, v{0.0f, 1.0f};
    float halfU = 0.0f, halfV = 0.0f;

    // Distance from p to the rectangle (0 inside).
    float distance(glm::vec2 p) const {
        // Projects p onto both axes and keeps only what sticks out past each half length. With
        // halfU 4 and halfV 1, a point 7 along u and 5 along v gives du 3, dv 4 and a distance of
        // 5.
        glm::vec2 d = p - centre;
        float du = std::max(std::fabs(glm::dot(d, u)) - halfU, 0.0f);
        float dv = std::max(std::fabs(glm::dot(d, v)) - halfV, 0.0f);
        return std::sqrt(du * du + dv * dv);
    }
    // Half the diagonal: the radius of a circle round the centre that holds the rectangle
    // whichever way it is turned.
    float reach() const { return std::sqrt(halfU * halfU + halfV * halfV); }
};

// The footprint of a box given by a transform and a local centre and size; also its height span.
Footprint boxFootprint(const Transform& t, glm::vec3 centre, glm::vec3 size, float& bottom,
                       float& top) {
    const glm::vec3 c = t.transformPoint(centre);
    // Sending the half extents through the transform and subtracting the centre yields world
    // vectors that already carry rotation, scale and the parents' transforms.
    const glm::vec3 ax = t.transformPoint(centre + glm::vec3(size.x * 0.5f, 0, 0)) - c;
    const glm::vec3 az = t.transformPoint(centre + glm::vec3(0, 0, size.z * 0.5f)) - c;
    const glm::vec3 ay = t.transformPoint(centre + glm::vec3(0, size.y * 0.5f, 0)) - c;
    // A turned box reaches up by the sum of the vertical parts of its three half axes, so this is
    // its exact half height.
    const float up = std::fabs(ax.y) + std::fabs(ay.y) + std::fabs(az.y);
    bottom = c.y - up;
    top = c.y + up;
    Footprint f;
    f.centre = ground(c);
    const glm::vec2 gx = ground(ax), gz = ground(az);
    f.halfU = glm::length(gx);
    f.halfV = glm::length(gz);
    // An axis that shrinks to almost nothing on the ground keeps its default direction, because
    // dividing by its length would give infinities or NaN. In the same case v is taken as the
    // perpendicular of u.
    if (f.halfU > 1e-4f) f.u = gx / f.halfU;
    if (f.halfV > 1e-4f)
        f.v = gz / f.halfV;
    else
        f.v = {-f.u.y, f.u.x};
    return f;
}

bool onOrBeneath(const SceneObject& o, const SceneObject* vehicle) {
    return vehicle && (&o == vehicle || o.isDescendantOf(*vehicle));
}

// A collider that stands in the way for good: solid, static or kinematic, not the vehicle's.
bool isObstacle(const Collider& c, const SceneObject* vehicle) {
    if (c.isTrigger || !c.isActiveAndEnabled()) return false;
    if (onOrBeneath(c.object(), vehicle)) return false;
    // A collider without any rigid body passes this test and counts as static.
    if (const Rigidbody* body = c.attachedRigidbody(); body && !body->isKinematic) return false;
    return true;
}

// Gives nothing for a collider wholly below or above the band of heights a tractor fills. Shapes
// other than boxes are replaced by a box that is handed to boxFootprint.
std::optional<Footprint> obstacleFootprint(const Collider& c) {
    const ColliderGeometry g = c.geometry();
    const Transform& t = c.transform();
    float bottom = 0.0f, top = 0.0f;
    Footprint f;
    if (g.kind == ColliderGeometry::Kind::Box) {
        f = boxFootprint(t, g.center, g.size, bottom, top);
    } else {
        const glm::vec3 scale = t.lossyScale();
        // The largest scale axis sets the radius, so an unevenly scaled sphere is taken at its
        // widest.
        const float r =
            g.radius * std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
        float halfLength = r;
        if (g.kind == ColliderGeometry::Kind::Capsule) halfLength = std::max(r, g.height * 0.5f);
        glm::vec3 size{2.0f * r};
        if (g.kind == ColliderGeometry::Kind::Capsule) size[g.axis] = 2.0f * halfLength;
        // boxFootprint applies the transform's scale again, so it is divided out here. A sphere of
        // radius 0.5 at scale 4 has r 2 and size 4, is passed as 1, and comes out 4 wide. The
        // lower limit keeps a zero scale from dividing by zero.
        f = boxFootprint(t, g.center, size / glm::max(glm::abs(scale), glm::vec3(1e-4f)), bottom,
                         top);
    }
    // Both limits are compared with world heights, so the ground is taken to lie at y = 0.
    if (top < kObstacleTop || bottom > kObstacleBottom) return std::nullopt;
    return f;
}

// Starts inside out, with lo above hi, so that the first footprint added sets both corners and
// empty() holds until then.
struct Bounds {
    glm::vec2 lo{std::numeric_limits<float>::max()};
    glm::vec2 hi{std::numeric_limits<float>::lowest()};
    void add(const Footprint& f) {
        const float r = f.reach();
        lo = glm::min(lo, f.centre - glm::vec2(r));
        hi = glm::max(hi, f.centre + glm::vec2(r));
    }
    bool empty() const { return lo.x > hi.x; }
};

}  // namespace

float Route::lengthMetres() const {
    float sum = 0.0f;
    for (std::size_t i = 1; i < points.size(); ++i) sum += glm::distance(points[i - 1], points[i]);
    return sum;
}

// Gathers footprints first, sizes the grid from them, then paints costs in a fixed order:
// surfaces, verges, lanes, obstacles. Obstacles must come last, since a cost of 0 means blocked
// and an earlier pass writing or adding to such a cell would open it again.
DriveMap DriveMap::fromScene(World& world, const SceneObject* vehicle, const DriveMapDef& def) {
    DriveMap map;
    // Has to be set before any cell is looked up, because cellOf and centreOf read the cell size
    // from def_.
    map.def_ = def;
    std::vector<Footprint> surfaces, obstacles;
    if (SceneObject* roads = world.find(def.roadsPath); roads && roads->activeInHierarchy()) {
        std::vector<SceneObject*> stack{roads};
        while (!stack.empty()) {
            SceneObject* o = stack.back();
            stack.pop_back();
            // An inactive child is not pushed, which drops everything beneath it too.
            for (SceneObject* c : o->children())
                if (c->activeSelf()) stack.push_back(c);
            if (o == roads) continue;
            float bottom = 0.0f, top = 0.0f;
            // Each surface is read as a unit cube about its object's origin, so its size in metres
            // comes from the transform's scale alone.
            Footprint f =
                boxFootprint(o->transform(), glm::vec3(0.0f), glm::vec3(1.0f), bottom, top);
            if (top - bottom > kSurfaceMaxThickness) continue;
            if (2.0f * std::min(f.halfU, f.halfV) < def.minimumSurfaceMetres) continue;
            surfaces.push_back(f);
        }
    }
    for (Collider* c : world.findObjectsOfType<Collider>()) {
        if (!isObstacle(*c, vehicle)) continue;
        if (std::optional<Footprint> f = obstacleFootprint(*c)) obstacles.push_back(*f);
    }
    // Every traffic route, also of the groups not on the road yet: they come on as the tractor
    // goes.
    std::vector<Footprint> lanes;
    for (SceneObject* o : world.allObjects(true)) {
        const PathFollower* follower = o->getComponent<PathFollower>();
        if (!follower || !o->getComponent<Rigidbody>() || onOrBeneath(*o, vehicle)) continue;
        std::vector<glm::vec3> points = follower->routePoints();
        // Closes a looping route with a leg back to its start. With two points that leg would only
        // repeat the first one.
        if (follower->loop && points.size() > 2) points.push_back(points.front());
        for (std::size_t i = 1; i < points.size(); ++i) {
            const glm::vec2 a = ground(points[i - 1]), b = ground(points[i]);
            const float length = glm::distance(a, b);
            // Repeated points give no direction, and dividing by their distance would spoil the
            // leg's axes.
            if (length < 1e-3f) continue;
            Footprint leg;
            leg.centre = (a + b) * 0.5f;
            leg.u = (b - a) / length;
            leg.v = {-leg.u.y, leg.u.x};
            leg.halfU = length * 0.5f;
            // A leg is a line without width; laneMetres widens it when the cells are painted, to a
            // strip 6 m across by default.
            leg.halfV = 0.0f;
            lanes.push_back(leg);
        }
    }
    map.surfaces_ = static_cast<int>(surfaces.size());
    map.obstacles_ = static_cast<int>(obstacles.size());
    map.lanes_ = static_cast<int>(lanes.size());

    Bounds bounds;
    for (const Footprint& f : surfaces) bounds.add(f);
    for (const Footprint& f : obstacles) bounds.add(f);
    // With nothing read, the map becomes a square around the world origin, 40 m a side once the
    // margins are added.
    if (bounds.empty()) bounds.lo = bounds.hi = glm::vec2(0.0f);
    // The same lower limit of 0.25 is repeated wherever the cell size is used in this class; all
    // of them must agree, or points and cells no longer match.
    const float cell = std::max(0.25f, def.cellMetres);
    bounds.lo -= glm::vec2(kMapMarginMetres);
    bounds.hi += glm::vec2(kMapMarginMetres);
    map.origin_ = bounds.lo;
    map.width_ = std::clamp(static_cast<int>(std::ceil((bounds.hi.x - bounds.lo.x) / cell)), 1,
                            kMaxCellsPerSide);
    map.height_ = std::clamp(static_cast<int>(std::ceil((bounds.hi.y - bounds.lo.y) / cell)), 1,
                             kMaxCellsPerSide);
    map.cells_.assign(static_cast<std::size_t>(map.width_) * map.height_,
                      Cell{def.openCost, false});

    // Visits the cells whose centres lie within `grow` of a footprint.
    auto forCellsNear = [&](const Footprint& f, float grow, auto&& visit) {
        // Walks the square around the footprint's enclosing circle, clipped to the grid, and lets
        // the exact distance decide. With a grow of 0, only cells whose centre is inside the
        // footprint are visited.
        const float r = f.reach() + grow;
        const glm::ivec2 a = map.cellOf(f.centre - glm::vec2(r));
        const glm::ivec2 b = map.cellOf(f.centre + glm::vec2(r));
        for (int y = std::max(a.y, 0); y <= std::min(b.y, map.height_ - 1); ++y)
            for (int x = std::max(a.x, 0); x <= std::min(b.x, map.width_ - 1); ++x) {
                const float d = f.distance(map.centreOf(x, y));
                if (d <= grow) visit(map.cells_[map.index(x, y)], d);
            }
    };
    // A surface is cheapest along its middle (the centre of a road, of a yard), so that routes
    // keep off its edges; where surfaces overlap the cheaper one counts.
    for (const Footprint& f : surfaces) {
        // The shorter side is taken as the width, and the pull to the middle works across it only,
        // so the cost stays level along a road.
        const bool acrossU = f.halfU <= f.halfV;
        const float half = std::max(0.5f, acrossU ? f.halfU : f.halfV);
        forCellsNear(f, 0.0f, [&](Cell& c, float) {
            // The cell's place in the vector gives back its x and y, which holds only while cells_
            // is not resized.
            const glm::vec2 p = map.centreOf(static_cast<int>(&c - map.cells_.data()) % map.width_,
                                             static_cast<int>(&c - map.cells_.data()) / map.width_);
            // The penalty grows with the square of the offset. On a road 8 m wide with default
            // costs, a cell 2 m off the middle has off 0.5 and costs 1 + 0.6 * 0.25 = 1.15,
            // against 1.6 at the edge.
            const float off = std::fabs(glm::dot(p - f.centre, acrossU ? f.u : f.v)) / half;
            const float cost = def.roadCost + def.centrePull * std::min(1.0f, off * off);
            c.cost = c.road ? std::min(c.cost, cost) : cost;
            c.road = true;
        });
    }
    // Runs after all surfaces are painted, so that the verge of one road never overwrites the
    // surface of another.
    for (const Footprint& f : surfaces)
        forCellsNear(f, def.vergeMetres, [&](Cell& c, float) {
            if (c.road || c.verge) return;
            c.verge = true;
            c.cost = def.vergeCost;
        });
    for (const Footprint& f : lanes)
        forCellsNear(f, def.laneMetres, [&](Cell& c, float) {
            // The flag makes overlapping legs, as at each bend, add the lane cost once. By default
            // the middle of a road then costs 11 and a verge clear of the lane 2.2, which is what
            // moves routes onto the verge.
            if (c.lane) return;
            c.lane = true;
            c.cost += def.laneCost;
        });
    // Caution is only marked here and added after the loop. Added at once, it would pile up
    // between close obstacles and lift cells already blocked from 0 to a drivable cost.
    std::vector<char> caution(map.cells_.size(), 0);
    for (const Footprint& f : obstacles)
        forCellsNear(f, def.cautionMetres, [&](Cell& c, float d) {
            const auto i = static_cast<std::size_t>(&c - map.cells_.data());
            // Only cells within cautionMetres get here, so clearanceMetres takes full effect only
            // while it is no larger than that.
            if (d <= def.clearanceMetres) c.cost = 0.0f;
            caution[i] = 1;
        });
    for (std::size_t i = 0; i < map.cells_.size(); ++i)
        if (caution[i] && map.cells_[i].cost > 0.0f) map.cells_[i].cost += def.cautionCost;
    return map;
}

glm::ivec2 DriveMap::cellOf(glm::vec2 p) const {
    // Rounding down, not towards zero, puts a point just short of the origin in cell -1 rather
    // than cell 0. The result may lie off the grid, so callers test inside() before indexing.
    const glm::vec2 c = (p - origin_) / std::max(0.25f, def_.cellMetres);
    return {static_cast<int>(std::floor(c.x)), static_cast<int>(std::floor(c.y))};
}

glm::vec2 DriveMap::centreOf(int x, int y) const {
    return origin_ + (glm::vec2(x, y) + 0.5f) * std::max(0.25f, def_.cellMetres);
}

bool DriveMap::onRoad(glm::vec2 p) const {
    const glm::ivec2 c = cellOf(p);
    // Blocking a cell leaves its flags alone, so a road cell beside a wall can be both on the road
    // and blocked.
    return inside(c.x, c.y) && cells_[index(c.x, c.y)].road;
}

bool DriveMap::onRoadOrVerge(glm::vec2 p) const {
    const glm::ivec2 c = cellOf(p);
    return inside(c.x, c.y) && (cells_[index(c.x, c.y)].road || cells_[index(c.x, c.y)].verge);
}

bool DriveMap::inTrafficLane(glm::vec2 p) const {
    const glm::ivec2 c = cellOf(p);
    return inside(c.x, c.y) && cells_[index(c.x, c.y)].lane;
}

bool DriveMap::blocked(glm::vec2 p) const {
    const glm::ivec2 c = cellOf(p);
    // Off the map counts as blocked, whereas the road, verge and lane queries answer false there.
    return !inside(c.x, c.y) || cells_[index(c.x, c.y)].cost <= 0.0f;
}

// Returns c itself when it is free, else the closest free cell in a circle of radiusCells. c may
// lie off the grid; among equally near cells the first one scanned wins.
std::optional<glm::ivec2> DriveMap::nearestFree(glm::ivec2 c, int radiusCells) const {
    if (inside(c.x, c.y) && cells_[index(c.x, c.y)].cost > 0.0f) return c;
    std::optional<glm::ivec2> best;
    int bestD2 = std::numeric_limits<int>::max();
    for (int dy = -radiusCells; dy <= radiusCells; ++dy)
        for (int dx = -radiusCells; dx <= radiusCells; ++dx) {
            const int x = c.x + dx, y = c.y + dy, d2 = dx * dx + dy * dy;
            if (d2 >= bestD2 || d2 > radiusCells * radiusCells || !inside(x, y)) continue;
            if (cells_[index(x, y)].cost <= 0.0f) continue;
            best = glm::ivec2(x, y);
            bestD2 = d2;
        }
    return best;
}

float DriveMap::straightCost(glm::ivec2 a, glm::ivec2 b) const {
    const glm::vec2 pa(a), pb(b);
    const float length = glm::distance(pa, pb);
    // Samples lie at most half a cell apart. At least one step is kept so that a equal to b does
    // not divide by zero.
    const int steps = std::max(1, static_cast<int>(std::ceil(length * 2.0f)));
    const float step = length / static_cast<float>(steps) * std::max(0.25f, def_.cellMetres);
    float sum = 0.0f;
    for (int i = 0; i <= steps; ++i) {
        const glm::vec2 p = pa + (pb - pa) * (static_cast<float>(i) / steps);
        const int x = static_cast<int>(std::lround(p.x)), y = static_cast<int>(std::lround(p.y));
        if (!inside(x, y)) return std::numeric_limits<float>::infinity();
        const float cost = cells_[index(x, y)].cost;
        if (cost <= 0.0f) return std::numeric_limits<float>::infinity();
        // The two end samples count half, so the weights add up to the length driven: over 3 cells
        // of 1 m at cost 1, five samples of 0.5 and two of 0.25 make 3.
        sum += cost * step * (i == 0 || i == steps ? 0.5f : 1.0f);
    }
    return sum;
}

// Runs A* between the nearest free cells, walks back from the goal, then thins the cells into few
// points. The exact from and to replace the first and last cell, so the ends of the route may
// cross blocked ground.
std::optional<Route> DriveMap::plan(glm::vec2 from, glm::vec2 to, float reachMetres) const {
    const int reach = static_cast<int>(std::ceil(reachMetres / std::max(0.25f, def_.cellMetres)));
    std::optional<glm::ivec2> start = nearestFree(cellOf(from), reach);
    std::optional<glm::ivec2> goal = nearestFree(cellOf(to), reach);
    if (!start || !goal) return std::nullopt;
    const int s = index(start->x, start->y), g = index(goal->x, goal->y);
    const float cell = std::max(0.25f, def_.cellMetres);
    // The estimate must not exceed the true cost, or the search may settle on a dearer route. It
    // therefore prices the straight distance at the lower of the road and open costs, so a verge
    // cost below both would break this.
    const float cheapest = std::max(1e-3f, std::min(def_.roadCost, def_.openCost));
    std::vector<float> spent(cells_.size(), std::numeric_limits<float>::infinity());
    std::vector<int> cameFrom(cells_.size(), -1);
    using Entry = std::pair<float, int>;
    // std::greater turns the queue round so that the lowest total of cost spent and estimate comes
    // out first.
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
    auto estimate = [&](int i) {
        const float dx = static_cast<float>(i % width_ - goal->x);
        const float dy = static_cast<float>(i / width_ - goal->y);
        return std::sqrt(dx * dx + dy * dy) * cell * cheapest;
    };
    spent[s] = 0.0f;
    open.push({estimate(s), s});
    constexpr std::array<glm::ivec2, 8> kSteps{
        {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}}};
    while (!open.empty()) {
        const auto [f, i] = open.top();
        open.pop();
        if (i == g) break;
        // Entries are never updated in the queue; a cheaper way to a cell pushes a second one. The
        // older entry shows a higher cost than spent and is dropped, with a small tolerance for
        // rounding.
        if (f - estimate(i) > spent[i] + 1e-3f) continue;  // a stale entry
        const int x = i % width_, y = i / width_;
        for (const glm::ivec2 step : kSteps) {
            const int nx = x + step.x, ny = y + step.y;
            if (!inside(nx, ny)) continue;
            const int n = index(nx, ny);
            if (cells_[n].cost <= 0.0f) continue;
            // No corner cutting past a blocked cell.
            if (step.x != 0 && step.y != 0 &&
                (cells_[index(nx, y)].cost <= 0.0f || cells_[index(x, ny)].cost <= 0.0f))
                continue;
            const float length = (step.x != 0 && step.y != 0 ? 1.41421356f : 1.0f) * cell;
            // Each half of a step is charged at its own cell's cost. A diagonal from road at 1 to
            // verge at 2.2 with 1 m cells costs 1.414 * 1.6, about 2.26.
            const float cost = spent[i] + length * 0.5f * (cells_[i].cost + cells_[n].cost);
            if (cost >= spent[n]) continue;
            spent[n] = cost;
            cameFrom[n] = i;
            open.push({cost + estimate(n), n});
        }
    }
    // A goal that was never reached has no predecessor. When start and goal share a cell that is
    // normal, and the route is simply from and to.
    if (s != g && cameFrom[g] < 0) return std::nullopt;

    std::vector<glm::ivec2> path;
    for (int i = g; i >= 0; i = i == s ? -1 : cameFrom[i]) path.push_back({i % width_, i / width_});
    std::reverse(path.begin(), path.end());

    // Straighten: from each kept cell, run on while the straight line costs no more than the
    // stretch of the path it replaces (so it never cuts a bend across dearer ground, nor runs
    // along a traffic lane the path only crossed).
    Route route;
    route.points.push_back(from);
    // The search's running totals make the cost of any stretch of the path a plain difference
    // between its two ends.
    auto spentAt = [&](std::size_t k) { return spent[index(path[k].x, path[k].y)]; };
    std::size_t i = 0;
    while (i + 1 < path.size()) {
        // The next cell is accepted without a test, so every round moves on and the loop ends.
        std::size_t j = i + 1;
        while (j + 1 < path.size()) {
            // The extra cell length in the test below absorbs grid rounding on short stretches:
            // with 1 m cells, a stretch costing 50 may be replaced by a line costing up to 52.
            const float along = spentAt(j + 1) - spentAt(i);
            if (straightCost(path[i], path[j + 1]) > along * kStraightSlack + cell) break;
            ++j;
        }
        // A stretch that runs to the path's end adds no point here, since the exact goal is
        // appended after the loop.
        if (j + 1 < path.size()) route.points.push_back(centreOf(path[j].x, path[j].y));
        i = j;
    }
    route.points.push_back(to);
    return route;
}

}  // namespace furrow
