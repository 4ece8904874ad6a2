// The swipe detector: one press followed from touches or the mouse, raised to subscribers.
#include "services/gestures/gesture_service.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace furrow {

// Turns touches or mouse input into swipe events for subscribers. frameStart follows one press at
// a time: beginPress records where it landed, moveTo measures it against the threshold and raises
// Start and Move, and endPress raises End only if Start went out before. raise delivers each event
// by walking the subscriptions, which handlers may change meanwhile.
const char* swipeDirectionName(SwipeDirection direction) {
    switch (direction) {
        case SwipeDirection::None:
            return "none";
        case SwipeDirection::Left:
            return "left";
        case SwipeDirection::Right:
            return "right";
        case SwipeDirection::Up:
            return "up";
        case SwipeDirection::Down:
            return "down";
        case SwipeDirection::Other:
            return "other";
    }
    return "?";
}

SwipeDirection classifySwipe(glm::vec2 movement, float thresholdPixels) {
    float length = glm::length(movement);
    // The zero test matters when the threshold is 0: a motionless press would otherwise pass the
    // first axis test as 0 >= 0 and come out as Left.
    if (length == 0.0f || length < thresholdPixels) return SwipeDirection::None;
    float ax = std::fabs(movement.x), ay = std::fabs(movement.y);
    // A movement of (30, 15) is exactly 2:1 and gives Right; (30, 20) passes neither axis test and
    // gives Other.
    if (ax >= 2.0f * ay) return movement.x > 0 ? SwipeDirection::Right : SwipeDirection::Left;
    if (ay >= 2.0f * ax) return movement.y > 0 ? SwipeDirection::Up : SwipeDirection::Down;
    return SwipeDirection::Other;
}

GestureService::GestureService(World& world) : world_(world) {
    world_.addSystem(this);
}

GestureService::~GestureService() {
    world_.removeSystem(this);
}

SwipeToken GestureService::add(bool owned, Handle<Component> owner, SwipeHandlers handlers) {
    // Incrementing before use makes the first id 1, which keeps 0 free to mean no subscription.
    SwipeToken token{++nextId_};
    subs_.push_back({token.id, owned, owner, std::move(handlers)});
    return token;
}

SwipeToken GestureService::subscribe(const Component& owner, SwipeHandlers handlers) {
    return add(true, Handle<Component>(const_cast<Component*>(&owner)), std::move(handlers));
}

SwipeToken GestureService::subscribe(SwipeHandlers handlers) {
    return add(false, none, std::move(handlers));
}

void GestureService::unsubscribe(SwipeToken& token) {
    std::erase_if(subs_, [&](const Subscription& s) { return s.id == token.id; });
    token = {};
}

bool GestureService::isSubscribed(SwipeToken token) const {
    return token.valid() && std::any_of(subs_.begin(), subs_.end(),
                                        [&](const Subscription& s) { return s.id == token.id; });
}

float GestureService::thresholdPixels() const {
    // For example, 10 dp on a 320 dpi screen is 10 * 320 / 160 = 20 pixels.
    return thresholdDp_ * world_.screen().dpi() / 160.0f;
}

void GestureService::frameStart() {
    const Input& in = world_.input();
    // A mouse press keeps touches from beginning a press until the button is up. moveTo runs
    // before endPress so that the releasing frame's position counts, and a press can even become a
    // swipe in that frame.
    if (tracking_ && finger_ == SwipeGesture::kMousePointer) {
        moveTo(in.pointerPosition());
        if (!in.pointerHeld()) endPress();
        return;
    }
    if (tracking_) {
        auto it = std::find_if(in.touches().begin(), in.touches().end(),
                               [&](const Touch& t) { return t.fingerId == finger_; });
        // Unlike the other branch, this one does not return: the search below runs in the same
        // frame, so a finger that landed anew is followed at once.
        if (it == in.touches().end() || it->phase == TouchPhase::Began) {
            // The finger vanished without lifting, or landed anew: the old press is over.
            endPress();
        } else {
            moveTo(it->position);
            if (it->phase == TouchPhase::Ended || it->phase == TouchPhase::Cancelled) endPress();
            return;
        }
    }
    for (const Touch& t : in.touches()) {
        // Fingers already down when the followed one lifts are passed over; a press has to begin
        // in the frame being examined.
        if (t.phase != TouchPhase::Began) continue;
        beginPress(t.fingerId, t.position);
        return;
    }
    if (in.touches().empty() && in.pointerPressedThisFrame())
        beginPress(SwipeGesture::kMousePointer, in.pointerPosition());
}

void GestureService::beginPress(int fingerId, glm::vec2 at) {
    tracking_ = true;
    started_ = false;
    finger_ = fingerId;
    start_ = last_ = at;
}

void GestureService::moveTo(glm::vec2 at) {
    SwipeGesture g;
    g.fingerId = finger_;
    g.startPosition = start_;
    g.position = at;
    g.delta = at - last_;
    g.direction = classifySwipe(at - start_, thresholdPixels());
    // Has to be worked out before last_ is overwritten on the next line, as does the delta above.
    bool moved = at != last_;
    last_ = at;
    if (!started_) {
        float distance = glm::length(at - start_);
        // The distance is the straight line from the landing point, while delta covers the latest
        // step: with a threshold of 10 pixels, two steps of 6 in one direction start the swipe at
        // 12 with a delta of 6.
        if (distance == 0.0f || distance < thresholdPixels()) return;
        started_ = true;
        raise(Phase::Start, g);
        // The crossing step goes out as a Move too, so a subscriber with just onSwipe does not
        // miss it.
        raise(Phase::Move, g);
        return;
    }
    // Once started, a swipe that returns to within the threshold goes on; its direction merely
    // becomes None.
    if (moved) raise(Phase::Move, g);
}

void GestureService::endPress() {
    bool wasSwipe = started_;
    // The flags are cleared before End is raised, so handlers already see pressed() and swiping()
    // as false. finger_, start_ and last_ keep their values for the gesture built below.
    tracking_ = started_ = false;
    if (!wasSwipe) return;
    SwipeGesture g;
    g.fingerId = finger_;
    g.startPosition = start_;
    g.position = last_;
    g.direction = classifySwipe(last_ - start_, thresholdPixels());
    raise(Phase::End, g);
}

void GestureService::raise(Phase phase, const SwipeGesture& gesture) {
    std::vector<std::uint64_t> ids;
    ids.reserve(subs_.size());
    // Handlers may subscribe or unsubscribe, which can move the elements of subs_, so the loop
    // runs over a snapshot of ids and looks each one up again. A subscription added by a handler
    // first hears the next raise.
    for (const Subscription& s : subs_) ids.push_back(s.id);
    for (std::uint64_t id : ids) {
        auto it = std::find_if(subs_.begin(), subs_.end(),
                               [&](const Subscription& s) { return s.id == id; });
        if (it == subs_.end()) continue;  // unsubscribed by an earlier handler
        Component* owner = it->owner.get();
        // Subscriptions of a destroyed owner are dropped here, when an event reaches them, so
        // subscriberCount may include them until then.
        if (it->owned && !owner) {
            subs_.erase(it);
            continue;
        }
        const auto& fn = phase == Phase::Start  ? it->handlers.onSwipeStart
                         : phase == Phase::Move ? it->handlers.onSwipe
                                                : it->handlers.onSwipeEnd;
        if (!fn) continue;
        auto call = fn;  // the handler may unsubscribe, which frees the stored function
        world_.guard("swipe", owner, [&] { call(gesture); });
    }
}

}  // namespace furrow
