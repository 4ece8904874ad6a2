#pragma once
// The touch gesture service of a World: follows one finger (or the mouse pointer when no finger
// touches) and raises swipe start, swipe and swipe end to every subscriber.
//
// A press becomes a swipe once it has moved the threshold away from where it landed; from then on
// every frame in which it moves raises a swipe, and lifting it raises swipe end. A press that
// never moves that far is a tap and raises nothing. Whatever lies under the finger (a vehicle, a
// button) does not stop a swipe. Events run in the frame-start step, after input is fed and
// before the frame ticks.
//
// Direction class, from the movement since the press landed (x right, y up):
//   - shorter than the threshold: none;
//   - |dx| >= 2 |dy|: right or left; |dy| >= 2 |dx|: up or down (an exact 2:1 counts as the axis);
//   - anything between (within about 18.4 degrees of a diagonal): other.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/core/world.h"

namespace furrow {

enum class SwipeDirection { None, Left, Right, Up, Down, Other };

// "none", "left", "right", "up", "down", "other".
const char* swipeDirectionName(SwipeDirection direction);

// The class of a movement in pixels (see the rule above).
SwipeDirection classifySwipe(glm::vec2 movement, float thresholdPixels);

// One swipe event.
struct SwipeGesture {
    int fingerId = 0;               // the finger's id; kMousePointer for the mouse
    glm::vec2 startPosition{0.0f};  // where the press landed, pixels, origin bottom-left
    glm::vec2 position{0.0f};       // where it is now
    glm::vec2 delta{0.0f};          // movement since the previous event of this swipe
    SwipeDirection direction = SwipeDirection::None;  // class of position - startPosition
    glm::vec2 movement() const { return position - startPosition; }

    static constexpr int kMousePointer = -1;
};

struct SwipeHandlers {
    std::function<void(const SwipeGesture&)> onSwipeStart;
    std::function<void(const SwipeGesture&)> onSwipe;
    std::function<void(const SwipeGesture&)> onSwipeEnd;
};

// Names one subscription; 0 is none.
struct SwipeToken {
    std::uint64_t id = 0;
    bool valid() const { return id != 0; }
    friend bool operator==(const SwipeToken&, const SwipeToken&) = default;
};

class GestureService final : public WorldSystem {
public:
    // Made by world.service<GestureService>().
    explicit GestureService(World& world);
    ~GestureService() override;
    GestureService(const GestureService&) = delete;
    GestureService& operator=(const GestureService&) = delete;

    // Subscribes handlers owned by a component: never called once owner is destroyed. Unsubscribe
    // in onDisable (or onDestroy).
    SwipeToken subscribe(const Component& owner, SwipeHandlers handlers);
    // Subscribes owner's member functions (any may be null).
    template <class T>
    SwipeToken subscribe(T& owner, void (T::*onStart)(const SwipeGesture&),
                         void (T::*onSwipe)(const SwipeGesture&),
                         void (T::*onEnd)(const SwipeGesture&));
    // Subscribes handlers that belong to no component (tools, tests).
    SwipeToken subscribe(SwipeHandlers handlers);
    // Ends a subscription and clears the token; an unknown or cleared token does nothing. Safe
    // inside a handler: an unsubscribed handler is not called again, even for the same event.
    void unsubscribe(SwipeToken& token);
    bool isSubscribed(SwipeToken token) const;
    std::size_t subscriberCount() const { return subs_.size(); }

    // Movement threshold in density-independent pixels (1 dp = 1 pixel at 160 dpi); default 10.
    void setThresholdDp(float dp) { thresholdDp_ = dp < 0 ? 0 : dp; }
    float thresholdDp() const { return thresholdDp_; }
    // The threshold in pixels on this World's screen.
    float thresholdPixels() const;

    // Whether a press is being followed, and whether it has become a swipe.
    bool pressed() const { return tracking_; }
    bool swiping() const { return tracking_ && started_; }

    void frameStart() override;

private:
    struct Subscription {
        std::uint64_t id = 0;
        bool owned = false;
        Handle<Component> owner;
        SwipeHandlers handlers;
    };
    enum class Phase { Start, Move, End };

    SwipeToken add(bool owned, Handle<Component> owner, SwipeHandlers handlers);
    void beginPress(int fingerId, glm::vec2 at);
    void moveTo(glm::vec2 at);
    void endPress();
    void raise(Phase phase, const SwipeGesture& gesture);

    World& world_;
    std::vector<Subscription> subs_;
    std::uint64_t nextId_ = 0;
    float thresholdDp_ = 10.0f;
    bool tracking_ = false, started_ = false;
    int finger_ = 0;
    glm::vec2 start_{0.0f}, last_{0.0f};
};

template <class T>
SwipeToken GestureService::subscribe(T& owner, void (T::*onStart)(const SwipeGesture&),
                                     void (T::*onSwipe)(const SwipeGesture&),
                                     void (T::*onEnd)(const SwipeGesture&)) {
    Handle<T> h(&owner);
    auto bind = [h](void (T::*m)(const SwipeGesture&)) -> std::function<void(const SwipeGesture&)> {
        if (!m) return {};
        return [h, m](const SwipeGesture& g) {
            if (T* t = h.get()) (t->*m)(g);
        };
    };
    return subscribe(owner, SwipeHandlers{bind(onStart), bind(onSwipe), bind(onEnd)});
}

}  // namespace furrow
