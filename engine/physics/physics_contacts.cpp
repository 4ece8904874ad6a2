// Contacts from Bullet's manifolds: which collider pairs touch after a tick, which of them began
// (trigger enter, collision enter) or ended (trigger exit), delivered to both sides.
#include <algorithm>

#include "engine/physics/physics_internal.h"

namespace furrow::physics_detail {

namespace {

ContactSide sideFor(const ColliderState& c) {
    ContactSide s;
    s.collider = c.id;
    s.object = c.object->id();
    if (c.owner) {
        s.bodyObject = c.owner->object->id();
        s.velocity = c.owner->preStepVelocity;
    }
    return s;
}

// The record of one manifold point, or nullopt when it is not between two engine colliders.
std::optional<ContactRecord> recordOf(const btPersistentManifold& m, const btManifoldPoint& pt) {
    ColliderState* c0 = colliderOf(m.getBody0(), pt.m_index0);
    ColliderState* c1 = colliderOf(m.getBody1(), pt.m_index1);
    if (!c0 || !c1 || c0 == c1) return std::nullopt;
    ContactRecord r;
    r.trigger = c0->trigger() || c1->trigger();
    r.point = 0.5f * (furrow::fromBullet(pt.getPositionWorldOnA()) +
                      furrow::fromBullet(pt.getPositionWorldOnB()));
    // Bullet's normal points from body 1 towards body 0.
    r.normal = furrow::fromBullet(pt.m_normalWorldOnB);
    r.distance = pt.getDistance();
    r.side[0] = sideFor(*c0);
    r.side[1] = sideFor(*c1);
    if (r.side[0].collider > r.side[1].collider) {
        std::swap(r.side[0], r.side[1]);
        r.normal = -r.normal;
    }
    return r;
}

bool stillInSimulation(std::uint64_t colliderId) {
    auto* c = dynamic_cast<Collider*>(furrow::detail::resolveComponent(colliderId));
    return c && Access::state(*c) && Access::state(*c)->role != Role::None;
}

bool contains(const std::vector<ContactRecord>& sorted, const ContactRecord& r) {
    auto it = std::lower_bound(
        sorted.begin(), sorted.end(), r,
        [](const ContactRecord& a, const ContactRecord& b) { return a.keyBefore(b); });
    return it != sorted.end() && it->sameKey(r);
}

}  // namespace

void Impl::updateContacts() {
    std::vector<ContactRecord> found;
    int manifolds = dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold& m = *dispatcher.getManifoldByIndexInternal(i);
        for (int k = 0; k < m.getNumContacts(); ++k)
            if (auto r = recordOf(m, m.getContactPoint(k))) found.push_back(*r);
    }
    // One record per pair: the deepest point.
    std::sort(found.begin(), found.end(), [](const ContactRecord& a, const ContactRecord& b) {
        if (!a.sameKey(b)) return a.keyBefore(b);
        return a.distance < b.distance;
    });
    found.erase(
        std::unique(found.begin(), found.end(),
                    [](const ContactRecord& a, const ContactRecord& b) { return a.sameKey(b); }),
        found.end());

    std::vector<ContactRecord> now;
    now.reserve(found.size());
    for (const ContactRecord& r : found)
        if (r.distance <= kTouchDistance || contains(touching, r)) now.push_back(r);

    std::vector<ContactRecord> exits, enters;
    for (const ContactRecord& r : touching)
        if (r.trigger && !contains(now, r)) exits.push_back(r);
    for (const ContactRecord& r : now)
        if (!contains(touching, r)) enters.push_back(r);
    touching = std::move(now);

    // Delivery runs game code, which may change anything; the lists above are copies. A pair
    // whose enter reached no one (a side was switched off first) is not touching: no exit later.
    for (const ContactRecord& r : exits) deliver(r, false, true);
    for (const ContactRecord& r : enters) {
        if (deliver(r, true, false)) continue;
        touching.erase(std::remove_if(touching.begin(), touching.end(),
                                      [&](const ContactRecord& t) { return t.sameKey(r); }),
                       touching.end());
    }
}

bool Impl::deliver(const ContactRecord& r, bool enter, bool exit) {
    bool reached = false;
    for (int s = 0; s < 2; ++s) {
        const ContactSide& self = r.side[s];
        const ContactSide& other = r.side[1 - s];
        Contact contact;
        contact.other = Handle<SceneObject>::fromId(other.object);
        contact.otherCollider = Handle<Component>::fromId(other.collider);
        contact.otherBody = Handle<SceneObject>::fromId(other.bodyObject);
        contact.point = r.point;
        contact.normal = s == 0 ? r.normal : -r.normal;
        contact.relativeVelocity = other.velocity - self.velocity;

        std::uint64_t receivers[2] = {self.object,
                                      self.bodyObject != self.object ? self.bodyObject : 0};
        for (std::uint64_t id : receivers) {
            if (id == 0) continue;
            // A collider switched off by an earlier contact of this tick starts no more contacts.
            if (enter && (!stillInSimulation(self.collider) || !stillInSimulation(other.collider)))
                return reached;
            SceneObject* to = furrow::detail::resolveObject(id);
            if (!to) continue;
            reached = true;
            if (exit)
                world.sendTriggerExit(*to, contact);
            else if (r.trigger)
                world.sendTriggerEnter(*to, contact);
            else
                world.sendCollisionEnter(*to, contact);
        }
    }
    return reached;
}

}  // namespace furrow::physics_detail
