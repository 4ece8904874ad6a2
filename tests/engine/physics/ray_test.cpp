// Rays: layer masks, lengths, triggers seen or seen through, rays that start inside a collider,
// all hits in order, a body to ignore, and colliders that leave, return, move or grow.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "tests/engine/physics/physics_fixture.h"

namespace furrow::test {
namespace {

// A layer is a number but a mask is a set of bits, so layer 3 is the bit 1u << 3 = 8. Clearing it
// from kAllLayers still leaves the Ignore Raycast layer in kNotWalls.
constexpr std::uint32_t kWallLayer = 3;
constexpr std::uint32_t kNotWalls = kAllLayers & ~(1u << kWallLayer);

// Along +z at y = 1: a trigger Zone (z 1.5..2.5), a Wall on layer 3 (4.5..5.5) and a box on the
// Ignore Raycast layer (7.5..8.5); a floor below with its top at y = 0.
class RayTest : public PhysicsTest {
protected:
    // The tick comes last because the layers are set after the colliders were added, and the tests
    // count on a changed layer only from the next tick.
    void SetUp() override {
        floor();
        zone = &staticBox("Zone", {0.0f, 1.0f, 2.0f}, {4.0f, 2.0f, 1.0f}, true);
        wall = &staticBox("Wall", {0.0f, 1.0f, 5.0f}, {4.0f, 2.0f, 1.0f});
        wall->setLayer(kWallLayer);
        hidden = &staticBox("Hidden", {0.0f, 1.0f, 8.0f}, {4.0f, 2.0f, 1.0f});
        hidden->setLayer(kIgnoreRaycastLayer);
        tick();
    }

    // Turns a miss into a name, so a single ASSERT_EQ checks both that there was a hit and what it
    // struck. Tests that read the hit afterwards rely on that assert to stop them first.
    std::string nameOf(const std::optional<RaycastHit>& hit) {
        return hit ? hit->object->name() : std::string("nothing");
    }

    // Point at objects owned by the fixture's world; SetUp fills them in again for each test.
    SceneObject* zone = nullptr;
    SceneObject* wall = nullptr;
    SceneObject* hidden = nullptr;
};

// The last two fields count only for a hit, so rows that expect "nothing" put 0 and {} there.
// PrintTo makes GoogleTest show the row's name in its messages instead of raw bytes.
struct RayCase {
    const char* name;
    friend void PrintTo(const RayCase& c, std::ostream* os) { *os << c.name; }
    glm::vec3 origin;
    glm::vec3 direction;
    float maxDistance;
    std::uint32_t mask;
    bool triggers;
    const char* expected;  // object name, or "nothing"
    float distance;
    glm::vec3 normal;
};

// Each row runs as its own test, with the scene from RayTest built anew.
class RayCaseTest : public RayTest, public ::testing::WithParamInterface<RayCase> {};

TEST_P(RayCaseTest, TheNearestHitFollowsMaskLengthAndTriggerRules) {
    const RayCase& c = GetParam();
    auto hit = physics().raycast(c.origin, c.direction, c.maxDistance, c.mask, c.triggers);
    ASSERT_EQ(nameOf(hit), c.expected);
    // Rows that expect a miss have passed by now and have no hit to read. Leaving here also keeps
    // the zero direction away from the normalize below.
    if (!hit) return;
    EXPECT_NEAR(hit->distance, c.distance, 2e-3f);
    // Distances are in metres whatever the direction's length: for direction (0, 0, 10) and
    // distance 1.5 the point lies at z = 1.5, not 15.
    expectNear(hit->point, c.origin + glm::normalize(c.direction) * c.distance, 2e-3f);
    expectNear(hit->normal, c.normal, 1e-3f);
    EXPECT_EQ(hit->collider.get(), hit->object->getComponent<BoxCollider>());
    // The objects in this scene are static, so no hit may name a body.
    EXPECT_EQ(hit->rigidbody, none);
}

// Rays from kAt start 1.5 m before the Zone's near face and 4.5 m before the Wall's. Near faces
// point back at the origin, hence kFacingBack as the usual normal.
const glm::vec3 kAhead{0.0f, 0.0f, 1.0f};
const glm::vec3 kAt{0.0f, 1.0f, 0.0f};
const glm::vec3 kFacingBack{0.0f, 0.0f, -1.0f};

// Lengths 1.4 and 1.6 bracket the Zone's face at 1.5. The ray coming back from z = 20 passes
// Hidden, which the default mask leaves out, and meets the Wall's far face at 5.5, so the distance
// is 14.5 and the normal points along +z. From inside the Wall at z = 5 the next face is Hidden's
// at 7.5; from inside the Zone at z = 2 it is the Wall's at 4.5; both give 2.5. The lambda's names
// become part of the test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Rays, RayCaseTest,
    ::testing::Values(
        RayCase{"TriggersAreHitByDefault", kAt, kAhead, kUnlimited, kDefaultRaycastLayers, true,
                "Zone", 1.5f, kFacingBack},
        RayCase{"TriggersCanBeSeenThrough", kAt, kAhead, kUnlimited, kDefaultRaycastLayers, false,
                "Wall", 4.5f, kFacingBack},
        RayCase{"TheMaskLeavesOutTheWallsLayer",
                kAt,
                kAhead,
                kUnlimited,
                kDefaultRaycastLayers& kNotWalls,
                false,
                "nothing",
                0,
                {}},
        RayCase{"AllLayersReachIgnoreRaycast", kAt, kAhead, kUnlimited, kNotWalls, false, "Hidden",
                7.5f, kFacingBack},
        RayCase{
            "TooShortToReach", kAt, kAhead, 1.4f, kDefaultRaycastLayers, true, "nothing", 0, {}},
        RayCase{"JustLongEnough", kAt, kAhead, 1.6f, kDefaultRaycastLayers, true, "Zone", 1.5f,
                kFacingBack},
        RayCase{"DirectionNeedNotBeUnit",
                kAt,
                {0.0f, 0.0f, 10.0f},
                2.0f,
                kDefaultRaycastLayers,
                true,
                "Zone",
                1.5f,
                kFacingBack},
        RayCase{"DownOntoTheFloor",
                {0.0f, 5.0f, -3.0f},
                {0.0f, -1.0f, 0.0f},
                kUnlimited,
                kDefaultRaycastLayers,
                true,
                "Floor",
                5.0f,
                {0.0f, 1.0f, 0.0f}},
        RayCase{"FromBeyondComingBack",
                {0.0f, 1.0f, 20.0f},
                kFacingBack,
                kUnlimited,
                kDefaultRaycastLayers,
                true,
                "Wall",
                14.5f,
                kAhead},
        RayCase{"StartingInsideTheWallSkipsIt",
                {0.0f, 1.0f, 5.0f},
                kAhead,
                kUnlimited,
                kAllLayers,
                true,
                "Hidden",
                2.5f,
                kFacingBack},
        RayCase{"StartingInsideTheTriggerSkipsIt",
                {0.0f, 1.0f, 2.0f},
                kAhead,
                kUnlimited,
                kDefaultRaycastLayers,
                true,
                "Wall",
                2.5f,
                kFacingBack},
        RayCase{"ZeroDirectionHitsNothing",
                kAt,
                glm::vec3(0.0f),
                kUnlimited,
                kAllLayers,
                true,
                "nothing",
                0,
                {}},
        RayCase{"ZeroLengthHitsNothing", kAt, kAhead, 0.0f, kAllLayers, true, "nothing", 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Keeps the order of the hits, so comparing the names also checks the sorting.
std::vector<std::string> namesOf(const std::vector<RaycastHit>& hits) {
    std::vector<std::string> names;
    for (const auto& h : hits) names.push_back(h.object->name());
    return names;
}

// From z = -1 the Wall's face at 4.5 is 5.5 m away. The origin at 5.2 is inside the Wall, which
// leaves only Hidden. The last ray is 3 m long, reaches just the Zone, and drops it because
// triggers are off.
TEST_F(RayTest, RaycastAllListsEveryHitNearestFirst) {
    auto hits = physics().raycastAll({0.0f, 1.0f, -1.0f}, kAhead, kUnlimited, kAllLayers);
    EXPECT_EQ(namesOf(hits), (std::vector<std::string>{"Zone", "Wall", "Hidden"}));
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_NEAR(hits[1].distance, 5.5f, 2e-3f);

    auto fromInside = physics().raycastAll({0.0f, 1.0f, 5.2f}, kAhead, kUnlimited, kAllLayers);
    EXPECT_EQ(namesOf(fromInside), (std::vector<std::string>{"Hidden"}));
    EXPECT_TRUE(physics().raycastAll(kAt, kAhead, 3.0f, kAllLayers, false).empty());
}

// The capsule's height includes its caps: centred at y = 2 and 4 m high, it spans y 0 to 4, with
// the straight part from 0.5 to 3.5. The Backstop's face at z = 5.5 covers x 20 to 50, so each
// inside ray must end there, for example 4.55 m on from z = 0.95.
TEST_F(RayTest, StartingInsideASphereOrCapsuleSkipsItWhereverTheOriginIs) {
    SceneObject& ball = make("Ball", {30.0f, 1.0f, 0.0f});
    ball.addComponent<SphereCollider>().radius = 1.0f;
    SceneObject& pill = make("Pill", {40.0f, 2.0f, 0.0f});
    auto& capsule = pill.addComponent<CapsuleCollider>();
    capsule.radius = 0.5f;
    capsule.height = 4.0f;
    staticBox("Backstop", {35.0f, 2.0f, 6.0f}, {30.0f, 6.0f, 1.0f});
    tick();
    // From the centre, near the skin, and inside the capsule's caps and straight part.
    for (glm::vec3 origin :
         {glm::vec3(30.0f, 1.0f, 0.0f), glm::vec3(30.0f, 1.0f, 0.95f), glm::vec3(40.0f, 3.9f, 0.0f),
          glm::vec3(40.0f, 1.0f, 0.4f), glm::vec3(40.0f, 0.2f, -0.2f)}) {
        auto hit = physics().raycast(origin, kAhead);
        ASSERT_EQ(nameOf(hit), "Backstop") << origin.x << ", " << origin.y << ", " << origin.z;
        EXPECT_NEAR(hit->distance, 5.5f - origin.z, 2e-3f);
    }
    // From outside, the same shapes are hit on their skin.
    auto onBall = physics().raycast({30.0f, 1.0f, -5.0f}, kAhead);
    ASSERT_EQ(nameOf(onBall), "Ball");
    EXPECT_NEAR(onBall->distance, 4.0f, 2e-3f);
    // Straight down from y = 10 onto the top of the cap at y = 4, so 6 m.
    auto onCap = physics().raycast({40.0f, 10.0f, 0.0f}, {0.0f, -1.0f, 0.0f});
    ASSERT_EQ(nameOf(onCap), "Pill");
    EXPECT_NEAR(onCap->distance, 6.0f, 2e-3f);
    expectNear(onCap->normal, {0.0f, 1.0f, 0.0f}, 1e-3f);
}

// Only the collider around the origin is skipped, not the whole body. Both cars are child objects
// without a Rigidbody of their own, so their hits name the train's. Car1 starts at z = 2.5, half a
// metre before its centre.
TEST_F(RayTest, ARayFromInsideOnePartOfABodyHitsItsOtherParts) {
    SceneObject& train = make("Train", {20.0f, 1.0f, 0.0f});
    auto& body = train.addComponent<Rigidbody>();
    // Keeps the train at y = 1 through the tick; the rays are aimed at fixed heights.
    body.useGravity = false;
    make("Car0", {20.0f, 1.0f, 0.0f}, &train).addComponent<BoxCollider>();
    make("Car1", {20.0f, 1.0f, 3.0f}, &train).addComponent<BoxCollider>();
    tick();

    auto hit = physics().raycast({20.0f, 1.0f, 0.0f}, kAhead);
    ASSERT_EQ(nameOf(hit), "Car1");
    EXPECT_NEAR(hit->distance, 2.5f, 2e-3f);
    EXPECT_EQ(hit->rigidbody.get(), &body);
    EXPECT_EQ(namesOf(physics().raycastAll({20.0f, 1.0f, 0.0f}, kAhead)),
              (std::vector<std::string>{"Car1"}));

    RayQuery notTheTrain;
    // Ignoring a body leaves out the colliders of its child objects too, so this ray finds neither
    // car. The same ray without the query stops at Car0.
    notTheTrain.ignoreBody = &body;
    EXPECT_FALSE(physics().raycast({20.0f, 1.0f, -5.0f}, kAhead, kUnlimited, notTheTrain));
    EXPECT_EQ(nameOf(physics().raycast({20.0f, 1.0f, -5.0f}, kAhead)), "Car0");
}

// Going and coming back differ: a collider that is switched off is missed by the very next ray,
// without a tick, while one that returns is looked for only after a tick or a call to
// syncTransforms.
TEST_F(RayTest, ADisabledOrInactiveColliderIsGoneAtOnceAndBackAfterTheNextTick) {
    zone->getComponent<BoxCollider>()->setEnabled(false);
    EXPECT_EQ(nameOf(physics().raycast(kAt, kAhead)), "Wall");
    zone->getComponent<BoxCollider>()->setEnabled(true);
    tick();
    EXPECT_EQ(nameOf(physics().raycast(kAt, kAhead)), "Zone");

    zone->setActive(false);
    EXPECT_EQ(nameOf(physics().raycast(kAt, kAhead)), "Wall");
    zone->setActive(true);
    physics().syncTransforms();
    EXPECT_EQ(nameOf(physics().raycast(kAt, kAhead)), "Zone");
}

// Five changes share one tick. The Zone, now solid and 0.5 m deep around z = 2, starts at 1.75;
// the Wall, scaled to 3 m around z = 4, starts at 2.5. The mask holds layer 0 alone, so the Wall
// can be hit only if its new layer was taken over.
TEST_F(RayTest, MovedGrownAndRelayeredCollidersAreSeenAfterTheNextTick) {
    wall->transform().setPosition({0.0f, 1.0f, 4.0f});
    wall->transform().setLocalScale({1.0f, 1.0f, 3.0f});
    wall->setLayer(0);
    zone->getComponent<BoxCollider>()->isTrigger = false;
    zone->getComponent<BoxCollider>()->size = {4.0f, 2.0f, 0.5f};
    tick();
    auto hit = physics().raycast(kAt, kAhead, kUnlimited, 1u << 0);
    ASSERT_EQ(nameOf(hit), "Zone");
    EXPECT_NEAR(hit->distance, 1.75f, 2e-3f);

    zone->setActive(false);
    hit = physics().raycast(kAt, kAhead, kUnlimited, 1u << 0);
    ASSERT_EQ(nameOf(hit), "Wall");
    EXPECT_NEAR(hit->distance, 2.5f, 2e-3f) << "the wall is 3 m deep now, centred at z = 4";
}

// The turn lays the capsule along z from -12 to -8. The side ray at z = -11.5 would miss an
// upright one, which reaches only to -10.5, and the end ray would travel 9.5 m to it instead of 8.
TEST_F(RayTest, ARayHitsABodysCollidersWhereTheBodyIs) {
    SceneObject& barrel = make("Barrel", {0.0f, 10.0f, -10.0f});
    barrel.transform().setRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0)));
    auto& body = barrel.addComponent<Rigidbody>();
    // Holds the barrel in place during the tick, so the expected distances stay exact.
    body.isKinematic = true;
    auto& capsule = barrel.addComponent<CapsuleCollider>();
    capsule.radius = 0.5f;
    capsule.height = 4.0f;  // along its y, which the rotation lays along world z
    tick();

    auto side = physics().raycast({3.0f, 10.0f, -11.5f}, {-1.0f, 0.0f, 0.0f});
    ASSERT_EQ(nameOf(side), "Barrel");
    EXPECT_NEAR(side->distance, 2.5f, 2e-3f);
    EXPECT_EQ(side->rigidbody.get(), &body);
    auto end = physics().raycast({0.0f, 10.0f, -20.0f}, kAhead);
    ASSERT_EQ(nameOf(end), "Barrel");
    EXPECT_NEAR(end->distance, 8.0f, 2e-3f);
}

}  // namespace
}  // namespace furrow::test
