#pragma once
// The cargo bot's hands on the game's own controls, fed to the game once a frame:
//   - one finger on the drive lever (the Slider of GamePlayHandler::FSlider), pressed on the
//     lever's track where it shows the value asked for and slid along it: above the dead band
//     for gas, below neutral to brake or back up; lifted just above neutral to coast, so that the
//     lever springs back at once and lets every pedal go;
//   - the steering on the gamepad's "Horizontal" axis, which every steering scheme reads;
//   - a second finger that taps buttons (a press one frame, the release the next).
// Nothing else is written: no body, transform or pedal flag is touched.

#include <optional>

#include <glm/vec2.hpp>

#include "app/autoplay/cargo_driver.h"

namespace furrow {

class GameHost;
class Slider;

class CargoHands {
public:
    explicit CargoHands(GameHost& host) : host_(host) {}

    // What the lever finger does this frame: the lever (nullptr or off the screen: the finger
    // lifts) and what it is asked for.
    void lever(Slider* slider, LeverAsk ask);
    // The steering axis, -1..1.
    void steer(float value) { steer_ = value; }
    // Lifts the lever finger and centres the steering.
    void letGo(Slider* slider);
    // Taps this screen point (pixels, origin bottom-left): pressed in the next frame, released in
    // the one after. False while a tap is still under way.
    bool tap(glm::vec2 point);
    bool tapping() const { return tapPhase_ != TapPhase::None; }

    // Feeds the fingers and the axis to the game and runs one frame.
    void frame();

private:
    enum class TapPhase { None, Down, Up };
    struct Finger {
        bool down = false;  // on the glass after this frame
        glm::vec2 at{0.0f};
    };

    GameHost& host_;
    Finger leverFinger_;
    std::optional<glm::vec2> leverTo_;  // where the lever finger goes this frame
    bool leverLift_ = false;            // the lever finger lifts this frame
    float steer_ = 0.0f;
    TapPhase tapPhase_ = TapPhase::None;
    glm::vec2 tapAt_{0.0f};
};

}  // namespace furrow
