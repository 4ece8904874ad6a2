#pragma once
// PlayerControl: a vehicle of the jam yard. It lies on one axis (screen horizontal or vertical)
// and, once the player has swiped it along that axis, drives that way in physics ticks at its
// speed until its look-ahead ray finds a vehicle or an obstacle (stop sound) or the yard border
// hands it over to its path follower.

#include "engine/core/behaviour.h"
#include "engine/core/contact.h"
#include "engine/core/handle.h"
#include "services/gestures/gesture_service.h"

namespace furrow {

class AudioSource;
class Rigidbody;

class PlayerControl : public Behaviour {
public:
    // ---- scene fields ----
    bool Horizontal = false;  // the axis runs along the screen's horizontal (left/right swipes)
    bool right = false;       // horizontal vehicle: its forward points to screen right
    bool up = false;          // vertical vehicle: its forward points to screen up
    float speed = 10.0f;      // world units per second
    int dir = 0;              // +1 forward, -1 backward, 0 none

    // How far past the vehicle's front (or its back, when backing up) the look-ahead reaches.
    static constexpr float kLookAhead = 1.0f;

    // Stops the vehicle: no driving, not selected, the stop sound plays, the driving sound ends.
    void Reset();

    // ---- state, for the scene tools ----
    bool driving() const { return Swipe; }
    bool selected() const { return LerpStart; }
    // The length of this tick's look-ahead ray from the pivot: to the collider's end that way,
    // plus kLookAhead.
    float lookAheadLength(int sign) const;

    void onEnable() override;
    void onDisable() override;
    void start() override;
    void fixedUpdate() override;
    void onCollisionEnter(const Contact& contact) override;
    void onTriggerEnter(const Contact& contact) override;

    static void bind(TypeBuilder<PlayerControl>& type);

private:
    void onSwipeStart(const SwipeGesture& gesture);
    void onSwipe(const SwipeGesture& gesture);
    void onSwipeEnd(const SwipeGesture& gesture);
    void CheckForHit();

    bool Swipe = false;                // driving
    bool LerpStart = false;            // the swipe in progress began on this vehicle
    Handle<AudioSource> audioSource;   // the driving sound, on this vehicle
    Handle<AudioSource> audioSource2;  // the stop sound, on "AudioManager2"
    Handle<Rigidbody> rb;
    SwipeToken token_;
};

}  // namespace furrow
