// Bar fill and decimal texts.
#include "game/frontend/progress_bar.h"

#include <algorithm>
#include <charconv>

namespace furrow {

float barPercent(float timer, float loadingTime) {
    if (!(loadingTime > 0.0f)) return 100.0f;
    float fraction = timer / loadingTime;
    if (!(fraction > 0.0f)) return 0.0f;  // also a timer that is not a number
    return std::min(fraction, 1.0f) * 100.0f;
}

std::string decimalText(float value) {
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace furrow
