// Vehicle costs: one physics tick (one World::step of 0.02 s) with 50 raycast vehicles driving at
// full throttle over a ground of 100 m tiles among 500 static boxes, built in code or from the
// tractor prefab; the same tick with 50 driven boxes instead; and batches of 1,000 rays through
// the vehicle world. Every 4 s of game time the movers go back to their spawns, so the ticks mix
// starting, accelerating, running at top speed and running into boxes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/behaviour.h"
#include "engine/core/core_types.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/data/scene_loader.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_types.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/render_types.h"
#include "services/vehicle/vehicle_controller.h"
#include "services/vehicle/vehicle_types.h"

namespace furrow {
namespace {

constexpr double kTick = 0.02;
constexpr int kStatics = 500;
constexpr int kMovers = 50;
constexpr int kRelaunchTicks = 200;  // 4 s of game time
constexpr float kTile = 100.0f;      // one huge box loses ray precision; tiles do not
constexpr int kTilesPerSide = 5;     // the ground spans 500 x 500 m
constexpr float kArea = 200.0f;      // the statics stand in a kArea x kArea square
constexpr float kClearance = 6.0f;   // no static this close to a spawn
constexpr float kTopSpeed = 11.0f;   // m/s, about the vehicles' 40 km/h

enum class MoverKind { Box = 0, Vehicle = 1, Tractor = 2 };

const char* labelOf(MoverKind kind) {
    switch (kind) {
        case MoverKind::Box:
            return "driven boxes";
        case MoverKind::Vehicle:
            return "vehicles built in code";
        case MoverKind::Tractor:
            return "tractor prefabs";
    }
    return "";
}

void registerTypesOnce() {
    static bool done = false;
    if (done) return;
    done = true;
    registerCoreTypes(registry());
    registerPhysicsTypes(registry());
    registerRenderTypes(registry());
    registerVehicleTypes(registry());
}

// A box pushed along its heading up to the vehicles' top speed: a plain body that moves as much.
class BoxDriver final : public Behaviour {
public:
    void fixedUpdate() override {
        Rigidbody& body = requireComponent<Rigidbody>();
        glm::vec3 heading = transform().forward();
        if (glm::dot(body.velocity(), heading) < kTopSpeed)
            body.addForce(heading * 8.0f, ForceMode::Acceleration);
    }
};

struct Spawn {
    glm::vec3 position;
    glm::quat rotation;
};

struct Scene {
    std::unique_ptr<World> world = std::make_unique<World>();
    std::vector<SceneObject*> movers;
    std::vector<Spawn> spawns;
    std::mt19937 random{11};

    Scene() { registerTypesOnce(); }

    float uniform(float lo, float hi) {
        return std::uniform_real_distribution<float>(lo, hi)(random);
    }

    PhysicsWorld& physics() { return world->service<PhysicsWorld>(); }

    // Ten columns by five rows, 14 m by 20 m apart, each facing its own way.
    void placeSpawns() {
        for (int i = 0; i < kMovers; ++i) {
            glm::vec3 at{(i % 10 - 4.5f) * 14.0f, 0.0f, (i / 10 - 2.0f) * 20.0f};
            float yaw = uniform(0.0f, 6.283f);
            spawns.push_back({at, glm::angleAxis(yaw, glm::vec3(0.0f, 1.0f, 0.0f))});
        }
    }

    bool nearSpawn(glm::vec3 at) const {
        for (const Spawn& s : spawns)
            if (glm::length(glm::vec3(at.x - s.position.x, 0.0f, at.z - s.position.z)) < kClearance)
                return true;
        return false;
    }

    // The tiled ground, then boxes of kerb, bale and wall sizes standing on it, in groups of ten.
    void buildStatics() {
        SceneObject& ground = world->createObject("Ground");
        for (int i = 0; i < kTilesPerSide; ++i)
            for (int j = 0; j < kTilesPerSide; ++j) {
                SceneObject& tile = world->createObject("Tile", &ground);
                float half = (kTilesPerSide - 1) / 2.0f;
                tile.transform().setPosition({(i - half) * kTile, -0.5f, (j - half) * kTile});
                tile.addComponent<BoxCollider>().size = {kTile, 1.0f, kTile};
            }
        world->wake(ground);
        SceneObject* group = nullptr;
        for (int i = 0; i < kStatics; ++i) {
            if (i % 10 == 0) group = &world->createObject("Group");
            glm::vec3 size{uniform(0.5f, 3.0f), uniform(0.3f, 1.5f), uniform(0.5f, 3.0f)};
            glm::vec3 at;
            do {
                at = {uniform(-kArea / 2, kArea / 2), size.y / 2, uniform(-kArea / 2, kArea / 2)};
            } while (nearSpawn(at));
            SceneObject& o = world->createObject("Static", group);
            o.transform().setPosition(at);
            o.transform().setRotation(glm::angleAxis(uniform(0.0f, 6.283f), glm::vec3(0, 1, 0)));
            o.addComponent<BoxCollider>().size = size;
            if (i % 10 == 9) world->wake(*group);
        }
    }

    // A 3 t vehicle: a 2 x 1 x 4 m body on four wheels of 0.5 m radius, 2.8 m apart.
    SceneObject& makeVehicle(const Spawn& s) {
        SceneObject& root = world->createObject("Vehicle");
        root.transform().setPosition(s.position);
        root.transform().setRotation(s.rotation);
        Rigidbody& body = root.addComponent<Rigidbody>();
        body.mass = 3000.0f;
        body.automaticCenterOfMass = false;
        body.centerOfMass = {0.0f, 0.6f, 0.0f};
        SceneObject& chassis = world->createObject("Body", &root);
        chassis.transform().setLocalPosition({0.0f, 1.1f, 0.0f});
        chassis.addComponent<BoxCollider>().size = {2.0f, 1.0f, 4.0f};
        VehicleController& v = root.addComponent<VehicleController>();
        v.frontLeftWheel = wheel(root, "FL", {-0.9f, 0.5f, 1.4f});
        v.frontRightWheel = wheel(root, "FR", {0.9f, 0.5f, 1.4f});
        v.rearLeftWheel = wheel(root, "RL", {-0.9f, 0.5f, -1.4f});
        v.rearRightWheel = wheel(root, "RR", {0.9f, 0.5f, -1.4f});
        world->wake(root);
        return root;
    }

    Handle<SceneObject> wheel(SceneObject& root, const char* name, glm::vec3 at) {
        SceneObject& w = world->createObject(name, &root);
        w.transform().setLocalPosition(at);
        return w.handle();
    }

    SceneObject& makeTractor(const Spawn& s) {
        SceneObject* root =
            instantiatePrefabFile(*world, FURROW_ASSETS_DIR, "prefabs/vehicles/tractor.json");
        if (!root) throw std::runtime_error("prefabs/vehicles/tractor.json did not load");
        teleport(*root, s.position, s.rotation);
        return *root;
    }

    // A box of the vehicle's size and mass, 0.1 m above the ground.
    SceneObject& makeBox(const Spawn& s) {
        SceneObject& root = world->createObject("Box");
        root.transform().setPosition(s.position + glm::vec3(0.0f, 0.6f, 0.0f));
        root.transform().setRotation(s.rotation);
        root.addComponent<Rigidbody>().mass = 3000.0f;
        root.addComponent<BoxCollider>().size = {2.0f, 1.0f, 4.0f};
        root.addComponent<BoxDriver>();
        world->wake(root);
        return root;
    }

    void build(MoverKind kind) {
        placeSpawns();
        buildStatics();
        for (const Spawn& s : spawns) {
            if (kind == MoverKind::Box) movers.push_back(&makeBox(s));
            if (kind == MoverKind::Vehicle) movers.push_back(&makeVehicle(s));
            if (kind == MoverKind::Tractor) movers.push_back(&makeTractor(s));
        }
        if (kind == MoverKind::Box)
            for (std::size_t i = 0; i < movers.size(); ++i)
                spawns[i].position = movers[i]->transform().position();
        if (!world->caughtErrors().empty())
            throw std::runtime_error("scene errors: " + world->caughtErrors().front().message);
        world->input().setKey("W", true);  // every vehicle at full throttle
    }

    void relaunch() {
        for (std::size_t i = 0; i < movers.size(); ++i)
            teleport(*movers[i], spawns[i].position, spawns[i].rotation);
    }

    void tick() {
        world->input().beginFrame();
        world->step(kTick);
    }

    double meanSpeedKmh() {
        double sum = 0.0;
        for (SceneObject* m : movers)
            sum += glm::length(m->requireComponent<Rigidbody>().velocity()) * 3.6;
        return sum / static_cast<double>(movers.size());
    }

    int groundedWheels() {
        int n = 0;
        for (SceneObject* m : movers)
            if (auto* v = m->getComponent<VehicleController>())
                for (int w = 0; w < 4; ++w)
                    n += v->wheel(static_cast<WheelPosition>(w)).inContact ? 1 : 0;
        return n;
    }
};

void BM_VehicleTick(benchmark::State& state) {
    auto kind = static_cast<MoverKind>(state.range(0));
    Scene scene;
    scene.build(kind);
    scene.tick();
    int tick = 0;
    double speedSum = 0.0;
    int speedSamples = 0;
    for (auto _ : state) {
        if (++tick % kRelaunchTicks == 0) {
            state.PauseTiming();
            speedSum += scene.meanSpeedKmh();
            ++speedSamples;
            scene.relaunch();
            state.ResumeTiming();
        }
        scene.tick();
    }
    PhysicsStats s = scene.physics().stats();
    state.counters["bodies"] = s.bodies;
    state.counters["colliders"] = s.staticColliders + s.bodyColliders + s.triggers;
    state.counters["touching"] = s.touchingPairs;
    state.counters["wheels_down"] = scene.groundedWheels();
    // The movers' mean speed just before each relaunch: shows they really drive.
    state.counters["kmh_at_4s"] = speedSamples ? speedSum / speedSamples : scene.meanSpeedKmh();
    state.counters["errors"] = static_cast<double>(scene.world->caughtErrors().size());
    state.SetLabel(labelOf(kind));
}
BENCHMARK(BM_VehicleTick)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

struct Ray {
    glm::vec3 origin, direction;
    float length;
};

enum class RayKind { Probe = 0, Across = 1 };

// Probes: 2 m straight down from 1 m up, as a wheel looks for the ground. Across: 50 m, nearly
// level, as a sight line or a pick.
std::vector<Ray> rays(Scene& scene, RayKind kind, int count) {
    std::vector<Ray> out;
    for (int i = 0; i < count; ++i) {
        glm::vec3 origin{scene.uniform(-kArea / 2, kArea / 2), 1.0f,
                         scene.uniform(-kArea / 2, kArea / 2)};
        if (kind == RayKind::Probe) {
            out.push_back({origin, {0.0f, -1.0f, 0.0f}, 2.0f});
            continue;
        }
        origin.y = scene.uniform(0.3f, 3.0f);
        glm::vec3 direction{scene.uniform(-1, 1), scene.uniform(-0.1f, 0.05f),
                            scene.uniform(-1, 1)};
        out.push_back({origin, direction, 50.0f});
    }
    return out;
}

// The vehicle world after 2 s of driving, and a batch of rays through it.
struct RayBench {
    Scene scene;
    std::vector<Ray> batch;

    explicit RayBench(RayKind kind) {
        scene.build(MoverKind::Vehicle);
        for (int i = 0; i < 100; ++i) scene.tick();
        batch = rays(scene, kind, 1000);
    }
};

void rayCounters(benchmark::State& state, double hits) {
    state.counters["hits"] = hits;
    state.counters["per_ray"] = benchmark::Counter(
        1000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetLabel(state.range(0) == 0 ? "probes, 2 m down" : "across, 50 m");
}

void BM_VehicleWorldRaycast1000(benchmark::State& state) {
    RayBench bench(static_cast<RayKind>(state.range(0)));
    PhysicsWorld& physics = bench.scene.physics();
    int hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (const Ray& r : bench.batch)
            hits += physics.raycast(r.origin, r.direction, r.length).has_value() ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
    rayCounters(state, hits);
}
BENCHMARK(BM_VehicleWorldRaycast1000)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// All hits along each ray, skipping triggers: what a wheel asks for.
void BM_VehicleWorldRaycastAll1000(benchmark::State& state) {
    RayBench bench(static_cast<RayKind>(state.range(0)));
    PhysicsWorld& physics = bench.scene.physics();
    RayQuery query;
    query.queryTriggers = false;
    std::size_t hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (const Ray& r : bench.batch)
            hits += physics.raycastAll(r.origin, r.direction, r.length, query).size();
        benchmark::DoNotOptimize(hits);
    }
    rayCounters(state, static_cast<double>(hits));
}
BENCHMARK(BM_VehicleWorldRaycastAll1000)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace furrow
