/*
 * Works out how many pixels one canvas unit covers, and keeps enabled canvases registered with the
 * UI system. canvasScaleFor does the arithmetic on plain values; scale() feeds it the current
 * screen size and the component's settings, and size() divides the screen by that result, so
 * nothing is cached here. The two group functions walk from an object up through its parents and
 * combine the enabled CanvasGroups they meet.
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/world.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/ui_types.h"

namespace furrow {

void Canvas::bind(TypeBuilder<Canvas>& type) {
    type FURROW_FIELDS(Canvas, renderMode, sortingOrder, uiScaleMode, referenceResolution,
                       matchWidthOrHeight, scaleFactor);
    type.range("renderMode", CanvasRenderMode::ScreenSpaceOverlay,
               CanvasRenderMode::ScreenSpaceOverlay)
        .range("uiScaleMode", CanvasScaleMode::ConstantPixelSize,
               CanvasScaleMode::ScaleWithScreenSize);
    type.property("scale", [](const Canvas& c) { return c.scale(); })
        .property("size", [](const Canvas& c) { return c.size(); });
    enabledProperty(type);
}

void CanvasGroup::bind(TypeBuilder<CanvasGroup>& type) {
    type FURROW_FIELDS(CanvasGroup, alpha, interactable, blocksRaycasts);
    enabledProperty(type);
}

namespace {
// Keeps the scale above zero, because size() divides by it.
constexpr float kMinimumScale = 1e-4f;

bool usable(float x) {
    return std::isfinite(x) && x > 0.0f;
}
}  // namespace

// Unusable sizes or factors (zero, negative, NaN, infinite) give 1 rather than an error. For a
// 3840x1080 screen against 1920x1080 the logs are 1 and 0, so match 0 gives 2, match 1 gives 1 and
// match 0.5 gives about 1.41.
float canvasScaleFor(glm::vec2 screenSize, CanvasScaleMode mode, glm::vec2 referenceResolution,
                     float matchWidthOrHeight, float scaleFactor) {
    if (mode == CanvasScaleMode::ConstantPixelSize)
        return usable(scaleFactor) ? std::max(scaleFactor, kMinimumScale) : 1.0f;
    if (!usable(screenSize.x) || !usable(screenSize.y) || !usable(referenceResolution.x) ||
        !usable(referenceResolution.y))
        return 1.0f;
    // Blend in log space, so that matching halfway between a screen twice as wide and one twice
    // as tall gives 1, not 1.25.
    float match = std::isfinite(matchWidthOrHeight) ? matchWidthOrHeight : 0.0f;
    match = std::fmin(std::fmax(match, 0.0f), 1.0f);
    float logWidth = std::log2(screenSize.x / referenceResolution.x);
    float logHeight = std::log2(screenSize.y / referenceResolution.y);
    float scale = std::exp2(logWidth + (logHeight - logWidth) * match);
    return std::max(scale, kMinimumScale);
}

float Canvas::scale() const {
    Screen& screen = world().screen();
    glm::vec2 size(static_cast<float>(screen.width()), static_cast<float>(screen.height()));
    return canvasScaleFor(size, uiScaleMode, referenceResolution, matchWidthOrHeight, scaleFactor);
}

glm::vec2 Canvas::size() const {
    Screen& screen = world().screen();
    return glm::vec2(static_cast<float>(screen.width()), static_cast<float>(screen.height())) /
           scale();
}

void Canvas::onEnable() {
    world().service<UiSystem>().addCanvas(*this);
}

void Canvas::onDisable() {
    // The system may already be gone here, unlike in onEnable, so a null result just skips the
    // removal.
    if (UiSystem* ui = world().findService<UiSystem>()) ui->removeCanvas(*this);
}

// Alphas multiply up the chain without clamping: 0.5 on the object and 0.5 on a parent give 0.25,
// and no groups at all give 1.
float groupAlphaOf(const SceneObject& object) {
    float alpha = 1.0f;
    for (const SceneObject* o = &object; o; o = o->parent())
        for (CanvasGroup* g : o->getComponents<CanvasGroup>())
            if (g->enabled()) alpha *= g->alpha;
    return alpha;
}

bool groupsAllowInteraction(const SceneObject& object) {
    for (const SceneObject* o = &object; o; o = o->parent())
        for (CanvasGroup* g : o->getComponents<CanvasGroup>())
            if (g->enabled() && !g->interactable) return false;
    return true;
}

}  // namespace furrow
