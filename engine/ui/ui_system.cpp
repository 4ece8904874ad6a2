/*
 * Turns touches or mouse state into pointer events for scene objects, and lists graphics in
 * drawing order. A frame starts by refreshing slider rects, then serves the selected object and
 * routes the pointers, so hits are tested against current geometry. A pointer that is down has a
 * PointerState in pointers_, which press creates, move advances and release finishes. Drawing and
 * hit testing enter canvas trees by the same rules but in opposite orders, so what is drawn last
 * is tested first.
 */
#include "engine/ui/ui_system.h"

#include <algorithm>

#include "engine/ui/canvas.h"
#include "engine/ui/font.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "engine/ui/slider.h"
#include "engine/ui/ui_parts.h"

namespace furrow {

namespace {

bool implements(const Component& c, PointerEventKind kind) {
    switch (kind) {
        case PointerEventKind::Down:
            return dynamic_cast<const PointerDownHandler*>(&c);
        case PointerEventKind::Up:
            return dynamic_cast<const PointerUpHandler*>(&c);
        case PointerEventKind::Click:
            return dynamic_cast<const PointerClickHandler*>(&c);
        case PointerEventKind::BeginDrag:
            return dynamic_cast<const BeginDragHandler*>(&c);
        case PointerEventKind::Drag:
            return dynamic_cast<const DragHandler*>(&c);
        case PointerEventKind::EndDrag:
            return dynamic_cast<const EndDragHandler*>(&c);
    }
    return false;
}

// The reference casts throw std::bad_cast when c lacks the interface, so a caller must check with
// handlesPointerEvent first, as deliver does.
void call(Component& c, PointerEventKind kind, const PointerEvent& e) {
    switch (kind) {
        case PointerEventKind::Down:
            return dynamic_cast<PointerDownHandler&>(c).onPointerDown(e);
        case PointerEventKind::Up:
            return dynamic_cast<PointerUpHandler&>(c).onPointerUp(e);
        case PointerEventKind::Click:
            return dynamic_cast<PointerClickHandler&>(c).onPointerClick(e);
        case PointerEventKind::BeginDrag:
            return dynamic_cast<BeginDragHandler&>(c).onBeginDrag(e);
        case PointerEventKind::Drag:
            return dynamic_cast<DragHandler&>(c).onDrag(e);
        case PointerEventKind::EndDrag:
            return dynamic_cast<EndDragHandler&>(c).onEndDrag(e);
    }
}

const char* whereOf(PointerEventKind kind) {
    switch (kind) {
        case PointerEventKind::Down:
            return "UI pointer down";
        case PointerEventKind::Up:
            return "UI pointer up";
        case PointerEventKind::Click:
            return "UI click";
        case PointerEventKind::BeginDrag:
            return "UI begin drag";
        case PointerEventKind::Drag:
            return "UI drag";
        case PointerEventKind::EndDrag:
            return "UI end drag";
    }
    return "UI pointer event";
}

// Calls every component on the object that handles the kind, each inside the error boundary.
void deliver(World& world, SceneObject* target, PointerEventKind kind, const PointerEvent& e) {
    if (!target || !target->activeInHierarchy()) return;
    // Handles are collected instead of pointers because one handler may destroy or disable a later
    // component. The second loop therefore resolves each handle and repeats the check just before
    // the call.
    std::vector<Handle<Component>> handlers;
    for (Component* c : target->getComponents<Component>())
        if (handlesPointerEvent(*c, kind)) handlers.emplace_back(c);
    for (const Handle<Component>& h : handlers) {
        Component* c = h.get();
        if (!c || !handlesPointerEvent(*c, kind)) continue;
        world.guard(whereOf(kind), c, [&] { call(*c, kind, e); });
    }
}

// True when a component that would take Drag now asks to skip the threshold; press stores the
// negated result in useDragThreshold.
bool dragsAtOnce(SceneObject& target) {
    for (Component* c : target.getComponents<Component>())
        if (auto* d = dynamic_cast<DragHandler*>(c);
            d && handlesPointerEvent(*c, PointerEventKind::Drag) && d->dragsWithoutThreshold())
            return true;
    return false;
}

SceneObject* selectableObject(SceneObject* from) {
    for (SceneObject* o = from; o; o = o->parent())
        if (o->getComponent<Selectable>()) return o;
    return nullptr;
}

using ui_detail::UiParts;

// A child the walks go into: active, not being destroyed, and not under a disabled nested canvas
// (which hides everything beneath it).
bool entered(const SceneObject& child, const UiParts& parts) {
    if (!child.activeSelf() || child.destroyPending()) return false;
    return !parts.canvas || parts.canvas->enabled();
}

// Back to front: an object's own graphics, then its children in order.
void visit(SceneObject& o, const UiParts& parts, const UiPlacement& placement, float alpha,
           bool blocks, std::vector<UiDrawItem>& out) {
    // The object's groups affect its own graphics and everything beneath it, as both values are
    // passed down. With a group of 0.5 here and another of 0.5 on a child, the child's graphics
    // get 0.25.
    alpha *= parts.groupAlpha;
    blocks = blocks && parts.groupBlocks;
    for (Graphic* g : ui_detail::graphicsOf(o, parts))
        if (g->enabled()) out.push_back({g, placement, alpha, blocks});
    for (SceneObject* child : o.children()) {
        UiParts cp = ui_detail::partsOf(*child);
        if (entered(*child, cp))
            visit(*child, cp, childPlacement(placement, cp.rect), alpha, blocks, out);
    }
}

// Front to back, stopping at the first raycast target under the point.
Graphic* hitIn(SceneObject& o, const UiParts& parts, const UiPlacement& placement, bool blocks,
               glm::vec2 point) {
    blocks = blocks && parts.groupBlocks;
    const auto& children = o.children();
    // Children are drawn over their parent and later siblings over earlier ones, so the search
    // runs in reverse: last child first, own graphics at the end. The point is not tested against
    // this object's rectangle before descending, so a child lying outside its parent can still be
    // hit.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        SceneObject& child = **it;
        UiParts cp = ui_detail::partsOf(child);
        if (!entered(child, cp)) continue;
        if (Graphic* g = hitIn(child, cp, childPlacement(placement, cp.rect), blocks, point))
            return g;
    }
    // blocks can only turn from true to false on the way down, so nothing beneath a non-blocking
    // group is hit either.
    if (!blocks || parts.graphicCount == 0) return nullptr;
    std::optional<glm::vec2> local = placement.screenToLocal(point);
    if (!local || !placement.localRect.contains(*local)) return nullptr;
    std::vector<Graphic*> graphics = ui_detail::graphicsOf(o, parts);
    // All graphics of an object share its one rectangle, so the contains test above serves them
    // all, and the last enabled raycast target wins.
    for (auto it = graphics.rbegin(); it != graphics.rend(); ++it)
        if ((*it)->enabled() && (*it)->raycastTarget) return *it;
    return nullptr;
}

}  // namespace

bool handlesPointerEvent(const Component& c, PointerEventKind kind) {
    if (!c.isActiveAndEnabled() || !implements(c, kind)) return false;
    // A filter can decline a kind that the component implements. pointerHandlerObject then passes
    // over it and may find a handler on a parent.
    if (auto* f = dynamic_cast<const PointerEventFilter*>(&c)) return f->acceptsPointerEvent(kind);
    return true;
}

SceneObject* pointerHandlerObject(SceneObject* from, PointerEventKind kind) {
    for (SceneObject* o = from; o; o = o->parent())
        for (Component* c : o->getComponents<Component>())
            if (handlesPointerEvent(*c, kind)) return o;
    return nullptr;
}

// The system stays registered with the world from construction to destruction, so the world must
// outlive it.
UiSystem::UiSystem(World& world) : world_(world), assetsDir_(FURROW_DEFAULT_ASSETS_DIR) {
    world_.addSystem(this);
}

UiSystem::~UiSystem() {
    world_.removeSystem(this);
}

// ---- canvases ----

void UiSystem::addCanvas(Canvas& canvas) {
    // Adding a canvas twice has no effect, so it is not drawn or hit twice.
    for (const Handle<Canvas>& c : canvases_)
        if (c.get() == &canvas) return;
    canvases_.emplace_back(&canvas);
}

void UiSystem::removeCanvas(Canvas& canvas) {
    // Handles of canvases that are already gone are swept out in the same pass.
    std::erase_if(canvases_,
                  [&](const Handle<Canvas>& c) { return !c.alive() || c.get() == &canvas; });
}

std::vector<Canvas*> UiSystem::canvases() const {
    std::vector<Canvas*> out;
    for (const Handle<Canvas>& h : canvases_) {
        Canvas* c = h.get();
        // A nested canvas is left out because the walk from its root reaches its graphics; listing
        // it too would draw them twice.
        if (c && c->isShown() && rootCanvasOf(c->object()) == c) out.push_back(c);
    }
    std::stable_sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) {
        // Equal sorting orders fall back to object ids, so the result does not depend on the order
        // in which canvases were added.
        if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
        return a->object().id() < b->object().id();
    });
    return out;
}

// ---- geometry ----

void UiSystem::collectDrawList(std::vector<UiDrawItem>& out) {
    for (Canvas* canvas : canvases()) {
        std::optional<UiPlacement> root = placementOf(canvas->object());
        if (root)
            visit(canvas->object(), ui_detail::partsOf(canvas->object()), *root, 1.0f, true, out);
    }
}

std::vector<UiDrawItem> UiSystem::drawList() {
    std::vector<UiDrawItem> out;
    collectDrawList(out);
    return out;
}

Graphic* UiSystem::raycast(glm::vec2 point) {
    std::vector<Canvas*> order = canvases();
    // canvases() runs back to front, so with sorting orders 0, 5 and 10 the canvas at 10 is asked
    // first.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        std::optional<UiPlacement> root = placementOf((*it)->object());
        if (!root) continue;
        SceneObject& o = (*it)->object();
        if (Graphic* g = hitIn(o, ui_detail::partsOf(o), *root, true, point)) return g;
    }
    return nullptr;
}

bool UiSystem::isPointerOverUi(glm::vec2 point) {
    return raycast(point) != nullptr;
}

// Reads what press stored and makes no new hit test, so a finger that went down on the UI still
// counts after sliding off it.
bool UiSystem::isPointerOverUi(int pointerId) const {
    auto it = pointers_.find(pointerId);
    return it != pointers_.end() && it->second.pressedOnUi;
}

SceneObject* UiSystem::hitObject(glm::vec2 point) {
    Graphic* g = raycast(point);
    return g ? &g->object() : nullptr;
}

// ---- sliders ----

void UiSystem::addSlider(Slider& slider) {
    for (const Handle<Slider>& s : sliders_)
        if (s.get() == &slider) return;
    sliders_.emplace_back(&slider);
}

void UiSystem::removeSlider(Slider& slider) {
    std::erase_if(sliders_,
                  [&](const Handle<Slider>& s) { return !s.alive() || s.get() == &slider; });
}

void UiSystem::refreshDrivenRects() {
    std::erase_if(sliders_, [](const Handle<Slider>& s) { return !s.alive(); });
    // Loops over a copy, so a slider added or removed while updateVisuals runs cannot invalidate
    // the iteration.
    for (const Handle<Slider>& h : std::vector<Handle<Slider>>(sliders_))
        if (Slider* s = h.get(); s && s->isActiveAndEnabled()) s->updateVisuals();
}

// ---- fonts ----

std::shared_ptr<const Font> UiSystem::font(const std::string& assetPath) {
    // With assetsDir_ "assets", "fonts/a.ttf" becomes "assets/fonts/a.ttf", while a path with a
    // leading slash is used unchanged. The resolved path is the cache key, so changing assetsDir_
    // leads to a new lookup for relative paths.
    std::string path = assetPath.empty()          ? std::string(defaultFontPath())
                       : assetPath.front() == '/' ? assetPath
                                                  : assetsDir_ + "/" + assetPath;
    if (auto it = fonts_.find(path); it != fonts_.end()) return it->second;
    std::string error;
    std::shared_ptr<const Font> loaded = Font::load(path, &error);
    if (!loaded) {
        bool fallback = !assetPath.empty();
        if (fontsReported_.insert(path).second)
            world_.reportError(ui_errc::kFontMissing,
                               "font " + error + (fallback ? "; the default font stands in" : ""));
        // The recursion is one level deep at most: an empty assetPath makes fallback false, so a
        // failing default font ends it with null.
        if (fallback) loaded = font("");
    }
    fonts_[path] = loaded;
    return loaded;
}

// ---- frame ----

void UiSystem::frameStart() {
    // Labels recorded during a frame stay readable until the next frame starts.
    guiLabels_.clear();
    refreshDrivenRects();
    sendUpdateSelected();
    routePointers();
}

void UiSystem::frameEnd() {
    // Slider values may have changed since frameStart, so the rects are brought into step again
    // before the frame is over.
    refreshDrivenRects();
}

void UiSystem::sendUpdateSelected() {
    SceneObject* s = selected_.get();
    if (!s) return;
    // An object found inactive loses the selection for good; activating it again does not bring it
    // back.
    if (!s->activeInHierarchy()) {
        selected_ = none;
        return;
    }
    std::vector<Handle<Component>> handlers;
    for (Component* c : s->getComponents<Component>())
        if (dynamic_cast<UpdateSelectedHandler*>(c) && c->isActiveAndEnabled())
            handlers.emplace_back(c);
    for (const Handle<Component>& h : handlers)
        if (Component* c = h.get())
            world_.guard("UI update selected", c,
                         [&] { dynamic_cast<UpdateSelectedHandler&>(*c).onUpdateSelected(); });
}

std::vector<UiSystem::Sample> UiSystem::samplesFromInput() const {
    const Input& in = world_.input();
    std::vector<Sample> out;
    if (in.touchCount() > 0) {
        for (const Touch& t : in.touches()) out.push_back({t.fingerId, t.phase, t.position});
        return out;
    }
    // No finger down: the mouse is the pointer.
    if (in.pointerPressedThisFrame())
        out.push_back({kMousePointerId, TouchPhase::Began, in.pointerPosition()});
    else if (in.pointerReleasedThisFrame())
        out.push_back({kMousePointerId, TouchPhase::Ended, in.pointerPosition()});
    else if (in.pointerHeld())
        out.push_back({kMousePointerId, TouchPhase::Moved, in.pointerPosition()});
    return out;
}

void UiSystem::routePointers() {
    std::vector<Sample> samples = samplesFromInput();
    // A pointer that vanished without ending (a runner dropped it) is cancelled.
    std::vector<int> gone;
    // Ids are gathered first because erasing inside this loop would invalidate its iterator. A
    // held mouse pointer also ends up here once a finger touches, since samplesFromInput then
    // lists touches alone.
    for (const auto& [id, state] : pointers_) {
        bool seen = std::any_of(samples.begin(), samples.end(),
                                [id = id](const Sample& s) { return s.pointerId == id; });
        if (!seen) gone.push_back(id);
    }
    for (int id : gone) {
        release(pointers_.at(id), true);
        pointers_.erase(id);
    }
    for (const Sample& s : samples) {
        auto it = pointers_.find(s.pointerId);
        bool tracked = it != pointers_.end();
        switch (s.phase) {
            case TouchPhase::Began:
                // A second Began for an id that is still down cancels the old press, so its target
                // gets Up without Click before the new press starts.
                if (tracked) {
                    release(it->second, true);
                    pointers_.erase(it);
                }
                press(s);
                break;
            case TouchPhase::Moved:
            case TouchPhase::Stationary:
                if (tracked) move(it->second, s.position);
                break;
            case TouchPhase::Ended:
            case TouchPhase::Cancelled:
                if (!tracked) break;
                // The last movement is applied before the release, so the final step can still
                // start a drag, and release tests the hit at the end position.
                if (s.phase == TouchPhase::Ended) move(it->second, s.position);
                release(it->second, s.phase == TouchPhase::Cancelled);
                pointers_.erase(s.pointerId);
                break;
        }
    }
}

PointerEvent UiSystem::eventFor(const PointerState& p, Handle<SceneObject> hit) const {
    PointerEvent e;
    e.pointerId = p.pointerId;
    e.position = p.position;
    e.delta = p.delta;
    e.pressPosition = p.pressPosition;
    e.hit = hit;
    e.pressHit = p.pressHit;
    e.dragging = p.dragging;
    return e;
}

void UiSystem::press(const Sample& s) {
    PointerState p;
    p.pointerId = s.pointerId;
    p.position = p.pressPosition = s.position;
    SceneObject* hit = hitObject(s.position);
    p.pressHit = hit;
    p.pressedOnUi = hit != nullptr;
    // A press anywhere but on the selected widget ends its selection (the widget pressed now
    // selects itself if it is usable).
    if (selected_.get() != selectableObject(hit)) selected_ = none;
    // Each kind is looked up on its own from the hit object upward, so a button can take the click
    // while a parent takes the drag. If nothing handles Down, the click handler becomes
    // pressTarget and can still get the Up.
    SceneObject* downTarget = pointerHandlerObject(hit, PointerEventKind::Down);
    p.clickTarget = pointerHandlerObject(hit, PointerEventKind::Click);
    p.pressTarget = downTarget ? downTarget : p.clickTarget.get();
    if (SceneObject* drag = pointerHandlerObject(hit, PointerEventKind::Drag)) {
        p.dragTarget = drag;
        p.useDragThreshold = !dragsAtOnce(*drag);
    }
    // The state is stored before Down is delivered, so a handler that calls
    // isPointerOverUi(pointerId) or pointers() already finds this press.
    PointerState& stored = pointers_[s.pointerId] = p;
    deliver(world_, downTarget, PointerEventKind::Down, eventFor(stored, hit));
}

void UiSystem::move(PointerState& p, glm::vec2 position) {
    p.delta = position - p.position;
    p.position = position;
    SceneObject* drag = p.dragTarget.get();
    bool moving = p.delta != glm::vec2(0.0f);
    if (!drag || !moving) return;
    if (!p.dragging) {
        // Distance is measured from the press point, not from the last position. With a threshold
        // of 10, two steps of 6 pixels in one direction give 6 and then 12, so the drag begins on
        // the second.
        float travelled = glm::length(position - p.pressPosition);
        if (p.useDragThreshold && travelled < dragThreshold_) return;
        p.dragging = true;
        SceneObject* pressed = p.pressTarget.get();
        Handle<SceneObject> hit = hitObject(position);
        // Dragging something else than what took the press ends that press, with no click.
        if (pressed && pressed != drag) {
            deliver(world_, pressed, PointerEventKind::Up, eventFor(p, hit));
            p.pressTarget = none;
            // When the same object took the press and the drag, this stays true, and a drag
            // released over the click handler still clicks.
            p.eligibleForClick = false;
        }
        // Drag follows BeginDrag at once, so the movement that started the drag reaches the
        // handler in the same frame.
        deliver(world_, drag, PointerEventKind::BeginDrag, eventFor(p, hit));
        deliver(world_, drag, PointerEventKind::Drag, eventFor(p, hit));
        return;
    }
    deliver(world_, drag, PointerEventKind::Drag, eventFor(p, hitObject(position)));
}

// Sends Up, then Click, then EndDrag, all with one event built before any handler runs. Targets
// are resolved from their handles just before each delivery, and deliver ignores a null one.
void UiSystem::release(PointerState& p, bool cancelled) {
    // A cancelled pointer gets no hit test, so its event carries an empty hit.
    Handle<SceneObject> hit = cancelled ? nullptr : hitObject(p.position);
    PointerEvent e = eventFor(p, hit);
    deliver(world_, p.pressTarget.get(), PointerEventKind::Up, e);
    if (!cancelled && p.eligibleForClick) {
        // The click handler is searched upward again, so pressing on a button's label and
        // releasing on its icon still clicks, while releasing over another handler does not.
        SceneObject* clickNow = pointerHandlerObject(hit.get(), PointerEventKind::Click);
        if (clickNow && clickNow == p.clickTarget.get())
            deliver(world_, clickNow, PointerEventKind::Click, e);
    }
    // EndDrag goes out for cancelled pointers too, so a handler can finish what it began in
    // BeginDrag.
    if (p.dragging) deliver(world_, p.dragTarget.get(), PointerEventKind::EndDrag, e);
}

}  // namespace furrow
