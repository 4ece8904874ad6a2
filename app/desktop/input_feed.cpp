// Window input events into per-frame Input.
#include "app/desktop/input_feed.h"

#include <set>

#include "engine/core/input.h"

namespace furrow {

namespace {
// The mouse's key in contacts_, so that it runs through the same code as the fingers.
constexpr std::int64_t kMouse = -1;
}

// The lowest id not in use: with 0 and 2 taken it gives 1. A lifted contact keeps its id until
// feed() has reported its end.
int InputFeed::freeFingerId() const {
    std::set<int> used;
    for (const auto& [source, c] : contacts_) used.insert(c.fingerId);
    int id = 0;
    while (used.count(id)) ++id;
    return id;
}

InputFeed::Contact* InputFeed::contact(std::int64_t source) {
    auto it = contacts_.find(source);
    return it == contacts_.end() ? nullptr : &it->second;
}

void InputFeed::mouseDown(glm::vec2 p) {
    hover_ = p;
    fingerDown(kMouse, p);
}

// With no button down there is no mouse contact, so only the hover position changes.
void InputFeed::mouseMove(glm::vec2 p) {
    hover_ = p;
    fingerMove(kMouse, p);
}

void InputFeed::mouseUp(glm::vec2 p) {
    hover_ = p;
    fingerUp(kMouse, p);
}

void InputFeed::fingerDown(std::int64_t source, glm::vec2 p) {
    // Already down, or pressed again before its release was fed (the second press is dropped).
    if (contact(source)) return;
    Contact c;
    c.fingerId = freeFingerId();
    c.position = c.fedPosition = p;
    contacts_.emplace(source, c);
}

void InputFeed::fingerMove(std::int64_t source, glm::vec2 p) {
    if (Contact* c = contact(source); c && !c->released) c->position = p;
}

// Only marks the contact; feed() reports the end and removes it. A tap that falls between two
// feeds is thus Began in one frame and Ended in the next.
void InputFeed::fingerUp(std::int64_t source, glm::vec2 p) {
    if (Contact* c = contact(source); c && !c->released) {
        c->position = p;
        c->released = true;
    }
}

// Holds are counted because the keyboard and a gamepad can press the same key; it goes up with the
// last of them.
void InputFeed::keyDown(const std::string& name) {
    Key& k = keys_[name];
    ++k.holds;
    k.released = false;
}

void InputFeed::keyUp(const std::string& name) {
    auto it = keys_.find(name);
    // The key may already have been dropped by cancelAll().
    if (it == keys_.end()) return;
    if (--it->second.holds > 0) return;  // another source still holds it
    if (it->second.fedDown) {
        keysToRelease_.push_back(name);
        keys_.erase(it);
    } else {
        it->second.released = true;  // held for the one frame it was down
    }
}

void InputFeed::setAxis(const std::string& name, float value) {
    for (auto& [n, v] : axes_)
        if (n == name) {
            v = value;
            return;
        }
    axes_.emplace_back(name, value);
}

void InputFeed::cancelAll() {
    for (auto it = contacts_.begin(); it != contacts_.end();) {
        if (!it->second.fedBegan) {  // never seen by the game: nothing to cancel
            it = contacts_.erase(it);
            continue;
        }
        // Kept for one more feed(), which tells the game of the cancellation; being released, it
        // ignores later moves.
        it->second.cancelled = it->second.released = true;
        ++it;
    }
    for (auto& [name, k] : keys_)
        if (k.fedDown) keysToRelease_.push_back(name);
    keys_.clear();
}

bool InputFeed::anyTouchDown() const {
    for (const auto& [source, c] : contacts_)
        if (!c.released) return true;
    return false;
}

void InputFeed::feed(Input& input) {
    input.beginFrame();
    std::vector<Touch> touches;
    std::vector<std::int64_t> ended;
    const Contact* pointer = nullptr;
    for (auto& [source, c] : contacts_) {
        Touch t;
        t.fingerId = c.fingerId;
        t.position = c.position;
        // Tested before the release, so that even a contact already lifted begins before it ends.
        if (!c.fedBegan) {
            t.phase = TouchPhase::Began;
            c.fedBegan = true;
            t.position = c.fedPosition;  // where it went down; a move shows next frame
        } else if (c.released) {
            t.phase = c.cancelled ? TouchPhase::Cancelled : TouchPhase::Ended;
            t.deltaPosition = c.position - c.fedPosition;
            ended.push_back(source);
        } else if (c.position != c.fedPosition) {
            t.phase = TouchPhase::Moved;
            t.deltaPosition = c.position - c.fedPosition;
        } else {
            t.phase = TouchPhase::Stationary;
        }
        // The next delta counts from what the game was told: down at x 10 and moved to 14 before
        // the first feed gives Began at 10, then Moved by 4.
        c.fedPosition = t.position;
        touches.push_back(t);
        // The pointer is the mouse while it is down, else the first finger.
        if (source == kMouse || !pointer) pointer = &c;
    }
    bool held = false;
    glm::vec2 at = hover_;
    if (pointer) {
        at = pointer->fedPosition;
        for (const Touch& t : touches)
            if (t.fingerId == pointer->fingerId)
                held = t.phase != TouchPhase::Ended && t.phase != TouchPhase::Cancelled;
    }
    input.setTouches(std::move(touches));
    input.setPointer(at, held);
    // Releases go before presses: a key let go and pressed again between two feeds is in both
    // lists and must end up down.
    for (const std::string& name : keysToRelease_) input.setKey(name, false);
    keysToRelease_.clear();
    for (auto it = keys_.begin(); it != keys_.end();) {
        input.setKey(it->first, true);
        it->second.fedDown = true;
        // A key tapped between feeds is down for this frame and goes up in the next.
        if (it->second.released) {
            keysToRelease_.push_back(it->first);
            it = keys_.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& [name, value] : axes_) input.setAxis(name, value);
    // Erased last, since the loop above walks contacts_ and the pointer refers into it.
    for (std::int64_t source : ended) contacts_.erase(source);
}

}  // namespace furrow
