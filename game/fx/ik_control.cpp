// IKControlLeft and IKControlRight: hands on their targets, eyes on the gaze target.
#include "game/fx/ik_control.h"

#include "engine/core/registry.h"

namespace furrow {

namespace {

// One hand's and the gaze's goals for this pass.
void place(Animator* animator, IKGoal goal, bool ikActive, const Handle<Transform>& hand,
           const Handle<Transform>& look) {
    // The handle is empty until start() has found the Animator, so a pass that comes earlier
    // changes nothing.
    if (!animator) return;
    if (!ikActive) {
        animator->setIKPositionWeight(goal, 0.0f);
        animator->setIKRotationWeight(goal, 0.0f);
        animator->setLookAtWeight(0.0f);
        return;
    }
    // An empty gaze target leaves the look-at weight untouched instead of zeroing it, so this
    // control does not cancel a gaze that the other hand's control has set on the same Animator.
    if (const Transform* target = look.get()) {
        animator->setLookAtWeight(1.0f);
        animator->setLookAtPosition(target->position());
    }
    // Tested apart from the gaze, so either target may be empty while the other still takes
    // effect.
    if (const Transform* target = hand.get()) {
        animator->setIKPositionWeight(goal, 1.0f);
        animator->setIKRotationWeight(goal, 1.0f);
        animator->setIKPosition(goal, target->position());
        animator->setIKRotation(goal, target->rotation());
    }
}

}  // namespace

void IKControlLeft::bind(TypeBuilder<IKControlLeft>& type) {
    type FURROW_FIELDS(IKControlLeft, ikActive, leftHandObj, lookObj)
        .property("animator", [](const IKControlLeft& c) { return c.animator; })
        .needs([](const IKControlLeft& c, Needs& n) {
            // Declares the same component that start() looks up on the own object.
            n.component<Animator>(c.object().handle(), "animator");
        });
}

void IKControlLeft::start() {
    animator = getComponent<Animator>();
}

// The layer index is ignored: every call applies the same goals, whichever layer it is made for.
void IKControlLeft::onAnimatorIK(int) {
    place(animator.get(), IKGoal::LeftHand, ikActive, leftHandObj, lookObj);
}

void IKControlRight::bind(TypeBuilder<IKControlRight>& type) {
    type FURROW_FIELDS(IKControlRight, ikActive, rightHandObj, lookObj)
        .property("animator", [](const IKControlRight& c) { return c.animator; })
        .needs([](const IKControlRight& c, Needs& n) {
            n.component<Animator>(c.object().handle(), "animator");
        });
}

void IKControlRight::start() {
    animator = getComponent<Animator>();
}

// Shares place() with the left hand and differs only in the goal and the hand target, so a change
// to the placement rules there affects both.
void IKControlRight::onAnimatorIK(int) {
    place(animator.get(), IKGoal::RightHand, ikActive, rightHandObj, lookObj);
}

}  // namespace furrow
