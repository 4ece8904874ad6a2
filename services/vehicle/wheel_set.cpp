// Raycast wheels on Bullet's raycast vehicle, with rays cast through the engine's physics.
#include "services/vehicle/wheel_set.h"

#include <algorithm>
#include <cmath>

#include <btBulletDynamicsCommon.h>

#include <glm/gtc/constants.hpp>
#include <glm/trigonometric.hpp>

#include "engine/core/world.h"
#include "engine/physics/bullet_access.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "services/vehicle/vehicle_math.h"

namespace furrow::vehicle_detail {

namespace {

constexpr float kGravity = 9.81f;
// Spring force a wheel may take, in multiples of the body's whole weight (bumps, landings).
constexpr float kMaxSuspensionLoad = 2.0f;
// Below this speed along the ground (m/s) braked wheels hold the body still.
constexpr float kHoldSpeed = 0.3f;

const glm::vec3 kUp{0.0f, 1.0f, 0.0f};

float clampFinite(float x, float lo, float hi, float fallback) {
    return std::clamp(finiteOr(x, fallback), lo, hi);
}

// The bodies a joint ties to the chassis: a wheel resting on them would push the pair apart.
std::vector<const btRigidBody*> joinedBodies(btDynamicsWorld& world, const btRigidBody& chassis) {
    std::vector<const btRigidBody*> out;
    for (int i = 0; i < world.getNumConstraints(); ++i) {
        const btTypedConstraint* c = world.getConstraint(i);
        if (&c->getRigidBodyA() == &chassis) out.push_back(&c->getRigidBodyB());
        if (&c->getRigidBodyB() == &chassis) out.push_back(&c->getRigidBodyA());
    }
    return out;
}

}  // namespace

// Casts the wheel rays through the engine, so layers, triggers and "a ray starting inside a
// collider does not report it" hold for wheels as for every other ray.
class WheelSet::Raycaster final : public btVehicleRaycaster {
public:
    PhysicsWorld* physics = nullptr;
    const Rigidbody* self = nullptr;
    std::vector<const btRigidBody*> ignored;

    void* castRay(const btVector3& from, const btVector3& to,
                  btVehicleRaycasterResult& result) override {
        glm::vec3 a = fromBullet(from);
        glm::vec3 d = fromBullet(to) - a;
        float length = glm::length(d);
        if (!physics || !(length > 0.0f)) return nullptr;
        RayQuery query;
        query.queryTriggers = false;
        query.ignoreBody = self;
        for (const RaycastHit& hit : physics->raycastAll(a, d, length, query)) {
            if (isIgnored(hit)) continue;
            result.m_hitPointInWorld = toBullet(hit.point);
            result.m_hitNormalInWorld = toBullet(hit.normal);
            result.m_distFraction = hit.distance / length;
            return &bulletGroundBody(hit);
        }
        return nullptr;
    }

private:
    bool isIgnored(const RaycastHit& hit) const {
        Rigidbody* r = hit.rigidbody.get();
        btRigidBody* b = r ? bulletBody(*r) : nullptr;
        return b && std::find(ignored.begin(), ignored.end(), b) != ignored.end();
    }
};

WheelDef wheelDefOf(const SceneObject& root, const SceneObject& wheel, float radius, bool front) {
    const Transform& r = root.transform();
    const Transform& w = wheel.transform();
    glm::quat toRoot = glm::inverse(r.rotation());
    WheelDef def;
    def.visual = wheel.handle();
    def.restOffset = toRoot * (w.position() - r.position());
    def.restRotation = toRoot * w.rotation();
    def.radius = clampFinite(radius, 0.01f, 100.0f, 0.5f);
    def.front = front;
    return def;
}

VehicleSuspension sanitized(const VehicleSuspension& in) {
    VehicleSuspension s;
    s.restLength = clampFinite(in.restLength, 0.01f, 10.0f, s.restLength);
    s.travel = clampFinite(in.travel, 0.0f, s.restLength, s.travel);
    s.stiffness = clampFinite(in.stiffness, 0.1f, 1000.0f, s.stiffness);
    s.compressionDamping = clampFinite(in.compressionDamping, 0.0f, 1000.0f, s.compressionDamping);
    s.relaxationDamping = clampFinite(in.relaxationDamping, 0.0f, 1000.0f, s.relaxationDamping);
    s.frictionSlip = clampFinite(in.frictionSlip, 0.0f, 100.0f, s.frictionSlip);
    s.rollInfluence = clampFinite(in.rollInfluence, 0.0f, 1.0f, s.rollInfluence);
    return s;
}

WheelSet::WheelSet(std::vector<WheelDef> wheels)
    : defs_(std::move(wheels)),
      readouts_(defs_.size()),
      raycaster_(std::make_unique<Raycaster>()) {}

WheelSet::~WheelSet() = default;

void WheelSet::build(btRigidBody& chassis, PhysicsWorld& physics) {
    std::vector<btScalar> spins;
    if (vehicle_)
        for (int i = 0; i < vehicle_->getNumWheels(); ++i)
            spins.push_back(vehicle_->getWheelInfo(i).m_rotation);
    raycaster_->physics = &physics;
    btRaycastVehicle::btVehicleTuning tuning;
    vehicle_ = std::make_unique<btRaycastVehicle>(tuning, &chassis, raycaster_.get());
    vehicle_->setCoordinateSystem(0, 1, 2);
    for (const WheelDef& def : defs_) {
        // The axle points to -x so that the wheels roll towards +z.
        vehicle_->addWheel(toBullet(def.restOffset), btVector3(0, -1, 0), btVector3(-1, 0, 0), 0.3f,
                           def.radius, tuning, def.front);
    }
    for (std::size_t i = 0; i < spins.size() && i < defs_.size(); ++i)
        vehicle_->getWheelInfo(static_cast<int>(i)).m_rotation = spins[i];
    chassis_ = &chassis;
}

void WheelSet::apply(const VehicleSuspension& s, glm::vec3 com, float mass,
                     const std::vector<WheelCommand>& commands) {
    for (int i = 0; i < count(); ++i) {
        const WheelDef& def = defs_[static_cast<std::size_t>(i)];
        btWheelInfo& w = vehicle_->getWheelInfo(i);
        w.m_chassisConnectionPointCS = toBullet(def.restOffset - com + kUp * s.restLength);
        w.m_suspensionRestLength1 = s.restLength;
        w.m_maxSuspensionTravelCm = s.travel * 100.0f;
        w.m_suspensionStiffness = s.stiffness;
        w.m_wheelsDampingCompression = s.compressionDamping;
        w.m_wheelsDampingRelaxation = s.relaxationDamping;
        w.m_frictionSlip = s.frictionSlip;
        w.m_rollInfluence = s.rollInfluence;
        w.m_maxSuspensionForce = mass * kGravity * kMaxSuspensionLoad;
        w.m_wheelsRadius = def.radius;
        WheelCommand c = static_cast<std::size_t>(i) < commands.size()
                             ? commands[static_cast<std::size_t>(i)]
                             : WheelCommand{};
        vehicle_->applyEngineForce(finiteOr(c.driveForce, 0.0f), i);
        // Bullet's brake is the most impulse a tick may take from the wheel's rolling.
        vehicle_->setBrake(std::max(0.0f, finiteOr(c.brakeForce, 0.0f)), i);
        vehicle_->setSteeringValue(clampFinite(c.steerRadians, -1.5f, 1.5f, 0.0f), i);
    }
}

bool WheelSet::step(Rigidbody& body, const VehicleSuspension& suspension,
                    const std::vector<WheelCommand>& commands, double dt, bool wake,
                    bool holdAtRest) {
    btRigidBody* chassis = bulletBody(body);
    if (!chassis || chassis->isStaticOrKinematicObject() || !(chassis->getInvMass() > 0.0f))
        return false;
    if (!chassis->isActive()) {
        if (!wake) return false;
        chassis->activate(true);
    }
    PhysicsWorld& physics = body.world().service<PhysicsWorld>();
    if (chassis != chassis_ || !vehicle_) build(*chassis, physics);
    raycaster_->self = &body;
    raycaster_->ignored = joinedBodies(bulletWorld(physics), *chassis);

    VehicleSuspension s = sanitized(suspension);
    std::vector<WheelCommand> scaled = commands;
    for (WheelCommand& c : scaled) c.brakeForce *= static_cast<float>(dt);
    apply(s, bodyFrameOffset(body), 1.0f / chassis->getInvMass(), scaled);
    vehicle_->updateVehicle(static_cast<btScalar>(dt));
    read(commands);
    if (holdAtRest) holdStill(s, commands, bulletWorld(physics).getGravity(), dt);
    return true;
}

// Bullet's wheel brakes are impulses that stop the wheel's rolling after each step has already
// moved the body with that step's gravity: a braked vehicle on a slope creeps downhill by g*dt^2
// a tick and never quite stops. Braked wheels at rest hold like static friction instead: once the
// body is still on still ground, it is given the velocity that the next step's pull of gravity
// along the ground cancels, as long as the braked wheels (along the body) and the tyres' grip
// (across it) can bear that pull. On a slope too steep for them it slides, as it should. Nothing
// changes on flat ground, and other forces (a hitch, a push) still move it.
void WheelSet::holdStill(const VehicleSuspension& s, const std::vector<WheelCommand>& commands,
                         const btVector3& gravity, double dt) {
    btVector3 normal(0, 0, 0);
    float brakeHold = 0.0f, sideHold = 0.0f;
    int contacts = 0;
    for (int i = 0; i < count(); ++i) {
        const btWheelInfo& w = vehicle_->getWheelInfo(i);
        if (!w.m_raycastInfo.m_isInContact) continue;
        const auto* ground = static_cast<const btCollisionObject*>(w.m_raycastInfo.m_groundObject);
        if (ground && !ground->isStaticObject()) return;  // on something that moves: no hold
        WheelCommand c = static_cast<std::size_t>(i) < commands.size()
                             ? commands[static_cast<std::size_t>(i)]
                             : WheelCommand{};
        if (finiteOr(c.driveForce, 0.0f) != 0.0f) return;
        float grip = s.frictionSlip * w.m_wheelsSuspensionForce;
        brakeHold += std::min(std::max(0.0f, finiteOr(c.brakeForce, 0.0f)), grip);
        sideHold += grip;
        normal += w.m_raycastInfo.m_contactNormalWS;
        ++contacts;
    }
    if (contacts * 2 <= count() || normal.length2() < 1e-6f) return;
    normal.normalize();
    btVector3 v = chassis_->getLinearVelocity();
    if ((v - normal * v.dot(normal)).length() > kHoldSpeed) return;
    btVector3 pull = gravity - normal * gravity.dot(normal);
    const btMatrix3x3& basis = chassis_->getWorldTransform().getBasis();
    float mass = 1.0f / chassis_->getInvMass();
    if (std::fabs(pull.dot(basis.getColumn(2))) * mass > brakeHold) return;
    if (std::fabs(pull.dot(basis.getColumn(0))) * mass > sideHold) return;
    chassis_->setLinearVelocity(v - pull * static_cast<btScalar>(dt));
}

void WheelSet::read(const std::vector<WheelCommand>& commands) {
    const float turn = glm::two_pi<float>();
    for (int i = 0; i < count(); ++i) {
        btWheelInfo& w = vehicle_->getWheelInfo(i);
        w.m_rotation = std::fmod(w.m_rotation, turn);
        WheelReadout& r = readouts_[static_cast<std::size_t>(i)];
        r.inContact = w.m_raycastInfo.m_isInContact;
        r.suspensionForce = r.inContact ? w.m_wheelsSuspensionForce : 0.0f;
        r.compression = w.getSuspensionRestLength() - w.m_raycastInfo.m_suspensionLength;
        WheelCommand c = static_cast<std::size_t>(i) < commands.size()
                             ? commands[static_cast<std::size_t>(i)]
                             : WheelCommand{};
        r.driveForce = c.driveForce;
        r.brakeForce = c.driveForce != 0.0f ? 0.0f : c.brakeForce;
        r.steerDegrees = glm::degrees(w.m_steering);
        float spin = glm::degrees(w.m_rotation);
        r.spinDegrees = spin < 0.0f ? spin + 360.0f : spin;
        r.skid = w.m_skidInfo;
    }
}

void WheelSet::placeVisuals(const Transform& root) const {
    glm::quat rootRotation = root.rotation();
    glm::vec3 rootPosition = root.position();
    for (std::size_t i = 0; i < defs_.size(); ++i) {
        const WheelDef& def = defs_[i];
        SceneObject* visual = def.visual.get();
        if (!visual) continue;
        const WheelReadout& r = readouts_[i];
        glm::vec3 local = def.restOffset + kUp * r.compression;
        glm::quat steer = glm::angleAxis(glm::radians(r.steerDegrees), kUp);
        glm::quat spin = glm::angleAxis(glm::radians(r.spinDegrees), glm::vec3(1, 0, 0));
        visual->transform().setPositionAndRotation(rootPosition + rootRotation * local,
                                                   rootRotation * steer * spin * def.restRotation);
    }
}

}  // namespace furrow::vehicle_detail
