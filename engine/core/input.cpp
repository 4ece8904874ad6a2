/*
 * Turns device state into per-frame values: beginFrame clears the press and release edges, then
 * the setters raise them by comparing each new held state with the stored one.
 */
#include "engine/core/input.h"

#include <algorithm>

namespace furrow {

float Input::axis(const std::string& name) const {
    for (const auto& [n, v] : axes_)
        if (n == name) return v;
    return 0.0f;
}

void Input::beginFrame() {
    pointerDown_ = pointerUp_ = false;
    keysDown_.clear();
}

void Input::setPointer(glm::vec2 position, bool held) {
    pointer_ = position;
    if (held && !pointerHeld_) pointerDown_ = true;
    if (!held && pointerHeld_) pointerUp_ = true;
    pointerHeld_ = held;
}

void Input::setKey(const std::string& key, bool held) {
    // This test must run before keys_ changes, so a key fed as held on several frames counts as
    // pressed on the first alone.
    if (held && !keys_.count(key)) keysDown_.insert(key);
    if (held)
        keys_.insert(key);
    else
        keys_.erase(key);
}

void Input::setAxis(const std::string& name, float value) {
    value = std::clamp(value, -1.0f, 1.0f);
    for (auto& [n, v] : axes_)
        if (n == name) {
            v = value;
            return;
        }
    axes_.emplace_back(name, value);
}

}  // namespace furrow
