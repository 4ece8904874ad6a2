// The level props: Loader, GarageParticl, animchild and GateControl.
#include "game/driving/level_props.h"

#include "engine/anim/animator.h"
#include "engine/core/contact.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/registry.h"
#include "game/state/tags.h"
#include "services/effects/screen_transition.h"

namespace furrow {

namespace {

// Lets props of a level react when a tagged object enters their trigger, by switching on an
// object, changing a figure's animation or starting a screen transition. Each handler filters on
// the tag first and then uses its references without testing them, relying on the needs declared
// in the matching bind. Only animchild keeps state between calls: the passer and its tag, held
// until the delayed wait.
constexpr double kTagBackSeconds = 3.0;

}  // namespace

// ---- Loader ----

void Loader::bind(TypeBuilder<Loader>& type) {
    // The trigger handler walks child(0).child(0) untested, so that path is demanded here.
    type.needs([](const Loader& l, Needs& n) { n.child(l.object().handle(), {0, 0}, "(object)"); });
}

void Loader::onTriggerEnter(const Contact& contact) {
    if (touches(contact, tags::kPlayer)) object().child(0).child(0).setActive(true);
}

// ---- GarageParticl ----

void GarageParticl::bind(TypeBuilder<GarageParticl>& type) {
    type FURROW_FIELDS(GarageParticl, Gparticl) FURROW_REQUIRED(GarageParticl, Gparticl);
}

void GarageParticl::onTriggerEnter(const Contact& contact) {
    if (!touches(contact, tags::kGarageParticle)) return;
    logLine("partical");
    Gparticl->setActive(true);
}

// ---- animchild ----

void animchild::bind(TypeBuilder<animchild>& type) {
    type FURROW_FIELDS(animchild, animGarage, tagChange, gettag) FURROW_OPS(animchild, wait)
        FURROW_REQUIRED(animchild, animGarage);
}

void animchild::onTriggerEnter(const Contact& contact) {
    if (touches(contact, tags::kAnimChange)) takeTag(*contact.other, true);
    // Tested again: an object whose tag was just taken is "untag" by now.
    if (touches(contact, tags::kWalk)) takeTag(*contact.other, false);
}

// Sets both parameters to opposite values, so a change to rolling also ends walking and the
// reverse.
void animchild::takeTag(SceneObject& passer, bool roll) {
    tagChange = passer.handle();
    // The tag must be read before the next line overwrites it, or wait would give back "untag".
    gettag = passer.tag();
    passer.setTag(tags::kUntag);
    animGarage->setBool("roll", roll);
    animGarage->setBool("walk", !roll);
    // Called by name, so the string has to match the operation listed in bind.
    invoke("wait", kTagBackSeconds);
}

void animchild::wait() {
    // An object destroyed meanwhile has no tag to get back.
    if (SceneObject* passer = tagChange.get()) passer->setTag(gettag);
}

// ---- GateControl ----

void GateControl::bind(TypeBuilder<GateControl>& type) {
    type FURROW_FIELDS(GateControl, TransitionGameobject)
        FURROW_REQUIRED(GateControl, TransitionGameobject)
            .needs([](const GateControl& gate, Needs& n) {
                // A set reference is not enough: the object must also carry the ScreenTransition
                // that the trigger starts.
                n.component<ScreenTransition>(gate.TransitionGameobject, "TransitionGameobject");
            });
}

void GateControl::onTriggerEnter(const Contact& contact) {
    if (touches(contact, tags::kPlayer)) ScreenTransition::startTransitionIn(*TransitionGameobject);
}

}  // namespace furrow
