#pragma once
// Player input as the behaviours read it during one frame: touches, the pointer (mouse or first
// finger), keys and gamepad axes. A runner feeds it before each frame.

#include <string>
#include <unordered_set>
#include <vector>

#include <glm/vec2.hpp>

namespace furrow {

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

struct Touch {
    int fingerId = 0;
    TouchPhase phase = TouchPhase::Began;
    glm::vec2 position{0.0f};  // pixels, origin bottom-left
    glm::vec2 deltaPosition{0.0f};
};

// Keys by name ("Left", "Right", "Up", "Down", "W", "A", "S", "D", "Space", "Escape", "F12", ...).
class Input {
public:
    // ---- read by behaviours ----
    const std::vector<Touch>& touches() const { return touches_; }
    int touchCount() const { return static_cast<int>(touches_.size()); }
    // Throws std::out_of_range for an index past touchCount().
    const Touch& touch(int index) const { return touches_.at(static_cast<std::size_t>(index)); }

    glm::vec2 pointerPosition() const { return pointer_; }
    bool pointerHeld() const { return pointerHeld_; }
    bool pointerPressedThisFrame() const { return pointerDown_; }
    bool pointerReleasedThisFrame() const { return pointerUp_; }

    bool keyHeld(const std::string& key) const { return keys_.count(key) != 0; }
    bool keyPressedThisFrame(const std::string& key) const { return keysDown_.count(key) != 0; }

    // Steering and throttle axes in -1..1 from the gamepad (0 when none).
    float axis(const std::string& name) const;
    // Device tilt, -1..1 left to right (the tilt steering scheme).
    float tilt() const { return tilt_; }

    // ---- fed by the runner ----
    // Clears the per-frame edges; call once before feeding a frame.
    void beginFrame();
    void setTouches(std::vector<Touch> touches) { touches_ = std::move(touches); }
    // Pointer state for this frame; edges are derived from the previous frame's held state.
    void setPointer(glm::vec2 position, bool held);
    void setKey(const std::string& key, bool held);
    void setAxis(const std::string& name, float value);
    void setTilt(float tilt) { tilt_ = tilt; }

private:
    std::vector<Touch> touches_;
    glm::vec2 pointer_{0.0f};
    bool pointerHeld_ = false, pointerDown_ = false, pointerUp_ = false;
    std::unordered_set<std::string> keys_, keysDown_;
    std::vector<std::pair<std::string, float>> axes_;
    float tilt_ = 0.0f;
};

}  // namespace furrow
