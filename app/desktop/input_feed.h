#pragma once
// InputFeed: turns the window's input events into what a frame's Input holds. The mouse is one
// touch (finger 0, pressed, moved, released) and the pointer; real fingers are touches of their
// own (the lowest free finger ids); keys are held by name; gamepad axes pass through. Every press
// is seen for at least one frame: a press and release inside one frame is fed as Began in that
// frame and Ended in the next, so a quick click still reaches the UI. Positions are screen pixels,
// origin bottom-left.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

namespace furrow {

class Input;

class InputFeed {
public:
    // ---- the mouse (one touch, finger 0 when free) ----
    void mouseDown(glm::vec2 position);
    void mouseMove(glm::vec2 position);
    void mouseUp(glm::vec2 position);

    // ---- real fingers, by the device's own id ----
    void fingerDown(std::int64_t deviceFinger, glm::vec2 position);
    void fingerMove(std::int64_t deviceFinger, glm::vec2 position);
    void fingerUp(std::int64_t deviceFinger, glm::vec2 position);

    // ---- keys by name ("Left", "W", "Escape", ...) and axes ----
    // A key may be held by more than one source (the keyboard's Space and the gamepad's A): it
    // stays down until each one that pressed it has let go.
    void keyDown(const std::string& name);
    void keyUp(const std::string& name);
    void setAxis(const std::string& name, float value);

    // Every touch and key ends at once (the window lost focus, an ad card took over): the
    // touches are fed as Cancelled, the keys as released.
    void cancelAll();

    // Feeds one frame's input (beginFrame, touches, pointer, keys, axes) and moves on: began
    // touches become stationary, ended ones go.
    void feed(Input& input);

    // Whether any touch is down now (fed or not).
    bool anyTouchDown() const;
    glm::vec2 pointerPosition() const { return hover_; }

private:
    struct Contact {
        int fingerId = 0;
        glm::vec2 position{0.0f};
        glm::vec2 fedPosition{0.0f};
        bool fedBegan = false;
        bool released = false;
        bool cancelled = false;
    };
    struct Key {
        int holds = 0;  // sources holding it
        bool fedDown = false;
        bool released = false;
    };
    int freeFingerId() const;
    Contact* contact(std::int64_t source);

    // Contacts by source: -1 is the mouse, others are device fingers.
    std::map<std::int64_t, Contact> contacts_;
    std::map<std::string, Key> keys_;
    std::vector<std::string> keysToRelease_;
    std::vector<std::pair<std::string, float>> axes_;
    glm::vec2 hover_{0.0f};
};

}  // namespace furrow
