#pragma once
// Small behaviours on the props of the driving levels, each reacting to one trigger contact:
// Loader and GarageParticl switch an object on when a tagged object passes, animchild switches a
// figure's animation by the passing object's tag, GateControl starts the screen transition.

#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"

namespace furrow {

class Animator;
struct Contact;

// When the player's vehicle enters its trigger, switches on child 0 of its own child 0.
class Loader final : public Behaviour {
public:
    void onTriggerEnter(const Contact& contact) override;
    bool wantsTicks() const override { return false; }

    static void bind(TypeBuilder<Loader>& type);
};

// When an object tagged "garagepartical" enters its trigger, shows the particles.
class GarageParticl final : public Behaviour {
public:
    void onTriggerEnter(const Contact& contact) override;
    bool wantsTicks() const override { return false; }

    static void bind(TypeBuilder<GarageParticl>& type);

private:
    // The particle object to show (set by the scene).
    Handle<SceneObject> Gparticl;
};

// A figure that rolls or walks as objects tagged "animchange" or "walk" pass its trigger. The
// passing object's tag is taken away for 3 s so that it cannot switch the figure again meanwhile.
// One object is remembered at a time: a second one passing within the 3 s keeps the first one's
// tag away for good.
class animchild final : public Behaviour {
public:
    // The figure's animator, with the bool parameters "roll" and "walk".
    Handle<Animator> animGarage;
    // The object whose tag was last taken away, and that tag (set by the behaviour itself).
    Handle<SceneObject> tagChange;
    std::string gettag;

    void onTriggerEnter(const Contact& contact) override;
    // Gives tagChange its tag back; reached by the delayed call "wait", 3 s after a switch.
    void wait();
    bool wantsTicks() const override { return false; }

    static void bind(TypeBuilder<animchild>& type);

private:
    void takeTag(SceneObject& passer, bool roll);
};

// When the player's vehicle enters its trigger, starts the transition-in of the screen
// transition on TransitionGameobject.
class GateControl final : public Behaviour {
public:
    Handle<SceneObject> TransitionGameobject;

    void onTriggerEnter(const Contact& contact) override;
    bool wantsTicks() const override { return false; }

    static void bind(TypeBuilder<GateControl>& type);
};

}  // namespace furrow
