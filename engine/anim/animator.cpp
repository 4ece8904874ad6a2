// Animator: state playback, transitions, events and the IK pass.
#include "engine/anim/animator.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/animation_system.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace furrow {

namespace {

// Animator.SetTrue "GateTrigger" and Animator.SetFalse "GateTrigger": a scene binding or a
// scenario sets one bool parameter by name.
struct AnimatorOps {
    // Plays a controller's states on an object's transforms and exposes that to scenes through the
    // registry. AnimationSystem::frameEnd calls evaluate, which undoes the last IK changes, takes
    // a transition, advances time, writes the tracks, calls event methods and then runs the IK
    // pass. Loading, play() and transitions all change state through enter(), which resets the
    // clock and the track bindings. The state and parameter accessors load the controller on first
    // use, and each animator has its own copy of the parameter values.
    static void setTrue(Animator& a, const Value& name) { a.setBool(text(name), true); }
    static void setFalse(Animator& a, const Value& name) { a.setBool(text(name), false); }
    static void play(Animator& a, const Value& name) { a.play(text(name)); }
    static std::string text(const Value& v) {
        std::string s;
        ValueTraits<std::string>::from(v, s, "parameter");
        return s;
    }
};

// `.parameters.GateTrigger` reads one parameter: the parameters as a record of bools.
Value parametersOf(const Component& c) {
    ValueRecord record;
    for (const auto& [name, value] : static_cast<const Animator&>(c).parameters())
        record.emplace_back(name, Value(value));
    return record;
}

}  // namespace

void Animator::bind(TypeBuilder<Animator>& type) {
    type FURROW_FIELDS(Animator, controller, speed, ikPass, headBone, leftHandBone, rightHandBone);
    type.property(
            "state", [](const Animator& a) { return a.currentState(); },
            [](Animator& a, const std::string& s) { a.play(s); })
        .property("stateTime", [](const Animator& a) { return a.stateTime(); })
        .property("normalizedTime", [](const Animator& a) { return a.normalizedTime(); });
    PropertyInfo params;
    params.name = "parameters";
    params.type = FieldType{Kind::Record};
    params.get = parametersOf;
    type.info().properties.push_back(std::move(params));
    for (auto [name, fn] :
         {std::pair{"SetTrue", &AnimatorOps::setTrue},
          std::pair{"SetFalse", &AnimatorOps::setFalse}, std::pair{"Play", &AnimatorOps::play}}) {
        type.info().operations.push_back(
            {name, Kind::Text,
             [fn = fn](Component& c, const Value& v) { fn(static_cast<Animator&>(c), v); }});
    }
}

namespace {

// Stands in when no controller is named, so data_ can be dereferenced after ensureLoaded. It has
// no states, so evaluate skips playback.
const std::shared_ptr<const AnimatorController>& emptyController() {
    static const auto empty = std::make_shared<const AnimatorController>();
    return empty;
}

// NaN and infinity become 0, so a broken weight switches the goal off; 2.5 becomes 1.
float unit(float w) {
    return std::isfinite(w) ? std::clamp(w, 0.0f, 1.0f) : 0.0f;
}

// Slot 0 is the left hand and 1 the right; runIKPass pairs the slots with the bones in that order.
int goalIndex(IKGoal g) {
    return g == IKGoal::LeftHand ? 0 : 1;
}

// Whether an event at time `at` of a state `length` long lies in the play span (from, to],
// measured in unwrapped seconds (a loop passes each event once per round).
bool passes(double at, double from, double to, double length, bool loop) {
    // For a loop, k is the first round in which the event comes after `from`. With length 2, an
    // event at 0.5 and a span from 1.9 to 2.6, k = floor(0.7) + 1 = 1, so the event falls at 2.5
    // and is passed. At exactly `from`, k moves one round on, so an event is not repeated.
    if (!loop || length <= 0.0) return at > from && at <= to;
    double k = std::floor((from - at) / length) + 1.0;
    return at + k * length <= to;
}

}  // namespace

// ---- loading ----

// Loading is lazy, on the first call of any accessor (components are never const objects), and
// again whenever the controller field names another file.
void Animator::ensureLoaded() const {
    if (data_ && loadedPath_ == controller.path) return;
    data_ = controller.empty() ? emptyController()
                               : world().service<AnimationSystem>().controller(controller.path);
    loadedPath_ = controller.path;
    // A copy, so setBool affects this animator and not others sharing the controller. Naming
    // another file resets the values to that file's initial ones.
    params_ = data_->parameters;
    state_ = data_->defaultState;
    // Also clears bindings_, whose track pointers lead into the previous controller's data.
    const_cast<Animator*>(this)->enter(state_);
}

const AnimatorController& Animator::controllerData() const {
    ensureLoaded();
    return *data_;
}

void Animator::awake() {
    world().service<AnimationSystem>().track(*this);
    ensureLoaded();
}

void Animator::onDestroy() {
    if (AnimationSystem* s = world().findService<AnimationSystem>()) s->untrack(*this);
}

// ---- parameters ----

void Animator::reportUnknownParameter(std::string_view name) const {
    world().reportError(anim_errc::kUnknownParameter,
                        describe() + ": no bool parameter \"" + std::string(name) + "\" in " +
                            (controller.empty() ? "its (empty) controller" : controller.path));
}

// Changes the value and nothing else; transitions look at it in the next evaluate.
void Animator::setBool(std::string_view name, bool value) {
    ensureLoaded();
    for (auto& [n, v] : params_)
        if (n == name) {
            v = value;
            return;
        }
    reportUnknownParameter(name);
}

bool Animator::getBool(std::string_view name) const {
    ensureLoaded();
    for (const auto& [n, v] : params_)
        if (n == name) return v;
    reportUnknownParameter(name);
    return false;
}

bool Animator::hasParameter(std::string_view name) const {
    ensureLoaded();
    return std::any_of(params_.begin(), params_.end(),
                       [&](const auto& p) { return p.first == name; });
}

const std::vector<std::pair<std::string, bool>>& Animator::parameters() const {
    ensureLoaded();
    return params_;
}

// ---- states ----

void Animator::play(std::string_view stateName) {
    ensureLoaded();
    int index = data_->stateIndex(stateName);
    if (index < 0) {
        world().reportError(anim_errc::kUnknownState,
                            describe() + ": no state \"" + std::string(stateName) + "\" in " +
                                (controller.empty() ? "its (empty) controller" : controller.path));
        return;
    }
    // Playing the current state again restarts it from 0. Conditions and exit times are not
    // consulted.
    enter(index);
}

const std::string& Animator::currentState() const {
    static const std::string none;
    ensureLoaded();
    return state_ >= 0 ? data_->states[static_cast<std::size_t>(state_)].name : none;
}

float Animator::normalizedTime() const {
    ensureLoaded();
    if (state_ < 0) return 0.0f;
    double length = data_->states[static_cast<std::size_t>(state_)].length;
    // Counts rounds in a looping state: 5 s played of a 2 s state gives 2.5. A state without
    // length counts as finished.
    return length > 0.0 ? static_cast<float>(playedTime_ / length) : 1.0f;
}

// No pose is written here. evaluate sees the empty bindings and resolves the new state's tracks,
// and entered_ lets events at time 0 fire.
void Animator::enter(int state) {
    state_ = state;
    stateTime_ = 0.0f;
    playedTime_ = 0.0;
    entered_ = true;
    bindings_.clear();
}

bool Animator::conditionsHold(const AnimTransition& t) const {
    for (const AnimCondition& c : t.conditions) {
        int i = data_->parameterIndex(c.parameter);
        // The index comes from data_ but is used on params_, so both lists must keep the same
        // order. A transition without conditions passes.
        if (i < 0 || params_[static_cast<std::size_t>(i)].second != c.value) return false;
    }
    return true;
}

// The first open transition in file order wins, and one call takes at most one.
bool Animator::takeTransition() {
    for (const AnimTransition& t : data_->transitions) {
        if (t.from != state_ && t.from != -1) continue;
        if (t.from == -1 && t.to == state_) continue;
        if (!conditionsHold(t)) continue;
        // playedTime_ still stands where the last advance left it. With length 2 and an exit time
        // of 0.5, this opens once 1 s has been played. The small margin keeps float rounding from
        // delaying it by a frame.
        if (t.exitTime && normalizedTime() + 1e-6f < *t.exitTime) continue;
        enter(t.to);
        return true;
    }
    return false;
}

void Animator::bindTracks() {
    bindings_.clear();
    const AnimState& s = data_->states[static_cast<std::size_t>(state_)];
    for (const AnimTrack& track : s.tracks) {
        SceneObject* target = track.path.empty() ? &object() : object().findChild(track.path);
        if (!target)
            world().reportError(anim_errc::kMissingPath,
                                describe() + ": track path \"" + track.path + "\" of state \"" +
                                    s.name + "\" finds no object below " + object().path());
        // Added even without a target, so bindings_ is not empty and the missing path is not
        // searched for and reported on every evaluate. applyTracks skips such entries.
        bindings_.push_back({&track, target ? target->handle() : Handle<SceneObject>()});
    }
}

std::vector<const AnimEvent*> Animator::advance(float dt) {
    const AnimState& s = data_->states[static_cast<std::size_t>(state_)];
    // The span excludes its start, so the first one after entering begins just below 0 to include
    // events at 0.
    double from = entered_ ? -1e-9 : playedTime_;
    entered_ = false;
    double length = s.length;
    playedTime_ += static_cast<double>(dt) * s.speed;
    // A state that does not loop stops at its length. Later spans are then empty, so its last
    // events do not fire again.
    if (!s.loop || length <= 0.0) playedTime_ = std::min(playedTime_, length);
    double to = playedTime_;
    // playedTime_ stays unwrapped for exit times and events; only the sampling time wraps: 5 s in
    // a 2 s loop samples at 1 s.
    stateTime_ = static_cast<float>(s.loop && length > 0.0 ? std::fmod(to, length) : to);

    std::vector<const AnimEvent*> fired;
    for (const AnimEvent& e : s.events)
        if (passes(e.time, from, to, length, s.loop)) fired.push_back(&e);
    return fired;
}

void Animator::applyTracks() {
    for (const Binding& b : bindings_) {
        SceneObject* target = b.target.get();
        if (!target) continue;
        Transform& t = target->transform();
        glm::vec3 v = b.track->sample(stateTime_);
        switch (b.track->property) {
            case TrackProperty::Position:
                t.setLocalPosition(v);
                break;
            case TrackProperty::Rotation:
                // The angles were interpolated one by one, so keys of 350 and 10 pass through 180
                // and not through 0.
                t.setLocalEulerAngles(v);
                break;
            case TrackProperty::Scale:
                t.setLocalScale(v);
                break;
        }
    }
}

void Animator::fireEvents(const std::vector<const AnimEvent*>& events) {
    if (events.empty()) return;
    // The state's and methods' names are copied before any call, because a handler may call play()
    // or switch the controller, changing state_ or data_.
    std::string stateName = data_->states[static_cast<std::size_t>(state_)].name;
    std::vector<std::string> methods;
    for (const AnimEvent* e : events) methods.push_back(e->method);
    for (const std::string& method : methods) {
        // Ids, not pointers, since a handler may add or remove components; each id is resolved
        // again just before its call.
        std::vector<std::uint64_t> receivers;
        for (const auto& c : object().components())
            if (c->type() && c->type()->operation(method)) receivers.push_back(c->id());
        if (receivers.empty())
            world().reportError(anim_errc::kNoReceiver, describe() + ": animation event \"" +
                                                            method + "\" of state \"" + stateName +
                                                            "\" has no receiver on the object");
        for (std::uint64_t id : receivers)
            if (Component* c = Handle<Component>::fromId(id).get())
                world().guard("animation event", c, [&] { callOperation(*c, method); });
    }
}

// The order matters. Bones go back first, so IK offsets do not pile up on bones that no track
// writes, and are released when ikPass is off. The transition comes before advance, so a new state
// shows in the same frame. Events follow the pose, and IK comes last, or the tracks would
// overwrite it.
void Animator::evaluate(double dt) {
    ensureLoaded();
    restoreBones();
    if (state_ >= 0) {
        takeTransition();
        if (bindings_.empty()) bindTracks();
        // Negative time or speed counts as 0, so playback does not run backwards.
        auto events = advance(static_cast<float>(std::max(0.0, dt) * std::max(0.0f, speed)));
        applyTracks();
        fireEvents(events);
    }
    if (ikPass) runIKPass();
}

// ---- inverse kinematics ----

void Animator::setIKPosition(IKGoal goal, glm::vec3 p) {
    hands_[goalIndex(goal)].position = p;
}
void Animator::setIKRotation(IKGoal goal, glm::quat r) {
    // Normalized because the slerp in runIKPass expects unit quaternions.
    hands_[goalIndex(goal)].rotation = glm::normalize(r);
}
void Animator::setIKPositionWeight(IKGoal goal, float w) {
    hands_[goalIndex(goal)].positionWeight = unit(w);
}
void Animator::setIKRotationWeight(IKGoal goal, float w) {
    hands_[goalIndex(goal)].rotationWeight = unit(w);
}
void Animator::setLookAtPosition(glm::vec3 p) {
    lookAt_.position = p;
}
void Animator::setLookAtWeight(float w) {
    lookAt_.weight = unit(w);
}
const IKTarget& Animator::ikTarget(IKGoal goal) const {
    return hands_[goalIndex(goal)];
}

// Keeps the found object while the path is the same and the object exists, and otherwise searches
// again. An empty path means no bone and is not reported. evaluate restores moved bones first, so
// replacing the handle here does not strand a changed one.
SceneObject* Animator::resolveBone(Bone& bone, const std::string& path, const char* role) {
    if (path.empty()) return nullptr;
    if (bone.path == path) {
        if (SceneObject* o = bone.object.get()) return o;
    }
    bone.path = path;
    SceneObject* found = object().findChild(path);
    bone.object = found ? found->handle() : Handle<SceneObject>();
    if (!found)
        world().reportError(anim_errc::kMissingPath, describe() + ": " + role + " bone \"" + path +
                                                         "\" finds no object below " +
                                                         object().path());
    return found;
}

void Animator::restoreBones() {
    for (Bone* b : {&head_, &leftHand_, &rightHand_}) {
        if (!b->moved) continue;
        b->moved = false;
        if (SceneObject* o = b->object.get()) {
            o->transform().setLocalPosition(b->restPosition);
            o->transform().setLocalRotation(b->restRotation);
        }
    }
}

namespace {

// Must run before the first change to a bone. The flag keeps a later call from storing an already
// adjusted pose as the rest pose.
void remember(SceneObject& o, bool& moved, glm::vec3& position, glm::quat& rotation) {
    if (moved) return;
    position = o.transform().localPosition();
    rotation = o.transform().localRotation();
    moved = true;
}

}  // namespace

void Animator::runIKPass() {
    // Listeners run first because they may set the goals and weights used below. Ids are collected
    // up front, as a listener may change the component list.
    std::vector<std::uint64_t> listeners;
    for (const auto& c : object().components())
        if (dynamic_cast<AnimatorIKListener*>(c.get())) listeners.push_back(c->id());
    for (std::uint64_t id : listeners) {
        Component* c = Handle<Component>::fromId(id).get();
        if (!c || !c->isActiveAndEnabled()) continue;
        auto* listener = dynamic_cast<AnimatorIKListener*>(c);
        world().guard("animator IK pass", c, [&] { listener->onAnimatorIK(0); });
    }

    if (lookAt_.weight > 0.0f) {
        if (SceneObject* head = resolveBone(head_, headBone, "head")) {
            Transform& t = head->transform();
            glm::vec3 dir = lookAt_.position - t.position();
            // With the target at the head itself there is no direction, and normalizing would
            // divide by zero.
            if (glm::length(dir) > 1e-6f) {
                dir = glm::normalize(dir);
                glm::vec3 up(0.0f, 1.0f, 0.0f);
                // Looking almost straight up or down (within about 0.8 degrees) leaves the roll
                // undefined with Y as up, so Z takes over.
                if (std::fabs(glm::dot(dir, up)) > 0.9999f) up = glm::vec3(0.0f, 0.0f, 1.0f);
                remember(*head, head_.moved, head_.restPosition, head_.restRotation);
                t.setRotation(glm::slerp(t.rotation(), glm::quatLookAtLH(dir, up), lookAt_.weight));
            }
        }
    }
    struct Hand {
        Bone& bone;
        const std::string& path;
        const IKTarget& goal;
        const char* role;
    };
    for (const Hand& h : {Hand{leftHand_, leftHandBone, hands_[0], "left hand"},
                          Hand{rightHand_, rightHandBone, hands_[1], "right hand"}}) {
        // With both weights at 0 the bone is not looked up, so a missing one goes unreported while
        // unused.
        if (h.goal.positionWeight <= 0.0f && h.goal.rotationWeight <= 0.0f) continue;
        SceneObject* hand = resolveBone(h.bone, h.path, h.role);
        if (!hand) continue;
        remember(*hand, h.bone.moved, h.bone.restPosition, h.bone.restRotation);
        Transform& t = hand->transform();
        // Blends in world space from the animated pose: from 2 towards 6 with weight 0.25 gives 3.
        // Just the hand moves; its parents are not adjusted.
        if (h.goal.positionWeight > 0.0f)
            t.setPosition(glm::mix(t.position(), h.goal.position, h.goal.positionWeight));
        if (h.goal.rotationWeight > 0.0f)
            t.setRotation(glm::slerp(t.rotation(), h.goal.rotation, h.goal.rotationWeight));
    }
}

}  // namespace furrow
