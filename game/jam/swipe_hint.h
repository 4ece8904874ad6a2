#pragma once
// SwipeHint: a first-time player's hint in the jam yard. On level 1, until the player's first
// swipe, a hand slides over the yard's first vehicle the way it drives out, again and again. The
// first swipe hides it for good: saved "SwipeHintShown" keeps it hidden in every later run, so
// only a fresh install shows it again.

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "services/gestures/gesture_service.h"

namespace furrow {

class RectTransform;
class Image;

class SwipeHint : public Behaviour {
public:
    // ---- scene fields ----
    Handle<RectTransform> hand;  // the hand image under the canvas, hidden until it is shown;
                                 // its pivot is the fingertip
    float sweepUnits = 300.0f;   // how far the hand slides, canvas units
    float sweepSeconds = 1.1f;   // one slide, fading in and out at its ends
    float restSeconds = 0.5f;    // hidden between two slides

    // Whether the hand is showing now.
    bool showing() const;

    void start() override;
    void update() override;
    void onDisable() override;

    static void bind(TypeBuilder<SwipeHint>& type);

private:
    void onSwipeEnd(const SwipeGesture& gesture);
    // Hides the hand for good and remembers it.
    void finish();
    // Where the slide starts and which way it goes, in screen pixels; false with no vehicle.
    bool slideOnScreen(glm::vec2& from, glm::vec2& way) const;

    bool active_ = false;  // the hint is running (level 1, never swiped)
    double clock_ = 0.0;   // seconds into the current slide and rest
    SwipeToken token_;
};

}  // namespace furrow
