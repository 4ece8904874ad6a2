// Drawing jam yards: obstacles first, then vehicles one at a time, each chosen from a batch of
// random placements so that the blocking depth climbs towards the level's target.
#include "tools/jam/yard_generator.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace furrow::jam {

namespace {

// splitmix64: the same numbers on every compiler and standard library.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int below(int n) { return static_cast<int>((next() >> 11) % static_cast<std::uint64_t>(n)); }
    bool chance(int percent) { return below(100) < percent; }

private:
    std::uint64_t state_;
};

constexpr int kAttempts = 4000;  // layouts drawn per level before giving up
constexpr int kCandidates = 48;  // placements weighed for each vehicle

PieceKind drawVehicleKind(Rng& rng, int level) {
    if (level <= 2) return PieceKind::Tractor;  // the first yards show the tractors alone
    int harvesterPercent = level < 4 ? 0 : std::min(25, 8 + level / 3);
    int roll = rng.below(100);
    if (roll < harvesterPercent) return PieceKind::Harvester;
    return rng.chance(55) ? PieceKind::Tractor : PieceKind::Trailer;
}

Vehicle drawVehicle(Rng& rng, int level) {
    Vehicle v;
    v.kind = drawVehicleKind(rng, level);
    v.axis = rng.chance(50) ? Axis::Vertical : Axis::Horizontal;
    v.facingPositive = rng.chance(50);
    int along = v.axis == Axis::Vertical ? kRows : kColumns;
    int across = v.axis == Axis::Vertical ? kColumns : kRows;
    v.lane = rng.below(across);
    v.start = rng.below(along - v.length() + 1);
    return v;
}

std::uint64_t footprint(const Vehicle& v) {
    std::uint64_t mask = 0;
    for (int i = 0; i < v.length(); ++i) mask |= cellBit(v.cell(i));
    return mask;
}

// Obstacles go inside the yard's rim, where they stand in somebody's way.
void placeObstacles(Rng& rng, int count, Yard& yard, std::uint64_t& taken) {
    while (static_cast<int>(yard.obstacles.size()) < count) {
        Cell c{1 + rng.below(kColumns - 2), 1 + rng.below(kRows - 2)};
        if (taken & cellBit(c)) continue;
        taken |= cellBit(c);
        Obstacle o;
        o.kind = rng.chance(50) ? PieceKind::HayBale : PieceKind::Fence;
        o.cell = c;
        yard.obstacles.push_back(o);
    }
}

// Every obstacle sits in the lane of at least one vehicle, so it shapes some vehicle's way out.
bool obstaclesInTheWay(const Yard& yard) {
    for (const Obstacle& o : yard.obstacles) {
        bool inLane = std::any_of(yard.vehicles.begin(), yard.vehicles.end(), [&](auto& v) {
            return v.axis == Axis::Vertical ? v.lane == o.cell.column : v.lane == o.cell.row;
        });
        if (!inLane) return false;
    }
    return true;
}

// The depth the yard should have once `placed` of `total` vehicles stand in it.
int depthOnTheWay(const LevelTarget& target, int placed) {
    return std::max(1, (target.depth * placed + target.vehicles - 1) / target.vehicles);
}

// Adds one vehicle: among a batch of random placements that keep the yard clearable, the one
// whose depth comes nearest the depth wanted by now without passing the target.
bool addVehicle(Rng& rng, const LevelTarget& target, Yard& yard, std::uint64_t& taken) {
    int wanted = depthOnTheWay(target, static_cast<int>(yard.vehicles.size()) + 1);
    int bestGap = 1 << 20;
    std::optional<Vehicle> chosen;
    for (int i = 0; i < kCandidates; ++i) {
        Vehicle v = drawVehicle(rng, target.level);
        std::uint64_t cells = footprint(v);
        if (taken & cells) continue;
        yard.vehicles.push_back(v);
        ExitPlan plan = planExits(yard);
        yard.vehicles.pop_back();
        if (!plan.complete || plan.depth > target.depth) continue;
        int gap = std::abs(plan.depth - wanted);
        if (gap < bestGap) {
            bestGap = gap;
            chosen = v;
        }
    }
    if (!chosen) return false;
    taken |= footprint(*chosen);
    yard.vehicles.push_back(*chosen);
    return true;
}

// Names by kind in order: Tractor_1, Tractor_2, Trailer_1, ...; vehicles sorted top-left first
// so the files read like the yard looks.
void nameYard(Yard& yard) {
    auto topLeft = [](Cell a, Cell b) {
        return a.row != b.row ? a.row > b.row : a.column < b.column;
    };
    std::stable_sort(
        yard.vehicles.begin(), yard.vehicles.end(),
        [&](const Vehicle& a, const Vehicle& b) { return topLeft(a.cell(0), b.cell(0)); });
    std::stable_sort(yard.obstacles.begin(), yard.obstacles.end(),
                     [&](const Obstacle& a, const Obstacle& b) { return topLeft(a.cell, b.cell); });
    int counts[5] = {};
    for (Vehicle& v : yard.vehicles)
        v.name = std::string(pieceStem(v.kind)) + "_" +
                 std::to_string(++counts[static_cast<int>(v.kind)]);
    for (Obstacle& o : yard.obstacles)
        o.name = std::string(pieceStem(o.kind)) + "_" +
                 std::to_string(++counts[static_cast<int>(o.kind)]);
}

std::optional<GeneratedLevel> drawLayout(Rng& rng, const LevelTarget& target) {
    GeneratedLevel out;
    out.level = target.level;
    std::uint64_t taken = 0;
    placeObstacles(rng, target.obstacles, out.yard, taken);
    while (static_cast<int>(out.yard.vehicles.size()) < target.vehicles)
        if (!addVehicle(rng, target, out.yard, taken)) return std::nullopt;
    if (!obstaclesInTheWay(out.yard)) return std::nullopt;
    nameYard(out.yard);
    out.plan = planExits(out.yard);
    if (!out.plan.complete || out.plan.depth != target.depth) return std::nullopt;
    for (int r : out.plan.round) out.blockedAtStart += r > 1;
    return out;
}

}  // namespace

LevelTarget levelTarget(int level) {
    double t = (level - 1) / static_cast<double>(kYardCount - 1);
    LevelTarget target;
    target.level = level;
    target.vehicles = 2 + static_cast<int>(std::lround(15.0 * t));
    target.depth = 1 + static_cast<int>(std::lround(5.0 * t));
    target.obstacles = (level + 3) / 9;
    return target;
}

GeneratedLevel generateLevel(int level, std::uint64_t seed) {
    LevelTarget target = levelTarget(level);
    Rng rng(seed ^ (static_cast<std::uint64_t>(level) * 0xD1B54A32D192ED03ull));
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::optional<GeneratedLevel> drawn = drawLayout(rng, target);
        if (!drawn) continue;
        Solution solved = solveMinimal(drawn->yard);
        if (solved.status != SolveStatus::Solved ||
            solved.minimalSwipes != static_cast<int>(drawn->plan.swipes.size()))
            continue;
        drawn->minimalSwipes = solved.minimalSwipes;
        return *drawn;
    }
    throw std::runtime_error(
        "level " + std::to_string(level) + ": no layout with " + std::to_string(target.vehicles) +
        " vehicles, depth " + std::to_string(target.depth) + " and " +
        std::to_string(target.obstacles) + " obstacles in " + std::to_string(kAttempts) + " draws");
}

std::vector<GeneratedLevel> generateYards(int count, std::uint64_t seed) {
    std::vector<GeneratedLevel> levels;
    for (int level = 1; level <= count; ++level) levels.push_back(generateLevel(level, seed));
    return levels;
}

}  // namespace furrow::jam
