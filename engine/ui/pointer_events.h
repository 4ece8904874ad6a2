#pragma once
// Pointer events of the UI: what a press, release, click or drag on a UI element delivers, and the
// interfaces a component implements to receive them on its own object. The router sends each event
// to the nearest object, from the element under the pointer up through its parents, that has an
// active, enabled component handling it, and there to every such component, in component order.
//
//   class Lever : public Behaviour, public PointerDownHandler, public PointerUpHandler {
//       void onPointerDown(const PointerEvent& e) override { pressing = true; }
//       void onPointerUp(const PointerEvent& e) override { pressing = false; }
//   };

#include <glm/vec2.hpp>

#include "engine/core/handle.h"
#include "engine/core/value.h"

namespace furrow {

class SceneObject;

// The pointer id of the mouse (touches use their finger ids).
inline constexpr int kMousePointerId = -1;

enum class PointerEventKind { Down, Up, Click, BeginDrag, Drag, EndDrag };

struct PointerEvent {
    int pointerId = 0;              // finger id, or kMousePointerId
    glm::vec2 position{0.0f};       // pixels, origin bottom-left
    glm::vec2 delta{0.0f};          // movement since the previous frame, pixels
    glm::vec2 pressPosition{0.0f};  // where the pointer went down
    Handle<SceneObject> hit;        // the UI element under the pointer now (none when off the UI)
    Handle<SceneObject> pressHit;   // the element that was under it when it went down
    bool dragging = false;          // a drag has begun
};

// The event as a record value, for scene bindings and listeners: pointerId, position, delta,
// pressPosition, dragging.
Value pointerEventValue(const PointerEvent& event);

class PointerDownHandler {
public:
    virtual ~PointerDownHandler() = default;
    virtual void onPointerDown(const PointerEvent& event) = 0;
};

// Sent to the object that took the press when its pointer is released (wherever it is).
class PointerUpHandler {
public:
    virtual ~PointerUpHandler() = default;
    virtual void onPointerUp(const PointerEvent& event) = 0;
};

// Sent on release when the pointer is over the same click handler that it went down on.
class PointerClickHandler {
public:
    virtual ~PointerClickHandler() = default;
    virtual void onPointerClick(const PointerEvent& event) = 0;
};

class BeginDragHandler {
public:
    virtual ~BeginDragHandler() = default;
    virtual void onBeginDrag(const PointerEvent& event) = 0;
};

// Drags begin once the pointer has moved past the drag threshold from where it went down, unless
// a drag handler on the dragged object asks to follow the pointer at once (a slider does).
class DragHandler {
public:
    virtual ~DragHandler() = default;
    virtual void onDrag(const PointerEvent& event) = 0;
    virtual bool dragsWithoutThreshold() const { return false; }
};

class EndDragHandler {
public:
    virtual ~EndDragHandler() = default;
    virtual void onEndDrag(const PointerEvent& event) = 0;
};

// Called once a frame, before pointers are routed, on the selected object (the last widget
// pressed while usable, until a press lands elsewhere).
class UpdateSelectedHandler {
public:
    virtual ~UpdateSelectedHandler() = default;
    virtual void onUpdateSelected() = 0;
};

// A component implementing several handlers may decline some kinds (an EventTrigger handles only
// the kinds it has bindings or listeners for), so that they go on to its parents.
class PointerEventFilter {
public:
    virtual ~PointerEventFilter() = default;
    virtual bool acceptsPointerEvent(PointerEventKind kind) const = 0;
};

}  // namespace furrow
