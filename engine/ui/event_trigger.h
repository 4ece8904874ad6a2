#pragma once
// EventTrigger: raises an Event for each pointer event on its object, so scene files can bind a
// behaviour's methods to presses and drags (a drive lever binds its drag and end of drag). Each
// Event passes the pointer data as a record (pointerId, position, delta, pressPosition,
// dragging); a binding with a fixed argument passes that instead. It takes part in routing only
// for the kinds that have bindings or listeners, so the others go on to its parents.

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/ui/pointer_events.h"

namespace furrow {

class EventTrigger final : public Component,
                           public PointerDownHandler,
                           public PointerUpHandler,
                           public PointerClickHandler,
                           public BeginDragHandler,
                           public DragHandler,
                           public EndDragHandler,
                           public UpdateSelectedHandler,
                           public PointerEventFilter {
public:
    Event pointerDown;
    Event pointerUp;
    Event pointerClick;
    Event beginDrag;
    Event drag;
    Event endDrag;
    // Every frame while this object is the selected one (no value).
    Event updateSelected;

    void onPointerDown(const PointerEvent& e) override { pointerDown.invoke(pointerEventValue(e)); }
    void onPointerUp(const PointerEvent& e) override { pointerUp.invoke(pointerEventValue(e)); }
    void onPointerClick(const PointerEvent& e) override {
        pointerClick.invoke(pointerEventValue(e));
    }
    void onBeginDrag(const PointerEvent& e) override { beginDrag.invoke(pointerEventValue(e)); }
    void onDrag(const PointerEvent& e) override { drag.invoke(pointerEventValue(e)); }
    void onEndDrag(const PointerEvent& e) override { endDrag.invoke(pointerEventValue(e)); }
    void onUpdateSelected() override { updateSelected.invoke(); }
    bool acceptsPointerEvent(PointerEventKind kind) const override;

    bool wantsTicks() const override { return false; }

    static void bind(TypeBuilder<EventTrigger>& type);
};

}  // namespace furrow
