/*
 * Computes screen points for UI elements and slider values, bringing slider-driven rects up to
 * date before the point is calculated. A target that does not resolve, is inactive or has no
 * placement gives nullopt.
 */
#include "engine/ui/ui_query.h"

#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/ui_system.h"

namespace furrow {

namespace {

// A reference to a Slider component yields that very slider. Any other value goes through
// objectOf, and a slider is then looked up on the object found.
Slider* sliderOf(const Value& v) {
    if (v.is<ComponentRef>()) {
        Component* c = detail::resolveComponent(v.as<ComponentRef>().id);
        if (auto* s = dynamic_cast<Slider*>(c)) return s;
    }
    SceneObject* o = objectOf(v);
    return o ? o->getComponent<Slider>() : nullptr;
}

}  // namespace

std::optional<glm::vec2> uiScreenPointOf(const SceneObject& object) {
    if (!object.activeInHierarchy() || object.destroyPending()) return std::nullopt;
    // The target may be a slider's fill or handle, so the rects must be moved before the placement
    // is read.
    if (UiSystem* ui = object.world().findService<UiSystem>()) ui->refreshDrivenRects();
    std::optional<UiPlacement> p = placementOf(object);
    if (!p) return std::nullopt;
    return p->screenCenter();
}

std::optional<glm::vec2> uiScreenPointOf(const Value& target, World& /*world*/) {
    SceneObject* o = objectOf(target);
    return o ? uiScreenPointOf(*o) : std::nullopt;
}

std::optional<glm::vec2> sliderScreenPointFor(const Value& slider, double value, World& world) {
    Slider* s = sliderOf(slider);
    if (!s || !s->object().activeInHierarchy() || !placementOf(s->object())) return std::nullopt;
    world.service<UiSystem>().refreshDrivenRects();
    return s->screenPointFor(static_cast<float>(value));
}

}  // namespace furrow
