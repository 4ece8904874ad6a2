#pragma once
// FrameRateLog: how steadily the window keeps its frame rate, as a log line every few seconds of
// play: the frames per second over that span, the longest frame, and how many frames came late
// (more than half a display period after they were due, which a player sees as a stutter).

#include <string>

namespace furrow {

class FrameRateLog {
public:
    // `period`: the display's frame period in seconds; `span`: seconds each line covers.
    explicit FrameRateLog(double period, double span = 5.0);

    // One frame, `seconds` after the one before. Once the frames added reach the span, the line
    // for it ("frame rate: 59.9 fps over 5.0 s, longest frame 21.3 ms, 2 late"), else empty.
    std::string add(double seconds);

private:
    double period_;
    double span_;
    double elapsed_ = 0.0;
    double longest_ = 0.0;
    int frames_ = 0;
    int late_ = 0;
};

}  // namespace furrow
