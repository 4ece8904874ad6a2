// Rigid bodies: falling and resting, who drives whom (transform or simulation), kinematic flips,
// forces, frozen axes, drag, mass centre, scale, sleep, re-parenting, teleports, time scale.
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <limits>

#include "tests/engine/physics/physics_fixture.h"

namespace furrow::test {
namespace {

namespace rc = rigidbody_constraints;

// Drives scenes tick by tick and checks where bodies end up, how fast they move and which errors
// are logged. A test builds its objects, changes components or transforms, calls tick so the
// simulation takes the change in, then reads both the transform and the body, which have to agree.
// One tick is 0.02 s, and the expected numbers follow from that step. Baselines are read after a
// tick that lets the earlier change settle. The parameterised suites run one test body over tables
// of force modes, collider shapes and values that are not finite.
class BodyTest : public PhysicsTest {};

TEST_F(BodyTest, AFallingBoxLandsOnTheFloorAndComesToRest) {
    floor();
    SceneObject& box = bodyBox("Box", {0.0f, 5.0f, 0.0f});

    tick(25);  // half a second of free fall: 5 - g t^2 / 2, to within one tick's integration
    // This gives 5 - 1.226 = 3.774. Adding gravity to the velocity before moving falls about 0.05
    // m further over 25 ticks, which the 0.1 tolerance covers.
    EXPECT_NEAR(box.transform().position().y, 5.0f - 0.5f * 9.81f * 0.25f, 0.1f);
    EXPECT_LT(bodyOf(box).velocity().y, -4.0f);

    // The 4.5 m drop takes about 0.96 s, or 48 ticks, so most of these 175 ticks are settling
    // time. The rest height of 0.5 is half the 1 m box above a floor at y = 0.
    tick(175);
    expectNear(box.transform().position(), {0.0f, 0.5f, 0.0f}, 0.02f);
    expectSameRotation(box.transform().rotation(), glm::quat(1, 0, 0, 0));
    EXPECT_LT(glm::length(bodyOf(box).velocity()), 0.05f);

    // Sleep needs a stretch of stillness first, so the box gets four more seconds before it is
    // asked.
    tick(200);
    EXPECT_TRUE(bodyOf(box).isSleeping()) << "a resting body goes to sleep";
    expectNear(box.transform().position(), {0.0f, 0.5f, 0.0f}, 0.02f);
}

TEST_F(BodyTest, ADynamicBodyDrivesItsTransformAndASetTransformTeleportsIt) {
    SceneObject& box = bodyBox("Box", {0.0f, 50.0f, 0.0f});
    tick(10);
    float fallen = box.transform().position().y;
    EXPECT_LT(fallen, 50.0f);
    expectNear(bodyOf(box).position(), box.transform().position(), 1e-4f);
    // About -1.96 m/s after ten ticks. It is kept so that the speed after the teleport can be
    // compared with it.
    glm::vec3 speed = bodyOf(box).velocity();

    box.transform().setPosition({10.0f, 20.0f, 0.0f});
    tick();
    glm::vec3 p = box.transform().position();
    EXPECT_NEAR(p.x, 10.0f, 1e-4f) << "the body went where the transform was set";
    EXPECT_LT(p.y, 20.0f) << "and kept falling from there";
    // At roughly 2.2 m/s one tick covers about 0.04 m, so a drop of a whole metre would mean the
    // old position leaked into the new one.
    EXPECT_GT(p.y, 19.0f);
    EXPECT_LT(bodyOf(box).velocity().y, speed.y) << "a transform teleport keeps the velocity";
}

TEST_F(BodyTest, AKinematicBodyFollowsItsTransformWithoutGravity) {
    SceneObject& lift = bodyBox("Lift", {0.0f, 3.0f, 0.0f}, true);
    // Under gravity these 20 ticks would drop the lift by about 0.78 m, far outside the tolerance.
    tick(20);
    expectNear(bodyOf(lift).position(), {0.0f, 3.0f, 0.0f}, 1e-5f);

    lift.transform().setPosition({4.0f, 6.0f, -2.0f});
    tick();
    expectNear(bodyOf(lift).position(), {4.0f, 6.0f, -2.0f}, 1e-5f);
    expectNear(lift.transform().position(), {4.0f, 6.0f, -2.0f}, 1e-5f);
    EXPECT_EQ(bodyOf(lift).velocity(), glm::vec3(0.0f)) << "a transform move is a teleport";
    auto hit = physics().raycast({4.0f, 20.0f, -2.0f}, {0.0f, -1.0f, 0.0f});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object.get(), &lift);
    // The top face lies half a box above the new centre: 6 + 0.5. The ray therefore sees the
    // collider where the transform was put.
    EXPECT_NEAR(hit->point.y, 6.5f, 1e-3f);
}

TEST_F(BodyTest, MovePositionSweepsAKinematicBodyAndPushesWhatIsInTheWay) {
    floor();
    SceneObject& pusher = bodyBox("Pusher", {-3.0f, 0.5f, 0.0f}, true);
    SceneObject& crate = bodyBox("Crate", {0.0f, 0.5f, 0.0f});
    tick(10);

    for (int i = 0; i < 100; ++i) {
        // The target is built from the transform, so the pusher advances only if the last move was
        // written back. A hundred steps of 0.04 m take it from -3 to 1.
        bodyOf(pusher).movePosition(pusher.transform().position() + glm::vec3(0.04f, 0.0f, 0.0f));
        tick();
    }
    EXPECT_NEAR(pusher.transform().position().x, 1.0f, 1e-3f) << "the move is written back";
    EXPECT_NEAR(bodyOf(pusher).velocity().x, 2.0f, 1e-3f) << "0.04 m per 0.02 s tick";
    // The pusher's front face ends at 1.5, so a crate centre beyond that has been driven forward
    // from 0. The bound leaves room for some overlap between the two.
    EXPECT_GT(crate.transform().position().x, 1.5f) << "the crate was pushed ahead";
}

TEST_F(BodyTest, FlippingIsKinematicFreezesAndReleasesTheBody) {
    SceneObject& tractor = bodyBox("Tractor", {0.0f, 100.0f, 0.0f});
    Rigidbody& body = bodyOf(tractor);
    tick(10);

    body.isKinematic = true;
    // The flip has to reach the simulation before the height is read, or the baseline could still
    // include a tick of falling.
    tick();
    float frozenAt = tractor.transform().position().y;
    tick(30);
    EXPECT_EQ(tractor.transform().position().y, frozenAt);
    EXPECT_EQ(body.velocity(), glm::vec3(0.0f));

    // Placed while frozen, then released: it falls from where it was put, from rest.
    tractor.transform().setPosition({5.0f, 80.0f, 0.0f});
    // This tick takes in the new place while the body is still kinematic, so the release on the
    // next line starts from there.
    tick();
    body.isKinematic = false;
    tick(5);
    glm::vec3 p = tractor.transform().position();
    EXPECT_NEAR(p.x, 5.0f, 1e-4f);
    EXPECT_LT(p.y, 80.0f);
    // Five ticks from rest fall about 0.06 m, and the bound allows 0.099 m. Had the roughly 1.96
    // m/s from before the freeze survived, the fall would gain another 0.2 m and break it.
    EXPECT_GT(p.y, 80.0f - 0.5f * 9.81f * 0.1f * 0.1f - 0.05f);
}

struct ForceCase {
    const char* name;
    // GoogleTest finds this by argument-dependent lookup and prints the case's name in place of
    // the raw bytes of the struct.
    friend void PrintTo(const ForceCase& c, std::ostream* os) { *os << c.name; }
    ForceMode mode;
    float expectedSpeed;  // after one 0.02 s tick, mass 2 kg, push of 10
};

class ForceModeTest : public PhysicsTest, public ::testing::WithParamInterface<ForceCase> {};

TEST_P(ForceModeTest, APushOfTenChangesTheSpeedByTheModesRule) {
    SceneObject& box = bodyBox("Box", {0.0f, 0.0f, 0.0f});
    Rigidbody& body = bodyOf(box);
    body.mass = 2.0f;
    body.useGravity = false;
    // Lets the body join with its mass of 2 and no gravity before the push is applied.
    tick();

    body.addForce({10.0f, 0.0f, 0.0f}, GetParam().mode);
    tick();
    EXPECT_NEAR(body.velocity().x, GetParam().expectedSpeed, 1e-4f);
    // A second tick without a new push: a force that stayed in the accumulator would double the
    // speed here, for example from 0.1 to 0.2 in the Force case.
    tick();
    EXPECT_NEAR(body.velocity().x, GetParam().expectedSpeed, 1e-4f) << "forces last one tick";
}

// Force and Acceleration are spread over the tick, giving 0.1 and 0.2 m/s, while Impulse and
// VelocityChange act whole, giving 5 and 10. Mass divides only Force and Impulse. The names become
// part of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Modes, ForceModeTest,
    ::testing::Values(ForceCase{"Force", ForceMode::Force, 10.0f / 2 * 0.02f},
                      ForceCase{"Acceleration", ForceMode::Acceleration, 10.0f * 0.02f},
                      ForceCase{"Impulse", ForceMode::Impulse, 10.0f / 2},
                      ForceCase{"VelocityChange", ForceMode::VelocityChange, 10.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BodyTest, TorqueSpinsAboutTheWorldAxisAndFrozenAxesHold) {
    SceneObject& free = bodyBox("Free", {0.0f, 0.0f, 0.0f});
    // The two boxes stand 50 m apart in z, so they cannot collide while they fly.
    SceneObject& held = bodyBox("Held", {5.0f, 0.0f, 50.0f});
    for (SceneObject* o : {&free, &held}) {
        bodyOf(*o).useGravity = false;
        // Without drag the spin given below has to stay at 3 rad/s for all ten ticks.
        bodyOf(*o).angularDrag = 0.0f;
    }
    bodyOf(held).constraints = rc::kFreezePositionX | rc::kFreezeRotation;
    tick();

    for (SceneObject* o : {&free, &held}) {
        bodyOf(*o).addForce({50.0f, 50.0f, 0.0f}, ForceMode::VelocityChange);
        bodyOf(*o).addTorque({0.0f, 3.0f, 0.0f}, ForceMode::VelocityChange);
    }
    tick(10);
    EXPECT_NEAR(bodyOf(free).angularVelocity().y, 3.0f, 1e-3f);
    // Ten ticks at 50 m/s carry the free box 10 m, so 5 is a loose lower bound. The held box would
    // reach x = 15 if its axis were not frozen.
    EXPECT_GT(free.transform().position().x, 5.0f);

    EXPECT_NEAR(held.transform().position().x, 5.0f, 1e-5f) << "x is frozen";
    EXPECT_GT(held.transform().position().y, 5.0f) << "y is free";
    // The torque about y is swallowed completely: the comparison is exact, with no tolerance for a
    // remaining spin.
    EXPECT_EQ(bodyOf(held).angularVelocity(), glm::vec3(0.0f));
    expectSameRotation(held.transform().rotation(), glm::quat(1, 0, 0, 0), 1e-6f);
}

TEST_F(BodyTest, DragTakesItsShareOfTheSpeedEveryTick) {
    SceneObject& box = bodyBox("Box", {0.0f, 0.0f, 0.0f});
    Rigidbody& body = bodyOf(box);
    body.useGravity = false;
    body.drag = 1.0f;
    body.setVelocity({10.0f, 0.0f, 0.0f});
    tick(50);
    // Each tick divides the speed by 1 + drag * 0.02 = 1.02, which leaves about 3.72 of 10 after
    // 50 ticks. Multiplying by 1 - 0.02 instead would give about 3.64 and fall outside the
    // tolerance.
    EXPECT_NEAR(body.velocity().x, 10.0f * std::pow(1.0f / 1.02f, 50.0f), 0.05f);
}

struct ShapeCase {
    const char* name;
    friend void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }
    // Sets the scale and adds the collider. It runs before the Rigidbody is added, so the body
    // finds its shape ready when it joins.
    std::function<void(SceneObject&)> build;
    float restHeight;  // of the object's origin above the floor
};

class ShapeScaleTest : public PhysicsTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(ShapeScaleTest, TheShapeTakesTheObjectsScaleAndCentre) {
    floor();
    SceneObject& o = make("Shape", {0.0f, 6.0f, 0.0f});
    GetParam().build(o);
    o.addComponent<Rigidbody>();
    // Five seconds cover the fall from 6 m and the settling, so what remains is the distance from
    // the origin to the underside of the shape.
    tick(250);
    EXPECT_NEAR(o.transform().position().y, GetParam().restHeight, 0.02f);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ShapeScaleTest,
    ::testing::Values(ShapeCase{"ScaledBox",
                                [](SceneObject& o) {
                                    // The default box is 1 m high, so a y scale of 4 puts its
                                    // underside 2 m below the origin.
                                    o.transform().setLocalScale({2.0f, 4.0f, 2.0f});
                                    o.addComponent<BoxCollider>();
                                },
                                2.0f},
                      ShapeCase{"OffCentreBox",
                                [](SceneObject& o) {
                                    auto& box = o.addComponent<BoxCollider>();
                                    box.size = {1.0f, 2.0f, 1.0f};
                                    // The box reaches 1 m either side of a centre that lies 1 m
                                    // below the origin, so its underside is at -2 and the origin
                                    // rests at 2.
                                    box.center = {0.0f, -1.0f, 0.0f};
                                },
                                2.0f},
                      ShapeCase{"ScaledSphere",
                                [](SceneObject& o) {
                                    // The default radius of 0.5 grows with the scale to 1.5.
                                    o.transform().setLocalScale(glm::vec3(3.0f));
                                    o.addComponent<SphereCollider>();
                                },
                                1.5f},
                      ShapeCase{"StandingCapsule",
                                [](SceneObject& o) {
                                    o.transform().setLocalScale({1.0f, 2.0f, 1.0f});
                                    auto& capsule = o.addComponent<CapsuleCollider>();
                                    capsule.radius = 0.25f;
                                    // The height includes the round ends: 2 * 2 / 2 = 2 below the
                                    // origin. If the ends were added on top, the object would rest
                                    // higher.
                                    capsule.height = 2.0f;
                                },
                                2.0f},
                      ShapeCase{"ShortCapsuleIsABall",
                                [](SceneObject& o) {
                                    auto& capsule = o.addComponent<CapsuleCollider>();
                                    capsule.radius = 0.5f;
                                    // A height of 0.2 is less than the diameter of 1, so no
                                    // straight part is left and the shape rests like a ball of
                                    // radius 0.5.
                                    capsule.height = 0.2f;
                                },
                                0.5f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BodyTest, TheCentreOfMassIsTheSolidsCentroidUnlessSetByHand) {
    SceneObject& cart = make("Cart", {0.0f, 10.0f, 0.0f});
    auto& body = cart.addComponent<Rigidbody>();
    body.useGravity = false;
    cart.addComponent<BoxCollider>();
    // The position is given in world space even though there is a parent. The load has no
    // Rigidbody of its own, so its box counts towards the cart's body.
    SceneObject& load = make("Load", {2.0f, 10.0f, 0.0f}, &cart);
    load.addComponent<BoxCollider>();
    tick();
    // Two equal boxes at x = 0 and x = 2 balance at x = 1.
    expectNear(body.worldCenterOfMass(), {1.0f, 10.0f, 0.0f}, 1e-4f);
    expectNear(body.position(), {0.0f, 10.0f, 0.0f}, 1e-4f);  // the object stays where it was

    body.automaticCenterOfMass = false;
    // The centre set by hand is an offset from the object, so the world centre becomes 10 - 1 = 9.
    // The object itself must not shift when its mass centre does.
    body.centerOfMass = {0.0f, -1.0f, 0.0f};
    tick();
    expectNear(body.worldCenterOfMass(), {0.0f, 9.0f, 0.0f}, 1e-4f);
    expectNear(cart.transform().position(), {0.0f, 10.0f, 0.0f}, 1e-4f);
}

TEST_F(BodyTest, ASleepingBodyHangsUntilWoken) {
    SceneObject& box = bodyBox("Box", {0.0f, 10.0f, 0.0f});
    // The body has to be in the simulation before it can be put to sleep there.
    tick();
    bodyOf(box).sleep();
    float y = box.transform().position().y;
    tick(20);
    EXPECT_TRUE(bodyOf(box).isSleeping());
    // Exact equality holds because a sleeping body is not integrated, so not even rounding may
    // change its height.
    EXPECT_EQ(box.transform().position().y, y);

    bodyOf(box).wakeUp();
    tick(5);
    EXPECT_FALSE(bodyOf(box).isSleeping());
    EXPECT_LT(box.transform().position().y, y);
}

TEST_F(BodyTest, ReparentingKeepsTheWorldPoseAndTheBodyFollowsItsNewParent) {
    floor();
    SceneObject& crate = bodyBox("Crate", {1.0f, 0.5f, 2.0f});
    tick(100);
    glm::vec3 rest = crate.transform().position();

    SceneObject& bed = make("Bed", {3.0f, 2.0f, -1.0f});
    bed.transform().setRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
    // Rotation and scale make the crate's local pose differ from its world pose. A crate that took
    // on the scale of 2 would rest at 1.0 and not at 0.5.
    bed.transform().setLocalScale(glm::vec3(2.0f));
    crate.setParent(&bed);
    tick(20);
    expectNear(crate.transform().position(), rest, 0.01f);
    expectNear(bodyOf(crate).position(), rest, 0.01f);

    // Moving the parent carries the body along (a teleport of the body).
    bed.transform().setPosition(bed.transform().position() + glm::vec3(5.0f, 0.0f, 0.0f));
    // The crate is dynamic and still keeps the parent's move: the shifted pose has to win over the
    // one the body held before.
    tick(20);
    expectNear(bodyOf(crate).position(), rest + glm::vec3(5.0f, 0.0f, 0.0f), 0.01f);

    // Leaving the bed again must undo its rotation and scale in the local pose, or the crate would
    // jump.
    crate.setParent(nullptr);
    tick(20);
    expectNear(crate.transform().position(), rest + glm::vec3(5.0f, 0.0f, 0.0f), 0.01f);
}

TEST_F(BodyTest, ADynamicChildBodyIsWrittenAfterItsMovingParent) {
    // A trailer that hangs on its tractor's hierarchy: both fall; the child's world pose must be
    // its own simulated pose, not one taken against the parent's old pose.
    SceneObject& tractor = bodyBox("Tractor", {0.0f, 50.0f, 0.0f});
    SceneObject& trailer = make("Trailer", {0.0f, 50.0f, -4.0f}, &tractor);
    trailer.addComponent<Rigidbody>();
    trailer.addComponent<BoxCollider>();
    // Without gravity the trailer's own simulated pose stays at y = 50, so any sinking would come
    // from the falling tractor.
    bodyOf(trailer).useGravity = false;
    tick(30);
    expectNear(trailer.transform().position(), {0.0f, 50.0f, -4.0f}, 1e-3f);
    // After 30 ticks the tractor has dropped about 1.8 m, which proves that the parent really
    // moved under the child.
    EXPECT_LT(tractor.transform().position().y, 48.5f);
}

TEST_F(BodyTest, TeleportMovesEveryBodyBeneathAtOnceAndStopsThem) {
    SceneObject& truck = bodyBox("Truck", {0.0f, 30.0f, 0.0f});
    SceneObject& load = make("Load", {0.0f, 32.0f, 0.0f}, &truck);
    load.addComponent<Rigidbody>();
    load.addComponent<SphereCollider>();
    SceneObject& sign = make("Sign", {9.0f, 9.0f, 9.0f});
    tick(20);

    glm::quat turned = glm::angleAxis(glm::radians(45.0f), glm::vec3(0, 1, 0));
    // Measured just before the teleport, after both have fallen for 20 ticks. The offset has to
    // turn with the truck, hence turned * loadOffset below.
    glm::vec3 loadOffset = load.transform().position() - truck.transform().position();
    EXPECT_TRUE(teleport(truck, {100.0f, 5.0f, 0.0f}, turned));
    // No tick runs between the teleport and these checks, so the poses and the zeroed velocities
    // must be in place when the call returns.
    expectNear(bodyOf(truck).position(), {100.0f, 5.0f, 0.0f}, 1e-4f);
    expectSameRotation(bodyOf(truck).rotation(), turned);
    EXPECT_EQ(bodyOf(truck).velocity(), glm::vec3(0.0f));
    EXPECT_EQ(bodyOf(load).velocity(), glm::vec3(0.0f));
    expectNear(bodyOf(load).position(), glm::vec3(100.0f, 5.0f, 0.0f) + turned * loadOffset, 1e-3f);
    // The ray comes from below, so it meets the truck at y = 5 before the load above it.
    auto hit = physics().raycast({100.0f, -20.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, kUnlimited, kAllLayers,
                                 false);
    ASSERT_TRUE(hit) << "rays see the teleported body at once";
    EXPECT_EQ(hit->object.get(), &truck);

    EXPECT_FALSE(teleport(sign, {1.0f, 2.0f, 3.0f}, glm::quat(1, 0, 0, 0)))
        << "an object without a body moves, and says so";
    expectNear(sign.transform().position(), {1.0f, 2.0f, 3.0f}, 1e-6f);
}

TEST_F(BodyTest, TimeScaleZeroRunsNoTicksAndMovesNothing) {
    SceneObject& box = bodyBox("Box", {0.0f, 10.0f, 0.0f});
    tick(5);
    glm::vec3 before = box.transform().position();
    // The tick counter separates a simulation that did not run from one that ran and happened to
    // move nothing.
    std::int64_t ticks = physics().stats().ticks;

    world.setTimeScale(0.0);
    tick(50);
    EXPECT_EQ(physics().stats().ticks, ticks);
    EXPECT_EQ(box.transform().position(), before);

    world.setTimeScale(1.0);
    tick(5);
    EXPECT_LT(box.transform().position().y, before.y);
}

TEST_F(BodyTest, VelocitySetBeforeTheBodyJoinsAppliesWhenItJoins) {
    SceneObject& o = world.createObject("Shot");
    auto& body = o.addComponent<Rigidbody>();
    o.addComponent<SphereCollider>();
    body.useGravity = false;
    // The body is not in the simulation yet, so the component has to hold this velocity until wake
    // lets it join.
    body.setVelocity({0.0f, 0.0f, 5.0f});
    EXPECT_FALSE(body.inSimulation());
    world.wake(o);
    tick(50);
    // Fifty ticks of 0.02 s at 5 m/s make 5 m, so the velocity has to act from the first tick on.
    EXPECT_NEAR(o.transform().position().z, 5.0f, 1e-3f);
}

struct NotFiniteCase {
    const char* name;
    // Puts one value that is not finite into a body that is already falling in the simulation.
    std::function<void(SceneObject& box)> poison;
    friend void PrintTo(const NotFiniteCase& c, std::ostream* os) { *os << c.name; }
};

class NotFiniteTest : public PhysicsTest, public ::testing::WithParamInterface<NotFiniteCase> {};

TEST_P(NotFiniteTest, ANumberThatIsNotFiniteIsRefusedAndTheBodyGoesOn) {
    SceneObject& box = bodyBox("Box", {0.0f, 10.0f, 0.0f});
    tick();
    GetParam().poison(box);
    tick(10);
    // At least one report is asked for, which leaves open how often a case repeats it.
    EXPECT_GE(errorsWithCode(physics_errc::kNotFinite), 1);
    glm::vec3 p = bodyOf(box).position();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    EXPECT_LT(p.y, 10.0f) << "still falling";
    EXPECT_TRUE(std::isfinite(bodyOf(box).velocity().y));
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Numbers, NotFiniteTest,
    ::testing::Values(NotFiniteCase{"Velocity",
                                    [](SceneObject& b) {
                                        b.getComponent<Rigidbody>()->setVelocity({kNaN, 0, 0});
                                    }},
                      NotFiniteCase{"Force",
                                    [](SceneObject& b) {
                                        b.getComponent<Rigidbody>()->addForce({0, kInf, 0});
                                    }},
                      NotFiniteCase{"Torque",
                                    [](SceneObject& b) {
                                        b.getComponent<Rigidbody>()->addTorque({0, kNaN, 0});
                                    }},
                      NotFiniteCase{"MoveTarget",
                                    [](SceneObject& b) {
                                        b.getComponent<Rigidbody>()->movePosition({kNaN, 0, 0});
                                    }},
                      NotFiniteCase{
                          "Teleport",
                          [](SceneObject& b) {
                              // The box has a body, so false here means that the pose was refused,
                              // unlike the sign above, which moved and had no body.
                              EXPECT_FALSE(teleport(b, {0, kInf, 0}, glm::quat(1, 0, 0, 0)));
                          }},
                      NotFiniteCase{"Transform",
                                    [](SceneObject& b) {
                                        // One bad component among good ones is enough to make the
                                        // position count as not finite.
                                        b.transform().setPosition({kNaN, 5, 0});
                                    }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BodyTest, AColliderOnAnObjectWithAPoseThatIsNotFiniteStaysOut) {
    SceneObject& lost = staticBox("Lost", {0.0f, 0.0f, 0.0f}, glm::vec3(1.0f));
    lost.transform().setPosition({std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f});
    tick(3);
    EXPECT_FALSE(lost.getComponent<BoxCollider>()->inSimulation());
    // Three ticks with the same bad pose give one report, so the log is not filled on every tick.
    EXPECT_EQ(errorsWithCode(physics_errc::kNotFinite), 1);
    lost.transform().setPosition({0.0f, 0.0f, 0.0f});
    // A finite pose is enough to bring the collider in, with nothing else to reset.
    tick();
    EXPECT_TRUE(lost.getComponent<BoxCollider>()->inSimulation());
}

TEST_F(BodyTest, BadMassAndSizesAreReportedAndTheBodyStillRuns) {
    floor();
    SceneObject& box = bodyBox("Box", {0.0f, 3.0f, 0.0f});
    bodyOf(box).mass = 0.0f;
    box.getComponent<BoxCollider>()->size = {-1.0f, 1.0f, 1.0f};
    tick(100);
    // Both faults last for all 100 ticks, and each is still reported once.
    EXPECT_EQ(errorsWithCode(physics_errc::kBadMass), 1);
    EXPECT_EQ(errorsWithCode(physics_errc::kBadShape), 1);
    EXPECT_NEAR(box.transform().position().y, 0.5f, 0.02f) << "mass clamped, size taken as 1";

    SceneObject& twice = make("Twice");
    twice.addComponent<Rigidbody>();
    twice.addComponent<Rigidbody>();
    // The second Rigidbody is reported without a tick in between.
    EXPECT_EQ(errorsWithCode(physics_errc::kTwoBodies), 1);
}

}  // namespace
}  // namespace furrow::test
