#pragma once
// How a scenario compares what it found in the game with what a step expects.

#include "engine/core/value.h"

namespace furrow::scenario {

// Whether found equals expected as a scenario reads it: numbers by value (an int equals the same
// float; a number that is exactly a float equals a number that rounds to it), vectors equal lists
// of as many numbers, a reference equals the text of its object's path (or null once destroyed),
// lists and records entry by entry.
bool valuesMatch(const Value& found, const Value& expected);

// Whether found is within tol of expected: numbers, or vectors and lists of numbers part by part.
bool valuesNear(const Value& found, const Value& expected, double tol);

enum class Holding { Yes, No, NotAContainer };
// Whether a list holds an entry matching needle, or a text contains the text needle.
Holding holds(const Value& found, const Value& needle);

}  // namespace furrow::scenario
