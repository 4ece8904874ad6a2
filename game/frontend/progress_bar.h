#pragma once
// The fill of the start-up and loading bars, and the decimal texts the front end shows and logs.

#include <string>

namespace furrow {

// timer / loadingTime clamped to 0..1, times 100: the value of a 0..100 bar. A loading time of 0
// or less (or not a number) counts as already full.
float barPercent(float timer, float loadingTime);

// The shortest decimal text that reads back as value ("0.3", "1", "0.25").
std::string decimalText(float value);

}  // namespace furrow
