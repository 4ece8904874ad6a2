#pragma once
// IKControlLeft and IKControlRight: the hand and gaze placement of an animated figure (the driver
// on a steering wheel). Each sits beside the figure's Animator and answers its inverse-kinematics
// pass: with ikActive set, the head looks at lookObj and one hand (left or right) is put on its
// target's position and rotation at full weight; with ikActive clear, that hand's weights and the
// look-at weight go to 0. Both on one figure share the look-at: whichever runs later in the pass
// has the last word on it.

#include "engine/anim/animator.h"
#include "engine/core/behaviour.h"
#include "engine/core/handle.h"

namespace furrow {

class IKControlLeft final : public Behaviour, public AnimatorIKListener {
public:
    // Placement on or off.
    bool ikActive = false;
    // Left-hand target (none: the hand keeps its animated pose).
    Handle<Transform> leftHandObj;
    // Gaze target (none: the head keeps its animated pose).
    Handle<Transform> lookObj;

    // Takes the Animator of the own object.
    void start() override;
    void onAnimatorIK(int layerIndex) override;

    bool wantsTicks() const override { return false; }

    static void bind(TypeBuilder<IKControlLeft>& type);

protected:
    Handle<Animator> animator;  // found on the own object on the first frame
};

class IKControlRight final : public Behaviour, public AnimatorIKListener {
public:
    bool ikActive = false;
    // Right-hand target (none: the hand keeps its animated pose).
    Handle<Transform> rightHandObj;
    Handle<Transform> lookObj;

    void start() override;
    void onAnimatorIK(int layerIndex) override;

    bool wantsTicks() const override { return false; }

    static void bind(TypeBuilder<IKControlRight>& type);

protected:
    Handle<Animator> animator;
};

}  // namespace furrow
