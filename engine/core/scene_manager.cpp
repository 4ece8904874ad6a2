/*
 * Switches the world from one scene to another, at once or at the end of a frame. Requests are
 * checked against the build list; then loadScene leaves an index and loadSceneAsync leaves a
 * running or finished preparation. endOfFrame picks these up and hands the prepared scene to
 * activate, which drops the old objects, builds the new ones and wakes them. A pending direct load
 * goes first and leaves a background load for a later frame.
 */
#include <future>

#include "engine/core/log.h"
#include "engine/core/world.h"

namespace furrow {

struct SceneManager::Async {
    int buildIndex = -1;
    std::shared_ptr<AsyncLoad> load;
    std::future<std::unique_ptr<PreparedScene>> future;
};

SceneManager::SceneManager(World& world) : world_(world) {}
SceneManager::~SceneManager() = default;

float AsyncLoad::progress() const {
    if (done_) return 1.0f;
    // Stays at 0.9 while a prepared scene waits for allowSceneActivation.
    return prepared_ ? 0.9f : 0.0f;
}

int SceneManager::indexOf(std::string_view name) const {
    for (std::size_t i = 0; i < build_.size(); ++i)
        if (build_[i].name == name) return static_cast<int>(i);
    return -1;
}

void SceneManager::requireIndex(int buildIndex) const {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(build_.size()))
        throw SceneError(errc::kUnknownScene, "scene index " + std::to_string(buildIndex) +
                                                  " is not in the build list (it has " +
                                                  std::to_string(build_.size()) + " scenes)");
    if (!source_) throw SceneError(errc::kUnknownScene, "no scene source is installed");
}

void SceneManager::loadScene(std::string_view name) {
    int index = indexOf(name);
    if (index < 0)
        throw SceneError(errc::kUnknownScene,
                         "scene \"" + std::string(name) + "\" is not in the build list");
    loadScene(index);
}

void SceneManager::loadScene(int buildIndex) {
    requireIndex(buildIndex);
    pending_ = buildIndex;
}

std::shared_ptr<AsyncLoad> SceneManager::loadSceneAsync(std::string_view name) {
    int index = indexOf(name);
    if (index < 0)
        throw SceneError(errc::kUnknownScene,
                         "scene \"" + std::string(name) + "\" is not in the build list");
    return loadSceneAsync(index);
}

std::shared_ptr<AsyncLoad> SceneManager::loadSceneAsync(int buildIndex) {
    requireIndex(buildIndex);
    auto async = std::make_unique<Async>();
    async->buildIndex = buildIndex;
    async->load = std::shared_ptr<AsyncLoad>(new AsyncLoad());
    async->load->allowSceneActivation = true;
    // Copies let the task run on without touching source_ or build_, which may change meanwhile.
    std::shared_ptr<SceneSource> source = source_;
    SceneEntry entry = build_[static_cast<std::size_t>(buildIndex)];
    if (threadedLoads_) {
        async->future =
            std::async(std::launch::async, [source, entry] { return source->prepare(entry); });
    } else {
        // Without threads the work runs here, but a failure is stored in the future, so it
        // surfaces in endOfFrame just as a threaded one does.
        std::promise<std::unique_ptr<PreparedScene>> ready;
        try {
            ready.set_value(source->prepare(entry));
        } catch (...) {
            ready.set_exception(std::current_exception());
        }
        async->future = ready.get_future();
    }
    auto load = async->load;
    // Dropping an unfinished std::async future blocks until its task ends.
    async_ = std::move(async);  // a newer background load replaces an older one
    return load;
}

void SceneManager::loadSceneNow(int buildIndex) {
    requireIndex(buildIndex);
    activate(buildIndex, source_->prepare(build_[static_cast<std::size_t>(buildIndex)]));
}

void SceneManager::endOfFrame() {
    if (pending_) {
        int index = *pending_;
        // Cleared before activating, so a loadScene call made while the new scene wakes is kept
        // for the next endOfFrame.
        pending_.reset();
        activate(index, source_->prepare(build_[static_cast<std::size_t>(index)]));
        return;
    }
    if (!async_) return;
    if (!async_->load->prepared_) {
        if (async_->future.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
        async_->load->prepared_ = true;
    }
    if (!async_->load->allowSceneActivation) return;
    // Emptying async_ first lets code run by activate start another background load without losing
    // it.
    std::unique_ptr<Async> done = std::move(async_);
    std::unique_ptr<PreparedScene> prepared;
    try {
        prepared = done->future.get();
    } catch (const std::exception& e) {
        world_.reportError(errc::kUnknownScene, std::string("background load failed: ") + e.what());
        return;
    }
    done->load->done_ = true;
    activate(done->buildIndex, std::move(prepared));
}

void SceneManager::activate(int buildIndex, std::unique_ptr<PreparedScene> prepared) {
    const SceneEntry& entry = build_[static_cast<std::size_t>(buildIndex)];
    world_.unloadSceneObjects();
    world_.resetReportedErrors();
    // The serial moves on before instantiate, so the loop below can tell this scene's roots from
    // roots that outlived the unload.
    ++activeSerial_;
    activeName_ = entry.name;
    activeIndex_ = buildIndex;
    try {
        if (prepared) source_->instantiate(world_, entry, *prepared);
    } catch (const std::exception& e) {
        world_.reportError(errc::kUnknownScene,
                           "scene \"" + entry.name + "\" failed to load: " + e.what());
    }
    // Ids are kept instead of pointers because waking one object may destroy another; an id that
    // no longer resolves is skipped.
    std::vector<std::uint64_t> fresh;
    for (SceneObject* r : world_.roots())
        if (r->sceneSerial() == activeSerial_) fresh.push_back(r->id());
    for (std::uint64_t id : fresh)
        if (SceneObject* r = detail::resolveObject(id)) world_.wake(*r);
}

}  // namespace furrow
