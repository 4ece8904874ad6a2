// Registry entries of the effects.
#include "services/effects/effects_types.h"

#include "engine/core/registry.h"
#include "services/effects/screen_transition.h"
#include "services/effects/ui_dissolve.h"

namespace furrow {

void registerEffectsTypes(Registry& reg) {
    reg.component<UiDissolve>("UiDissolve")
        .field("duration", &UiDissolve::duration)
        .field("unscaledTime", &UiDissolve::unscaledTime)
        .field("playOnEnable", &UiDissolve::playOnEnable)
        .field("edgeColor", &UiDissolve::edgeColor)
        .field("edgeWidth", &UiDissolve::edgeWidth)
        .property(
            "amount", [](const UiDissolve& d) { return d.amount(); },
            [](UiDissolve& d, float a) { d.setAmount(a); })
        .property("isPlaying", [](const UiDissolve& d) { return d.isPlaying(); })
        .op("Play", &UiDissolve::Play)
        .op("Stop", &UiDissolve::Stop);
    reg.component<ScreenTransition>("ScreenTransition")
        .field("duration", &ScreenTransition::duration)
        .field("color", &ScreenTransition::color)
        .field("unscaledTime", &ScreenTransition::unscaledTime)
        .field("onComplete", &ScreenTransition::onComplete)
        .property("progress", [](const ScreenTransition& t) { return t.progress(); })
        .property("coverAlpha", [](const ScreenTransition& t) { return t.coverAlpha(); })
        .property("isPlaying", [](const ScreenTransition& t) { return t.isPlaying(); })
        .op("TransitionIn", &ScreenTransition::TransitionIn)
        .op("TransitionOut", &ScreenTransition::TransitionOut);
}

}  // namespace furrow
