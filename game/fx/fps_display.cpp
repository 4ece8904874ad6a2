// FPSDisplay: the frame-rate overlay.
#include "game/fx/fps_display.h"

#include <cmath>
#include <cstdio>

#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/ui/gui.h"

namespace furrow {

Handle<FPSDisplay> FPSDisplay::Instance;

void FPSDisplay::bind(TypeBuilder<FPSDisplay>& type) {
    type.property("deltaTime", [](const FPSDisplay& f) { return f.deltaTime; })
        .property("text", [](const FPSDisplay& f) { return f.text().value_or(""); })
        .instance(&Instance);
}

void FPSDisplay::awake() {
    if (Instance && Instance.get() != this) {
        // One overlay for the run: this one goes, the registered one stays.
        duplicate_ = true;
        // The flag is set before the destroy call so that update() and onGui() return at once if
        // either still runs on this copy.
        world().destroy(*this);
        return;
    }
    Instance = this;
    world().keepAcrossLoads(object());
}

void FPSDisplay::update() {
    if (duplicate_) return;
    // Unscaled time keeps the reading a measure of real frames even when game time is slowed or
    // stopped.
    const auto frame = static_cast<float>(time().unscaledDeltaTime);
    // Starting from 0, the average climbs towards the true frame time: steady 0.02 s frames give
    // 0.002, then 0.0038, so the label first reads 500 and 263 fps before settling towards 50.
    deltaTime += (frame - deltaTime) * kSmoothing;
}

void FPSDisplay::onGui() {
    if (duplicate_) return;
    std::optional<std::string> label = text();
    if (!label) return;
    const int w = screen().width();
    const int h = screen().height();
    GuiStyle style;
    style.alignment = TextAnchor::MiddleLeft;
    // Integer arithmetic makes the font a twenty-fifth of the screen height, rounded down: 1080
    // gives 43.
    style.fontSize = h * 2 / 50;
    style.color = {1.0f, 0.0f, 0.0f, 1.0f};
    Gui::label(Rect{100.0f, 0.0f, static_cast<float>(w), static_cast<float>(h * 2 / 2)}, *label,
               style);
}

std::optional<std::string> FPSDisplay::text() const {
    return textFor(deltaTime);
}

std::optional<std::string> FPSDisplay::textFor(float smoothedSeconds) {
    // Written as a negated test so that NaN, which fails every comparison, is turned away along
    // with zero and negative times.
    if (!(smoothedSeconds > 0.0f)) return std::nullopt;
    // The rate as a float, as the reading is kept; beyond a float's range, in double.
    const float rate = 1.0f / smoothedSeconds;
    // A time of 1e-39 s overflows the float division to infinity, so the double branch supplies
    // 1e39 instead.
    const double fps = std::round(std::isfinite(rate) ? static_cast<double>(rate)
                                                      : 1.0 / static_cast<double>(smoothedSeconds));
    // Even the smallest positive float yields a rate of only 45 digits, so the text always fits.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "(%.0f fps)", fps);
    return std::string(buffer);
}

void FPSDisplay::show(World& world) {
    // Re-enabling keeps the smoothed time already gathered, since nothing here resets deltaTime.
    if (FPSDisplay* overlay = Instance.get()) {
        overlay->setEnabled(true);
        return;
    }
    SceneObject& o = world.createObject("FPSDisplay");
    o.addComponent<FPSDisplay>();
    world.wake(o);
}

void FPSDisplay::hide(World&) {
    if (FPSDisplay* overlay = Instance.get()) overlay->setEnabled(false);
}

bool FPSDisplay::shown() {
    FPSDisplay* overlay = Instance.get();
    return overlay && overlay->isActiveAndEnabled();
}

bool FPSDisplay::toggle(World& world) {
    if (shown())
        hide(world);
    else
        show(world);
    // Asked afresh rather than inferred from the branch taken, so the result reflects the
    // overlay's actual state.
    return shown();
}

}  // namespace furrow
