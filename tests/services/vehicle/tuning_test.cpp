// The tuned vehicles on the garage models' wheels and bodies: how each drives, how the tractors
// rank among themselves as their garage bars rank them, how much quicker the jeep is, and a tuned
// tractor towing the farm trailer round a bend on its swinging hitch without a jolt, a gap or an
// axle pressed into the ground.
#include "services/vehicle/vehicle_tuning.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/data/scene_loader.h"
#include "engine/render/render_types.h"
#include "tests/services/vehicle/vehicle_fixture.h"

namespace furrow::test {
namespace {

// The garage's stat bars (speed, handling, horsepower) in garage order.
struct Bars {
    int speed, handling, horsepower;
};
// Rows follow the index garageTractorTuning() takes. Only a strictly higher bar is tested, so a
// tie asks nothing: tractors 1 and 2 both show 6 for speed, and their top speeds are not compared.
constexpr Bars kGarageBars[kGarageTractorCount] = {{7, 8, 6}, {6, 5, 7}, {6, 7, 8}, {8, 6, 4}};

// Where each model puts its wheel centres (x out from the middle, z along), its collider boxes
// and its hitch, in the root's frame.
struct Build {
    float frontX, frontZ, rearX, rearZ;
    glm::vec3 bodyAt, bodySize, cabAt, cabSize;
    glm::vec3 hitch;
};

// The hitch moves back with the rear wheel so the tongue stays clear of the tyre: with a radius of
// 0.8 m it lies at -0.75 - 0.88 - 0.4 = -2.03, and the tyre ends at -1.55.
Build tractorBuild(const VehicleTuning& t) {
    return {0.7f,
            1.35f,
            0.95f,
            -0.75f,
            {0.0f, 1.15f, 0.35f},
            {1.3f, 0.7f, 4.1f},
            {0.0f, 2.15f, -0.65f},
            {1.5f, 1.4f, 1.45f},
            {0.0f, 0.75f, -0.75f - 1.1f * t.rearWheelRadius - 0.4f}};
}

Build jeepBuild() {
    return {0.82f,
            1.35f,
            0.82f,
            -1.3f,
            {0.0f, 1.0f, 0.0f},
            {1.8f, 0.8f, 4.1f},
            {0.0f, 1.6f, -0.55f},
            {1.6f, 0.7f, 1.9f},
            {0.0f, 0.6f, -2.3f}};
}

// One of the five: 0..3 the garage tractors, 4 the jeep.
const VehicleTuning& tuningOf(int kind) {
    return kind < kGarageTractorCount ? garageTractorTuning(kind) : jeepTuning();
}
Build buildOf(int kind) {
    return kind < kGarageTractorCount ? tractorBuild(tuningOf(kind)) : jeepBuild();
}
// GoogleTest accepts only letters, digits and underscores in a parameter's name, so the spaces are
// taken out of the tuning's name; the names must also stay distinct once that is done.
std::string kindName(const ::testing::TestParamInfo<int>& info) {
    std::string name = tuningOf(info.param).name;
    std::erase(name, ' ');
    return name;
}

class TuningTest : public VehicleTest {
protected:
    TuningTest() {
        // The flag is static because the registry outlives the fixture, which GoogleTest builds
        // afresh for each test; the base constructor has already registered the core, physics and
        // vehicle types.
        static bool registered = false;
        if (!registered) registerRenderTypes(registry());
        registered = true;
        world.declareTags({"Trailer"});
        makeControls();
    }

    // Everything hangs on the root before wake(), which is when a controller with unset wheels
    // reports them missing. The hitch is written after the tuning, so the build's value is the one
    // that stands.
    VehicleController& makeTuned(int kind, glm::vec3 at) {
        const VehicleTuning& t = tuningOf(kind);
        Build b = buildOf(kind);
        SceneObject& root = world.createObject(t.name);
        root.transform().setPosition(at);
        root.addComponent<Rigidbody>();
        auto box = [&](const char* name, glm::vec3 p, glm::vec3 size) {
            SceneObject& o = world.createObject(name, &root);
            o.transform().setLocalPosition(p);
            o.addComponent<BoxCollider>().size = size;
        };
        box("Body", b.bodyAt, b.bodySize);
        box("Cab", b.cabAt, b.cabSize);
        VehicleController& v = root.addComponent<VehicleController>();
        applyTuning(v, t);
        auto wheel = [&](const char* name, glm::vec3 p) {
            SceneObject& w = world.createObject(name, &root);
            w.transform().setLocalPosition(p);
            return w.handle();
        };
        // With the centre one radius above the root's origin, a tyre just touches the ground when
        // the root is placed at y = 0; the springs then sag from there.
        v.frontLeftWheel = wheel("FL", {-b.frontX, t.frontWheelRadius, b.frontZ});
        v.frontRightWheel = wheel("FR", {b.frontX, t.frontWheelRadius, b.frontZ});
        v.rearLeftWheel = wheel("RL", {-b.rearX, t.rearWheelRadius, b.rearZ});
        v.rearRightWheel = wheel("RR", {b.rearX, t.rearWheelRadius, b.rearZ});
        v.hitchPoint = b.hitch;
        world.wake(root);
        return v;
    }

    // The farm trailer prefab with the trailer tuning, parked where placed.
    Trailer& farmTrailer(glm::vec3 at) {
        SceneObject* root =
            instantiatePrefabFile(world, FURROW_ASSETS_DIR, "prefabs/vehicles/trailer.json");
        // An exception, because ASSERT macros return void and cannot be used in a function that
        // returns a reference; GoogleTest reports it as a failure of the test.
        if (!root) throw std::runtime_error("no trailer prefab");
        teleport(*root, at, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        Trailer& trailer = root->requireComponent<Trailer>();
        applyTuning(trailer, farmTrailerTuning());
        return trailer;
    }

    // The world and the controls outlive the vehicle, so a pedal or key left down would drive the
    // next one from its first tick.
    void clear(SceneObject& o) {
        releaseAll();
        world.input().setKey("Right", false);
        world.destroy(o);
        tick();
    }

    // Seconds from rest to 20 km/h, flat out.
    double secondsTo20(int kind) {
        // Starting at z = -300 leaves 650 m of ground ahead, as the tiles end at 350. The second
        // at rest lets the springs settle before the clock starts.
        VehicleController& v = makeTuned(kind, {0, 0, -300});
        seconds(1);
        hold(PedalKind::Accelerator);
        double t = secondsUntil([&] { return v.speedKmh() >= 20.0f; }, 20.0);
        clear(v.object());
        return t;
    }
    // The top speed, after a long run.
    float topSpeedKmh(int kind) {
        VehicleController& v = makeTuned(kind, {0, 0, -300});
        hold(PedalKind::Accelerator);
        seconds(20);
        float top = v.speedKmh();
        clear(v.object());
        return top;
    }
    // Across the circle it drives at 10 km/h on full right lock, metres.
    float turningCircle(int kind) {
        VehicleController& v = makeTuned(kind, {0, 0, 0});
        seconds(1);
        world.input().setKey("Right", true);
        glm::vec3 lo(1e9f), hi(-1e9f);
        for (int i = 0; i < 600; ++i) {
            // The pedal is lifted at 10 km/h and pressed again below it, which holds the speed
            // roughly steady so that the kinds are compared on steering rather than pace.
            hold(PedalKind::Accelerator, v.speedKmh() < 10.0f);
            tick();
            // The first 4 s go to gaining speed and reaching full lock. The 8 s that count cover
            // about 22 m at 10 km/h, and the larger extent of that path is returned.
            if (i < 200) continue;
            lo = glm::min(lo, v.transform().position());
            hi = glm::max(hi, v.transform().position());
        }
        clear(v.object());
        return std::max(hi.x - lo.x, hi.z - lo.z);
    }
    // Seconds to 15 km/h hauling a 4 t trailer.
    double secondsTo15Hauling(int kind) {
        VehicleController& v = makeTuned(kind, {0, 0, 0});
        Trailer& trailer = makeTrailer("Load", {0, 0, -8});
        bodyOf(trailer).mass = 4000.0f;
        seconds(1);
        trailer.attach(v);
        tick();
        hold(PedalKind::Accelerator);
        double t = secondsUntil([&] { return v.speedKmh() >= 15.0f; }, 30.0);
        world.destroy(trailer.object());
        clear(v.object());
        return t;
    }
};

class TunedVehicleTest : public TuningTest, public ::testing::WithParamInterface<int> {};

// One vehicle goes through all the phases, each starting from the speed the last one left, so
// their order matters.
TEST_P(TunedVehicleTest, DrivesAsTuned) {
    const int kind = GetParam();
    const bool tractor = kind < kGarageTractorCount;
    const VehicleTuning& t = tuningOf(kind);
    VehicleController& v = makeTuned(kind, {0, 0, -300});
    seconds(1);
    EXPECT_GT(v.transform().up().y, 0.995f) << "stands level";
    for (int w = 0; w < 4; ++w) EXPECT_TRUE(v.wheel(static_cast<WheelPosition>(w)).inContact);

    hold(PedalKind::Accelerator);
    // A timeout gives -1, which the lower bounds below reject as well.
    double to20 = secondsUntil([&] { return v.speedKmh() >= 20.0f; }, 20.0);
    if (tractor) {
        EXPECT_GT(to20, 1.8) << "a tractor takes its time";
        EXPECT_LT(to20, 3.5);
    } else {
        EXPECT_GT(to20, 0.5);
        EXPECT_LT(to20, 1.5) << "the jeep leaps away";
    }
    secondsUntil([&] { return v.speedKmh() > t.maxSpeedKmh - 0.5f; }, 15.0);
    seconds(1);
    EXPECT_NEAR(v.speedKmh(), t.maxSpeedKmh, 1.0f) << "reaches its top speed";
    EXPECT_NEAR(v.transform().position().x, 0.0f, 0.5f) << "straight";

    // Brakes from top speed: firmly, but not as if it hit a wall.
    hold(PedalKind::Accelerator, false);
    hold(PedalKind::Brake);
    float v0 = v.speedKmh() / 3.6f;
    glm::vec3 from = v.transform().position();
    ASSERT_GT(secondsUntil([&] { return v.speedKmh() < 0.3f; }, 15.0), 0.0);
    float metres = glm::length(v.transform().position() - from);
    // Stopping from v0 at a steady a takes v0 squared / (2a), so the mean deceleration must lie
    // between 3 and 9 m/s2: from 36 km/h, between 5.6 and 16.7 m.
    EXPECT_GT(metres, v0 * v0 / (2.0f * 9.0f));
    EXPECT_LT(metres, v0 * v0 / (2.0f * 3.0f));

    // Full lock at top speed: it turns without tipping or spinning out.
    hold(PedalKind::Brake, false);
    hold(PedalKind::Accelerator);
    secondsUntil([&] { return v.speedKmh() > t.maxSpeedKmh - 1.0f; }, 15.0);
    world.input().setKey("Right", true);
    float heading = headingOf(v.transform()), turned = 0.0f, worstUpright = 1.0f, worstSlip = 0.0f;
    for (int i = 0; i < 200; ++i) {
        tick();
        float h = headingOf(v.transform());
        // Wraps the step into -180..180 so crossing the seam adds no full turn: from 179 to -179
        // the raw -358 becomes 182 and then 2.
        turned += std::fmod(h - heading + 540.0f, 360.0f) - 180.0f;
        heading = h;
        worstUpright = std::min(worstUpright, v.transform().up().y);
        glm::vec3 velocity = bodyOf(v).velocity() * glm::vec3(1, 0, 1);
        glm::vec3 forward = v.transform().forward() * glm::vec3(1, 0, 1);
        // Near standstill the direction of travel means little, and normalizing a zero vector
        // gives NaN; turn and lean have been recorded by then.
        if (glm::length(velocity) < 1.0f) continue;
        float c = glm::dot(glm::normalize(velocity), glm::normalize(forward));
        // Rounding can push the cosine just past 1, where acos gives NaN.
        worstSlip = std::max(worstSlip, glm::degrees(std::acos(std::clamp(c, -1.0f, 1.0f))));
    }
    EXPECT_GT(turned, 45.0f);
    EXPECT_GT(worstUpright, 0.95f);
    EXPECT_LT(worstSlip, 8.0f) << "degrees between where it points and where it goes";
}

INSTANTIATE_TEST_SUITE_P(Vehicles, TunedVehicleTest, ::testing::Range(0, kGarageTractorCount + 1),
                         kindName);

TEST_F(TuningTest, TractorsRankAsTheirGarageBars) {
    float top[kGarageTractorCount], circle[kGarageTractorCount];
    double haul[kGarageTractorCount];
    for (int i = 0; i < kGarageTractorCount; ++i) {
        top[i] = topSpeedKmh(i);
        circle[i] = turningCircle(i);
        haul[i] = secondsTo15Hauling(i);
        // A timeout's -1 would rank as the quickest haul below, so it stops the test here.
        ASSERT_GT(haul[i], 0.0) << tuningOf(i).name << " hauls the load";
    }
    // Both orders of a pair are visited, so testing > alone is enough. Tractor 3 has speed 8
    // against 7 for tractor 0, so it must be more than 1 km/h faster; tractor 0 has handling 8
    // against 7 for tractor 2, so its circle must be over 0.2 m smaller.
    for (int i = 0; i < kGarageTractorCount; ++i)
        for (int j = 0; j < kGarageTractorCount; ++j) {
            const Bars &a = kGarageBars[i], &b = kGarageBars[j];
            std::string pair = std::string(tuningOf(i).name) + " over " + tuningOf(j).name;
            if (a.speed > b.speed) EXPECT_GT(top[i], top[j] + 1.0f) << pair;
            if (a.handling > b.handling) EXPECT_LT(circle[i], circle[j] - 0.2f) << pair;
            if (a.horsepower > b.horsepower) EXPECT_LT(haul[i], haul[j] - 0.1) << pair;
        }
}

TEST_F(TuningTest, TheJeepIsFarQuickerThanAnyTractor) {
    const int jeep = kGarageTractorCount;
    double jeepTo20 = secondsTo20(jeep);
    float jeepTop = topSpeedKmh(jeep);
    for (int i = 0; i < kGarageTractorCount; ++i) {
        EXPECT_LT(jeepTo20, 0.6 * secondsTo20(i)) << tuningOf(i).name;
        EXPECT_GT(jeepTop, 1.6f * topSpeedKmh(i)) << tuningOf(i).name;
    }
}

class TowingTest : public TuningTest, public ::testing::WithParamInterface<int> {};

// With the game's towing power (it raises the engine once a trailer is hitched), round a long
// right-hand bend and out again.
TEST_P(TowingTest, TowsTheFarmTrailerRoundABendCleanly) {
    VehicleController& v = makeTuned(GetParam(), {0, 0, 0});
    Trailer& trailer = farmTrailer({0, 0, -8});
    seconds(1);
    trailer.attach(v);
    v.maxEngineTorque = 10000.0f;
    v.maxEngineTorqueAtRPM = 12000.0f;
    v.maxEngineRPM = 12000.0f;
    seconds(1);
    // Makes compression a share of the travel: 1 would be a spring pressed to its end.
    const float travel = trailer.suspension.travel;

    hold(PedalKind::Accelerator);
    float worstGap = 0.0f, worstJolt = 0.0f, deepest = 0.0f, worstTilt = 0.0f, turned = 0.0f;
    float last = headingOf(trailer.transform()), lastRate = 0.0f, tractorHeading = 0.0f;
    int wheelsOff = 0;
    for (int i = 0; i < 700; ++i) {
        // Three seconds straight, six on right lock, then five to line up again.
        world.input().setKey("Right", i >= 150 && i < 450);
        tick();
        const Transform& tt = trailer.transform();
        // Checked first, since std::max(worst, NaN) keeps worst and would hide a trailer flung to
        // NaN.
        ASSERT_TRUE(std::isfinite(tt.position().x) && std::isfinite(tt.position().y)) << i;
        glm::vec3 tongue = tt.transformPoint(trailer.hitchPoint);
        worstGap = std::max(worstGap, glm::length(v.hitchWorldPoint() - tongue));
        float h = headingOf(tt);
        float rate = std::fmod(h - last + 540.0f, 360.0f) - 180.0f;
        // The jolt is the change in turn rate between ticks: 0.5 degrees in one and 0.8 in the
        // next make 0.3. The first tick has no earlier rate to compare with.
        if (i > 0) worstJolt = std::max(worstJolt, std::fabs(rate - lastRate));
        last = h;
        lastRate = rate;
        for (int w = 0; w < trailer.wheelCount(); ++w) {
            deepest = std::max(deepest, trailer.wheel(w).compression / travel);
            if (!trailer.wheel(w).inContact) ++wheelsOff;
        }
        // 1 minus a cosine, for both vehicles: the limit of 0.03 is about 14 degrees.
        worstTilt = std::max({worstTilt, 1.0f - tt.up().y, 1.0f - v.transform().up().y});
        float th = headingOf(v.transform());
        turned += std::fmod(th - tractorHeading + 540.0f, 360.0f) - 180.0f;
        tractorHeading = th;
    }
    EXPECT_GT(turned, 150.0f) << "the tractor went round the bend";
    EXPECT_LT(worstGap, 0.02f) << "the hitch held";
    EXPECT_LT(worstJolt, 0.2f) << "degrees per tick the trailer's turn changed by at most";
    EXPECT_LT(deepest, 0.95f) << "the trailer's springs never bottomed out";
    EXPECT_EQ(wheelsOff, 0) << "wheel-ticks off the ground";
    EXPECT_LT(worstTilt, 0.03f);
    float lineUp = std::fabs(
        std::fmod(headingOf(trailer.transform()) - tractorHeading + 540.0f, 360.0f) - 180.0f);
    EXPECT_LT(lineUp, 3.0f) << "lined up behind again";
}

INSTANTIATE_TEST_SUITE_P(Tractors, TowingTest, ::testing::Range(0, kGarageTractorCount), kindName);

}  // namespace
}  // namespace furrow::test
