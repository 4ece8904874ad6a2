#pragma once
// EffectClock: the 0..1 progress of a timed UI effect, counted in frame ticks of game time or real
// time. A run started during a frame begins counting in the next frame, so its first frame shows 0
// whichever order the behaviours tick in.

#include <cstdint>

namespace furrow {

struct Time;

class EffectClock {
public:
    // Starts from 0 over seconds (0 or less: done at once).
    void start(const Time& time, double seconds);
    void stop() { running_ = false; }
    // Advances by this frame's time; returns true in the frame the run completes.
    bool tick(const Time& time, bool unscaled);
    bool running() const { return running_; }
    // 0..1.
    double progress() const;

private:
    bool running_ = false;
    double seconds_ = 0.0, elapsed_ = 0.0;
    std::int64_t startFrame_ = -1;
};

}  // namespace furrow
