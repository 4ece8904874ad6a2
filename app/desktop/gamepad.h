#pragma once
// Gamepads through SDL's game controller API: the first one connected drives. Its left stick
// steers ("Horizontal"), the stick's forward tilt and the triggers drive ("Vertical": right
// trigger forward, left trigger back); the d-pad presses the arrow keys, A the handbrake (Space)
// and B, Back or Start the Escape key.

#include <map>
#include <string>
#include <vector>

struct _SDL_GameController;

namespace furrow {

class InputFeed;

class Gamepads {
public:
    Gamepads() = default;
    ~Gamepads();
    Gamepads(const Gamepads&) = delete;
    Gamepads& operator=(const Gamepads&) = delete;

    // Opens every controller already connected.
    void openAll();
    // A controller was plugged in (SDL device index) or pulled out (SDL instance id).
    void added(int deviceIndex);
    void removed(int instanceId);
    int count() const { return static_cast<int>(pads_.size()); }

    // Hands the driving pad's axes and buttons to the feed.
    void feed(InputFeed& input);

    // The axis values for a stick and triggers (each -1..1 or 0..1, SDL's raw range scaled), with
    // the stick's dead zone applied: exposed for tests.
    static float steering(float stickX);
    static float driving(float stickY, float rightTrigger, float leftTrigger);

private:
    std::vector<_SDL_GameController*> pads_;
    std::map<std::string, bool> held_;  // keys this pad holds down
};

}  // namespace furrow
