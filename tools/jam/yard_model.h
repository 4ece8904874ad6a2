#pragma once
// The jam yard as the game plays it: a 6 x 8 grid of vehicles and obstacles, and the slide rule.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace furrow::jam {

inline constexpr int kColumns = 6;
inline constexpr int kRows = 8;
inline constexpr float kCellSize = 2.0f;  // world units per cell on the XZ plane
// A 6 x 8 grid holds at most 24 vehicles of two cells; states are sized for that.
inline constexpr int kMaxVehicles = 24;
inline constexpr std::int8_t kGone = -1;  // a vehicle's start once it has left the yard

enum class PieceKind { Tractor, Trailer, Harvester, HayBale, Fence };
enum class Axis { Horizontal, Vertical };
enum class ScreenDir { Up, Down, Left, Right };  // up = +Z, right = +X

struct Cell {
    int column = 0;  // 0..5, left to right
    int row = 0;     // 0..7, bottom to top
    friend bool operator==(const Cell&, const Cell&) = default;
};

// Cells along the vehicle's axis: 2 for tractors and trailers, 3 for harvesters, 1 for obstacles.
int pieceLength(PieceKind kind);
bool isVehicle(PieceKind kind);
// "Tractor", "Trailer", "Harvester", "HayBale", "Fence": the stem of a piece's child name.
const char* pieceStem(PieceKind kind);
// "up", "down", "left", "right".
const char* screenDirName(ScreenDir dir);
std::optional<ScreenDir> screenDirFromName(const std::string& name);

struct Vehicle {
    std::string name;  // unique within a yard: "Tractor_1"
    PieceKind kind = PieceKind::Tractor;
    Axis axis = Axis::Vertical;
    bool facingPositive = true;  // forward is +Z (vertical) or +X (horizontal)
    int lane = 0;                // its column when vertical, its row when horizontal
    int start = 0;  // its lowest cell along the axis: a row when vertical, a column when horizontal

    int length() const { return pieceLength(kind); }
    // The i-th cell of the footprint, counted from `start`.
    Cell cell(int i) const;
    // Facing as a rotation about Y in degrees: 0 = +Z, 90 = +X, 180 = -Z, 270 = -X.
    int yawDegrees() const;
};

struct Obstacle {
    std::string name;  // "HayBale_1", "Fence_2"
    PieceKind kind = PieceKind::HayBale;
    Cell cell;
};

struct Yard {
    std::vector<Vehicle> vehicles;
    std::vector<Obstacle> obstacles;
};

// Where every vehicle stands: its start along its axis, or kGone.
struct YardState {
    std::array<std::int8_t, kMaxVehicles> start{};
    friend bool operator==(const YardState&, const YardState&) = default;
};

// One swipe: a vehicle moved one way along its axis (+1 towards +X / +Z, -1 the other way).
struct Swipe {
    int vehicle = 0;
    int step = 1;
    friend bool operator==(const Swipe&, const Swipe&) = default;
};

enum class SlideResult { Blocked, Moved, Left };  // Blocked: the next cell was taken, no move

bool onGrid(Cell cell);
// Bit (row * 6 + column) of a 48-bit occupancy mask.
std::uint64_t cellBit(Cell cell);
// Every obstacle cell; they never move.
std::uint64_t obstacleMask(const Yard& yard);
// Every cell taken by an obstacle or by a vehicle still in the yard.
std::uint64_t occupiedMask(const Yard& yard, const YardState& state, std::uint64_t obstacles);
YardState initialState(const Yard& yard);
int vehiclesLeft(const Yard& yard, const YardState& state);

// The screen direction of a swipe along the vehicle's axis, and back (nullopt across the axis).
ScreenDir swipeDir(const Vehicle& vehicle, int step);
std::optional<int> stepFor(const Vehicle& vehicle, ScreenDir dir);

// The slide rule: the vehicle moves cell by cell until the next cell holds a vehicle or an
// obstacle (it stops next to it) or lies off the grid (it leaves the yard and is gone).
// `occupied` must include the vehicle itself; the caller refreshes it after a move.
SlideResult slide(const Yard& yard, YardState& state, const Swipe& swipe, std::uint64_t occupied);
// The same, computing the occupancy itself.
SlideResult slide(const Yard& yard, YardState& state, const Swipe& swipe);
// True when nothing stands between the vehicle, where `state` has it, and the border that way.
bool hasClearExit(const Yard& yard, const YardState& state, const Swipe& swipe,
                  std::uint64_t occupied);

struct LayoutProblem {
    std::string code;  // a jam_errc code
    std::string message;
};
// Pieces on the grid, no two on one cell, unique names, at most kMaxVehicles vehicles.
std::optional<LayoutProblem> checkLayout(const Yard& yard);

}  // namespace furrow::jam
