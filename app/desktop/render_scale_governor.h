#pragma once
// RenderScaleGovernor: keeps the frame rate where the 3D view's pixels are what a frame waits for
// (a software rasteriser, a machine busy with other work). While frames take nearly all of their
// time, the 3D view is drawn a step smaller, down to a floor; once frames leave time to spare for
// a while, it grows a step again, up to the scale chosen for the driver. A step up that makes the
// frames tight again at once is waited longer for the next time, so the scale settles rather than
// swinging.

#include <optional>
#include <vector>

namespace furrow {

class RenderScaleGovernor {
public:
    // `ceiling`: the scale chosen for the driver, where it starts; `floor`: the smallest it goes
    // to; `period`: the display's frame period in seconds.
    RenderScaleGovernor(float ceiling, float floor, double period);

    // One frame's working time in seconds (not the wait for the next frame to be due). The new
    // scale when this frame ends a window of frames that calls for a step, else nothing.
    std::optional<float> add(double seconds);

    float scale() const { return scale_; }
    // Why the latest step was taken, for the log ("8 of the last 30 frames took over 15.3 ms").
    const char* reason() const { return reason_; }

    static constexpr int kWindow = 30;     // frames judged together
    static constexpr float kStep = 0.05f;  // of the scale
    // A window is tight when this many of its frames took over kTight of the period; it has room
    // when its slowest but kWindow / 10 took under kRoom of it.
    static constexpr int kTightFrames = 3;
    static constexpr double kTight = 0.9;
    static constexpr double kRoom = 0.7;
    // Windows with room before a step up, at first and at most.
    static constexpr int kFirstWait = 4;
    static constexpr int kLongestWait = 64;

private:
    float ceiling_, floor_, scale_;
    double period_;
    std::vector<double> frames_;
    int roomyWindows_ = 0;
    int wait_ = kFirstWait;
    int sinceUp_ = -1;  // windows since the latest step up, -1 when there was none since a down
    char reason_[96] = {};
};

}  // namespace furrow
