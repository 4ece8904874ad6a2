// GamePlayHandler: the drive lever, the camera button, horns, radio and the two toggles.
#include <string>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/ui/slider.h"
#include "game/driving/game_play_handler.h"
#include "game/driving/game_play_internal.h"
#include "game/frontend/sound_manager.h"
#include "game/state/global_script.h"
#include "services/vehicle/driving_controls.h"
#include "services/vehicle/vehicle_controller.h"

namespace furrow {

namespace {

// Turns the player's input on the game canvas into vehicle, sound and lighting changes. The
// pointer handlers only record whether the lever is held; Custom() passes that and the slider's
// value to lever::step(), which works out the result without touching the scene, and
// applyLeverStep() writes it to the slider, pedals and vehicle. The button handlers act directly,
// and the two toggles take their current state from which child of the button is showing.
constexpr int kForward = 1;
constexpr double kRadioPanelSeconds = 4.0;
// Wheel-drive toggle: child 1 showing is all-wheel drive, child 0 front-wheel drive.
constexpr float kAllWheelTorqueRpm = 800.0f;
constexpr float kFrontWheelTorqueRpm = 1500.0f;

// Keep leaves the pedal as it was, so a step changes only the pedals it has decided on.
void write(const Handle<SceneObject>& pedal, lever::Pedal change) {
    if (change == lever::Pedal::Keep) return;
    pedal->requireComponent<PedalControl>().pressed = change == lever::Pedal::Press;
}

void releaseAll(lever::Step& s) {
    s.gas = s.brake = s.reverse = lever::Pedal::Release;
}

}  // namespace

// Works in two stages: a released lever first glides towards neutral, then the resulting value
// decides the pedals. Later assignments override earlier ones, so the order of the tests matters.
lever::Step lever::step(float value, bool pressing) {
    Step s;
    s.value = value;
    s.pressing = pressing;
    float& v = s.value;
    // Spring-back of a released lever, one glide step towards neutral with the brake on.
    if (!pressing) {
        // Full is left out of the glide, so a lever pushed all the way stays there after release.
        if (v > kNeutral && v < kFull) {
            v -= kGlide;
            s.brake = Pedal::Press;
            // Stops an overshoot at exactly neutral. The equality tests below depend on this, and
            // without it the lever could swing from one side to the other.
            if (v <= kNeutral) v = kNeutral;
        }
        if (v < kNeutral) {
            v += kGlide;
            s.brake = Pedal::Press;
            if (v >= kNeutral) {
                v = kNeutral;
                // Coming back from reverse also selects forward again; a glide down from above
                // neutral leaves the direction alone.
                s.forward = true;
                releaseAll(s);
            }
        }
    }
    // Also clears the brake that the glide set, once the lever has arrived.
    if (v == kNeutral) releaseAll(s);
    if (v == kFull) {
        // Treats full as held even with no pointer on it. applyLeverStep() stores this in the
        // handler, so the gas stays on.
        s.pressing = true;
        s.gas = Pedal::Press;
    }
    if (!s.pressing) return s;
    // A held value above neutral but not above kDeadBand matches none of these branches, so the
    // pedals keep the values a new Step starts with.
    if (v > kDeadBand) {
        s.gas = Pedal::Press;
        s.brake = s.reverse = Pedal::Release;
    } else if (v == kNeutral) {
        s.brake = Pedal::Press;
        s.gas = s.reverse = Pedal::Release;
        s.forward = true;
        // Reached only while the lever counts as held; a released lever resting at neutral
        // returned above with all pedals released and no hold.
        s.hold = true;
    } else if (v < kNeutral) {
        s.reverse = Pedal::Press;
        s.gas = s.brake = Pedal::Release;
    }
    return s;
}

// ---- drive lever ----

void GamePlayHandler::Custom() {
    applyLeverStep(lever::step(FSlider->value(), pressing));
}

void GamePlayHandler::applyLeverStep(const lever::Step& s) {
    if (s.value != FSlider->value()) FSlider->setValue(s.value);
    // Written back because the step may have turned it on at full; the next Custom() reads it.
    pressing = s.pressing;
    write(Gas, s.gas);
    write(brake, s.brake);
    write(reversebrake, s.reverse);
    if (s.forward) carController->setDirection(kForward);
    if (s.hold) {
        carController->setHandbrakeInput(lever::kHoldHandbrake);
        carController->setEngineRPM(0.0f);
        carController->setThrottleInput(0.0f);
    }
}

void GamePlayHandler::OnPointerDown() {
    pressing = true;
}

void GamePlayHandler::OnPointerUp() {
    pressing = false;
}

void GamePlayHandler::OnPointerDrag() {
    pressing = true;
}

void GamePlayHandler::onEndDrag() {
    pressing = false;
}

// ---- buttons of the game canvas ----

void GamePlayHandler::ChangeCamera() {
    SceneObject& camera = selectedVehicle().child(0);
    if (camera.activeSelf()) {
        logLine("CameraOff");
        camera.setActive(false);
    } else {
        camera.setActive(true);
    }
}

void GamePlayHandler::PlayHorn1() {
    SoundManager::Instance->Play(entryOf(Sounds, 0, *this, "Sounds"));
}

void GamePlayHandler::PlayHorn2() {
    SoundManager::Instance->Play(entryOf(Sounds, 1, *this, "Sounds"));
}

// Opens the panel and leaves closing it to the timer in MusicType().
void GamePlayHandler::Radio() {
    radio->child(0).setActive(true);
    startRoutine(MusicType());
}

Routine GamePlayHandler::MusicType() {
    co_await waitSeconds(kRadioPanelSeconds);
    radio->child(0).setActive(false);
}

void GamePlayHandler::Music1() {
    SoundManager::Instance->PlayMusic(entryOf(Music, 0, *this, "Music"));
    logLine("Music 1");
}

void GamePlayHandler::Music2() {
    logLine("Music 2");
    SoundManager::Instance->PlayMusic(entryOf(Music, 1, *this, "Music"));
}

void GamePlayHandler::StopMusic() {
    logLine("No Music");
    SoundManager::Instance->PauseMusic();
}

void GamePlayHandler::WheelDriveButton() {
    // Read before either child changes, because both children and both vehicle settings follow
    // from it. With child 0 showing, a press shows child 1 and sets all-wheel drive with 800; the
    // next press goes back to front-wheel drive with 1500.
    const bool wasFront = wheelDriveButton->child(0).activeSelf();
    wheelDriveButton->child(0).setActive(!wasFront);
    wheelDriveButton->child(1).setActive(wasFront);
    VehicleController& vehicle = selectedVehicle().requireComponent<VehicleController>();
    vehicle.wheelDrive = wasFront ? WheelDrive::All : WheelDrive::Front;
    vehicle.maxEngineTorqueAtRPM = wasFront ? kAllWheelTorqueRpm : kFrontWheelTorqueRpm;
}

void GamePlayHandler::DaynNightButton() {
    // Child 0 showing means day, so a press then shows child 1 and applies the night sky and
    // intensity.
    const bool wasDay = daynNightButton->child(0).activeSelf();
    daynNightButton->child(0).setActive(!wasDay);
    daynNightButton->child(1).setActive(wasDay);
    if (wasDay) {
        driving_detail::setSkyAndSun(*this, night_Skybox, driving_detail::kNightIntensity);
    } else {
        driving_detail::setSkyAndSun(*this, day_Skybox, driving_detail::kDayIntensity);
    }
}

}  // namespace furrow
