// UiDissolve: a 0..1 dissolve amount played over a duration.
#include "services/effects/ui_dissolve.h"

#include <algorithm>

#include "engine/core/world.h"

namespace furrow {

void UiDissolve::Play() {
    clock_.start(world().time(), duration);
    fromClock_ = true;
}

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
