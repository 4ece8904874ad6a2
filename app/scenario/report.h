#pragma once
// Values as JSON text for the scenario report: a reference prints as its object's path (null once
// destroyed), a float as the shortest text that reads back to it.

#include <string>
#include <string_view>

#include "engine/core/value.h"

namespace furrow::scenario {

// The value with every reference replaced by the text of its object's path (none once destroyed),
// so that it can be reported after the game is gone.
Value frozen(const Value& value);

// One value as compact JSON.
std::string jsonOf(const Value& value);
// A number as JSON: integers plainly, other numbers with a '.' or an exponent, and the texts
// "inf", "-inf" and "nan" for what JSON cannot hold.
std::string jsonNumber(double number);

}  // namespace furrow::scenario
