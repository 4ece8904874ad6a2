/*
 * Adds up frame times until they cover the span, then turns the totals into one line and starts
 * again from zero.
 */
#include "app/desktop/frame_rate_log.h"

#include <algorithm>
#include <cstdio>

namespace furrow {

// A period of zero is raised to 0.1 ms, and the span to at least one period.
FrameRateLog::FrameRateLog(double period, double span)
    : period_(std::max(period, 1e-4)), span_(std::max(span, period_)) {}

std::string FrameRateLog::add(double seconds) {
    if (!(seconds >= 0.0)) return {};  // a clock that went back (or NaN) is no frame
    elapsed_ += seconds;
    longest_ = std::max(longest_, seconds);
    ++frames_;
    // At 60 Hz, late means above 25 ms.
    if (seconds > period_ * 1.5) ++late_;
    if (elapsed_ < span_) return {};
    char line[160];
    std::snprintf(line, sizeof line,
                  "frame rate: %.1f fps over %.1f s, longest frame %.1f ms, %d late",
                  frames_ / elapsed_, elapsed_, longest_ * 1000.0, late_);
    *this = FrameRateLog(period_, span_);
    return line;
}

}  // namespace furrow
