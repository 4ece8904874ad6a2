#include "engine/ui/ui_types.h"

#include "engine/core/registry.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_trigger.h"
#include "engine/ui/graphic.h"
#include "engine/ui/key_shortcut.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"

namespace furrow {

namespace {

template <class T>
void enabledProperty(TypeBuilder<T>& b) {
    b.property(
        "enabled", [](const T& c) { return c.enabled(); }, [](T& c, bool on) { c.setEnabled(on); });
}

template <class T>
void graphicMembers(TypeBuilder<T>& b) {
    b.field("color", &Graphic::color).field("raycastTarget", &Graphic::raycastTarget);
    b.property("drawColor", [](const T& g) { return g.drawColor(); });
    enabledProperty(b);
}

template <class T>
void selectableMembers(TypeBuilder<T>& b) {
    b.field("interactable", &Selectable::interactable)
        .field("transition", &Selectable::transition)
        .field("targetGraphic", &Selectable::targetGraphic)
        .field("normalColor", &Selectable::normalColor)
        .field("pressedColor", &Selectable::pressedColor)
        .field("disabledColor", &Selectable::disabledColor)
        .field("colorMultiplier", &Selectable::colorMultiplier);
    b.property("isUsable", [](const T& s) { return s.isUsable(); })
        .property("isPressed", [](const T& s) { return s.isPressed(); })
        .property("state", [](const T& s) { return s.state(); })
        .property("tint", [](const T& s) { return s.tint(); });
    enabledProperty(b);
}

// A field read and written through the widget's own accessors, so that scene files and scenario
// writes keep the widget's invariants (but raise no change notification).
template <class T, class V, class Get, class Set>
void accessorField(TypeBuilder<T>& b, const char* name, Get get, Set set) {
    FieldInfo f;
    f.name = name;
    f.type = ValueTraits<V>::type();
    f.get = [get](const void* self) {
        return ValueTraits<V>::to(get(*static_cast<const T*>(self)));
    };
    f.set = [set, name](void* self, const Value& v) {
        V x{};
        ValueTraits<V>::from(v, x, name);
        set(*static_cast<T*>(self), x);
    };
    b.info().fields.push_back(std::move(f));
}

void registerLayout(Registry& reg) {
    reg.record<Rect>("Rect")
        .field("x", &Rect::x)
        .field("y", &Rect::y)
        .field("width", &Rect::width)
        .field("height", &Rect::height);

    reg.component<RectTransform>("RectTransform")
        .field("anchorMin", &RectTransform::anchorMin)
        .field("anchorMax", &RectTransform::anchorMax)
        .field("pivot", &RectTransform::pivot)
        .field("anchoredPosition", &RectTransform::anchoredPosition)
        .field("sizeDelta", &RectTransform::sizeDelta)
        .property("rect", [](const RectTransform& r) { return r.rect(); })
        .property("screenRect", [](const RectTransform& r) { return r.screenRect(); })
        .property("screenCenter", [](const RectTransform& r) { return r.screenCenter(); });

    auto canvas = reg.component<Canvas>("Canvas");
    canvas.field("renderMode", &Canvas::renderMode)
        .field("sortingOrder", &Canvas::sortingOrder)
        .field("uiScaleMode", &Canvas::uiScaleMode)
        .field("referenceResolution", &Canvas::referenceResolution)
        .field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
        .field("scaleFactor", &Canvas::scaleFactor)
        .property("scale", [](const Canvas& c) { return c.scale(); })
        .property("size", [](const Canvas& c) { return c.size(); });
    enabledProperty(canvas);

    auto group = reg.component<CanvasGroup>("CanvasGroup");
    group.field("alpha", &CanvasGroup::alpha)
        .field("interactable", &CanvasGroup::interactable)
        .field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
    enabledProperty(group);
}

void registerGraphics(Registry& reg) {
    auto graphic = reg.component<Graphic>("Graphic");
    graphicMembers(graphic);

    auto image = reg.component<Image>("Image");
    graphicMembers(image);
    image.field("sprite", &Image::sprite)
        .field("imageType", &Image::type)
        .field("fillMethod", &Image::fillMethod)
        .field("fillOrigin", &Image::fillOrigin)
        .field("fillAmount", &Image::fillAmount)
        .field("fillClockwise", &Image::fillClockwise)
        .field("preserveAspect", &Image::preserveAspect);

    auto text = reg.component<Text>("Text");
    graphicMembers(text);
    text.field("text", &Text::text)
        .field("fontSize", &Text::fontSize)
        .field("alignment", &Text::alignment)
        .field("font", &Text::font)
        .field("lineSpacing", &Text::lineSpacing)
        .field("horizontalOverflow", &Text::horizontalOverflow)
        .field("verticalOverflow", &Text::verticalOverflow)
        .property("preferredWidth", [](const Text& t) { return t.preferredWidth(); })
        .property("preferredHeight", [](const Text& t) { return t.preferredHeight(); })
        .property("lineCount", [](const Text& t) { return t.layout().lineCount; });
}

void registerWidgets(Registry& reg) {
    auto selectable = reg.component<Selectable>("Selectable");
    selectableMembers(selectable);

    auto button = reg.component<Button>("Button");
    selectableMembers(button);
    button.field("onClick", &Button::onClick);

    auto toggle = reg.component<Toggle>("Toggle");
    selectableMembers(toggle);
    toggle.field("graphic", &Toggle::graphic);
    accessorField<Toggle, bool>(
        toggle, "isOn", [](const Toggle& t) { return t.isOn(); },
        [](Toggle& t, bool on) { t.setIsOnWithoutNotify(on); });
    toggle.field("onValueChanged", &Toggle::onValueChanged)
        .op("SetIsOn", &Toggle::setIsOn)
        .op("SetIsOnWithoutNotify", &Toggle::setIsOnWithoutNotify);

    auto slider = reg.component<Slider>("Slider");
    selectableMembers(slider);
    slider.field("fillRect", &Slider::fillRect)
        .field("handleRect", &Slider::handleRect)
        .field("direction", &Slider::direction)
        .field("minValue", &Slider::minValue)
        .field("maxValue", &Slider::maxValue)
        .field("wholeNumbers", &Slider::wholeNumbers);
    // Stored as written (a scene may give the value before the range); read back clamped.
    accessorField<Slider, float>(
        slider, "value", [](const Slider& s) { return s.value(); },
        [](Slider& s, float v) { s.setValueAsWritten(v); });
    slider.field("onValueChanged", &Slider::onValueChanged)
        .property(
            "normalizedValue", [](const Slider& s) { return s.normalizedValue(); },
            [](Slider& s, float n) { s.setNormalizedValue(n); })
        .op("SetValue", &Slider::setValue)
        .op("SetValueWithoutNotify", &Slider::setValueWithoutNotify);

    auto trigger = reg.component<EventTrigger>("EventTrigger");
    trigger.field("pointerDown", &EventTrigger::pointerDown)
        .field("pointerUp", &EventTrigger::pointerUp)
        .field("pointerClick", &EventTrigger::pointerClick)
        .field("beginDrag", &EventTrigger::beginDrag)
        .field("drag", &EventTrigger::drag)
        .field("endDrag", &EventTrigger::endDrag)
        .field("updateSelected", &EventTrigger::updateSelected);
    enabledProperty(trigger);
}

}  // namespace

void registerUiTypes(Registry& reg) {
    registerLayout(reg);
    registerGraphics(reg);
    registerWidgets(reg);
    reg.bind<KeyShortcut>("KeyShortcut");
}

}  // namespace furrow
