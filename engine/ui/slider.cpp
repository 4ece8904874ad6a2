/*
 * Turns a number into anchor positions for the fill and handle, and pointer positions back into a
 * number. Pointer presses and drags go through valueAt() and followPointer() into setValue(), so
 * they share its clamping, redraw and notification with callers in code. Reads pass through
 * clamped(), because value_ may lie outside the range after a raw write. screenPointFor() and
 * valueAt() map in opposite directions over the same track, so a change to how one treats
 * direction must be matched in the other.
 */
#include "engine/ui/slider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/world.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/ui_types.h"

namespace furrow {

void Slider::bind(TypeBuilder<Slider>& type) {
    type.base<Selectable>();
    type FURROW_FIELDS(Slider, fillRect, handleRect, direction, minValue, maxValue, wholeNumbers);
    type.range("direction", SliderDirection::LeftToRight, SliderDirection::TopToBottom);
    // Stored as written (a scene may give the value before the range); read back clamped.
    accessorField<float>(
        type, "value", [](const Slider& s) { return s.value(); },
        [](Slider& s, float v) { s.setValueAsWritten(v); });
    type FURROW_FIELDS(Slider, onValueChanged);
    // Unlike the "value" field above, writing this property goes through setValue and can raise
    // onValueChanged.
    type.property(
            "normalizedValue", [](const Slider& s) { return s.normalizedValue(); },
            [](Slider& s, float n) { s.setNormalizedValue(n); })
        .op("SetValue", &Slider::setValue)
        .op("SetValueWithoutNotify", &Slider::setValueWithoutNotify);
}

namespace {

// Deep enough for a listener that walks the value back step by step inside its own notification
// (a lever springing back to neutral), shallow enough to stop a listener that never settles.
constexpr int kMaxNotifyDepth = 200;

int axisOf(SliderDirection d) {
    return d == SliderDirection::LeftToRight || d == SliderDirection::RightToLeft ? 0 : 1;
}

bool reversed(SliderDirection d) {
    return d == SliderDirection::RightToLeft || d == SliderDirection::TopToBottom;
}

}  // namespace

// Accepts limits in either order, since std::clamp needs its low bound first. NaN and infinities
// become the lower limit.
float Slider::clamped(float v) const {
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    if (!std::isfinite(v)) v = lo;
    v = std::clamp(v, lo, hi);
    return wholeNumbers ? std::round(v) : v;
}

float Slider::value() const {
    return clamped(value_);
}

void Slider::setValue(float v) {
    set(v, true);
}

void Slider::setValueWithoutNotify(float v) {
    set(v, false);
}

void Slider::setValueAsWritten(float v) {
    value_ = v;
    updateVisuals();
}

void Slider::set(float v, bool notify) {
    float next = clamped(v);
    // Compares with the clamped reading, not raw value_: with a range of 0..10 and 15 stored,
    // setting 10 counts as no change. This must be read before value_ is overwritten.
    bool changed = next != value();
    // Storing and redrawing come before the event, so a listener sees the new value and may call
    // setValue again from inside its notification.
    value_ = next;
    updateVisuals();
    if (!changed || !notify) return;
    // At the depth limit the value stays stored and drawn; only its announcement is dropped, which
    // ends the recursion.
    if (notifyDepth_ >= kMaxNotifyDepth) {
        world().reportError(ui_errc::kNotifyLoop,
                            describe() + ": onValueChanged keeps setting the value (" +
                                std::to_string(kMaxNotifyDepth) +
                                " nested changes); the last change was not announced");
        return;
    }
    ++notifyDepth_;
    onValueChanged.invoke(Value(next));
    --notifyDepth_;
}

// The signed span keeps reversed limits working: min 10, max 0 and value 7.5 give -2.5 / -10 =
// 0.25. A zero or non-finite span yields 0 instead of a division.
float Slider::normalizedValue() const {
    float span = maxValue - minValue;
    if (span == 0.0f || !std::isfinite(span)) return 0.0f;
    return std::clamp((value() - minValue) / span, 0.0f, 1.0f);
}

void Slider::setNormalizedValue(float n) {
    if (!std::isfinite(n)) return;
    setValue(minValue + (maxValue - minValue) * std::clamp(n, 0.0f, 1.0f));
}

void Slider::updateVisuals() {
    float n = normalizedValue();
    int axis = axisOf(direction);
    bool back = reversed(direction);
    // Either rectangle may be unset, so each is handled alone. A Filled image keeps full anchors
    // and shows the value by fillAmount; otherwise the rectangle itself is resized. At n = 0.25,
    // LeftToRight spans 0..0.25 and RightToLeft spans 0.75..1.
    if (RectTransform* fill = fillRect.get()) {
        Image* image = fill->getComponent<Image>();
        glm::vec2 lo(0.0f), hi(1.0f);
        if (image && image->type == ImageType::Filled) {
            image->fillAmount = n;
        } else if (back) {
            lo[axis] = 1.0f - n;
        } else {
            hi[axis] = n;
        }
        fill->anchorMin = lo;
        fill->anchorMax = hi;
    }
    if (RectTransform* handle = handleRect.get()) {
        glm::vec2 lo(0.0f), hi(1.0f);
        // Equal anchors on the sliding axis pin the handle to one point, while the other axis
        // stays stretched over 0..1.
        lo[axis] = hi[axis] = back ? 1.0f - n : n;
        handle->anchorMin = lo;
        handle->anchorMax = hi;
    }
}

std::optional<UiPlacement> Slider::trackPlacement() const {
    // The first part that has a parent decides the track, even if that parent turns out to have no
    // placement.
    for (RectTransform* part : {handleRect.get(), fillRect.get()})
        if (part && part->object().parent()) return placementOf(*part->object().parent());
    return placementOf(object());
}

std::optional<glm::vec2> Slider::screenPointFor(float v) const {
    std::optional<UiPlacement> track = trackPlacement();
    if (!track) return std::nullopt;
    int axis = axisOf(direction);
    float span = maxValue - minValue;
    float n = span == 0.0f ? 0.0f : std::clamp((clamped(v) - minValue) / span, 0.0f, 1.0f);
    // Turns progress through the range into a position from the track's low edge: at n = 0.25 a
    // reversed slider uses 0.75, so a track from -80 with length 160 gives 40.
    float t = reversed(direction) ? 1.0f - n : n;
    const Rect& r = track->localRect;
    glm::vec2 local = r.center();
    local[axis] = r.min()[axis] + r.size()[axis] * t;
    // Across the track, aim at the handle's centre (it may sit off the track's middle line).
    if (RectTransform* handle = handleRect.get())
        if (auto hp = handle->placement())
            if (auto at = track->screenToLocal(hp->screenCenter()))
                local[1 - axis] = (*at)[1 - axis];
    return track->localToScreen.apply(local);
}

std::optional<float> Slider::valueAt(glm::vec2 pixel) const {
    std::optional<UiPlacement> track = trackPlacement();
    if (!track) return std::nullopt;
    std::optional<glm::vec2> local = track->screenToLocal(pixel);
    int axis = axisOf(direction);
    const Rect& r = track->localRect;
    // The negated comparison rejects a NaN length as well as zero or negative ones, before the
    // division below.
    if (!local || !(r.size()[axis] > 0.0f)) return std::nullopt;
    float t = std::clamp(((*local)[axis] - r.min()[axis]) / r.size()[axis], 0.0f, 1.0f);
    if (reversed(direction)) t = 1.0f - t;
    // Rounding for wholeNumbers is left to setValue. For RightToLeft over 0..10, a pointer a
    // quarter of the way from the left gives t = 0.75 and so 7.5.
    return minValue + (maxValue - minValue) * t;
}

void Slider::followPointer(glm::vec2 pixel) {
    if (std::optional<float> v = valueAt(pixel - grabOffset_)) setValue(*v);
}

void Slider::onEnable() {
    Selectable::onEnable();
    // Commits the clamped value without notifying. After this the raw number is gone, so widening
    // the range later does not bring it back.
    value_ = clamped(value_);
    updateVisuals();
    world().service<UiSystem>().addSlider(*this);
}

void Slider::onDisable() {
    Selectable::onDisable();
    // Uses the lookup that may return null, so disabling works when the UI system is absent.
    if (UiSystem* ui = world().findService<UiSystem>()) ui->removeSlider(*this);
}

void Slider::onPointerDown(const PointerEvent& event) {
    Selectable::onPointerDown(event);
    if (!isUsable()) return;
    // Clears the offset of an earlier grab, which would otherwise shift a press on the bare track.
    grabOffset_ = glm::vec2(0.0f);
    // Grabbing the handle keeps it under the finger; a press elsewhere on the track jumps there.
    if (RectTransform* handle = handleRect.get()) {
        if (auto hp = handle->placement(); hp && hp->containsScreenPoint(event.position)) {
            // Grabbing leaves the value alone and records the gap to the handle's point: pressed
            // at 105 with the handle at 100, the offset is 5, so dragging to 125 selects the value
            // at 120.
            if (auto at = screenPointFor(value())) grabOffset_ = event.position - *at;
            return;
        }
    }
    followPointer(event.position);
}

void Slider::onDrag(const PointerEvent& event) {
    if (!isUsable()) return;
    followPointer(event.position);
}

}  // namespace furrow
