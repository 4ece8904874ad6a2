#pragma once
// Widgets the player presses: Selectable is their base (the usable flag, the colour tint of each
// state for the graphic it draws with, the pressed state); Button raises onClick; Toggle flips a
// flag. An unusable widget still catches the pointer (nothing behind it gets the press) but does
// nothing with it.

#include <glm/vec4.hpp>

#include "engine/core/event.h"
#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/pointer_events.h"

namespace furrow {

enum class SelectableTransition { None = 0, ColorTint = 1 };
enum class SelectableState { Normal = 0, Pressed = 1, Disabled = 2 };

class Selectable : public Component, public PointerDownHandler, public PointerUpHandler {
public:
    // The usable flag: an unusable widget ignores presses and draws with disabledColor.
    bool interactable = true;
    SelectableTransition transition = SelectableTransition::ColorTint;
    // The graphic tinted by state; when none, the widget's own object's graphic.
    Handle<Graphic> targetGraphic;
    glm::vec4 normalColor{1.0f, 1.0f, 1.0f, 1.0f};
    glm::vec4 pressedColor{0.784f, 0.784f, 0.784f, 1.0f};
    glm::vec4 disabledColor{0.784f, 0.784f, 0.784f, 0.5f};
    float colorMultiplier = 1.0f;

    // Active, enabled, interactable, and no CanvasGroup above forbids it.
    bool isUsable() const;
    SelectableState state() const;
    // The tint for the current state (white when the transition is None).
    glm::vec4 tint() const;
    bool isPressed() const { return pressCount_ > 0; }
    // The graphic this widget tints (targetGraphic, else its object's own).
    Graphic* tintedGraphic() const;

    void onEnable() override;
    void onDisable() override;
    void onPointerDown(const PointerEvent& event) override;
    void onPointerUp(const PointerEvent& event) override;
    bool wantsTicks() const override { return false; }

    static void bind(TypeBuilder<Selectable>& type);

protected:
    Selectable() = default;

private:
    int pressCount_ = 0;
};

class Button final : public Selectable, public PointerClickHandler {
public:
    // Raised by a click while usable (no value).
    Event onClick;

    void onPointerClick(const PointerEvent& event) override;
    // Clicks the button from code as the player would: nothing when unusable.
    void press();

    static void bind(TypeBuilder<Button>& type);
};

class Toggle final : public Selectable, public PointerClickHandler {
public:
    // The mark shown while on (its enabled flag follows isOn).
    Handle<Graphic> graphic;
    // Raised with the new state (a bool) when it changes through setIsOn or a click.
    Event onValueChanged;

    bool isOn() const { return isOn_; }
    void setIsOn(bool on);
    void setIsOnWithoutNotify(bool on);

    void onEnable() override;
    void onPointerClick(const PointerEvent& event) override;

    static void bind(TypeBuilder<Toggle>& type);

private:
    void showMark() const;
    bool isOn_ = true;
};

}  // namespace furrow
