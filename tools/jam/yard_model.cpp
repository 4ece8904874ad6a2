// The slide rule and the small facts about pieces that the solver, generator and files share.
#include "tools/jam/yard_model.h"

#include <set>

#include "tools/jam/jam_errc.h"

namespace furrow::jam {

// Cells a piece covers along its axis. The masks, the slide and the layout check all take a
// vehicle's footprint from here, so changing a number changes which yards are valid and how they
// solve.
int pieceLength(PieceKind kind) {
    switch (kind) {
        case PieceKind::Tractor:
        case PieceKind::Trailer:
            return 2;
        case PieceKind::Harvester:
            return 3;
        case PieceKind::HayBale:
        case PieceKind::Fence:
            return 1;
    }
    // Reached only when `kind` holds a value that none of the cases names; pieceStem and
    // screenDirName end with the same kind of fallback.
    return 1;
}

bool isVehicle(PieceKind kind) {
    return kind == PieceKind::Tractor || kind == PieceKind::Trailer || kind == PieceKind::Harvester;
}

const char* pieceStem(PieceKind kind) {
    switch (kind) {
        case PieceKind::Tractor:
            return "Tractor";
        case PieceKind::Trailer:
            return "Trailer";
        case PieceKind::Harvester:
            return "Harvester";
        case PieceKind::HayBale:
            return "HayBale";
        case PieceKind::Fence:
            return "Fence";
    }
    return "Piece";
}

const char* screenDirName(ScreenDir dir) {
    switch (dir) {
        case ScreenDir::Up:
            return "up";
        case ScreenDir::Down:
            return "down";
        case ScreenDir::Left:
            return "left";
        case ScreenDir::Right:
            return "right";
    }
    return "up";
}

// Compares against screenDirName, so the two stay inverse to each other. The match is exact: "up"
// is found, "Up" gives nullopt.
std::optional<ScreenDir> screenDirFromName(const std::string& name) {
    for (ScreenDir d : {ScreenDir::Up, ScreenDir::Down, ScreenDir::Left, ScreenDir::Right})
        if (name == screenDirName(d)) return d;
    return std::nullopt;
}

// `i` is not checked against the length: cellAhead passes -1 and length() to get the cells just
// outside the footprint, and these may be off the grid.
Cell Vehicle::cell(int i) const {
    if (axis == Axis::Vertical) return {lane, start + i};
    return {start + i, lane};
}

int Vehicle::yawDegrees() const {
    if (axis == Axis::Vertical) return facingPositive ? 0 : 180;
    return facingPositive ? 90 : 270;
}

bool onGrid(Cell cell) {
    return cell.column >= 0 && cell.column < kColumns && cell.row >= 0 && cell.row < kRows;
}

// Needs a cell on the grid. Column 5, row 7 gives bit 47, the highest used, but column 6, row 0
// would give bit 6, which belongs to column 0, row 1. Callers that may hold an outside cell test
// onGrid first.
std::uint64_t cellBit(Cell cell) {
    return std::uint64_t{1} << (cell.row * kColumns + cell.column);
}

std::uint64_t obstacleMask(const Yard& yard) {
    std::uint64_t mask = 0;
    for (const Obstacle& o : yard.obstacles) mask |= cellBit(o.cell);
    return mask;
}

std::uint64_t occupiedMask(const Yard& yard, const YardState& state, std::uint64_t obstacles) {
    std::uint64_t mask = obstacles;
    for (std::size_t v = 0; v < yard.vehicles.size(); ++v) {
        if (state.start[v] == kGone) continue;
        // A copy, because the yard keeps the starting layout and only `state` knows where the
        // vehicle stands now. Replacing `start` lets cell() work out the current footprint.
        Vehicle at = yard.vehicles[v];
        at.start = state.start[v];
        for (int i = 0; i < at.length(); ++i) mask |= cellBit(at.cell(i));
    }
    return mask;
}

YardState initialState(const Yard& yard) {
    YardState state;
    // A fresh YardState holds zeros, and 0 is a real position. Filling with kGone keeps slots
    // without a vehicle from looking occupied and makes whole-array comparison meaningful.
    state.start.fill(kGone);
    for (std::size_t v = 0; v < yard.vehicles.size() && v < kMaxVehicles; ++v)
        state.start[v] = static_cast<std::int8_t>(yard.vehicles[v].start);
    return state;
}

int vehiclesLeft(const Yard& yard, const YardState& state) {
    int n = 0;
    // The comparison adds 1 for a vehicle still in the yard and 0 for one that has left.
    for (std::size_t v = 0; v < yard.vehicles.size(); ++v) n += state.start[v] != kGone;
    return n;
}

ScreenDir swipeDir(const Vehicle& vehicle, int step) {
    if (vehicle.axis == Axis::Vertical) return step > 0 ? ScreenDir::Up : ScreenDir::Down;
    return step > 0 ? ScreenDir::Right : ScreenDir::Left;
}

// Inverse of swipeDir: for a vertical vehicle Up gives 1 and Down gives -1, while Left and Right
// give nullopt because vehicles never move sideways.
std::optional<int> stepFor(const Vehicle& vehicle, ScreenDir dir) {
    if (vehicle.axis == Axis::Vertical) {
        if (dir == ScreenDir::Up) return 1;
        if (dir == ScreenDir::Down) return -1;
        return std::nullopt;
    }
    if (dir == ScreenDir::Right) return 1;
    if (dir == ScreenDir::Left) return -1;
    return std::nullopt;
}

namespace {

// The cell just beyond the vehicle's nose (step +1) or tail (step -1) when it starts at `start`.
Cell cellAhead(Vehicle at, int start, int step) {
    // `at` is passed by value, so the yard's vehicle keeps its own start. A harvester starting at
    // 3 covers 3 to 5, so the cell ahead is 6 for step +1 and 2 for step -1.
    at.start = start;
    return step > 0 ? at.cell(at.length()) : at.cell(-1);
}

}  // namespace

// Walks one cell at a time against a fixed mask. A vertical tractor at start 2 with a bale on row
// 6 finds rows 4 and 5 free, stops at start 4 and returns Moved. The vehicle's own bits in
// `occupied` never stop it, because the cell tested is always beyond its leading end.
SlideResult slide(const Yard& yard, YardState& state, const Swipe& swipe, std::uint64_t occupied) {
    const Vehicle& vehicle = yard.vehicles[static_cast<std::size_t>(swipe.vehicle)];
    int start = state.start[static_cast<std::size_t>(swipe.vehicle)];
    // A vehicle that has left counts as Blocked, so callers treat a swipe on it like one that
    // moves nothing.
    if (start == kGone) return SlideResult::Blocked;
    int moved = 0;
    for (;;) {
        Cell next = cellAhead(vehicle, start, swipe.step);
        // Must come before the mask test, since cellBit is only meaningful on the grid. The
        // vehicle is gone as soon as its leading end reaches the border with nothing in the way;
        // it does not travel out cell by cell.
        if (!onGrid(next)) {
            state.start[static_cast<std::size_t>(swipe.vehicle)] = kGone;
            return SlideResult::Left;
        }
        if (occupied & cellBit(next)) break;
        start += swipe.step;
        ++moved;
    }
    state.start[static_cast<std::size_t>(swipe.vehicle)] = static_cast<std::int8_t>(start);
    return moved > 0 ? SlideResult::Moved : SlideResult::Blocked;
}

SlideResult slide(const Yard& yard, YardState& state, const Swipe& swipe) {
    // Rebuilds both masks on each call, which suits single moves; the solver passes its own mask
    // to share it between many tries.
    return slide(yard, state, swipe, occupiedMask(yard, state, obstacleMask(yard)));
}

// The same walk as slide, but `state` is left alone. It returns true exactly where slide would
// return Left, and false for a vehicle already gone.
bool hasClearExit(const Yard& yard, const YardState& state, const Swipe& swipe,
                  std::uint64_t occupied) {
    const Vehicle& vehicle = yard.vehicles[static_cast<std::size_t>(swipe.vehicle)];
    int from = state.start[static_cast<std::size_t>(swipe.vehicle)];
    if (from == kGone) return false;
    for (int start = from;; start += swipe.step) {
        Cell next = cellAhead(vehicle, start, swipe.step);
        if (!onGrid(next)) return true;
        if (occupied & cellBit(next)) return false;
    }
}

// Returns the first problem found: the vehicle count, then vehicles in order, then obstacles.
// Within a piece the name is tested before its cells.
std::optional<LayoutProblem> checkLayout(const Yard& yard) {
    if (yard.vehicles.size() > static_cast<std::size_t>(kMaxVehicles))
        return LayoutProblem{jam_errc::kTooManyVehicles,
                             std::to_string(yard.vehicles.size()) + " vehicles, at most " +
                                 std::to_string(kMaxVehicles) + " fit in the yard"};
    std::set<std::string> names;
    std::uint64_t taken = 0;
    // Takes one cell for a piece or reports why it can't. The grid test comes first so that
    // cellBit only sees valid cells: a vertical tractor in column 2 at start 7 claims (2, 7), then
    // fails on (2, 8).
    auto claim = [&](const std::string& name, Cell c) -> std::optional<LayoutProblem> {
        if (!onGrid(c))
            return LayoutProblem{jam_errc::kOffGrid,
                                 "\"" + name + "\" reaches cell (" + std::to_string(c.column) +
                                     ", " + std::to_string(c.row) + "), outside the 6 x 8 yard"};
        if (taken & cellBit(c))
            return LayoutProblem{jam_errc::kOverlap,
                                 "\"" + name + "\" stands on cell (" + std::to_string(c.column) +
                                     ", " + std::to_string(c.row) + "), already taken"};
        taken |= cellBit(c);
        return std::nullopt;
    };
    // Vehicles and obstacles share one set, so a bale can't reuse a tractor's name. insert()
    // reports false in `second` when the name was already there.
    auto named = [&](const std::string& name) -> std::optional<LayoutProblem> {
        if (names.insert(name).second) return std::nullopt;
        return LayoutProblem{jam_errc::kDuplicateName, "two pieces are named \"" + name + "\""};
    };
    for (const Vehicle& v : yard.vehicles) {
        if (auto p = named(v.name)) return p;
        for (int i = 0; i < v.length(); ++i)
            if (auto p = claim(v.name, v.cell(i))) return p;
    }
    for (const Obstacle& o : yard.obstacles) {
        if (auto p = named(o.name)) return p;
        if (auto p = claim(o.name, o.cell)) return p;
    }
    return std::nullopt;
}

}  // namespace furrow::jam
