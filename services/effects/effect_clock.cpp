// EffectClock: progress of a timed effect.
#include "services/effects/effect_clock.h"

#include <algorithm>

#include "engine/core/world.h"

namespace furrow {

// Adds up frame time towards a fixed length: start arms the run, tick adds to it from the
// following frame on, and progress reads elapsed time over length.
void EffectClock::start(const Time& time, double seconds) {
    seconds_ = std::max(0.0, seconds);
    elapsed_ = 0.0;
    startFrame_ = time.frameCount;
    running_ = seconds_ > 0.0;
}

bool EffectClock::tick(const Time& time, bool unscaled) {
    if (!running_ || time.frameCount == startFrame_) return false;
    elapsed_ += unscaled ? time.unscaledDeltaTime : time.deltaTime;
    // The slack absorbs rounding: ten additions of the double 0.1 come to just under 1.0, yet must
    // finish a one-second run.
    if (elapsed_ + 1e-9 < seconds_) return false;
    elapsed_ = seconds_;
    running_ = false;
    return true;
}

double EffectClock::progress() const {
    // startFrame_ is -1 until the first start, so an unused clock reads 0 while a zero-length run
    // reads 1.
    if (seconds_ <= 0.0) return startFrame_ >= 0 ? 1.0 : 0.0;
    return std::clamp(elapsed_ / seconds_, 0.0, 1.0);
}

}  // namespace furrow
