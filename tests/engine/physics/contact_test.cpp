// Contacts: trigger enter and exit once per entry, collision enter, who receives them (collider,
// body, disabled behaviours; never inactive objects), which pairs touch at all, run-time
// switches, teleports, and destruction in the middle of a contact.
#include <gtest/gtest.h>

#include <ostream>

#include "tests/engine/physics/physics_fixture.h"

namespace furrow::test {
namespace {

using Events = std::vector<std::string>;

// Moves objects into and out of each other and compares the recorded contact events with an exact
// expected list, so an extra, missing or misordered event fails. ContactLog components turn what
// they receive into strings such as "enter:Ball", "exit:Ball" and "hit:Floor", with the other
// side's name after the colon. Logs are attached before the ticks that cause the contacts, and
// events arrive during a tick, not at the moment an object is moved. The kinematic ball and slide
// are shared with the suite that switches one side off and on.
class ContactTest : public PhysicsTest {
protected:
    // A kinematic ball of radius 0.5 that the test moves by its transform.
    SceneObject& ball(const std::string& name, glm::vec3 position) {
        SceneObject& o = make(name, position);
        // Kinematic, so the ball stays where its transform is set, without gravity or push-back.
        o.addComponent<Rigidbody>().isKinematic = true;
        o.addComponent<SphereCollider>();
        return o;
    }

    // Moves the object along x in steps of `step`, one tick each, up to (not past) x = to.
    void slide(SceneObject& o, float to, float step = 0.25f) {
        glm::vec3 p = o.transform().position();
        float dir = to > p.x ? 1.0f : -1.0f;
        // Multiplying by dir makes the remaining distance positive in both directions. The small
        // margin ends the loop when rounding leaves a tiny rest.
        while ((to - p.x) * dir > 1e-4f) {
            // The last step is shortened to end on the target: from 0 to 0.6 the steps are 0.25,
            // 0.25 and 0.1.
            p.x += dir * std::min(step, (to - p.x) * dir);
            // Each step is a teleport with no sweep, so the step has to be shorter than the
            // overlap zone or the object could jump across a trigger unseen.
            o.transform().setPosition(p);
            tick();
        }
    }
};

TEST_F(ContactTest, ATriggerReportsEnterOncePerEntryAndExitOnLeaving) {
    SceneObject& zone = staticBox("Zone", {0.0f, 0.0f, 0.0f}, glm::vec3(2.0f), true);
    ContactLog& zoneLog = logOn(zone);
    SceneObject& mover = ball("Ball", {-5.0f, 0.0f, 0.0f});
    ContactLog& ballLog = logOn(mover);
    tick();

    // The zone reaches 1 m from its centre and the ball has radius 0.5, so they overlap for |x|
    // below 1.5, about a dozen ticks that must yield a single enter.
    slide(mover, 5.0f);
    EXPECT_EQ(zoneLog.events, (Events{"enter:Ball", "exit:Ball"}));
    slide(mover, -5.0f);
    EXPECT_EQ(zoneLog.events, (Events{"enter:Ball", "exit:Ball", "enter:Ball", "exit:Ball"}));
    EXPECT_EQ(ballLog.events, (Events{"enter:Zone", "exit:Zone", "enter:Zone", "exit:Zone"}));
    EXPECT_EQ(ballLog.last.otherCollider.get(), zone.getComponent<BoxCollider>());
    // The last event is the exit, and it still carries the other side's collider. The body handle
    // is empty for a static object and otherwise names the object that holds the body.
    EXPECT_EQ(ballLog.last.otherBody, none) << "the zone is static";
    EXPECT_EQ(zoneLog.last.otherBody.get(), &mover);
}

TEST_F(ContactTest, ABodyRestingInsideATriggerEntersOnceEvenAsleep) {
    floor();
    // The zone spans y from -2 to 4, so the crate starts inside it. The floor overlaps it too but
    // gives no event, as both are static.
    SceneObject& zone = staticBox("Yard", {0.0f, 1.0f, 0.0f}, glm::vec3(6.0f), true);
    ContactLog& zoneLog = logOn(zone);
    SceneObject& crate = bodyBox("Crate", {0.0f, 2.0f, 0.0f});
    // Eight seconds let the crate land and fall asleep. Sleep must neither end the pair nor start
    // it again.
    tick(400);
    EXPECT_TRUE(bodyOf(crate).isSleeping());
    EXPECT_EQ(zoneLog.events, (Events{"enter:Crate"}));
}

TEST_F(ContactTest, CollisionEnterReachesBothSidesOnceEvenADisabledBehaviour) {
    SceneObject& ground = floor();
    ContactLog& floorLog = logOn(ground);
    SceneObject& box = bodyBox("Box", {0.0f, 3.0f, 0.0f});
    ContactLog& boxLog = logOn(box);
    // Disabling the behaviour does not stop its contact events, so this log must still record the
    // hit.
    boxLog.setEnabled(false);
    tick(150);

    EXPECT_EQ(boxLog.events, (Events{"hit:Floor"}));
    EXPECT_EQ(floorLog.events, (Events{"hit:Box"}));
    const Contact& c = boxLog.last;
    EXPECT_EQ(c.other.get(), &ground);
    EXPECT_EQ(c.otherCollider.get(), ground.getComponent<BoxCollider>());
    EXPECT_EQ(c.otherBody, none);
    // The normal points towards the side that receives the contact: up for the box, down for the
    // floor.
    expectNear(c.normal, {0.0f, 1.0f, 0.0f}, 1e-3f);
    EXPECT_NEAR(c.point.y, 0.0f, 0.1f) << "within the first tick's overlap";
    // The box falls 2.5 m before it touches, reaching about 7 m/s. The velocity is the other
    // side's relative to the receiver, so it is positive here.
    EXPECT_GT(c.relativeVelocity.y, 5.0f) << "the floor comes up at the falling box";
    EXPECT_EQ(floorLog.last.otherBody.get(), &box);
    expectNear(floorLog.last.normal, {0.0f, -1.0f, 0.0f}, 1e-3f);
}

// What touches what: two 1 m boxes overlapping by half, nothing moving them.
enum class Kind { StaticSolid, StaticTrigger, KinematicSolid, KinematicTrigger, DynamicSolid };

struct PairCase {
    const char* name;
    friend void PrintTo(const PairCase& c, std::ostream* os) { *os << c.name; }
    Kind a, b;
    // What A records in three ticks. Only A carries a log, so the order of the two kinds matters
    // to the reading of a case.
    Events expectedOnA;
};

class PairKindTest : public PhysicsTest, public ::testing::WithParamInterface<PairCase> {
protected:
    SceneObject& build(const std::string& name, Kind kind, glm::vec3 at) {
        SceneObject& o = make(name, at);
        bool trigger = kind == Kind::StaticTrigger || kind == Kind::KinematicTrigger;
        // Static kinds get no Rigidbody at all. The others lose gravity, so only the overlap
        // itself can cause an event.
        if (kind != Kind::StaticSolid && kind != Kind::StaticTrigger) {
            auto& body = o.addComponent<Rigidbody>();
            body.isKinematic = kind != Kind::DynamicSolid;
            body.useGravity = false;
        }
        o.addComponent<BoxCollider>().isTrigger = trigger;
        return o;
    }
};

TEST_P(PairKindTest, OnlyPairsWithABodyTouchAndSolidsNeedADynamicSide) {
    SceneObject& a = build("A", GetParam().a, {0.0f, 0.0f, 0.0f});
    ContactLog& log = logOn(a);
    // Half a metre apart, the 1 m boxes overlap from the first tick, so no movement is needed to
    // start a contact.
    build("B", GetParam().b, {0.5f, 0.0f, 0.0f});
    tick(3);
    EXPECT_EQ(log.events, GetParam().expectedOnA);
}

// Two rules cover the table: a trigger pair needs a body on at least one side, and a solid pair
// needs a dynamic body on at least one side. That is why two kinematic solids stay silent, while a
// kinematic solid in a static trigger gives an enter.
INSTANTIATE_TEST_SUITE_P(
    Pairs, PairKindTest,
    ::testing::Values(
        PairCase{"TwoStaticNeverTouch", Kind::StaticSolid, Kind::StaticTrigger, {}},
        PairCase{"TwoStaticTriggers", Kind::StaticTrigger, Kind::StaticTrigger, {}},
        PairCase{
            "StaticTriggerAndKinematic", Kind::StaticTrigger, Kind::KinematicSolid, {"enter:B"}},
        PairCase{"KinematicTriggerAndKinematic",
                 Kind::KinematicTrigger,
                 Kind::KinematicSolid,
                 {"enter:B"}},
        PairCase{"KinematicTriggerAndStaticTrigger",
                 Kind::KinematicTrigger,
                 Kind::StaticTrigger,
                 {"enter:B"}},
        PairCase{"KinematicAndStaticSolids", Kind::KinematicSolid, Kind::StaticSolid, {}},
        PairCase{"TwoKinematicSolids", Kind::KinematicSolid, Kind::KinematicSolid, {}},
        PairCase{"DynamicAndStatic", Kind::DynamicSolid, Kind::StaticSolid, {"hit:B"}},
        PairCase{"DynamicAndKinematic", Kind::DynamicSolid, Kind::KinematicSolid, {"hit:B"}},
        PairCase{"TwoDynamic", Kind::DynamicSolid, Kind::DynamicSolid, {"hit:B"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Switching a side off: before the contact it prevents it; switched on again inside, the
// contact begins; switched off inside, the pair ends and the side still active hears the exit.
struct SwitchCase {
    const char* name;
    friend void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.name; }
    // Switches one side on or off. The test calls it three times: off before the ball arrives, on
    // while it is inside, and off again.
    std::function<void(SceneObject& zone, SceneObject& ball, bool on)> turn;
    // A side with a disabled collider still hears the exit, because its object stays active. A
    // side whose object is inactive hears nothing.
    bool zoneHearsExit;
    bool ballHearsExit;
};

class SwitchOffTest : public ContactTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(SwitchOffTest, ASwitchedOffSideGetsNoContactsUntilSwitchedOnAgain) {
    SceneObject& zone = staticBox("Zone", {0.0f, 0.0f, 0.0f}, glm::vec3(2.0f), true);
    ContactLog& zoneLog = logOn(zone);
    SceneObject& mover = ball("Ball", {-5.0f, 0.0f, 0.0f});
    ContactLog& ballLog = logOn(mover);
    tick();

    GetParam().turn(zone, mover, false);
    // The ball stops at the centre of the zone, so the two shapes overlap throughout the quiet
    // checks that follow.
    slide(mover, 0.0f);
    tick(5);
    EXPECT_EQ(zoneLog.events, Events{});
    EXPECT_EQ(ballLog.events, Events{});
    // The pair must not exist at all, which is stricter than events merely being held back.
    EXPECT_EQ(physics().stats().touchingPairs, 0);

    GetParam().turn(zone, mover, true);
    // The ball does not move here, so the enter comes from the switch alone.
    tick(3);
    EXPECT_EQ(zoneLog.events, (Events{"enter:Ball"}));
    EXPECT_EQ(ballLog.events, (Events{"enter:Zone"}));

    GetParam().turn(zone, mover, false);
    tick(3);
    // Counts the exit alone, since the log still holds the enter from the step before.
    EXPECT_EQ(zoneLog.count("exit:Ball"), GetParam().zoneHearsExit ? 1 : 0);
    EXPECT_EQ(ballLog.count("exit:Zone"), GetParam().ballHearsExit ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Switches, SwitchOffTest,
    ::testing::Values(SwitchCase{"TriggerColliderDisabled",
                                 [](SceneObject& z, SceneObject&, bool on) {
                                     z.getComponent<BoxCollider>()->setEnabled(on);
                                 },
                                 true, true},
                      SwitchCase{"TriggerObjectInactive",
                                 [](SceneObject& z, SceneObject&, bool on) { z.setActive(on); },
                                 false, true},
                      SwitchCase{"BallColliderDisabled",
                                 [](SceneObject&, SceneObject& b, bool on) {
                                     b.getComponent<SphereCollider>()->setEnabled(on);
                                 },
                                 true, true},
                      SwitchCase{"BallObjectInactive",
                                 [](SceneObject&, SceneObject& b, bool on) { b.setActive(on); },
                                 true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ContactTest, AChildColliderBelongsToTheBodyAboveAndBothObjectsHearIt) {
    SceneObject& ground = floor();
    ContactLog& floorLog = logOn(ground);
    SceneObject& cart = make("Cart", {0.0f, 4.0f, 0.0f});
    auto& body = cart.addComponent<Rigidbody>();
    ContactLog& cartLog = logOn(cart);
    // The wheel has a collider but no body, so it belongs to the cart's body above it, and a hit
    // on it reaches both objects.
    SceneObject& wheel = make("Wheel", {0.0f, 3.0f, 0.0f}, &cart);
    auto& sphere = wheel.addComponent<SphereCollider>();
    ContactLog& wheelLog = logOn(wheel);
    SceneObject& flag = make("Flag", {0.0f, 6.0f, 0.0f}, &cart);
    auto& flagBody = flag.addComponent<Rigidbody>();
    flagBody.useGravity = false;
    // Kinematic with its own body, the flag forms a second body under the cart and its box is not
    // part of the cart's shape.
    flagBody.isKinematic = true;
    auto& flagBox = flag.addComponent<BoxCollider>();
    EXPECT_EQ(sphere.attachedRigidbody(), &body);
    EXPECT_EQ(flagBox.attachedRigidbody(), &flagBody) << "the nearest body above wins";
    tick(200);

    // The wheel's radius of 0.5 puts its centre at 0.5, and the cart sits 1 m above the wheel.
    EXPECT_NEAR(cart.transform().position().y, 1.5f, 0.02f);
    EXPECT_EQ(wheelLog.events, (Events{"hit:Floor"}));
    EXPECT_EQ(cartLog.events, (Events{"hit:Floor"}));
    // The floor hears one hit, not one per receiving object. It is named after the object with the
    // collider, while otherBody gives the cart.
    EXPECT_EQ(floorLog.events, (Events{"hit:Wheel"}));
    EXPECT_EQ(floorLog.last.otherCollider.get(), &sphere);
    EXPECT_EQ(floorLog.last.otherBody.get(), &cart);
    EXPECT_EQ(physics().stats().bodies, 2);
    // The wheel's sphere and the flag's box. The floor is static and is not counted here.
    EXPECT_EQ(physics().stats().bodyColliders, 2);
}

TEST_F(ContactTest, AColliderJoinsABodyAddedAboveItAndIsStaticOnceItGoes) {
    floor();
    SceneObject& crate = staticBox("Crate", {0.0f, 3.0f, 0.0f}, glm::vec3(1.0f));
    tick(20);
    EXPECT_EQ(crate.transform().position().y, 3.0f);
    // The floor and the crate, which is still static and so has not fallen.
    EXPECT_EQ(physics().stats().staticColliders, 2);

    auto& body = crate.addComponent<Rigidbody>();
    tick(20);
    // Twenty ticks of free fall cover about 0.8 m from 3, so the crate is still in the air when
    // its body is destroyed below.
    EXPECT_LT(crate.transform().position().y, 2.5f);
    EXPECT_EQ(crate.getComponent<BoxCollider>()->attachedRigidbody(), &body);

    world.destroy(body);
    // Gives the destruction time to take effect before the height is read. After that the crate
    // must hang exactly still as a static collider.
    tick(2);
    float y = crate.transform().position().y;
    tick(20);
    EXPECT_EQ(crate.transform().position().y, y);
    EXPECT_EQ(crate.getComponent<BoxCollider>()->attachedRigidbody(), nullptr);
    EXPECT_EQ(physics().stats().staticColliders, 2);
}

TEST_F(ContactTest, ATriggerThatTurnsSolidEndsTheTriggerContactAndStartsACollision) {
    SceneObject& crate = bodyBox("Crate", {0.0f, 0.0f, 0.0f});
    bodyOf(crate).useGravity = false;
    ContactLog& crateLog = logOn(crate);
    // Centres 0.9 m apart leave the 1 m boxes overlapping by 0.1 m, so the pair touches before and
    // after the switch without any movement.
    SceneObject& gate = bodyBox("Gate", {0.9f, 0.0f, 0.0f}, true);
    gate.getComponent<BoxCollider>()->isTrigger = true;
    tick(2);
    EXPECT_EQ(crateLog.events, (Events{"enter:Gate"}));

    gate.getComponent<BoxCollider>()->isTrigger = false;
    tick(2);
    // The order counts: the trigger contact ends before the collision with the same collider
    // begins.
    EXPECT_EQ(crateLog.events, (Events{"enter:Gate", "exit:Gate", "hit:Gate"}));
}

TEST_F(ContactTest, ATeleportProducesTheContactsItCausesOnTheNextTick) {
    SceneObject& zone = staticBox("Zone", {50.0f, 0.0f, 0.0f}, glm::vec3(4.0f), true);
    ContactLog& zoneLog = logOn(zone);
    SceneObject& box = bodyBox("Box", {0.0f, 0.0f, 0.0f});
    bodyOf(box).useGravity = false;
    SceneObject& cart = ball("Cart", {0.0f, 10.0f, 0.0f});
    tick(2);

    teleport(box, {50.0f, 0.0f, 0.0f}, glm::quat(1, 0, 0, 0));
    // The body has already moved, but its contacts wait for the tick.
    EXPECT_EQ(zoneLog.events, Events{});
    tick();
    EXPECT_EQ(zoneLog.events, (Events{"enter:Box"}));
    teleport(box, {0.0f, 0.0f, 0.0f}, glm::quat(1, 0, 0, 0));
    tick();
    EXPECT_EQ(zoneLog.events, (Events{"enter:Box", "exit:Box"}));

    // Setting a kinematic body's transform is a teleport too.
    cart.transform().setPosition({50.0f, 1.0f, 0.0f});
    // One tick in the zone and one back outside are enough for a full enter and exit. The cart's
    // parking place at y = 10 keeps it clear of the box at the origin.
    tick();
    cart.transform().setPosition({0.0f, 10.0f, 0.0f});
    tick();
    EXPECT_EQ(zoneLog.events, (Events{"enter:Box", "exit:Box", "enter:Cart", "exit:Cart"}));
}

TEST_F(ContactTest, DestroyingTheBodyInItsEnterEndsTheContactSafely) {
    SceneObject& zone = staticBox("Zone", {0.0f, 0.0f, 0.0f}, glm::vec3(2.0f), true);
    ContactLog& zoneLog = logOn(zone);
    SceneObject& mover = ball("Ball", {-3.0f, 0.0f, 0.0f});
    // The ball destroys its own object while its enter is being delivered, so the contact has to
    // outlive one of its sides.
    logOn(mover).whenEntered = [&](ContactLog& self, const Contact&) {
        world.destroy(self.object());
    };
    tick();
    mover.transform().setPosition({0.0f, 0.0f, 0.0f});
    tick(3);
    // The zone still gets its exit, but the ball is gone by then, so the name reads "none".
    EXPECT_EQ(zoneLog.events, (Events{"enter:Ball", "exit:none"}));
    EXPECT_EQ(physics().stats().bodies, 0);
    EXPECT_EQ(physics().stats().touchingPairs, 0);
}

TEST_F(ContactTest, ContactsOfAColliderSwitchedOffByAnEarlierContactAreDropped) {
    // A body of three boxes enters a trigger with all three at once: the first contact consumes
    // the trigger by deactivating it, so the other two never arrive (nor their exits).
    SceneObject& zone = staticBox("Pickup", {0.0f, 0.0f, 0.0f}, glm::vec3(3.0f), true);
    SceneObject& truck = make("Truck", {-10.0f, 0.0f, 0.0f});
    truck.addComponent<Rigidbody>().isKinematic = true;
    // The parts lie at z = -1, 0 and 1, within the zone's reach of 1.5, and have no bodies of
    // their own, so all three belong to the truck's body.
    for (float z : {-1.0f, 0.0f, 1.0f}) {
        SceneObject& part = make("Part", {-10.0f, 0.0f, z}, &truck);
        part.addComponent<BoxCollider>().size = glm::vec3(0.5f);
    }
    ContactLog& truckLog = logOn(truck);
    truckLog.whenEntered = [](ContactLog&, const Contact& c) { c.other->setActive(false); };
    tick();
    // One jump puts all three parts inside in the same tick, so their contacts are pending
    // together when the first callback runs.
    truck.transform().setPosition({0.0f, 0.0f, 0.0f});
    tick(3);
    // The truck stays active, so it hears the exit that matches the one enter it was given.
    EXPECT_EQ(truckLog.events, (Events{"enter:Pickup", "exit:Pickup"}));
    EXPECT_FALSE(zone.activeSelf());
}

}  // namespace
}  // namespace furrow::test
