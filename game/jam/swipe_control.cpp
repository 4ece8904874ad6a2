// SwipeControl: the tap and swipe classifier on raw touches.
#include "game/jam/swipe_control.h"

#include <cmath>

#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace furrow {

void SwipeControl::bind(TypeBuilder<SwipeControl>& type) {
    type.property("fp", [](const SwipeControl& s) { return s.firstPosition(); })
        .property("lp", [](const SwipeControl& s) { return s.lastPosition(); })
        .property("dragDistance", [](const SwipeControl& s) { return s.threshold(); });
}

// Integer arithmetic: a height of 1334 gives 20010 / 100 = 200. The value is computed once, so a
// later change of screen height does not alter it.
void SwipeControl::start() {
    // In whole pixels, truncated, as the threshold has always been computed.
    dragDistance = static_cast<float>(screen().height() * 15 / 100);
}

void SwipeControl::update() {
    // While no finger or more than one is down, nothing is recorded and fp and lp keep their last
    // values.
    if (input().touchCount() != 1) return;
    const Touch& touch = input().touch(0);
    const glm::vec3 at{touch.position.x, touch.position.y, 0.0f};
    switch (touch.phase) {
        case TouchPhase::Began:
            fp = at;
            // lp is reset along with fp, so the end point of an earlier touch can't count towards
            // this one.
            lp = at;
            return;
        case TouchPhase::Moved:
            lp = at;
            return;
        case TouchPhase::Ended:
            lp = at;
            classify();
            return;
        case TouchPhase::Stationary:
        case TouchPhase::Cancelled:
            return;
    }
}

void SwipeControl::classify() {
    const float dx = std::fabs(lp.x - fp.x);
    const float dy = std::fabs(lp.y - fp.y);
    // A distance equal to the threshold is still a tap. With a threshold of 200, a move of 200 by
    // 150 is a tap and one of 201 by 150 a right or left swipe.
    if (!(dx > dragDistance || dy > dragDistance)) {
        logLine("Tap");
        return;
    }
    // Equal distances fall through to the vertical case.
    if (dx > dy) {
        logLine(lp.x > fp.x ? "Right Swipe" : "Left Swipe");
        return;
    }
    logLine(lp.y > fp.y ? "Up Swipe" : "Down Swipe");
}

}  // namespace furrow
