// UiDissolve: a 0..1 dissolve amount played over a duration.
#include "services/effects/ui_dissolve.h"

#include <algorithm>

#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace furrow {

// Serves the dissolve amount from one of two sources, chosen by fromClock_: the clock's progress
// after Play, or a fixed value after setAmount. update advances the clock, and Stop leaves the
// source alone, so the amount freezes where the run had got to.
void UiDissolve::bind(TypeBuilder<UiDissolve>& type) {
    type FURROW_FIELDS(UiDissolve, duration, unscaledTime, playOnEnable, edgeColor, edgeWidth);
    type.property(
            "amount", [](const UiDissolve& d) { return d.amount(); },
            [](UiDissolve& d, float a) { d.setAmount(a); })
        .property("isPlaying", [](const UiDissolve& d) { return d.isPlaying(); });
    type FURROW_OPS(UiDissolve, Play, Stop);
}

void UiDissolve::Play() {
    clock_.start(world().time(), duration);
    fromClock_ = true;
}

// Both the clock and the source have to change: with fromClock_ left on, amount would go on
// returning the clock's progress. Input is clamped, so 1.4 is held as 1.
void UiDissolve::setAmount(float amount) {
    clock_.stop();
    fromClock_ = false;
    fixed_ = std::clamp(amount, 0.0f, 1.0f);
}

float UiDissolve::amount() const {
    return fromClock_ ? static_cast<float>(clock_.progress()) : fixed_;
}

void UiDissolve::onEnable() {
    if (playOnEnable) Play();
}

void UiDissolve::update() {
    clock_.tick(world().time(), unscaledTime);
}

}  // namespace furrow
