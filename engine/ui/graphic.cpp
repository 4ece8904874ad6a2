/*
 * Works out the colour a graphic is drawn in and the area an image covers. The colour is derived
 * on each call from the widget using the graphic, so a press or a disabled state shows without
 * anything being written back to the graphic. The two Image rectangle helpers keep no state, and
 * neither calls the other: one letterboxes, the other cuts for a linear fill.
 */
#include "engine/ui/graphic.h"

#include <algorithm>

#include "engine/ui/selectable.h"
#include "engine/ui/ui_types.h"

namespace furrow {

void Graphic::bind(TypeBuilder<Graphic>& type) {
    type FURROW_FIELDS(Graphic, color, raycastTarget);
    type.property("drawColor", [](const Graphic& g) { return g.drawColor(); });
    enabledProperty(type);
}

void Image::bind(TypeBuilder<Image>& type) {
    type.base<Graphic>();
    type FURROW_FIELDS(Image, sprite);
    type.field("imageType", &Image::type);
    type FURROW_FIELDS(Image, fillMethod, fillOrigin, fillAmount, fillClockwise, preserveAspect);
    type.range("imageType", ImageType::Simple, ImageType::Filled)
        .range("fillMethod", FillMethod::Horizontal, FillMethod::Radial360);
}

glm::vec4 Graphic::drawColor() const {
    Selectable* s = tintedBy();
    return s ? color * s->tint() : color;
}

Selectable* Graphic::tintedBy() const {
    // Only while that widget is enabled and still names this graphic; a widget on the same object
    // tints it even when it was pointed here after it was enabled.
    auto tints = [this](Selectable* s) {
        return s && s->isActiveAndEnabled() && s->tintedGraphic() == this;
    };
    // The widget recorded by setTintedBy wins; the one on this object is the fallback.
    if (Selectable* s = tintedBy_.get(); tints(s)) return s;
    if (Selectable* s = getComponent<Selectable>(); tints(s)) return s;
    return nullptr;
}

void Graphic::setTintedBy(Selectable* selectable) {
    tintedBy_ = selectable;
}

Rect Image::drawRect(const Rect& rect, float spriteAspect) const {
    // The negated test also turns away a NaN aspect, and the size tests keep the division below
    // from dividing by zero.
    if (!preserveAspect || !(spriteAspect > 0.0f) || rect.width <= 0.0f || rect.height <= 0.0f)
        return rect;
    float rectAspect = rect.width / rect.height;
    Rect out = rect;
    if (spriteAspect > rectAspect) {
        out.height = rect.width / spriteAspect;
        out.y = rect.y + (rect.height - out.height) * 0.5f;
    } else {
        // A 200 x 100 rect has aspect 2; a square sprite (1) gets width 100 and moves right by 50.
        out.width = rect.height * spriteAspect;
        out.x = rect.x + (rect.width - out.width) * 0.5f;
    }
    return out;
}

Rect Image::filledRect(const Rect& rect) const {
    if (type != ImageType::Filled) return rect;
    float amount = std::clamp(fillAmount, 0.0f, 1.0f);
    Rect out = rect;
    if (fillMethod == FillMethod::Horizontal) {
        out.width = rect.width * amount;
        // With width 200 and amount 0.25 the strip is 50 wide; origin 1 starts it 150 in, flush
        // with the right edge.
        if (fillOrigin == 1) out.x = rect.x + rect.width - out.width;
    } else if (fillMethod == FillMethod::Vertical) {
        out.height = rect.height * amount;
        if (fillOrigin == 1) out.y = rect.y + rect.height - out.height;
    }
    return out;
}

}  // namespace furrow
