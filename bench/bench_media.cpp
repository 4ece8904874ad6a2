// Per-frame cost of the media modules: mixing voices, evaluating animators, collecting what the
// cameras draw.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "engine/anim/anim_types.h"
#include "engine/anim/animation_system.h"
#include "engine/anim/animator.h"
#include "engine/audio/mixer.h"
#include "engine/core/core_types.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_frame.h"
#include "engine/render/render_types.h"

namespace furrow {
namespace {

// One device buffer (1024 frames) with N looping voices at different pitches.
void BM_MixVoices(benchmark::State& state) {
    auto clip = std::make_shared<AudioClip>();
    // One constant-valued clip is shared by all the voices, so a larger N adds voices but no
    // sample data.
    clip->samples.assign(kMixRate * 2 * kMixChannels, 0.25f);
    Mixer mixer;
    // Voice ids start at 1 and also set the pitch: voice 1 plays at 0.76, voice 32 at 1.07, so the
    // voices step through the clip at different rates.
    for (std::uint64_t v = 1; v <= static_cast<std::uint64_t>(state.range(0)); ++v) {
        mixer.setClip(v, clip);
        mixer.apply(v, {0.5f, 0.75f + 0.01f * static_cast<float>(v), true, false});
        mixer.play(v);
    }
    std::vector<float> out(1024 * kMixChannels);
    for (auto _ : state) {
        // The same buffer is reused, so it is zeroed before each mix; that small cost is part of
        // the measured time.
        std::fill(out.begin(), out.end(), 0.0f);
        mixer.mix(out.data(), 1024);
        benchmark::DoNotOptimize(out.data());
    }
    // An item is one frame of one voice: 8 voices make 8 x 1024 = 8192 items per iteration, which
    // keeps rates comparable across voice counts.
    state.SetItemsProcessed(state.iterations() * state.range(0) * 1024);
}
BENCHMARK(BM_MixVoices)->Arg(1)->Arg(8)->Arg(32)->Arg(128);

// A frame of N figures, each with a looping three-track state and an IK pass.
void BM_AnimatorFrame(benchmark::State& state) {
    registerCoreTypes(registry());
    registerAnimTypes(registry());
    World world;
    world.service<AnimationSystem>().setAssetsDir(FURROW_ASSETS_DIR);
    for (int i = 0; i < state.range(0); ++i) {
        SceneObject& o = world.createObject("Figure");
        world.createObject("Body", &o);
        auto& a = o.addComponent<Animator>();
        a.controller.path = "anim/figure.json";
        a.setBool("walk", true);
        // Woken last, once the Body child exists and the controller path and walk flag are set.
        world.wake(o);
    }
    for (auto _ : state) world.step(1.0 / 60.0);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AnimatorFrame)->Arg(10)->Arg(100)->Arg(1000);

// Collecting the frame of N renderers spread over a farm, seen by a main camera and a minimap.
void BM_CollectRenderFrame(benchmark::State& state) {
    registerCoreTypes(registry());
    registerRenderTypes(registry());
    World world;
    // Declared before the camera object is given the tag below.
    world.declareTags({"MainCamera"});
    SceneObject& cam = world.createObject("Main");
    cam.setTag("MainCamera");
    auto& main = cam.addComponent<Camera>();
    // Props on layer 16 reach z = 899, well past this distance of 300, so the culling has work to
    // do.
    main.layerCullDistances[16] = 300;
    SceneObject& mapObject = world.createObject("Minimap");
    mapObject.transform().setPosition({0, 300, 0});
    // Pitched 90 degrees to look straight down on the props from a height of 300.
    mapObject.transform().setEulerAngles({90, 0, 0});
    auto& map = mapObject.addComponent<Camera>();
    // The minimap draws layer 11 alone, which is every seventh prop.
    map.cullingMask = 1 << 11;
    map.depth = 1;
    for (int i = 0; i < state.range(0); ++i) {
        SceneObject& o = world.createObject("Prop");
        // With 100 props, indices 0, 7, ... 98 put 15 on layer 11 and leave 85 on layer 16.
        o.setLayer(i % 7 == 0 ? 11 : 16);
        // Scatters props by arithmetic instead of random numbers, so every run sees the same
        // layout: prop 30 lands at x = 310 - 400 = -90, z = 690.
        o.transform().setPosition(
            {static_cast<float>((i * 37) % 800 - 400), 0.0f, static_cast<float>((i * 53) % 900)});
        o.addComponent<MeshRenderer>().mesh = i % 2 ? "cube" : "cylinder";
    }
    world.wake(cam);
    for (auto _ : state) {
        // Only the collection is timed; the World is not stepped and nothing is drawn.
        RenderFrame frame = collectRenderFrame(world, 1920, 1080);
        benchmark::DoNotOptimize(frame.views.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CollectRenderFrame)->Arg(100)->Arg(2000);

}  // namespace
}  // namespace furrow
