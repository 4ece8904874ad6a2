#pragma once
// Numbers given on the command line, read strictly: plain decimals only.

#include <optional>
#include <string_view>

namespace furrow {

// A plain decimal ("3", "0.25"): digits, optionally a point and more digits, nothing else (no
// sign, exponent, hex, blanks, inf or nan), within 0 to max. Nothing for anything else.
std::optional<double> parseDecimalArg(std::string_view text, double max);

}  // namespace furrow
