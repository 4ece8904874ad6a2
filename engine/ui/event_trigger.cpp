/*
 * Decides which pointer events an EventTrigger takes part in, and packs the pointer data that its
 * handlers pass to their events.
 */
#include "engine/ui/event_trigger.h"

#include "engine/ui/ui_types.h"

namespace furrow {

void EventTrigger::bind(TypeBuilder<EventTrigger>& type) {
    type FURROW_FIELDS(EventTrigger, pointerDown, pointerUp, pointerClick, beginDrag, drag, endDrag,
                       updateSelected);
    enabledProperty(type);
}

namespace {
// Bindings and listeners are held separately, so either one is enough to make the event count as
// used.
bool bound(const Event& e) {
    return !e.bindings.empty() || e.listenerCount() > 0;
}
}  // namespace

Value pointerEventValue(const PointerEvent& e) {
    return ValueRecord{{"pointerId", Value(e.pointerId)},
                       {"position", Value(e.position)},
                       {"delta", Value(e.delta)},
                       {"pressPosition", Value(e.pressPosition)},
                       {"dragging", Value(e.dragging)}};
}

// Drag is answered more widely than its neighbours: with only endDrag bound, BeginDrag is refused
// but Drag is accepted, so the object can still become the drag target.
bool EventTrigger::acceptsPointerEvent(PointerEventKind kind) const {
    switch (kind) {
        case PointerEventKind::Down:
            return bound(pointerDown);
        case PointerEventKind::Up:
            return bound(pointerUp);
        case PointerEventKind::Click:
            return bound(pointerClick);
        case PointerEventKind::BeginDrag:
            return bound(beginDrag);
        case PointerEventKind::EndDrag:
            return bound(endDrag);
        // The drag target is chosen by its drag handlers: any of the three drag events makes
        // this object the one that is dragged.
        case PointerEventKind::Drag:
            return bound(beginDrag) || bound(drag) || bound(endDrag);
    }
    // A value without a case above is declined.
    return false;
}

}  // namespace furrow
