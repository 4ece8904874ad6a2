// One World::step of a scene the size of a busy level: 5,000 objects, 500 behaviours that each turn
// their object and look at its children, as vehicles, pickups and UI widgets do every frame.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/world.h"

namespace furrow {
namespace {

constexpr int kRoots = 500;
constexpr int kChildrenPerRoot = 9;  // 500 roots x (1 + 9) = 5,000 objects

class Spinner : public Behaviour {
public:
    float degreesPerSecond = 45.0f;
    float travelled = 0.0f;

    void fixedUpdate() override { travelled += static_cast<float>(time().deltaTime); }
    void update() override {
        transform().rotate({0.0f, degreesPerSecond * static_cast<float>(time().deltaTime), 0.0f});
        if (object().childCount() > 0) travelled += object().child(0).transform().localPosition().x;
    }
    void lateUpdate() override { travelled *= 0.5f; }
};

void buildFarm(World& world) {
    for (int r = 0; r < kRoots; ++r) {
        SceneObject& root = world.createObject("Plot" + std::to_string(r));
        root.transform().setPosition(
            {static_cast<float>(r % 25) * 4.0f, 0.0f, static_cast<float>(r / 25) * 4.0f});
        for (int c = 0; c < kChildrenPerRoot; ++c) {
            SceneObject& crop = world.createObject("Crop" + std::to_string(c), &root);
            crop.transform().setLocalPosition({static_cast<float>(c) * 0.3f, 0.0f, 0.0f});
        }
        root.addComponent<Spinner>();
        world.wake(root);
    }
}

void BM_WorldStep(benchmark::State& state) {
    World world;
    buildFarm(world);
    world.step(1.0 / 60);  // first frame: every start runs
    for (auto _ : state) world.step(1.0 / 60);
    state.counters["objects"] = static_cast<double>(world.objectCount());
    state.counters["behaviours"] = static_cast<double>(world.findObjectsOfType<Spinner>().size());
    state.counters["errors"] = static_cast<double>(world.caughtErrors().size());
}
BENCHMARK(BM_WorldStep)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace furrow
