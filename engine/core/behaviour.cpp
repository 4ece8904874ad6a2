/*
 * Forwards a behaviour's routine, delayed-call and service requests to its World, passing the
 * behaviour itself where the World must know the owner. No scheduling state is kept here, so each
 * call needs a World to reach.
 */
#include "engine/core/behaviour.h"

#include "engine/core/world.h"

namespace furrow {

RoutineHandle Behaviour::startRoutine(Routine routine) {
    return world().startRoutine(*this, std::move(routine));
}
void Behaviour::stopRoutine(RoutineHandle handle) {
    // The owner check keeps a behaviour from stopping another's routine; isRoutineRunning() has no
    // such check.
    if (handle.ownerId == id()) world().stopRoutine(handle);
}
void Behaviour::stopAllRoutines() {
    world().stopRoutinesOf(*this);
}
bool Behaviour::isRoutineRunning(RoutineHandle handle) const {
    return world().isRoutineRunning(handle);
}

void Behaviour::invoke(std::string_view method, double delaySeconds) {
    world().invoke(*this, method, delaySeconds);
}
bool Behaviour::isInvoking(std::string_view method) const {
    return world().isInvoking(*this, method);
}
void Behaviour::cancelInvoke() {
    world().cancelInvokes(*this);
}
void Behaviour::cancelInvoke(std::string_view method) {
    // An empty name is ignored here; cancelling everything takes the overload without arguments.
    if (!method.empty()) world().cancelInvokes(*this, method);
}

const Time& Behaviour::time() const {
    return world().time();
}
SceneManager& Behaviour::scenes() const {
    return world().scenes();
}
Input& Behaviour::input() const {
    return world().input();
}
Screen& Behaviour::screen() const {
    return world().screen();
}
Platform& Behaviour::platform() const {
    return world().platform();
}
Random& Behaviour::random() const {
    return world().random();
}

}  // namespace furrow
