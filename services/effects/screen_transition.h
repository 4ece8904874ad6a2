#pragma once
// ScreenTransition: a full-screen cover of `color` that fades. Transition-in starts with the screen
// covered and fades the cover away over `duration`; transition-out fades it in and leaves the
// screen covered. `progress` runs 0..1; coverAlpha is what the renderer draws. When a run ends,
// the completion action (if any) and then onComplete run. It counts while its object is active.

#include <functional>

#include <glm/vec4.hpp>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "services/effects/effect_clock.h"

namespace furrow {

class ScreenTransition : public Component {
public:
    // ---- scene fields ----
    float duration = 1.0f;  // seconds
    glm::vec4 color{0.0f, 0.0f, 0.0f, 1.0f};
    bool unscaledTime = true;
    Event onComplete;

    // Starts the transition-in (cover fading away), replacing a run in progress.
    void transitionIn(std::function<void()> onDone = {});
    // Starts the transition-out (cover fading in).
    void transitionOut(std::function<void()> onDone = {});
    void TransitionIn() { transitionIn(); }
    void TransitionOut() { transitionOut(); }

    // Starts the transition-in of the ScreenTransition on object. Throws SceneError
    // (scene.missing-component) when it has none.
    static void startTransitionIn(SceneObject& object, std::function<void()> onDone = {});

    float progress() const { return static_cast<float>(clock_.progress()); }
    // How opaque the cover is now (0 when no transition ever ran).
    float coverAlpha() const;
    bool isPlaying() const { return clock_.running(); }
    bool isIn() const { return in_; }

    void update() override;

    static void bind(TypeBuilder<ScreenTransition>& type);

private:
    void begin(bool in, std::function<void()> onDone);
    void complete();

    EffectClock clock_;
    bool in_ = true;
    bool ran_ = false;
    std::function<void()> onDone_;
};

}  // namespace furrow
