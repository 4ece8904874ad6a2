#pragma once
// FPSDisplay: the frame-rate overlay. It smooths the unscaled frame time and draws the rate as
// "(60 fps)" in red at the left of the screen in every GUI pass. Its object survives scene loads,
// and there is only ever one overlay: one that wakes while another is registered and alive removes
// itself, so a scene that carries an overlay adds nothing the second time it loads. Until a frame
// time has been measured (a frame of no length) it draws nothing, rather than a division by zero.

#include <optional>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"

namespace furrow {

class World;

class FPSDisplay final : public Behaviour {
public:
    // Share of each new frame time taken into the smoothed one.
    static constexpr float kSmoothing = 0.1f;

    // The overlay of the run, while one is alive.
    static Handle<FPSDisplay> Instance;

    // Keeps the object across scene loads and registers it, or removes itself when an overlay is
    // already registered.
    void awake() override;
    // deltaTime += (unscaled frame time - deltaTime) * 0.1.
    void update() override;
    // The red label over the screen's height, 100 pixels from the left.
    void onGui() override;

    // Smoothed frame time in seconds; 0 until the first frame tick.
    float smoothedFrameSeconds() const { return deltaTime; }
    // The label's text for the current reading ("(60 fps)"); none before any frame time.
    std::optional<std::string> text() const;
    // The text for a smoothed frame time: "(" + rate as a whole number + " fps)", the rate rounded
    // half away from zero; none for a frame time of 0 or less, or not a number.
    static std::optional<std::string> textFor(float smoothedSeconds);

    // ---- the runner's switch ----
    // Shows the overlay of `world`: enables the registered one, or makes an object "FPSDisplay"
    // carrying one.
    static void show(World& world);
    // Hides it (disables the registered one); nothing when there is none.
    static void hide(World& world);
    // Whether an overlay is registered, alive and enabled.
    static bool shown();
    // Shows it when hidden, hides it when shown; returns whether it is shown now.
    static bool toggle(World& world);

    static void bind(TypeBuilder<FPSDisplay>& type);

private:
    float deltaTime = 0.0f;   // smoothed frame time, seconds
    bool duplicate_ = false;  // woke while another overlay was registered: removed
};

}  // namespace furrow
