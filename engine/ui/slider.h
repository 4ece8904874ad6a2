#pragma once
// Slider: a value between minValue and maxValue set by dragging along a track. It moves the
// anchors of its fill and handle rectangles to show the value, so the renderer and the scenario
// runner find the handle where the player sees it. The track is the handle's parent rectangle
// (else the fill's parent, else the slider's own rectangle).

#include <optional>

#include <glm/vec2.hpp>

#include "engine/core/event.h"
#include "engine/core/handle.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"

namespace furrow {

enum class SliderDirection { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

class Slider final : public Selectable, public DragHandler {
public:
    Handle<RectTransform> fillRect;
    Handle<RectTransform> handleRect;
    SliderDirection direction = SliderDirection::LeftToRight;
    float minValue = 0.0f;
    float maxValue = 1.0f;
    bool wholeNumbers = false;
    // Raised with the new value (a float) when setValue or a drag changes it.
    Event onValueChanged;

    // The value, clamped to the range (and rounded with wholeNumbers).
    float value() const;
    // Sets the value (clamped, rounded); raises onValueChanged when it changed.
    void setValue(float v);
    // Sets the value without raising onValueChanged.
    void setValueWithoutNotify(float v);
    // Stores v as scene data writes it: unclamped until read (the range may follow), no
    // notification.
    void setValueAsWritten(float v);
    // The value as 0..1 of the range.
    float normalizedValue() const;
    void setNormalizedValue(float n);

    // Moves the fill and handle to show the current value.
    void updateVisuals();
    // The rectangle the pointer is measured against.
    std::optional<UiPlacement> trackPlacement() const;
    // The screen point on the track that shows value v (the handle's centre across the track);
    // nullopt when the slider is not on the screen.
    std::optional<glm::vec2> screenPointFor(float v) const;
    // The value a pointer at this screen point selects (before clamping to whole numbers).
    std::optional<float> valueAt(glm::vec2 pixel) const;

    void onEnable() override;
    void onDisable() override;
    void onPointerDown(const PointerEvent& event) override;
    void onDrag(const PointerEvent& event) override;
    bool dragsWithoutThreshold() const override { return true; }

    static void bind(TypeBuilder<Slider>& type);

private:
    float clamped(float v) const;
    void set(float v, bool notify);
    void followPointer(glm::vec2 pixel);

    float value_ = 0.0f;  // as written; value() clamps
    glm::vec2 grabOffset_{0.0f};
    int notifyDepth_ = 0;
};

}  // namespace furrow
