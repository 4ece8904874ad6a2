/*
 * Sorts a component by its exact dynamic type, so that lookups on known UI classes need no
 * dynamic_cast. partOf names the class, as and asGraphic turn that into a typed pointer, and the
 * remaining functions walk an object's components with those two. Nothing is cached between calls,
 * so a caller must ask again once the object's components change.
 */
#include "engine/ui/ui_parts.h"

#include <typeinfo>

#include "engine/ui/canvas.h"
#include "engine/ui/event_trigger.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"

namespace furrow::ui_detail {

namespace {

enum class Part { Transform, Rect, Canvas, Group, Image, Text, Widget, Unknown };

// Compares type_info addresses, not names: one linked program holds one type_info per class, and
// the name comparison that == falls back to costs more than the whole walk step. A type seen under
// an unexpected address is Unknown and goes through dynamic_cast, which is slower but still right.
Part partOf(const Component& c) {
    const std::type_info* t = &typeid(c);
    if (t == &typeid(Transform)) return Part::Transform;
    if (t == &typeid(RectTransform)) return Part::Rect;
    if (t == &typeid(Image)) return Part::Image;
    if (t == &typeid(Text)) return Part::Text;
    // No lookup here asks for a widget, but naming these classes spares them the dynamic_cast that
    // Unknown would cost.
    if (t == &typeid(Button) || t == &typeid(Slider) || t == &typeid(Toggle) ||
        t == &typeid(EventTrigger))
        return Part::Widget;
    if (t == &typeid(Canvas)) return Part::Canvas;
    if (t == &typeid(CanvasGroup)) return Part::Group;
    return Part::Unknown;
}

// known must be the Part that stands for T, because the static_cast rests on it alone. Another
// recognised class gives nullptr without any cast.
template <class T>
T* as(Component& c, Part known) {
    Part p = partOf(c);
    if (p == known) return static_cast<T*>(&c);
    return p == Part::Unknown ? dynamic_cast<T*>(&c) : nullptr;
}

}  // namespace

Graphic* asGraphic(Component& c) {
    switch (partOf(c)) {
        case Part::Image:
            return static_cast<Image*>(&c);
        case Part::Text:
            return static_cast<Text*>(&c);
        case Part::Unknown:
            return dynamic_cast<Graphic*>(&c);
        default:
            return nullptr;
    }
}

UiParts partsOf(const SceneObject& object) {
    UiParts parts;
    for (const auto& owned : object.components()) {
        Component& c = *owned;
        // The first RectTransform and the first Canvas win, which matches what rectOf and canvasOf
        // return.
        if (!parts.rect)
            if (auto* r = as<RectTransform>(c, Part::Rect)) parts.rect = r;
        if (!parts.canvas)
            if (auto* cv = as<Canvas>(c, Part::Canvas)) parts.canvas = cv;
        // Alphas multiply, so two enabled groups of 0.5 give 0.25; a single enabled group that
        // does not block clears groupBlocks.
        if (auto* g = as<CanvasGroup>(c, Part::Group); g && g->enabled()) {
            parts.groupAlpha *= g->alpha;
            parts.groupBlocks = parts.groupBlocks && g->blocksRaycasts;
        }
        // A fifth graphic sets graphicsOverflow and leaves graphicCount at 4.
        if (Graphic* g = asGraphic(c)) {
            if (parts.graphicCount < UiParts::kHeldGraphics)
                parts.graphics[parts.graphicCount++] = g;
            else
                parts.graphicsOverflow = true;
        }
    }
    return parts;
}

// parts must come from partsOf on this same object, since without overflow the object itself is
// not looked at again.
std::vector<Graphic*> graphicsOf(const SceneObject& object, const UiParts& parts) {
    if (!parts.graphicsOverflow) return {parts.graphics, parts.graphics + parts.graphicCount};
    std::vector<Graphic*> out;
    for (const auto& c : object.components())
        if (Graphic* g = asGraphic(*c)) out.push_back(g);
    return out;
}

RectTransform* rectOf(const SceneObject& object) {
    for (const auto& c : object.components())
        if (auto* r = as<RectTransform>(*c, Part::Rect)) return r;
    return nullptr;
}

Canvas* canvasOf(const SceneObject& object) {
    for (const auto& c : object.components())
        if (auto* cv = as<Canvas>(*c, Part::Canvas)) return cv;
    return nullptr;
}

}  // namespace furrow::ui_detail
