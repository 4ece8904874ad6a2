/*
 * Keeps the press state of widgets and turns it into a tint, a click or a toggled value. Pointer
 * handlers change the press count or fire events; state and tint are computed from that count and
 * from isUsable whenever asked. Enabling registers the widget with its graphic, which asks back
 * for the tint when drawn.
 */
#include "engine/ui/selectable.h"

#include "engine/core/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/ui_types.h"

namespace furrow {

void Selectable::bind(TypeBuilder<Selectable>& type) {
    type FURROW_FIELDS(Selectable, interactable, transition, targetGraphic, normalColor,
                       pressedColor, disabledColor, colorMultiplier);
    type.range("transition", SelectableTransition::None, SelectableTransition::ColorTint);
    type.property("isUsable", [](const Selectable& s) { return s.isUsable(); })
        .property("isPressed", [](const Selectable& s) { return s.isPressed(); })
        .property("state", [](const Selectable& s) { return s.state(); })
        .property("tint", [](const Selectable& s) { return s.tint(); });
    enabledProperty(type);
}

void Button::bind(TypeBuilder<Button>& type) {
    type.base<Selectable>();
    type FURROW_FIELDS(Button, onClick);
}

void Toggle::bind(TypeBuilder<Toggle>& type) {
    type.base<Selectable>();
    type FURROW_FIELDS(Toggle, graphic);
    // Writes to this field update the mark but do not fire onValueChanged; the SetIsOn op is the
    // one that notifies.
    accessorField<bool>(
        type, "isOn", [](const Toggle& t) { return t.isOn(); },
        [](Toggle& t, bool on) { t.setIsOnWithoutNotify(on); });
    type FURROW_FIELDS(Toggle, onValueChanged);
    type.op("SetIsOn", &Toggle::setIsOn).op("SetIsOnWithoutNotify", &Toggle::setIsOnWithoutNotify);
}

bool Selectable::isUsable() const {
    return interactable && isActiveAndEnabled() && groupsAllowInteraction(object());
}

SelectableState Selectable::state() const {
    if (!isUsable()) return SelectableState::Disabled;
    return isPressed() ? SelectableState::Pressed : SelectableState::Normal;
}

glm::vec4 Selectable::tint() const {
    if (transition == SelectableTransition::None) return glm::vec4(1.0f);
    switch (state()) {
        case SelectableState::Pressed:
            // The multiplier scales alpha along with the colour.
            return pressedColor * colorMultiplier;
        case SelectableState::Disabled:
            return disabledColor * colorMultiplier;
        default:
            return normalColor * colorMultiplier;
    }
}

Graphic* Selectable::tintedGraphic() const {
    if (Graphic* g = targetGraphic.get()) return g;
    return getComponent<Graphic>();
}

void Selectable::onEnable() {
    if (Graphic* g = tintedGraphic()) g->setTintedBy(this);
}

void Selectable::onDisable() {
    // Forgets presses still held, so the widget does not come back pressed when enabled again.
    pressCount_ = 0;
}

void Selectable::onPointerDown(const PointerEvent& /*event*/) {
    if (!isUsable()) return;
    // Counts instead of setting a flag, so with two fingers down the widget stays pressed until
    // both lift.
    ++pressCount_;
    world().service<UiSystem>().setSelected(&object());
}

void Selectable::onPointerUp(const PointerEvent& /*event*/) {
    // The count can already be zero here, when the press came while unusable or onDisable cleared
    // it.
    if (pressCount_ > 0) --pressCount_;
}

void Button::onPointerClick(const PointerEvent& /*event*/) {
    press();
}

void Button::press() {
    // Checked here because code can call press without a pointer event.
    if (!isUsable()) return;
    onClick.invoke();
}

void Toggle::setIsOn(bool on) {
    if (on == isOn_) return;
    // The value and mark change before the event, so a listener reading isOn sees the new state,
    // and one setting the same value again returns at the test above.
    isOn_ = on;
    showMark();
    onValueChanged.invoke(Value(on));
}

void Toggle::setIsOnWithoutNotify(bool on) {
    isOn_ = on;
    showMark();
}

void Toggle::showMark() const {
    if (Graphic* g = graphic.get()) g->setEnabled(isOn_);
}

void Toggle::onEnable() {
    // The override must call the base, or the target graphic would not learn which widget tints
    // it.
    Selectable::onEnable();
    showMark();
}

void Toggle::onPointerClick(const PointerEvent& /*event*/) {
    if (!isUsable()) return;
    setIsOn(!isOn_);
}

}  // namespace furrow
