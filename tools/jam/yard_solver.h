#pragma once
// Solving a jam yard: the fewest swipes that clear it (A* over yard states), and the plan that
// only ever swipes a vehicle with a clear way out, with its ordering depth.
#include <cstddef>
#include <vector>

#include "tools/jam/yard_model.h"

namespace furrow::jam {

struct ExitPlan {
    bool complete = false;      // every vehicle leaves this way
    std::vector<Swipe> swipes;  // each one takes its vehicle out of the yard
    // Rounds of "every vehicle with a clear way out leaves": how deep the blocking goes.
    int depth = 0;
    std::vector<int> round;  // per vehicle, the round it leaves in (1-based); 0 if it never does
};

// Peels the yard round by round. A vehicle leaving only frees cells, so if this does not clear
// the yard no order of exit-only swipes does. A vehicle leaves forward when both ways are clear.
ExitPlan planExits(const Yard& yard);

enum class SolveStatus { Solved, Unsolvable, GaveUp };

struct SolveLimits {
    std::size_t maxStates = 2'000'000;  // distinct states kept before giving up
    // With the guide (vehicles still in the yard, a bound no plan beats) the search is A*;
    // without it, a plain breadth-first search. Both return a minimal plan.
    bool guided = true;
};

struct Solution {
    SolveStatus status = SolveStatus::Unsolvable;
    int minimalSwipes = -1;     // when solved
    std::vector<Swipe> swipes;  // a plan of that length; swipes that do not move are never used
    std::size_t statesSeen = 0;
};

// The fewest swipes that clear the yard, under the slide rule. The yard must pass checkLayout.
Solution solveMinimal(const Yard& yard, const SolveLimits& limits = {});

// Plays the swipes from the start; returns how many vehicles are left, or -1 when a swipe names
// a vehicle already gone or does not move it.
int playSwipes(const Yard& yard, const std::vector<Swipe>& swipes);

}  // namespace furrow::jam
