// The drivetrain on its own: the torque curve peaks where it is told to and cuts at the limiter,
// bad settings never give a bad number, the automatic gearbox shifts without hunting, and the
// wheel-drive type splits the drive between the axles.
#include "services/vehicle/drivetrain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace furrow {
namespace {

struct CurveCase {
    const char* name;
    // The braces below fill this in the order maximum torque, peak rpm, limiter rpm, idle rpm.
    EngineCurve curve;
};

class TorqueCurveTest : public ::testing::TestWithParam<CurveCase> {};

TEST_P(TorqueCurveTest, PeaksAtItsRpmAndCutsAtTheLimiter) {
    const EngineCurve& c = GetParam().curve;
    float bestRpm = 0.0f, best = -1.0f;
    // The sweep stops short of the limiter, where torque is zero by design. Its step of 10 rpm is
    // also the tolerance allowed for the peak found below.
    for (float rpm = c.minRpm; rpm < c.maxRpm; rpm += 10.0f) {
        float t = engineTorqueAt(c, rpm);
        EXPECT_GT(t, 0.0f) << rpm;
        // A strict comparison keeps the first of several equal peaks.
        if (t > best) best = t, bestRpm = rpm;
    }
    EXPECT_NEAR(bestRpm, c.peakRpm, 10.0f);
    EXPECT_NEAR(best, c.maxTorque, c.maxTorque * 1e-3f);
    EXPECT_EQ(engineTorqueAt(c, c.maxRpm), 0.0f);
    EXPECT_EQ(engineTorqueAt(c, c.maxRpm + 500.0f), 0.0f);
    EXPECT_EQ(engineTorqueAt(c, 0.0f), engineTorqueAt(c, c.minRpm))
        << "the clutch slips below idle";
}

// TowingPower has its peak at the limiter itself. The last sample is then 11990 rpm, just within
// 10 of the peak, and must still give nearly full torque although 12000 gives none.
INSTANTIATE_TEST_SUITE_P(Engines, TorqueCurveTest,
                         ::testing::Values(CurveCase{"Tractor", {300.0f, 1500.0f, 2600.0f, 700.0f}},
                                           CurveCase{"LowPeak", {300.0f, 800.0f, 2600.0f, 700.0f}},
                                           CurveCase{"TowingPower",
                                                     {10000.0f, 12000.0f, 12000.0f, 700.0f}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DrivetrainTest, BadSettingsNeverGiveABadNumber) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const EngineCurve bad[] = {
        {nan, nan, nan, nan},
        {-300.0f, 1500.0f, 2600.0f, 700.0f},
        {300.0f, 5000.0f, 1000.0f, 2000.0f},  // out of order
        {inf, -inf, inf, -5.0f},
    };
    for (const EngineCurve& c : bad) {
        EngineCurve s = sanitized(c);
        EXPECT_TRUE(std::isfinite(s.maxTorque) && s.maxTorque >= 0.0f);
        EXPECT_LE(s.minRpm, s.peakRpm);
        EXPECT_LE(s.peakRpm, s.maxRpm);
        // This is strict, unlike the two checks above: idle and limiter may not meet, or the
        // usable range would be empty.
        EXPECT_LT(s.minRpm, s.maxRpm);
        for (float rpm : {nan, -100.0f, 0.0f, 1000.0f, 3000.0f, inf}) {
            // The raw curve is passed, not the sanitized one, because callers may hand over bad
            // settings directly.
            float t = engineTorqueAt(c, rpm);
            EXPECT_TRUE(std::isfinite(t) && t >= 0.0f) << rpm;
            float r = engineRpmFor(c, rpm, nan, nan);
            EXPECT_TRUE(std::isfinite(r)) << rpm;
        }
    }
    // An empty list becomes a single gear of ratio 1, so there is always a gear to index.
    EXPECT_EQ(sanitizedGears({}), std::vector<float>{1.0f});
    // Only finite ratios above zero survive; the rest are dropped, not replaced.
    EXPECT_EQ(sanitizedGears({nan, -2.0f, 0.0f, 3.0f}), std::vector<float>{3.0f});
}

TEST(DrivetrainTest, ClutchHoldsTheEngineBetweenIdleAndTheLimiter) {
    EngineCurve c{300.0f, 1500.0f, 2600.0f, 700.0f};
    // The arguments after the curve are wheel rpm, overall ratio and throttle.
    EXPECT_EQ(engineRpmFor(c, 0.0f, 38.0f, 0.0f), 700.0f) << "idle at rest";
    // The wheels stand still, so locked to them the engine would be at 0 rpm. Full throttle lets
    // the clutch slip and hold it between idle and the torque peak.
    float launch = engineRpmFor(c, 0.0f, 38.0f, 1.0f);
    EXPECT_GT(launch, 700.0f) << "revs up to pull away";
    EXPECT_LT(launch, 1500.0f);
    EXPECT_EQ(engineRpmFor(c, 50.0f, 38.0f, 1.0f), 1900.0f) << "locked to the wheels";
    EXPECT_EQ(engineRpmFor(c, 500.0f, 38.0f, 1.0f), 2600.0f) << "never past the limiter";
}

TEST(DrivetrainTest, AutomaticGearboxShiftsUpAndDownWithoutHunting) {
    const std::vector<float> ratios{3.2f, 2.1f, 1.45f, 1.05f, 0.8f};
    const float maxRpm = 2600.0f, finalDrive = 12.0f;
    int gear = 0;
    std::vector<int> seen{0};
    for (float wheelRpm = 0.0f; wheelRpm <= 300.0f; wheelRpm += 1.0f) {
        // The engine rpm is worked out for the current gear: in first, 50 wheel rpm gives 50 * 3.2
        // * 12 = 1920.
        int next = automaticGear(gear, wheelRpm * ratios[gear] * finalDrive, ratios, maxRpm);
        ASSERT_GE(next, gear) << "no downshift while speeding up, at wheel rpm " << wheelRpm;
        if (next != gear) {
            gear = next;
            seen.push_back(gear);
            // Shifting from 3.2 to 2.1 drops the rpm to about two thirds. Asking again at that
            // lower rpm must not send the box back down, or it would swap gears on every call.
            int again = automaticGear(gear, wheelRpm * ratios[gear] * finalDrive, ratios, maxRpm);
            EXPECT_EQ(again, gear) << "the gear just chosen holds at the same speed";
        }
    }
    // Each gear is used in turn, with none skipped on the way up.
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4}));
    for (float wheelRpm = 300.0f; wheelRpm >= 0.0f; wheelRpm -= 1.0f) {
        int next = automaticGear(gear, wheelRpm * ratios[gear] * finalDrive, ratios, maxRpm);
        ASSERT_LE(next, gear) << "no upshift while slowing down";
        gear = next;
    }
    EXPECT_EQ(gear, 0) << "back in first at rest";
    // The last index is 4, and the answer at 0 rpm is 3: an index past the list counts as the top
    // gear, and a call shifts down by one gear, not straight to first.
    EXPECT_EQ(automaticGear(7, 0.0f, ratios, maxRpm), 3) << "a stale gear past the list";
}

TEST(DrivetrainTest, WheelDriveTypeSplitsTheDriveBetweenTheAxles) {
    struct Row {
        WheelDrive drive;
        float front;
    };
    // Only Biased uses the share of 0.3 passed below; All stays at an even 0.5. A value outside
    // the enum drives the rear axle, so the drive is never lost.
    const Row rows[] = {{WheelDrive::Front, 1.0f},
                        {WheelDrive::Rear, 0.0f},
                        {WheelDrive::All, 0.5f},
                        {WheelDrive::Biased, 0.3f},
                        {static_cast<WheelDrive>(7), 0.0f}};
    for (const Row& r : rows) {
        EXPECT_FLOAT_EQ(axleShare(r.drive, true, 0.3f), r.front) << static_cast<int>(r.drive);
        // The two axles together always get the whole drive.
        EXPECT_FLOAT_EQ(axleShare(r.drive, false, 0.3f), 1.0f - r.front);
    }
    EXPECT_FLOAT_EQ(axleShare(WheelDrive::Biased, true, 5.0f), 1.0f) << "share clamped";
}

}  // namespace
}  // namespace furrow
