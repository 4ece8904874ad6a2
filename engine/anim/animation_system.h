#pragma once
// AnimationSystem: the per-World animation service. It caches controller files and, at the end of
// every frame (after the late frame ticks and the GUI pass, before destruction and drawing),
// evaluates every active and enabled Animator with the frame's scaled game time.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/anim_controller.h"
#include "engine/core/handle.h"
#include "engine/core/world.h"

namespace furrow {

class Animator;

class AnimationSystem final : public WorldSystem {
public:
    explicit AnimationSystem(World& world);
    ~AnimationSystem() override;
    AnimationSystem(const AnimationSystem&) = delete;
    AnimationSystem& operator=(const AnimationSystem&) = delete;

    // Where controller paths are looked up (defaults to the build's assets folder).
    void setAssetsDir(std::string dir) { assetsDir_ = std::move(dir); }
    const std::string& assetsDir() const { return assetsDir_; }
    // The controller at `path` (relative to the assets folder, or absolute), read once; its
    // problems are logged once, naming the file. Never null.
    std::shared_ptr<const AnimatorController> controller(const std::string& path);

    void track(Animator& animator);
    void untrack(Animator& animator);
    void frameEnd() override;

private:
    World& world_;
    std::string assetsDir_;
    std::map<std::string, std::shared_ptr<const AnimatorController>, std::less<>> controllers_;
    std::vector<Handle<Animator>> animators_;
};

}  // namespace furrow
