// The cargo bot's hands: the lever finger, the steering axis and a tapping finger.
#include "app/autoplay/cargo_hands.h"

#include <cmath>
#include <vector>

#include <glm/geometric.hpp>

#include "app/host.h"
#include "engine/core/input.h"
#include "engine/ui/slider.h"
#include "game/driving/game_play_handler.h"

namespace furrow {

namespace {

constexpr int kLeverFinger = 0;
constexpr int kTapFinger = 1;

// Lever values the finger holds: well into forward, well into reverse, and just above neutral,
// where a lever let go springs back to neutral in one step.
constexpr float kGasValue = lever::kDeadBand + 0.35f;
constexpr float kBelowNeutralValue = lever::kNeutral - 0.12f;
constexpr float kLiftValue = lever::kNeutral + lever::kGlide * 0.5f;
constexpr float kMovedUnderFinger = 0.05f;

}  // namespace

void CargoHands::lever(Slider* slider, LeverAsk ask) {
    leverTo_.reset();
    leverLift_ = false;
    const bool usable = slider && slider->isUsable();
    auto pointFor = [&](float value) -> std::optional<glm::vec2> {
        if (!usable) return std::nullopt;
        return slider->screenPointFor(value);
    };
    float value = kGasValue;
    switch (ask) {
        case LeverAsk::Gas:
            break;
        case LeverAsk::Brake:
        case LeverAsk::Reverse:
            value = kBelowNeutralValue;
            break;
        case LeverAsk::Coast:
            if (!leverFinger_.down) return;
            leverTo_ = pointFor(kLiftValue);
            leverLift_ = true;
            return;
    }
    const std::optional<glm::vec2> target = pointFor(value);
    // A lever that is not on the screen cannot be held.
    if (!target) {
        leverLift_ = leverFinger_.down;
        return;
    }
    // The finger lands on the handle where the lever stands and slides it from there.
    if (!leverFinger_.down) {
        leverTo_ = pointFor(slider->value());
        return;
    }
    // A lever the game moved under a finger that stayed put (to neutral, say) is let go, to be
    // taken again.
    const bool onTarget = glm::distance(leverFinger_.at, *target) < 1.0f;
    if (onTarget && std::fabs(slider->value() - value) > kMovedUnderFinger) {
        leverLift_ = true;
        return;
    }
    leverTo_ = target;
}

void CargoHands::letGo(Slider* slider) {
    lever(slider, LeverAsk::Coast);
    steer_ = 0.0f;
}

bool CargoHands::tap(glm::vec2 point) {
    if (tapPhase_ != TapPhase::None) return false;
    tapPhase_ = TapPhase::Down;
    tapAt_ = point;
    return true;
}

void CargoHands::frame() {
    std::vector<Touch> touches;
    Finger& f = leverFinger_;
    if (leverLift_ && f.down) {
        const glm::vec2 to = leverTo_.value_or(f.at);
        touches.push_back({kLeverFinger, TouchPhase::Ended, to, to - f.at});
        f.at = to;
        f.down = false;
    } else if (leverTo_) {
        if (!f.down) {
            touches.push_back({kLeverFinger, TouchPhase::Began, *leverTo_, {0.0f, 0.0f}});
        } else {
            const glm::vec2 delta = *leverTo_ - f.at;
            const TouchPhase phase =
                delta == glm::vec2(0.0f) ? TouchPhase::Stationary : TouchPhase::Moved;
            touches.push_back({kLeverFinger, phase, *leverTo_, delta});
        }
        f.at = *leverTo_;
        f.down = true;
    } else if (f.down) {
        touches.push_back({kLeverFinger, TouchPhase::Stationary, f.at, {0.0f, 0.0f}});
    }
    if (tapPhase_ == TapPhase::Down) {
        touches.push_back({kTapFinger, TouchPhase::Began, tapAt_, {0.0f, 0.0f}});
        tapPhase_ = TapPhase::Up;
    } else if (tapPhase_ == TapPhase::Up) {
        touches.push_back({kTapFinger, TouchPhase::Ended, tapAt_, {0.0f, 0.0f}});
        tapPhase_ = TapPhase::None;
    }
    leverTo_.reset();
    leverLift_ = false;

    Input& in = host_.world().input();
    in.beginFrame();
    in.setTouches(std::move(touches));
    in.setPointer(f.at, false);
    in.setAxis("Horizontal", steer_);
    host_.stepFrame();
}

}  // namespace furrow
