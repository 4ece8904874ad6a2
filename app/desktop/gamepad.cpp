// Reading the gamepad.
#include "app/desktop/gamepad.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "app/desktop/input_feed.h"

namespace furrow {

namespace {

constexpr float kDeadZone = 0.15f;

// Sint16 goes down to -32768, which divides to just below -1; the clamp brings it back into range.
float scaled(Sint16 raw) {
    return std::clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f);
}

// Stretches what lies beyond the dead zone over the whole range, so the value grows from 0 at the
// edge instead of jumping: 0.15 gives 0, 0.575 gives 0.5 and 1 gives 1, with the sign kept.
float outsideDeadZone(float v) {
    if (std::fabs(v) < kDeadZone) return 0.0f;
    return std::copysign((std::fabs(v) - kDeadZone) / (1.0f - kDeadZone), v);
}

struct ButtonKey {
    SDL_GameControllerButton button;
    const char* key;
};
// Three buttons share "Escape"; feed() collects held keys by name, so pressing two of them
// together is still one press.
constexpr ButtonKey kButtons[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, "Left"}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, "Right"},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, "Up"},     {SDL_CONTROLLER_BUTTON_DPAD_DOWN, "Down"},
    {SDL_CONTROLLER_BUTTON_A, "Space"},        {SDL_CONTROLLER_BUTTON_B, "Escape"},
    {SDL_CONTROLLER_BUTTON_BACK, "Escape"},    {SDL_CONTROLLER_BUTTON_START, "Escape"},
};

}  // namespace

Gamepads::~Gamepads() {
    for (SDL_GameController* p : pads_) SDL_GameControllerClose(p);
}

void Gamepads::openAll() {
    for (int i = 0; i < SDL_NumJoysticks(); ++i) added(i);
}

// An added event can announce a controller that openAll() has already opened. The instance id,
// unlike the device index, identifies it, so it is not opened twice.
void Gamepads::added(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) return;
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    for (SDL_GameController* p : pads_)
        if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(p)) == id) return;
    if (SDL_GameController* p = SDL_GameControllerOpen(deviceIndex)) pads_.push_back(p);
}

// When the front pad goes, the next in the list drives, and the following feed() lifts keys only
// the old one held.
void Gamepads::removed(int instanceId) {
    std::erase_if(pads_, [&](SDL_GameController* p) {
        if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(p)) != instanceId) return false;
        SDL_GameControllerClose(p);
        return true;
    });
}

float Gamepads::steering(float stickX) {
    return outsideDeadZone(stickX);
}

float Gamepads::driving(float stickY, float rightTrigger, float leftTrigger) {
    // SDL's stick y grows downwards; forward is up.
    float v = -outsideDeadZone(stickY);
    // The left trigger is applied last and wins: right at 1 and left at 0.5 give -0.5.
    if (rightTrigger > kDeadZone) v = std::max(v, rightTrigger);
    if (leftTrigger > kDeadZone) v = std::min(v, -leftTrigger);
    return std::clamp(v, -1.0f, 1.0f);
}

void Gamepads::feed(InputFeed& input) {
    SDL_GameController* pad = pads_.empty() ? nullptr : pads_.front();
    float h = 0.0f, v = 0.0f;
    std::map<std::string, bool> held;
    if (pad) {
        h = steering(scaled(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX)));
        v = driving(scaled(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY)),
                    scaled(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT)),
                    scaled(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT)));
        for (const ButtonKey& b : kButtons)
            if (SDL_GameControllerGetButton(pad, b.button)) held[b.key] = true;
    }
    // Set even without a pad, so the axes fall back to 0 when it is unplugged.
    input.setAxis("Horizontal", h);
    input.setAxis("Vertical", v);
    // Only changes are passed on, because keyDown() counts holds: repeating it each frame would
    // leave a count that one keyUp() cannot bring to zero.
    for (const auto& [key, down] : held)
        if (!held_.count(key)) input.keyDown(key);
    for (const auto& [key, down] : held_)
        if (!held.count(key)) input.keyUp(key);
    held_ = std::move(held);
}

}  // namespace furrow
