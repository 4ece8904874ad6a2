// Physics costs: one physics tick of 50 dynamic bodies (boxes, or vehicle-like compounds of a
// chassis, four wheels and a trigger) among 500 static colliders; the sync alone (reading every
// transform and setting); 1,000 nearest-hit rays and 1,000 all-hit rays through the same scene.
// The bodies are lifted back into the air every 3 s so that most ticks simulate moving bodies.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace furrow {
namespace {

// Each benchmark builds its own Scene, statics first and bodies second, then steps the World at
// least once before its timed loop. Placement, sizes and ray batches all draw from the Scene's one
// seeded generator, so the order of the build calls and of the draws inside them decides the
// layout. The tick benchmark keeps stepping while it is timed; the sync and ray benchmarks stop
// stepping before their loops, so their iterations work on an unchanging scene. World owns the
// objects, and Scene keeps plain pointers to the bodies beside their spawn points.
constexpr double kTick = 0.02;
constexpr int kStatics = 500;
constexpr int kBodies = 50;
constexpr float kArea = 60.0f;  // the statics are spread over kArea x kArea metres

// The benchmark argument is cast to this type, so the order must match Arg(0) for boxes and Arg(1)
// for vehicles, and the label test on 0.
enum class BodyKind { Box, Vehicle };

struct Scene {
    std::unique_ptr<World> world = std::make_unique<World>();
    std::vector<SceneObject*> bodies;
    std::vector<glm::vec3> spawns;
    // The fixed seed gives each new Scene the same sequence, so runs with different arguments stay
    // comparable. An added or removed draw shifts everything drawn after it.
    std::mt19937 random{7};

    float uniform(float lo, float hi) {
        return std::uniform_real_distribution<float>(lo, hi)(random);
    }

    // The position is in world space even when a parent is given, which is why addBody passes at +
    // offset for wheels. Callers add components after the object has been woken.
    SceneObject& make(const std::string& name, glm::vec3 position, SceneObject* parent = nullptr) {
        SceneObject& o = world->createObject(name, parent);
        o.transform().setPosition(position);
        world->wake(o);
        return o;
    }

    // A floor, then kerbs, posts, walls and rocks, a tenth of them triggers, in a nested
    // hierarchy as scenes have it (groups of ten under a parent).
    void buildStatics() {
        SceneObject& ground = make("Ground", {0.0f, -0.5f, 0.0f});
        // The box is 1 m thick and centred at y = -0.5, so its top lies at y = 0. At 120 m a side
        // it reaches 30 m past the area of the statics on every edge.
        ground.addComponent<BoxCollider>().size = {kArea * 2, 1.0f, kArea * 2};
        SceneObject* group = nullptr;
        // The ground counts as one of the kStatics, so this loop makes the other 499.
        for (int i = 0; i < kStatics - 1; ++i) {
            // A new parent starts at i = 0, 10, ... 490, and the last one gets only nine children.
            // Parents sit at the origin.
            if (i % 10 == 0) group = &make("Group", {0.0f, 0.0f, 0.0f});
            glm::vec3 at{uniform(-kArea / 2, kArea / 2), uniform(0.0f, 1.0f),
                         uniform(-kArea / 2, kArea / 2)};
            SceneObject& o = make("Static", at, group);
            o.transform().setRotation(glm::angleAxis(uniform(0.0f, 6.28f), glm::vec3(0, 1, 0)));
            switch (i % 3) {
                case 0:
                    o.addComponent<BoxCollider>().size = {uniform(0.5f, 4.0f), 1.0f, 0.5f};
                    break;
                case 1:
                    o.addComponent<SphereCollider>().radius = uniform(0.3f, 1.0f);
                    break;
                case 2:
                    o.addComponent<CapsuleCollider>().radius = 0.3f;
                    break;
            }
            // The lookup by base type finds whichever shape the switch added. Because 10 and 3
            // share no factor, the triggers rotate through the shapes: i = 9 is a box, 19 a
            // sphere, 29 a capsule.
            if (i % 10 == 9) o.getComponent<Collider>()->isTrigger = true;
        }
    }

    void addBody(BodyKind kind, glm::vec3 at) {
        SceneObject& o = make("Body", at);
        o.addComponent<Rigidbody>().mass = kind == BodyKind::Box ? 10.0f : 1500.0f;
        if (kind == BodyKind::Box) {
            o.addComponent<BoxCollider>();
        } else {
            o.addComponent<BoxCollider>().size = {1.8f, 0.8f, 4.0f};
            // The wheel centres sit 0.5 m below the chassis centre with a radius of 0.4 m, so they
            // reach down to -0.9 m while the chassis ends at -0.4 m and the wheels touch the floor
            // first.
            for (float x : {-0.9f, 0.9f})
                for (float z : {-1.4f, 1.4f})
                    make("Wheel", at + glm::vec3(x, -0.5f, z), &o)
                        .addComponent<SphereCollider>()
                        .radius = 0.4f;
            auto& sensor =
                make("Sensor", at + glm::vec3(0.0f, 0.0f, 3.0f), &o).addComponent<BoxCollider>();
            sensor.isTrigger = true;
        }
        // Both lists grow together, because relaunch pairs bodies[i] with spawns[i].
        bodies.push_back(&o);
        spawns.push_back(at);
    }

    void buildBodies(BodyKind kind) {
        for (int i = 0; i < kBodies; ++i)
            addBody(kind, {uniform(-kArea / 3, kArea / 3), uniform(3.0f, 12.0f),
                           uniform(-kArea / 3, kArea / 3)});
    }

    void relaunch() {
        for (std::size_t i = 0; i < bodies.size(); ++i)
            teleport(*bodies[i], spawns[i], glm::quat(1, 0, 0, 0));
    }

    PhysicsWorld& physics() { return world->service<PhysicsWorld>(); }
};

void BM_PhysicsTick(benchmark::State& state) {
    Scene scene;
    scene.buildStatics();
    scene.buildBodies(static_cast<BodyKind>(state.range(0)));
    // This step stays outside the loop, so whatever the first step of a new scene costs is not
    // timed.
    scene.world->step(kTick);
    int tick = 0;
    for (auto _ : state) {
        // 150 ticks of 0.02 s make the 3 s. The relaunch is timed along with the tick after it.
        if (++tick % 150 == 0) scene.relaunch();
        scene.world->step(kTick);
    }
    // Read after the loop, so the counters describe the state after the last tick. The scene is
    // built with 500 + 50 = 550 colliders for boxes and 500 + 50 * 6 = 800 for vehicles.
    PhysicsStats s = scene.physics().stats();
    state.counters["bodies"] = s.bodies;
    state.counters["colliders"] = s.staticColliders + s.bodyColliders + s.triggers;
    state.counters["touching"] = s.touchingPairs;
    state.SetLabel(state.range(0) == 0 ? "boxes" : "vehicle compounds");
}
BENCHMARK(BM_PhysicsTick)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_PhysicsSyncOnly(benchmark::State& state) {
    Scene scene;
    scene.buildStatics();
    scene.buildBodies(BodyKind::Vehicle);
    scene.world->step(kTick);
    for (auto _ : state) scene.physics().syncTransforms();
    state.SetLabel("500 statics + 50 vehicle compounds, nothing moved");
}
BENCHMARK(BM_PhysicsSyncOnly)->Unit(benchmark::kMicrosecond);

struct Ray {
    glm::vec3 origin, direction;
};

// Call this after the scene is built, since it draws from the same generator. Directions are
// mostly level: y stays within -0.3 to 0.1 while x and z span -1 to 1.
std::vector<Ray> rays(Scene& scene, int count) {
    std::vector<Ray> out;
    for (int i = 0; i < count; ++i) {
        glm::vec3 origin{scene.uniform(-kArea / 2, kArea / 2), scene.uniform(0.2f, 4.0f),
                         scene.uniform(-kArea / 2, kArea / 2)};
        glm::vec3 direction{scene.uniform(-1, 1), scene.uniform(-0.3f, 0.1f), scene.uniform(-1, 1)};
        out.push_back({origin, direction});
    }
    return out;
}

void BM_Raycast1000(benchmark::State& state) {
    Scene scene;
    scene.buildStatics();
    scene.buildBodies(BodyKind::Vehicle);
    // One second of simulated time lets the bodies fall from their spawns before the rays are
    // cast.
    for (int i = 0; i < 50; ++i) scene.world->step(kTick);
    std::vector<Ray> batch = rays(scene, 1000);
    // Only the ray length depends on the argument; the scene and the batch are the same for 1, 20
    // and 200.
    float length = static_cast<float>(state.range(0));
    int hits = 0;
    for (auto _ : state) {
        // Resetting here makes the counter report one batch, not the sum over all iterations.
        hits = 0;
        for (const Ray& r : batch)
            hits += scene.physics().raycast(r.origin, r.direction, length).has_value() ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = hits;
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Raycast1000)->Arg(1)->Arg(20)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_RaycastAll1000(benchmark::State& state) {
    Scene scene;
    scene.buildStatics();
    scene.buildBodies(BodyKind::Vehicle);
    for (int i = 0; i < 50; ++i) scene.world->step(kTick);
    std::vector<Ray> batch = rays(scene, 1000);
    std::size_t hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (const Ray& r : batch)
            hits += scene.physics().raycastAll(r.origin, r.direction, 20.0f).size();
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = static_cast<double>(hits);
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_RaycastAll1000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace furrow
