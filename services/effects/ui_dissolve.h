#pragma once
// UiDissolve: the dissolve effect of a UI image. Play runs `amount` from 0 (nothing of the image
// shown) to 1 (all of it) over `duration`; the renderer dissolves the image by it, with a glowing
// edge of edgeColor and edgeWidth. It counts while its object is active (paused otherwise), in
// real time unless unscaledTime is off.

#include <glm/vec4.hpp>

#include "engine/core/object.h"
#include "services/effects/effect_clock.h"

namespace furrow {

class UiDissolve : public Component {
public:
    // ---- scene fields ----
    float duration = 1.0f;  // seconds
    bool unscaledTime = true;
    bool playOnEnable = false;
    glm::vec4 edgeColor{1.0f, 1.0f, 1.0f, 1.0f};
    float edgeWidth = 0.05f;  // in amount units

    // Plays from the start: amount 0 now, 1 after duration.
    void Play();
    // Stops where it is.
    void Stop() { clock_.stop(); }
    // Sets the amount at once (stopping a run).
    void setAmount(float amount);
    float amount() const;
    bool isPlaying() const { return clock_.running(); }

    void onEnable() override;
    void update() override;

    static void bind(TypeBuilder<UiDissolve>& type);

private:
    EffectClock clock_;
    float fixed_ = 1.0f;  // the amount when not set by a run
    bool fromClock_ = false;
};

}  // namespace furrow
