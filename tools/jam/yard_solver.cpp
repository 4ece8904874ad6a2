// A* over yard states for the fewest swipes, and the round-by-round exit plan.
#include "tools/jam/yard_solver.h"

#include <queue>
#include <unordered_map>

namespace furrow::jam {

namespace {

// Four bits per vehicle (its start + 1, or 0 when gone): 24 vehicles in 96 bits.
struct StateKey {
    // Vehicles 0 to 15, vehicle 0 in the lowest four bits.
    std::uint64_t low = 0;
    // Vehicles 16 to 23; the upper 32 bits stay zero.
    std::uint64_t high = 0;
    friend bool operator==(const StateKey&, const StateKey&) = default;
};

// Equal keys hash alike; a collision costs only time, as the map still compares whole keys. The
// shift brings high bits down, because the low bits of a product depend only on the low bits of
// its factors.
struct StateKeyHash {
    std::size_t operator()(const StateKey& k) const {
        std::uint64_t h = k.low * 0x9E3779B97F4A7C15ull ^ (k.high + 0x7F4A7C159E3779B9ull);
        h ^= h >> 31;
        return static_cast<std::size_t>(h * 0xBF58476D1CE4E5B9ull);
    }
};

StateKey keyOf(const YardState& s, std::size_t count) {
    StateKey key;
    for (std::size_t v = 0; v < count; ++v) {
        // kGone is -1, so adding 1 gives 0 for a vehicle that has left and keeps 0 free of real
        // positions. Starts on this grid run from 0 to 7 at most, giving 1 to 8, which fits in
        // four bits.
        std::uint64_t nibble = static_cast<std::uint64_t>(s.start[v] + 1) & 0xF;
        if (v < 16)
            key.low |= nibble << (4 * v);
        else
            key.high |= nibble << (4 * (v - 16));
    }
    return key;
}

// A vehicle with an obstacle in its lane on both sides can never leave.
bool trappedByObstacles(const Yard& yard, std::size_t v, std::uint64_t obstacles) {
    // The starting position is enough: a vehicle can't pass an obstacle, so the same ones stay on
    // either side of it. Other vehicles are left out of the mask because they may move away.
    YardState start = initialState(yard);
    return !hasClearExit(yard, start, {static_cast<int>(v), 1}, obstacles) &&
           !hasClearExit(yard, start, {static_cast<int>(v), -1}, obstacles);
}

// One reached state, with the index in `nodes` of the state it came from and the swipe that led
// here. The root has parent -1.
struct Node {
    YardState state;
    int parent = -1;
    Swipe move;
    int swipes = 0;
};

struct OpenEntry {
    int estimate;  // swipes so far + the guide
    int swipes;
    int node;
};

// Lowest estimate first; among equals the deeper node, then the older one, so runs repeat.
struct OpenOrder {
    bool operator()(const OpenEntry& a, const OpenEntry& b) const {
        if (a.estimate != b.estimate) return a.estimate > b.estimate;
        if (a.swipes != b.swipes) return a.swipes < b.swipes;
        return a.node > b.node;
    }
};

// Follows parents back to the root, which collects the swipes last to first, then returns them
// reversed. The root's `move` is a placeholder and is not included.
std::vector<Swipe> tracePlan(const std::vector<Node>& nodes, int at) {
    std::vector<Swipe> plan;
    for (; nodes[static_cast<std::size_t>(at)].parent >= 0;
         at = nodes[static_cast<std::size_t>(at)].parent)
        plan.push_back(nodes[static_cast<std::size_t>(at)].move);
    return {plan.rbegin(), plan.rend()};
}

}  // namespace

ExitPlan planExits(const Yard& yard) {
    ExitPlan plan;
    plan.round.assign(yard.vehicles.size(), 0);
    std::uint64_t obstacles = obstacleMask(yard);
    YardState state = initialState(yard);
    while (vehiclesLeft(yard, state) > 0) {
        std::uint64_t occupied = occupiedMask(yard, state, obstacles);
        std::vector<Swipe> leaving;
        // `state` stays unchanged while a round is collected, so each vehicle is judged on the
        // yard as the round began. If B alone blocks A and B can leave, B gets round 1 and A round
        // 2.
        for (std::size_t v = 0; v < yard.vehicles.size(); ++v) {
            if (state.start[v] == kGone) continue;
            int forward = yard.vehicles[v].facingPositive ? 1 : -1;
            for (int step : {forward, -forward}) {
                Swipe s{static_cast<int>(v), step};
                if (!hasClearExit(yard, state, s, occupied)) continue;
                leaving.push_back(s);
                break;
            }
        }
        // The vehicles left block one another or face obstacles, and another pass would find the
        // same. `complete` stays false and their round stays 0.
        if (leaving.empty()) return plan;
        ++plan.depth;
        for (const Swipe& s : leaving) {
            state.start[static_cast<std::size_t>(s.vehicle)] = kGone;
            plan.round[static_cast<std::size_t>(s.vehicle)] = plan.depth;
            plan.swipes.push_back(s);
        }
    }
    plan.complete = true;
    return plan;
}

Solution solveMinimal(const Yard& yard, const SolveLimits& limits) {
    Solution out;
    const std::size_t count = yard.vehicles.size();
    const std::uint64_t obstacles = obstacleMask(yard);
    // One trapped vehicle settles the answer without a search; `out` still has its default status,
    // Unsolvable.
    for (std::size_t v = 0; v < count; ++v)
        if (trappedByObstacles(yard, v, obstacles)) return out;

    std::vector<Node> nodes;
    std::unordered_map<StateKey, int, StateKeyHash> best;  // fewest swipes seen per state
    std::priority_queue<OpenEntry, std::vector<OpenEntry>, OpenOrder> open;
    // A swipe removes at most one vehicle, so the number left never exceeds the swipes still
    // needed. That is what keeps the guided search minimal.
    auto guide = [&](const YardState& s) { return limits.guided ? vehiclesLeft(yard, s) : 0; };

    nodes.push_back({initialState(yard), -1, {}, 0});
    best.emplace(keyOf(nodes[0].state, count), 0);
    open.push({guide(nodes[0].state), 0, 0});
    while (!open.empty()) {
        OpenEntry top = open.top();
        open.pop();
        // A copy, because the push_back below may reallocate `nodes` and would leave a reference
        // dangling.
        const Node current = nodes[static_cast<std::size_t>(top.node)];
        // The queue can't update an entry in place, so a cheaper route to a state adds a second
        // entry and the older one is dropped here.
        if (best[keyOf(current.state, count)] < current.swipes) continue;  // a stale entry
        // Tested when a node is taken out, not when it is added: only then is no open entry's
        // estimate lower, which makes the plan minimal.
        if (vehiclesLeft(yard, current.state) == 0) {
            out.status = SolveStatus::Solved;
            out.minimalSwipes = current.swipes;
            out.swipes = tracePlan(nodes, top.node);
            out.statesSeen = best.size();
            return out;
        }
        std::uint64_t occupied = occupiedMask(yard, current.state, obstacles);
        for (std::size_t v = 0; v < count; ++v) {
            if (current.state.start[v] == kGone) continue;
            for (int step : {1, -1}) {
                Swipe move{static_cast<int>(v), step};
                // Each try needs its own copy, since slide changes the state it is given.
                // `occupied` can be shared because each try starts from `current`.
                YardState next = current.state;
                if (slide(yard, next, move, occupied) == SlideResult::Blocked) continue;
                StateKey key = keyOf(next, count);
                int swipes = current.swipes + 1;
                auto [it, fresh] = best.try_emplace(key, swipes);
                // Keeps a known state only when this route is strictly shorter; an equal one would
                // add work without improving the plan.
                if (!fresh && it->second <= swipes) continue;
                it->second = swipes;
                // The state that breaks the limit is already in the map, so a limit of 100 gives
                // up with 101 states seen.
                if (best.size() > limits.maxStates) {
                    out.status = SolveStatus::GaveUp;
                    out.statesSeen = best.size();
                    return out;
                }
                nodes.push_back({next, top.node, move, swipes});
                // A state reached in 3 swipes with 4 vehicles left gets estimate 7, or 3 without
                // the guide.
                open.push({swipes + guide(next), swipes, static_cast<int>(nodes.size() - 1)});
            }
        }
    }
    // The queue ran dry, so each state that can be reached was tried and none is empty; the status
    // stays Unsolvable.
    out.statesSeen = best.size();
    return out;
}

int playSwipes(const Yard& yard, const std::vector<Swipe>& swipes) {
    YardState state = initialState(yard);
    for (const Swipe& s : swipes) {
        if (s.vehicle < 0 || static_cast<std::size_t>(s.vehicle) >= yard.vehicles.size()) return -1;
        // Occupancy is rebuilt for each swipe, so it reflects the moves before it. Blocked also
        // covers a vehicle already gone; -1 keeps such plans apart from 0, a cleared yard.
        if (slide(yard, state, s) == SlideResult::Blocked) return -1;
    }
    return vehiclesLeft(yard, state);
}

}  // namespace furrow::jam
