// Rays: nearest hit and all hits, with layer masks, triggers optionally seen through, a body to
// ignore, and no hit on a collider the ray starts inside. Bullet's broadphase finds the
// candidates; each box, sphere or capsule is then hit exactly.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/physics/physics_internal.h"

namespace furrow {

namespace physics_detail {

namespace {

// A hit in the shape's own frame: rayShape turns the normal back to world axes, while t needs no
// change because rotating and shifting a ray keeps its lengths.
struct ShapeHit {
    float t = 0.0f;  // metres along the unit ray
    glm::vec3 normal{0.0f};
};

// Ray against a box of half extents h at the origin. Starting inside (or on) it is no hit.
std::optional<ShapeHit> rayBox(glm::vec3 o, glm::vec3 d, glm::vec3 h, float maxT) {
    // The span of t in which the ray is between both faces of the axes tested so far. For o =
    // (-3,0,0), d = +x and h = 1, the x axis narrows it to 2..4, so the hit is at 2 with normal
    // -x.
    float tNear = -std::numeric_limits<float>::infinity();
    float tFar = std::numeric_limits<float>::infinity();
    int axis = -1;
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to these two faces is between them for its whole length or not at all.
        // Dividing by d[i] here could give infinities, or NaN for a start exactly on a face.
        if (std::fabs(d[i]) < 1e-12f) {
            if (std::fabs(o[i]) > h[i]) return std::nullopt;
            continue;
        }
        float t1 = (-h[i] - o[i]) / d[i];
        float t2 = (h[i] - o[i]) / d[i];
        if (t1 > t2) std::swap(t1, t2);
        // The latest entry over the axes is where the ray really enters the box, so its axis tells
        // which face was hit. On a tie the lower axis stays.
        if (t1 > tNear) {
            tNear = t1;
            axis = i;
        }
        tFar = std::min(tFar, t2);
        if (tNear > tFar) return std::nullopt;
    }
    // An entry at or before zero means a start inside or on the box, or a box behind the ray. The
    // axis stays -1 when the direction is near zero on all three axes.
    if (axis < 0 || tNear <= 0.0f || tNear > maxT) return std::nullopt;
    ShapeHit hit{tNear, glm::vec3(0.0f)};
    hit.normal[axis] = d[axis] > 0.0f ? -1.0f : 1.0f;
    return hit;
}

// Ray against a sphere of radius r centred at c.
std::optional<ShapeHit> raySphere(glm::vec3 o, glm::vec3 d, glm::vec3 c, float r, float maxT) {
    // Solves t² + 2bt + q = 0, which needs a unit d. With o = (-3,0,0), d = +x, c = 0 and r = 1: b
    // = -3, q = 8, disc = 1, so t = 3 - 1 = 2.
    glm::vec3 m = o - c;
    float b = glm::dot(m, d);
    float q = glm::dot(m, m) - r * r;
    if (q <= 0.0f) return std::nullopt;  // inside
    float disc = b * b - q;
    if (disc < 0.0f) return std::nullopt;
    float t = -b - std::sqrt(disc);
    // With the start outside, both roots have the same sign, so a negative near root puts the
    // whole sphere behind the ray.
    if (t < 0.0f || t > maxT) return std::nullopt;
    return ShapeHit{t, (m + d * t) / r};
}

// Ray against a capsule along `axis`: radius r, straight part from -half to +half.
std::optional<ShapeHit> rayCapsule(glm::vec3 o, glm::vec3 d, int axis, float r, float half,
                                   float maxT) {
    // The distance to the nearest point of the core segment decides inside or outside for the
    // whole capsule, before the side and the caps are tested apart.
    glm::vec3 nearest(0.0f);
    nearest[axis] = std::clamp(o[axis], -half, half);
    if (glm::dot(o - nearest, o - nearest) <= r * r) return std::nullopt;  // inside
    std::optional<ShapeHit> best;
    auto keep = [&](const std::optional<ShapeHit>& h) {
        if (h && (!best || h->t < best->t)) best = h;
    };
    // Dropping the axis component turns the endless cylinder into a circle in the plane across it.
    // The flattened direction is no longer unit length, hence the factor a below.
    glm::vec3 op = o, dp = d;
    op[axis] = 0.0f;
    dp[axis] = 0.0f;
    float a = glm::dot(dp, dp);
    // A ray along the axis cannot cross the side, so just the caps are left to test.
    if (a > 1e-12f) {
        float b = glm::dot(op, dp);
        float disc = b * b - a * (glm::dot(op, op) - r * r);
        if (disc >= 0.0f) {
            float t = (-b - std::sqrt(disc)) / a;
            float along = o[axis] + d[axis] * t;
            if (t >= 0.0f && t <= maxT && std::fabs(along) <= half)
                keep(ShapeHit{t, (op + dp * t) / r});
        }
    }
    for (float end : {-half, half}) {
        glm::vec3 c(0.0f);
        c[axis] = end;
        auto h = raySphere(o, d, c, r, maxT);
        // A cap hit counts where the cap is the surface: beyond its end of the straight part.
        if (h && (o[axis] + d[axis] * h->t - end) * (end < 0.0f ? -1.0f : 1.0f) >= 0.0f) keep(h);
    }
    return best;
}

// The first hit of a world ray (unit direction) on a collider's shape as Bullet holds it.
std::optional<ShapeHit> rayShape(const ColliderState& c, glm::vec3 origin, glm::vec3 dir,
                                 float maxT) {
    using Kind = ColliderGeometry::Kind;
    btTransform t = worldTransformOf(c);
    glm::vec3 o = furrow::fromBullet(t.invXform(furrow::toBullet(origin)));
    // A direction is rotated but not shifted. The basis is a pure rotation, so its transpose is
    // its inverse.
    glm::vec3 d = furrow::fromBullet(t.getBasis().transpose() * furrow::toBullet(dir));
    std::optional<ShapeHit> hit;
    switch (c.size.kind) {
        case Kind::Box:
            hit = rayBox(o, d, c.size.dims, maxT);
            break;
        case Kind::Sphere:
            hit = raySphere(o, d, glm::vec3(0.0f), c.size.dims.x, maxT);
            break;
        case Kind::Capsule:
            hit = rayCapsule(o, d, c.size.axis, c.size.dims.x, c.size.dims.y, maxT);
            break;
    }
    if (hit)
        hit->normal =
            glm::normalize(furrow::fromBullet(t.getBasis() * furrow::toBullet(hit->normal)));
    return hit;
}

// Walks the broadphase along the ray and tests each candidate collider exactly.
class RayWalker final : public btBroadphaseRayCallback {
public:
    RayWalker(const RayQuery& query, glm::vec3 origin, glm::vec3 dir, float length, bool all)
        : query_(query), origin_(origin), dir_(dir), all_(all) {
        for (int i = 0; i < 3; ++i) {
            // Bullet's ray callback expects its caller to fill in the inverse direction, the signs
            // and the length. A zero component gets a huge finite inverse in place of a division
            // by zero.
            m_rayDirectionInverse[i] = dir[i] == 0.0f ? btScalar(BT_LARGE_FLOAT) : 1.0f / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0.0f;
        }
        m_lambda_max = length;
    }

    // Returns true even after a hit, because the broadphase does not hand out candidates by
    // distance and a later one may be nearer.
    bool process(const btBroadphaseProxy* proxy) override {
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o->getUserIndex() == kColliderTag) {
            test(*static_cast<const ColliderState*>(o->getUserPointer()));
        } else if (o->getUserIndex() == kBodyTag) {
            const auto* b = static_cast<const BodyState*>(o->getUserPointer());
            if (query_.ignoreBody && b->component == query_.ignoreBody) return true;
            // A body is one broadphase object for all its solid colliders, so each child is tested
            // by itself and the hit names the collider, not the body.
            for (const ColliderState* c : b->children) test(*c);
        }
        return true;
    }

    std::vector<RayHitRecord> hits;

private:
    void test(const ColliderState& c) {
        if (!accepts(c)) return;
        auto hit = rayShape(c, origin_, dir_, m_lambda_max);
        if (!hit) return;
        hits.push_back({const_cast<ColliderState*>(&c), hit->t, hit->normal});
        // Shortening the ray makes the exact tests drop candidates farther than the best so far. A
        // candidate at the same distance still passes, and castRay picks between them.
        if (!all_) m_lambda_max = hit->t;
    }

    bool accepts(const ColliderState& c) const {
        if (c.role == Role::None) return false;
        // Layer 3 against mask 8 shifts down to 1 and passes; against mask 4 it gives 0 and is
        // skipped.
        if (((query_.layerMask >> c.object->layer()) & 1u) == 0) return false;
        if (!query_.queryTriggers && c.trigger()) return false;
        // Triggers of the ignored body are Bullet objects of their own, so the check in process
        // misses them and this one catches them. Colliders without a body pass.
        return !query_.ignoreBody || !c.owner || c.owner->component != query_.ignoreBody;
    }

    RayQuery query_;
    glm::vec3 origin_, dir_;
    bool all_;
};

}  // namespace

// The direction must be unit length: the walker takes the length as its limit on t, and the
// distances are t itself.
std::vector<RayHitRecord> Impl::castRay(glm::vec3 origin, glm::vec3 direction, float length,
                                        const RayQuery& query, bool all) {
    RayWalker walker(query, origin, direction, length, all);
    broadphase.rayTest(furrow::toBullet(origin), furrow::toBullet(origin + direction * length),
                       walker);
    std::vector<RayHitRecord> hits = std::move(walker.hits);
    // Stable, so hits at equal distance keep the order in which the broadphase found them.
    std::stable_sort(hits.begin(), hits.end(), [](const RayHitRecord& a, const RayHitRecord& b) {
        return a.distance < b.distance;
    });
    // A nearest-hit cast can gather several records as the ray shrinks, say at 9 and then at 5;
    // after sorting the first is the answer.
    if (!all && hits.size() > 1) hits.resize(1);
    return hits;
}

}  // namespace physics_detail

namespace {

// The unit direction and the length to cast; false for a ray that cannot hit anything.
bool prepareRay(glm::vec3 direction, float maxDistance, glm::vec3& unit, float& length) {
    float n = glm::length(direction);
    // The negated comparison also turns away a NaN distance. The outputs are written just on
    // success, so callers must not read them after false.
    if (!std::isfinite(n) || n < 1e-12f || !(maxDistance > 0.0f)) return false;
    unit = direction / n;
    // The cap lets callers pass an infinite distance and still gives castRay a finite end point.
    length = std::min(maxDistance, kMaxRayDistance);
    return true;
}

RaycastHit hitOf(const physics_detail::RayHitRecord& r, glm::vec3 origin, glm::vec3 unit) {
    RaycastHit hit;
    hit.distance = r.distance;
    hit.point = origin + unit * hit.distance;
    hit.normal = r.normal;
    hit.collider = Handle<Collider>(r.collider->component);
    hit.object = r.collider->object->handle();
    // A collider that belongs to no body leaves the rigidbody handle as it was constructed.
    if (r.collider->owner) hit.rigidbody = Handle<Rigidbody>(r.collider->owner->component);
    return hit;
}

}  // namespace

std::optional<RaycastHit> PhysicsWorld::raycast(glm::vec3 origin, glm::vec3 direction,
                                                float maxDistance, std::uint32_t layerMask,
                                                bool queryTriggers) {
    RayQuery query;
    query.layerMask = layerMask;
    query.queryTriggers = queryTriggers;
    return raycast(origin, direction, maxDistance, query);
}

std::optional<RaycastHit> PhysicsWorld::raycast(glm::vec3 origin, glm::vec3 direction,
                                                float maxDistance, const RayQuery& query) {
    glm::vec3 unit;
    float length;
    if (!prepareRay(direction, maxDistance, unit, length)) return std::nullopt;
    auto hits = impl_->castRay(origin, unit, length, query, false);
    if (hits.empty()) return std::nullopt;
    return hitOf(hits.front(), origin, unit);
}

std::vector<RaycastHit> PhysicsWorld::raycastAll(glm::vec3 origin, glm::vec3 direction,
                                                 float maxDistance, std::uint32_t layerMask,
                                                 bool queryTriggers) {
    RayQuery query;
    query.layerMask = layerMask;
    query.queryTriggers = queryTriggers;
    return raycastAll(origin, direction, maxDistance, query);
}

std::vector<RaycastHit> PhysicsWorld::raycastAll(glm::vec3 origin, glm::vec3 direction,
                                                 float maxDistance, const RayQuery& query) {
    std::vector<RaycastHit> out;
    glm::vec3 unit;
    float length;
    if (!prepareRay(direction, maxDistance, unit, length)) return out;
    // castRay returns the records sorted, so the result runs from nearest to farthest.
    for (const auto& r : impl_->castRay(origin, unit, length, query, true))
        out.push_back(hitOf(r, origin, unit));
    return out;
}

}  // namespace furrow
