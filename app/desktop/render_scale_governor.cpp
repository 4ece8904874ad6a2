#include "app/desktop/render_scale_governor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace furrow {

namespace {

// Scales sit on whole steps, so that going down and up again comes back to the same one.
float onStep(float scale) {
    return std::round(scale / RenderScaleGovernor::kStep) * RenderScaleGovernor::kStep;
}

}  // namespace

RenderScaleGovernor::RenderScaleGovernor(float ceiling, float floor, double period)
    : ceiling_(ceiling), floor_(std::min(floor, ceiling)), scale_(ceiling), period_(period) {
    frames_.reserve(kWindow);
}

std::optional<float> RenderScaleGovernor::add(double seconds) {
    if (!(seconds >= 0.0)) return std::nullopt;  // a clock that went back (or NaN) is no frame
    frames_.push_back(seconds);
    if (frames_.size() < static_cast<std::size_t>(kWindow)) return std::nullopt;
    int tight = static_cast<int>(std::count_if(frames_.begin(), frames_.end(),
                                               [&](double s) { return s > kTight * period_; }));
    // The slowest frame once the slowest tenth is left out.
    std::nth_element(frames_.begin(), frames_.begin() + kWindow / 10, frames_.end(),
                     std::greater<>());
    double slowest = frames_[kWindow / 10];
    frames_.clear();
    if (sinceUp_ >= 0) ++sinceUp_;

    if (tight >= kTightFrames) {
        roomyWindows_ = 0;
        // The step up did not hold: wait longer before the next.
        if (sinceUp_ >= 0 && sinceUp_ <= 2) wait_ = std::min(wait_ * 2, kLongestWait);
        sinceUp_ = -1;
        if (scale_ <= floor_) return std::nullopt;
        scale_ = std::max(floor_, onStep(scale_ - kStep));
        std::snprintf(reason_, sizeof reason_, "%d of the last %d frames took over %.1f ms", tight,
                      kWindow, kTight * period_ * 1000.0);
        return scale_;
    }
    if (sinceUp_ > 2) sinceUp_ = -1;  // it held
    if (slowest >= kRoom * period_) {
        roomyWindows_ = 0;
        return std::nullopt;
    }
    if (++roomyWindows_ < wait_ || scale_ >= ceiling_) return std::nullopt;
    roomyWindows_ = 0;
    sinceUp_ = 0;
    scale_ = std::min(ceiling_, onStep(scale_ + kStep));
    std::snprintf(reason_, sizeof reason_, "frames took under %.1f ms for %d frames",
                  kRoom * period_ * 1000.0, wait_ * kWindow);
    return scale_;
}

}  // namespace furrow
