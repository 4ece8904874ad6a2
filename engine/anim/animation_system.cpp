// The per-World animation service: controller cache and the end-of-frame evaluation.
#include "engine/anim/animation_system.h"

#include <algorithm>
#include <filesystem>

#include "engine/anim/animator.h"
#include "engine/core/log.h"

namespace furrow {

// Shares loaded controllers between the animators of one World and evaluates those animators when
// a frame ends. The constructor adds the system to the World and the destructor removes it, so the
// World must outlive it. Animators enter the list through track() and are held by handle, so a
// destroyed one reads as null and is dropped at the next frameEnd.
AnimationSystem::AnimationSystem(World& world)
    : world_(world), assetsDir_(FURROW_DEFAULT_ASSETS_DIR) {
    world_.addSystem(this);
}

AnimationSystem::~AnimationSystem() {
    world_.removeSystem(this);
}

std::shared_ptr<const AnimatorController> AnimationSystem::controller(const std::string& path) {
    if (auto it = controllers_.find(path); it != controllers_.end()) return it->second;
    std::filesystem::path given(path);
    bool inAssets = given.is_relative();
    std::string full = inAssets ? (std::filesystem::path(assetsDir_) / given).string() : path;
    auto c = std::make_shared<AnimatorController>(
        loadAnimatorController(full, inAssets ? "assets/" + path : path));
    c->path = path;
    for (const Diagnostic& d : c->problems) logLine("anim: " + d.text());
    // A controller that failed to load is cached too, so its file is not read again and its
    // problems are not logged again.
    controllers_.emplace(path, c);
    return c;
}

void AnimationSystem::track(Animator& animator) {
    Handle<Animator> h(animator);
    if (std::find(animators_.begin(), animators_.end(), h) == animators_.end())
        animators_.push_back(h);
}

void AnimationSystem::untrack(Animator& animator) {
    std::uint64_t id = animator.id();
    std::erase_if(animators_, [id](const Handle<Animator>& h) { return h.id() == id || !h; });
}

void AnimationSystem::frameEnd() {
    std::erase_if(animators_, [](const Handle<Animator>& h) { return !h; });
    double dt = world_.time().deltaTime;
    // A copy: events and IK callbacks may add animators.
    std::vector<Handle<Animator>> list = animators_;
    for (const Handle<Animator>& h : list) {
        Animator* a = h.get();
        // Checked at each turn, because an animator evaluated earlier in this loop may have
        // destroyed or disabled this one.
        if (!a || !a->isActiveAndEnabled() || a->object().destroyPending()) continue;
        world_.guard("animation", a, [&] { a->evaluate(dt); });
    }
}

}  // namespace furrow
