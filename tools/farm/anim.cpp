// The level cutscenes' animator controllers.
#include "tools/farm/anim.h"

#include <cmath>
#include <set>

namespace furrow::farm {

namespace {

// Builds the animator controllers as JSON, from the inside out: keys make up a track, tracks a
// state, and states with their transitions a controller. The walking and waving tracks are shared
// by several controllers, which differ in their length, arm angles and transitions. animFiles()
// pairs each controller with its path, and walkThenWaveController() gives that path both to it and
// to outside callers, so the two agree on the name.
constexpr double kStride = 0.8;  // seconds of one walking step pair
constexpr int kFlockSheep = 7;

Json key(double t, Vec3 v) {
    return Json::array({num(t), vec3(v.x, v.y, v.z)});
}

Json track(const std::string& path, const char* property, Json keys) {
    return Json{{"path", path}, {"property", property}, {"keys", std::move(keys)}};
}

Json controller(Json parameters, const std::string& defaultState, Json states, Json transitions) {
    return Json{{"format", "furrow-anim/1"},
                {"parameters", std::move(parameters)},
                {"defaultState", defaultState},
                {"states", std::move(states)},
                {"transitions", std::move(transitions)}};
}

// The loop field is written only when true; a state that plays once has no such field.
Json state(const std::string& name, double length, bool loop, Json tracks) {
    Json s{{"name", name}, {"length", num(length)}};
    if (loop) s["loop"] = true;
    s["tracks"] = std::move(tracks);
    return s;
}

// Walking steps from 0 to `length` seconds: legs and arms swing, the body bobs. `wavingArm`
// keeps the right arm raised and shaking instead of swinging.
Json walkTracks(double length, bool wavingArm) {
    Json bob = Json::array(), legL = Json::array(), legR = Json::array();
    Json armL = Json::array(), armR = Json::array();
    // A half step lasts 0.4 s and the count is rounded, so the last key falls on a multiple of 0.4
    // near the length: 0.8 s gives 2 half steps and ends at 0.8, 2.9 s gives 7 and ends at 2.8. An
    // even count ends in the pose it began with, which a looping state needs.
    int halfSteps = static_cast<int>(std::round(length / (kStride / 2)));
    for (int i = 0; i <= halfSteps; ++i) {
        double t = i * kStride / 2;
        // The sign flips every half step. The legs take opposite signs, and each arm swings
        // against the leg on its own side.
        double side = i % 2 == 0 ? 1 : -1;
        legL.push_back(key(t, {25 * side, 0, 0}));
        legR.push_back(key(t, {-25 * side, 0, 0}));
        armL.push_back(key(t, {-20 * side, 0, -6}));
        armR.push_back(wavingArm ? key(t, {0, 0, i % 2 == 0 ? 160.0 : 125.0})
                                 : key(t, {20 * side, 0, 6}));
        bob.push_back(key(t, {0, 0, 0}));
        // The body is highest midway between two steps. The last step gets no such key, since it
        // would lie past the end of the walk.
        if (i < halfSteps) bob.push_back(key(t + kStride / 4, {0, 0.05, 0}));
    }
    return Json::array({track("Body", "position", bob), track("Body/LegL", "rotation", legL),
                        track("Body/LegR", "rotation", legR), track("Body/ArmL", "rotation", armL),
                        track("Body/ArmR", "rotation", armR)});
}

// Standing and waving the right arm.
Json waveTracks(double armLow, double armHigh) {
    // The keys at 1.2 s repeat those at 0 so that the loop closes; states using these tracks must
    // be 1.2 s long. The tracks cover the same five paths as walkTracks(), with a single key for
    // limbs that stay still, so every part that walked also has a standing pose.
    return Json::array(
        {track("Body", "position",
               Json::array({key(0, {0, 0, 0}), key(0.6, {0, 0.015, 0}), key(1.2, {0, 0, 0})})),
         track("Body/LegL", "rotation", Json::array({key(0, {0, 0, 0})})),
         track("Body/LegR", "rotation", Json::array({key(0, {0, 0, 0})})),
         track("Body/ArmL", "rotation", Json::array({key(0, {0, 0, -6})})),
         track("Body/ArmR", "rotation",
               Json::array({key(0, {0, 0, armHigh}), key(0.6, {0, 0, armLow}),
                            key(1.2, {0, 0, armHigh})}))});
}

Json wave() {
    return controller(Json::object(), "Wave",
                      Json::array({state("Wave", 1.2, true, waveTracks(115, 150))}), Json::array());
}

Json walkThenWave(double walkSeconds) {
    return controller(
        Json::object(), "Walk",
        Json::array({state("Walk", walkSeconds, false, walkTracks(walkSeconds, false)),
                     state("Wave", 1.2, true, waveTracks(115, 150))}),
        Json::array({Json{{"from", "Walk"}, {"to", "Wave"}, {"exitTime", 1}}}));
}

// Herds with the crook raised until "idle", then stands and waves the tractor on.
Json shepherd() {
    // The parameter's name must match the one in the transition's condition. Herd lasts exactly
    // one stride, so it loops without a jump, and no transition leads back from Idle.
    return controller(
        Json{{"idle", false}}, "Herd",
        Json::array({state("Herd", kStride, true, walkTracks(kStride, true)),
                     state("Idle", 1.2, true, waveTracks(100, 135))}),
        Json::array({Json{{"from", "Herd"}, {"to", "Idle"}, {"when", Json{{"idle", true}}}}}));
}

// Each sheep's body bobs as it trots, out of step with the others.
Json flock() {
    Json tracks = Json::array();
    for (int i = 1; i <= kFlockSheep; ++i) {
        // The phase stretches the rise, the fall and the start of the rest. Sheep 1 has its keys
        // at 0, 0.19, 0.38 and 0.64 s, sheep 7 at 0, 0.61, 1.22 and 1.48 s.
        double phase = 0.07 * i;
        double lift = 0.07 + 0.01 * (i % 3);
        tracks.push_back(track(
            "Sheep" + std::to_string(i) + "/Body", "position",
            Json::array({key(0, {0, 0, 0}), key(0.12 + phase, {0, lift, 0}),
                         key(0.24 + 2 * phase, {0, 0, 0}), key(0.5 + 2 * phase, {0, 0, 0})})));
    }
    // The length is the last key of the last sheep, 0.5 + 2 * 0.07 * 7 = 1.48 s, so every sheep is
    // back on the ground when the loop restarts.
    return controller(Json::object(), "Trot",
                      Json::array({state("Trot", 0.5 + 2 * 0.07 * kFlockSheep, true, tracks)}),
                      Json::array());
}

// Three bales tumble one after another off the left of the load onto the ground.
Json balesTip() {
    Json tracks = Json::array();
    for (int i = 0; i < kTippedBales; ++i) {
        // Each bale waits at its place on the load until its start, then falls for one second.
        // Bale3 starts at 1.0 s and lands at 2.0, within the 2.5 s of the state; a fifth bale
        // would land at 3.0 and need a longer state.
        double start = 0.5 * i;
        double z = 0.9 - 0.9 * i;
        std::string path = "Bale" + std::to_string(i + 1);
        tracks.push_back(track(path, "position",
                               Json::array({key(0, {-0.45, 1.8, z}), key(start, {-0.45, 1.8, z}),
                                            key(start + 0.5, {-1.5, 1.5, z - 0.2}),
                                            key(start + 1.0, {-2.4, 0.35, z - 0.4})})));
        tracks.push_back(track(path, "rotation",
                               Json::array({key(0, {0, 0, 0}), key(start, {0, 0, 0}),
                                            key(start + 1.0, {0, 12.0 * i, 90})})));
    }
    return controller(Json::object(), "Tip", Json::array({state("Tip", 2.5, false, tracks)}),
                      Json::array());
}

}  // namespace

std::string walkThenWaveController(double walkSeconds) {
    // Whole milliseconds keep the decimal point out of the name: 2.5 s gives
    // walk_wave_2500ms.json.
    long ms = std::lround(walkSeconds * 1000);
    return "anim/farm/walk_wave_" + std::to_string(ms) + "ms.json";
}

std::vector<PrefabFile> animFiles(const std::vector<double>& walkLengths) {
    std::vector<PrefabFile> out = {{kWaveController, wave()},
                                   {kShepherdController, shepherd()},
                                   {kFlockController, flock()},
                                   {kTipController, balesTip()}};
    std::set<std::string> written;
    for (double seconds : walkLengths) {
        std::string path = walkThenWaveController(seconds);
        // Duplicates are found by path, not by length. 2.5 and 2.5001 both round to 2500 ms, so
        // one file is written, with the length that came first.
        if (written.insert(path).second) out.push_back({path, walkThenWave(seconds)});
    }
    return out;
}

}  // namespace furrow::farm
