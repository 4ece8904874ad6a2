// Colliders: the component side of the shapes; their Bullet shapes live in the physics service.
#include "engine/physics/collider.h"

#include "engine/core/registry.h"
#include "engine/physics/physics_internal.h"
#include "engine/physics/rigidbody.h"

namespace furrow {

namespace {

// Sizes past a thousand kilometres make the physics bodies go NaN. Every collider costs each
// physics tick (overlapping ones pair up), so a scene holds at most 4,096; the game's largest
// holds about 600.
constexpr double kMaxColliderExtent = 1e6;

// The members every collider shape shares.
template <class T>
void colliderMembers(TypeBuilder<T>& type) {
    type FURROW_FIELDS(Collider, center, isTrigger);
    type.range("center", -kMaxColliderExtent, kMaxColliderExtent).budget("colliders", 4096);
    type.property("attachedRigidbody",
                  [](const T& c) { return Handle<Rigidbody>(c.attachedRigidbody()); })
        .property("inSimulation", [](const T& c) { return c.inSimulation(); });
}

}  // namespace

void BoxCollider::bind(TypeBuilder<BoxCollider>& type) {
    colliderMembers(type);
    type FURROW_FIELDS(BoxCollider, size);
    type.range("size", 0.0, kMaxColliderExtent);
}

void SphereCollider::bind(TypeBuilder<SphereCollider>& type) {
    colliderMembers(type);
    type FURROW_FIELDS(SphereCollider, radius);
    type.range("radius", 0.0, kMaxColliderExtent);
}

void CapsuleCollider::bind(TypeBuilder<CapsuleCollider>& type) {
    colliderMembers(type);
    type FURROW_FIELDS(CapsuleCollider, radius, height, direction);
    type.range("radius", 0.0, kMaxColliderExtent)
        .range("height", 0.0, kMaxColliderExtent)
        .range("direction", 0, 2);
}

Collider::~Collider() {
    if (state_) state_->impl->detach(*state_);
}

void Collider::onEnable() {
    physics_detail::implOf(world()).attach(*this);
}

void Collider::onDisable() {
    if (state_) state_->impl->detach(*state_);
}

Rigidbody* Collider::attachedRigidbody() const {
    if (state_ && state_->role != physics_detail::Role::None)
        return state_->owner ? state_->owner->component : nullptr;
    // Not synced yet: the body it will join.
    for (const SceneObject* o = &object(); o; o = o->parent())
        if (auto* body = o->getComponent<Rigidbody>(); body && body->isActiveAndEnabled())
            return body;
    return nullptr;
}

bool Collider::inSimulation() const {
    return state_ && state_->role != physics_detail::Role::None;
}

ColliderGeometry BoxCollider::geometry() const {
    ColliderGeometry g;
    g.kind = ColliderGeometry::Kind::Box;
    g.center = center;
    g.size = size;
    return g;
}

ColliderGeometry SphereCollider::geometry() const {
    ColliderGeometry g;
    g.kind = ColliderGeometry::Kind::Sphere;
    g.center = center;
    g.radius = radius;
    return g;
}

ColliderGeometry CapsuleCollider::geometry() const {
    ColliderGeometry g;
    g.kind = ColliderGeometry::Kind::Capsule;
    g.center = center;
    g.radius = radius;
    g.height = height;
    g.axis = direction;
    return g;
}

}  // namespace furrow
