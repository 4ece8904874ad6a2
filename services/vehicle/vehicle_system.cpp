// Steps the wheeled bodies of a World each physics tick and places their wheels each frame.
#include "services/vehicle/vehicle_system.h"

#include <algorithm>

namespace furrow {

VehicleSystem::VehicleSystem(World& world) : world_(world) {
    world_.addSystem(this);
}

VehicleSystem::~VehicleSystem() {
    world_.removeSystem(this);
}

void VehicleSystem::add(Component& member) {
    if (!dynamic_cast<WheeledBody*>(&member)) return;
    remove(member);
    members_.emplace_back(&member);
}

void VehicleSystem::remove(const Component& member) {
    std::uint64_t id = member.id();
    std::erase_if(members_, [id](const Handle<Component>& h) { return h.id() == id; });
}

template <class F>
void VehicleSystem::forEach(F&& fn) {
    std::erase_if(members_, [](const Handle<Component>& h) { return !h.alive(); });
    // A copy: a step may add or remove members (a vehicle made or destroyed by game code).
    std::vector<Handle<Component>> members = members_;
    for (const Handle<Component>& h : members) {
        Component* c = h.get();
        if (!c || !c->object().activeInHierarchy()) continue;
        auto* body = dynamic_cast<WheeledBody*>(c);
        world_.guard("vehicle", c, [&] { fn(*body); });
    }
}

void VehicleSystem::fixedStep(double dt) {
    forEach([dt](WheeledBody& body) { body.stepWheels(dt); });
}

void VehicleSystem::frameEnd() {
    forEach([](WheeledBody& body) { body.placeWheelVisuals(); });
}

}  // namespace furrow
