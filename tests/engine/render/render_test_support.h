/*
 * Gives each test its own World with a 1600 × 900 screen and an empty assets folder, which is
 * deleted afterwards. Tests write model and material files there with write() and build objects
 * with the make functions. Those set tag, layer, position and mesh before waking the object, and
 * return the component by reference, so a test can go on changing it.
 */
#pragma once
// Shared set-up of the render tests: registered types, a World with a screen, a scratch assets
// folder, and objects built in code.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/core_types.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_assets.h"
#include "engine/render/render_types.h"

namespace furrow::test {

namespace fs = std::filesystem;

class RenderWorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerCoreTypes(registry());
        registerRenderTypes(registry());
        // The process id keeps parallel test processes apart, and the counter keeps apart the
        // tests run within one process.
        static std::atomic<int> counter{0};
        dir = fs::temp_directory_path() /
              ("furrow-render-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        fs::create_directories(dir);
        world.declareTags({"MainCamera"});
        world.screen().setLandscapeSize(1600, 900);
        world.service<RenderAssets>().setAssetsDir(dir.string());
    }
    void TearDown() override { fs::remove_all(dir); }

    void write(const std::string& name, const std::string& text) const {
        // Names may hold folders, such as "models/wedge.obj"; the stream would not create them
        // itself.
        fs::create_directories((dir / name).parent_path());
        std::ofstream(dir / name) << text;
    }
    Camera& makeCamera(const std::string& name, glm::vec3 at = glm::vec3(0.0f),
                       const std::string& tag = "Untagged") {
        SceneObject& o = world.createObject(name);
        o.setTag(tag);
        o.transform().setPosition(at);
        auto& c = o.addComponent<Camera>();
        world.wake(o);
        return c;
    }
    MeshRenderer& makeRenderer(const std::string& name, glm::vec3 at, int layer = 0,
                               const std::string& mesh = "cube") {
        SceneObject& o = world.createObject(name);
        o.setLayer(layer);
        o.transform().setPosition(at);
        auto& r = o.addComponent<MeshRenderer>();
        r.mesh = mesh;
        world.wake(o);
        return r;
    }

    fs::path dir;
    World world;
};

}  // namespace furrow::test
