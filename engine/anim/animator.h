#pragma once
// Animator: plays an animator controller (assets/anim/*.json) on its object's children: bool
// parameters drive transitions between states of keyframed local position, rotation and scale
// tracks. After the animation of a frame comes the inverse-kinematics pass: behaviours on the
// same object that implement AnimatorIKListener set hand and look-at goals, which are applied to
// the head and hand bones (child paths set on the Animator). The AnimationSystem evaluates every
// animator at the end of each frame (after the late frame ticks), with scaled game time.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/anim/anim_controller.h"
#include "engine/core/handle.h"
#include "engine/core/object.h"

namespace furrow {

class Registry;
void registerAnimTypes(Registry& registry);

enum class IKGoal { LeftHand, RightHand };

// Where a hand should be, and how much (0 = the animated pose, 1 = exactly at the goal).
struct IKTarget {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    float positionWeight = 0.0f;
    float rotationWeight = 0.0f;
};

struct LookAtTarget {
    glm::vec3 position{0.0f};
    float weight = 0.0f;
};

// Implemented by behaviours that place hands and gaze: called once per frame during the pass.
class AnimatorIKListener {
public:
    virtual ~AnimatorIKListener() = default;
    virtual void onAnimatorIK(int layerIndex) = 0;
};

class Animator final : public Component {
public:
    // ---- serialized fields ----
    AnimControllerRef controller;
    float speed = 1.0f;    // playback speed of every state (0 holds the pose), at least 0
    bool ikPass = true;    // whether the IK pass (and its callbacks) runs
    std::string headBone;  // child paths below this object ("Body/Neck/Head"); "" = none
    std::string leftHandBone;
    std::string rightHandBone;

    // ---- parameters ----
    // Sets a bool parameter; an unknown name is reported (object, name, controller) and ignored.
    void setBool(std::string_view name, bool value);
    // The parameter's value; false (and reported) for an unknown name.
    bool getBool(std::string_view name) const;
    bool hasParameter(std::string_view name) const;
    // Every parameter with its value, in the controller's order.
    const std::vector<std::pair<std::string, bool>>& parameters() const;

    // ---- states ----
    // Switches to the state at once, from its start. An unknown name is reported (object and
    // name) and the current state goes on.
    void play(std::string_view stateName);
    // The playing state's name; "" with no controller.
    const std::string& currentState() const;
    bool isInState(std::string_view name) const { return currentState() == name; }
    // Seconds into the playing state (wrapped for a loop, held at the length for a one-time play).
    float stateTime() const { return stateTime_; }
    // Plays completed (1.5 = halfway through the second loop; a one-time play stops at 1).
    float normalizedTime() const;
    // The loaded controller (an empty one when the field is empty or the file is bad).
    const AnimatorController& controllerData() const;

    // ---- inverse kinematics ----
    void setIKPosition(IKGoal goal, glm::vec3 worldPosition);
    void setIKRotation(IKGoal goal, glm::quat worldRotation);
    // Weights are clamped to 0..1.
    void setIKPositionWeight(IKGoal goal, float weight);
    void setIKRotationWeight(IKGoal goal, float weight);
    void setLookAtPosition(glm::vec3 worldPosition);
    void setLookAtWeight(float weight);
    // Goals keep their values from frame to frame until set again.
    const IKTarget& ikTarget(IKGoal goal) const;
    const LookAtTarget& lookAtTarget() const { return lookAt_; }

    // One frame: transitions, time, tracks, events, then the IK pass. The system calls it;
    // tests may too. dt is scaled game time in seconds.
    void evaluate(double dt);

    void awake() override;
    void onDestroy() override;
    bool wantsTicks() const override { return false; }

    static void bind(TypeBuilder<Animator>& type);

private:
    struct Binding {
        const AnimTrack* track = nullptr;
        Handle<SceneObject> target;
    };
    struct Bone {
        std::string path;  // as last resolved
        Handle<SceneObject> object;
        bool moved = false;  // the IK pass moved it: its animated pose is restored next frame
        glm::vec3 restPosition{0.0f};
        glm::quat restRotation{1.0f, 0.0f, 0.0f, 0.0f};
    };

    void ensureLoaded() const;
    void enter(int state);
    void bindTracks();
    bool takeTransition();
    bool conditionsHold(const AnimTransition& t) const;
    std::vector<const AnimEvent*> advance(float dt);
    void applyTracks();
    void fireEvents(const std::vector<const AnimEvent*>& events);
    void runIKPass();
    SceneObject* resolveBone(Bone& bone, const std::string& path, const char* role);
    void restoreBones();
    void reportUnknownParameter(std::string_view name) const;

    mutable std::shared_ptr<const AnimatorController> data_;
    mutable std::string loadedPath_;
    mutable std::vector<std::pair<std::string, bool>> params_;
    mutable int state_ = -1;
    float stateTime_ = 0.0f;
    double playedTime_ = 0.0;  // unwrapped time in the state, for exit times and normalizedTime
    bool entered_ = false;     // the state started this frame: events at its start still fire
    std::vector<Binding> bindings_;
    IKTarget hands_[2];
    LookAtTarget lookAt_;
    Bone head_, leftHand_, rightHand_;
};

}  // namespace furrow
