// ScreenTransition: a fading full-screen cover with a completion action.
#include "services/effects/screen_transition.h"

#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace furrow {

// Plays a timed cover through a single EffectClock. Both directions go through begin, update ticks
// the clock, and complete runs the stored action and then the event; coverAlpha works out the
// opacity from the clock on each read.
void ScreenTransition::bind(TypeBuilder<ScreenTransition>& type) {
    type FURROW_FIELDS(ScreenTransition, duration, color, unscaledTime, onComplete);
    type.property("progress", [](const ScreenTransition& t) { return t.progress(); })
        .property("coverAlpha", [](const ScreenTransition& t) { return t.coverAlpha(); })
        .property("isPlaying", [](const ScreenTransition& t) { return t.isPlaying(); });
    type FURROW_OPS(ScreenTransition, TransitionIn, TransitionOut);
}

void ScreenTransition::begin(bool in, std::function<void()> onDone) {
    in_ = in;
    ran_ = true;
    // An action still waiting from an interrupted run is overwritten here and is not called.
    onDone_ = std::move(onDone);
    clock_.start(world().time(), duration);
    if (!clock_.running()) complete();  // no duration: done at once
}

void ScreenTransition::transitionIn(std::function<void()> onDone) {
    begin(true, std::move(onDone));
}

void ScreenTransition::transitionOut(std::function<void()> onDone) {
    begin(false, std::move(onDone));
}

void ScreenTransition::startTransitionIn(SceneObject& object, std::function<void()> onDone) {
    object.requireComponent<ScreenTransition>().transitionIn(std::move(onDone));
}

float ScreenTransition::coverAlpha() const {
    if (!ran_) return 0.0f;
    float p = progress();
    // With color.w 0.8 and progress 0.25, a transition-in gives 0.8 * 0.75 = 0.6 and a
    // transition-out 0.8 * 0.25 = 0.2.
    return color.w * (in_ ? 1.0f - p : p);
}

void ScreenTransition::update() {
    if (clock_.tick(world().time(), unscaledTime)) complete();
}

void ScreenTransition::complete() {
    // The action leaves the member before it is called, so one that begins another transition can
    // store a new action without this method wiping it.
    auto done = std::move(onDone_);
    onDone_ = nullptr;
    if (done) done();
    onComplete.invoke();
}

}  // namespace furrow
