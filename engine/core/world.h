#pragma once
// The World runs one game: it owns the scene objects, steps the frame loop, runs routines and
// delayed calls, loads scenes and holds the engine services the behaviours reach (time, input,
// screen, platform, random, tags).
//
// One frame, World::step(dt). This is the one place the order is written; the tests in
// tests/engine/core/lifecycle_test.cpp and tests/engine/ui/frame_order_test.cpp hold it.
//   0. the clocks advance: game time by dt * timeScale, unscaled time by dt, the frame count by 1
//   1. first-frame steps (start) of behaviours enabled since the last pass, the objects of a
//      scene loaded at the end of the last frame among them; a start that wakes more objects has
//      their starts run in the same pass
//   2. physics ticks at the fixed step (0.02 s of game time each, none while the time scale is 0):
//      each tick runs fixedUpdate on every ticking behaviour, then every system's fixed step (the
//      physics simulation, which delivers contacts)
//   3. every system's frame start, in the order the systems were added; the UI system routes the
//      pointers here (update-selected, then down, up, click and drag), so a Button's onClick and
//      the operations bound to it run at this point
//   4. first-frame steps again, for behaviours enabled in 2 or 3 (by a contact or a button), so
//      they start before their first frame tick in this same frame
//   5. frame ticks (update)
//   6. routines that are due (in the order they were started), then delayed calls that are due
//   7. late frame ticks (lateUpdate)
//   8. the GUI pass (onGui)
//   9. every system's frame end (the animators advance, the UI places its slider parts)
//  10. deferred destruction: disable, then destroy, of everything destroyed during the frame
//  11. a pending scene load: the old scene's objects are destroyed, the new scene's are built,
//      woken and enabled (they start in step 1 of the next frame); then anything destroyed while
//      they woke goes too
// Wake (awake) and enable (onEnable) run when an object first becomes active in the hierarchy,
// inside the call that activates it (so inside whichever step made that call); at a scene load,
// for every object, before any start. Ticks skip behaviours that are disabled or not yet started;
// an object destroyed during a frame still ticks to the end of it (a destroyed behaviour stops at
// once). A routine started in any step runs to its first wait at once, inside that step.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/contact.h"
#include "engine/core/input.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/routine.h"
#include "engine/core/value.h"

namespace furrow {

struct Time {
    double time = 0.0;          // scaled game time since launch, seconds
    double deltaTime = 0.0;     // scaled duration of this frame (the fixed step inside ticks)
    double unscaledTime = 0.0;  // real time since launch
    double unscaledDeltaTime = 0.0;
    double timeScale = 1.0;        // 0 stops game time, waits, delayed calls and physics ticks
    double fixedDeltaTime = 0.02;  // the physics step
    double fixedTime = 0.0;        // game time of the last physics tick
    std::int64_t frameCount = 0;
    bool inFixedStep = false;
};

enum class Orientation { Landscape, Portrait };

class Screen {
public:
    // Size in pixels in the current orientation.
    int width() const { return orientation_ == Orientation::Landscape ? long_ : short_; }
    int height() const { return orientation_ == Orientation::Landscape ? short_ : long_; }
    Orientation orientation() const { return orientation_; }
    // Turning the screen swaps width and height.
    void setOrientation(Orientation o) { orientation_ = o; }
    // The display's size in landscape (runners set it; width >= height is not required).
    void setLandscapeSize(int width, int height) {
        long_ = width;
        short_ = height;
    }
    float dpi() const { return dpi_; }
    void setDpi(float dpi) { dpi_ = dpi; }

private:
    int long_ = 1920, short_ = 1080;
    Orientation orientation_ = Orientation::Landscape;
    float dpi_ = 160.0f;
};

class Platform {
public:
    enum class Kind { Android, Ios, Desktop };

    Kind kind() const { return kind_; }
    void setKind(Kind k) { kind_ = k; }

    // Hands an http or https URL to the system (no shell). Anything else is refused with a log
    // line and returns false. Every accepted URL is recorded in openedUrls().
    bool openUrl(const std::string& url);
    const std::vector<std::string>& openedUrls() const { return urls_; }
    // Whether URLs really reach the system (the desktop player) or are only recorded (headless).
    void setUrlLauncher(std::function<bool(const std::string&)> launcher) {
        launcher_ = std::move(launcher);
    }
    // Accepts only http:// and https:// URLs with a host and no blanks or control characters.
    static bool isSafeUrl(const std::string& url);

    void quit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

    bool hasFocus() const { return focus_; }

private:
    friend class World;
    Kind kind_ = Kind::Android;
    std::vector<std::string> urls_;
    std::function<bool(const std::string&)> launcher_;
    bool quitRequested_ = false;
    bool focus_ = true;
};

// Launches a URL with the desktop's opener (xdg-open), by argument vector, never through a shell.
bool launchUrlOnDesktop(const std::string& url);

// A scene in the build list, by index.
struct SceneEntry {
    std::string name;
    std::string path;  // the scene file, for loaders that read files
};

// What a scene loader prepares off the main thread; opaque to the World.
struct PreparedScene {
    virtual ~PreparedScene() = default;
};

// Builds scenes into a World. prepare() may run on a worker thread and must not touch the World;
// instantiate() runs on the main thread and creates the objects (without waking them).
class SceneSource {
public:
    virtual ~SceneSource() = default;
    virtual std::unique_ptr<PreparedScene> prepare(const SceneEntry& entry) = 0;
    virtual void instantiate(World& world, const SceneEntry& entry, PreparedScene& prepared) = 0;
};

// A background load: the scene is prepared while frames go on; it becomes the active scene at the
// end of the first frame in which it is prepared and its activation is allowed.
class AsyncLoad {
public:
    // 0..0.9 while preparing, 0.9 when prepared and held, 1 once active.
    float progress() const;
    bool isDone() const { return done_; }
    bool allowSceneActivation = true;

private:
    friend class SceneManager;
    bool prepared_ = false;
    bool done_ = false;
};

class SceneManager {
public:
    explicit SceneManager(World& world);
    ~SceneManager();

    void setBuildList(std::vector<SceneEntry> scenes) { build_ = std::move(scenes); }
    const std::vector<SceneEntry>& buildList() const { return build_; }
    void setSource(std::shared_ptr<SceneSource> source) { source_ = std::move(source); }
    // Index in the build list, or -1.
    int indexOf(std::string_view name) const;

    // Loads at the end of the current frame, replacing the active scene. Throws SceneError
    // (scene.unknown-scene) for a name or index that is not in the build list.
    void loadScene(std::string_view name);
    void loadScene(int buildIndex);
    // Starts preparing the scene now; activation follows the returned load's flag.
    std::shared_ptr<AsyncLoad> loadSceneAsync(std::string_view name);
    std::shared_ptr<AsyncLoad> loadSceneAsync(int buildIndex);

    // Loads a scene at once (outside a frame): for runners starting the game and for tests.
    void loadSceneNow(int buildIndex);

    // Whether background loads prepare on a worker thread (the player, so frames go on) or at
    // once inside loadSceneAsync (headless runs: the switch then never depends on how fast the
    // machine is, only on game time and the activation flag). Threaded by default.
    void setThreadedLoads(bool threaded) { threadedLoads_ = threaded; }
    bool threadedLoads() const { return threadedLoads_; }

    const std::string& activeSceneName() const { return activeName_; }
    int activeSceneIndex() const { return activeIndex_; }
    std::uint32_t activeSceneSerial() const { return activeSerial_; }
    // Whether a load is waiting for the end of the frame (or a background load is running).
    bool loadPending() const { return pending_.has_value() || async_ != nullptr; }

private:
    friend class World;
    struct Async;
    void requireIndex(int buildIndex) const;
    void endOfFrame();
    void activate(int buildIndex, std::unique_ptr<PreparedScene> prepared);

    World& world_;
    std::vector<SceneEntry> build_;
    std::shared_ptr<SceneSource> source_;
    std::optional<int> pending_;
    std::unique_ptr<Async> async_;
    std::string activeName_;
    int activeIndex_ = -1;
    std::uint32_t activeSerial_ = 0;
    bool threadedLoads_ = true;
};

// A hook run by the World every physics tick (physics) or every frame (audio, UI input routing).
class WorldSystem {
public:
    virtual ~WorldSystem() = default;
    virtual void fixedStep(double /*dt*/) {}
    virtual void frameStart() {}  // step 3 of the frame: after the physics ticks, before updates
    virtual void frameEnd() {}    // step 9: after the GUI pass, before deferred destruction
    virtual void objectDestroyed(SceneObject& /*object*/) {}
};

// One error caught by the boundary.
struct CaughtError {
    std::string code;  // SceneError code, or "exception"
    std::string message;
};

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The World being stepped (or the last one made); for code that has no object at hand.
    static World* current();

    // ---- objects ----
    // Creates a root object in the active scene (active, tag "Untagged", layer 0). Nothing is woken
    // until wake() is called on it (or on an ancestor), even under a live parent.
    SceneObject& createObject(std::string name, SceneObject* parent = nullptr);
    // Wakes and enables an object built in code (after its components were added) if it is active
    // in the hierarchy. Scene loads do this for all their objects.
    void wake(SceneObject& object);
    // Deep-copies an object with its children and components (serialized fields); references that
    // point inside the original are remapped to the copy. The copy is a root (or under parent),
    // woken at once if active.
    SceneObject& instantiate(const SceneObject& original, SceneObject* parent = nullptr);
    // Destroys at the end of the frame (the object and everything beneath).
    void destroy(SceneObject& object);
    void destroy(Component& component);
    // Marks a root object to survive scene loads (an object beneath is moved to the root first).
    void keepAcrossLoads(SceneObject& object);

    // Root objects of every loaded scene (kept objects last), in creation order.
    std::vector<SceneObject*> roots() const;
    // Every object in scene order (depth first).
    std::vector<SceneObject*> allObjects(bool includeInactive = false) const;
    std::size_t objectCount() const { return owned_.size(); }

    // ---- finding (active objects only) ----
    SceneObject* find(std::string_view nameOrPath) const;
    SceneObject* findWithTag(std::string_view tag) const;
    std::vector<SceneObject*> findAllWithTag(std::string_view tag) const;
    int countWithTag(std::string_view tag) const;
    template <class T>
    T* findObjectOfType() const;
    template <class T>
    std::vector<T*> findObjectsOfType() const;
    Component* findComponentOfType(const TypeInfo& type) const;

    // ---- tags ----
    // The declared tags; "Untagged" is always declared.
    void declareTags(const std::vector<std::string>& tags);
    bool isTagDeclared(std::string_view tag) const;
    const std::vector<std::string>& tags() const { return tags_; }

    // ---- frame loop ----
    // Runs one frame of unscaledDt seconds (game time advances by unscaledDt * timeScale).
    void step(double unscaledDt);
    // The app gains or loses focus: onFocus on every active behaviour.
    void setFocus(bool hasFocus);
    void addSystem(WorldSystem* system);
    void removeSystem(WorldSystem* system);

    // Delivers a contact to every component on the object (disabled ones too), unless the object
    // is inactive. Called by physics.
    void sendTriggerEnter(SceneObject& to, const Contact& contact);
    void sendTriggerExit(SceneObject& to, const Contact& contact);
    void sendCollisionEnter(SceneObject& to, const Contact& contact);

    // ---- services ----
    Time& time() { return time_; }
    const Time& time() const { return time_; }
    void setTimeScale(double scale) { time_.timeScale = scale < 0 ? 0 : scale; }
    Input& input() { return input_; }
    Screen& screen() { return screen_; }
    Platform& platform() { return platform_; }
    Random& random() { return random_; }
    SceneManager& scenes() { return *scenes_; }

    // ---- per-world services ----
    // The World's single instance of a service (physics, audio, UI input, ...), made on first
    // use with T(World&). Services live until the World ends, after every object is gone.
    template <class T>
    T& service();
    template <class T>
    T* findService() const;

    // ---- error boundary ----
    // Runs fn; a SceneError or other exception is caught, logged once per distinct message
    // ("error: <where>: <message>"), recorded, and the game goes on. Returns false if it threw.
    bool guard(const char* where, const Component* who, const std::function<void()>& fn);
    const std::vector<CaughtError>& caughtErrors() const { return errors_; }
    // Reports a problem found by the engine itself (an unknown delayed-call name, say) the same
    // way. Repeats of one message are logged once per scene load.
    void reportError(std::string code, std::string message);
    // Forgets which messages were logged (at each scene load), so a reloaded scene reports again.
    void resetReportedErrors() { reported_.clear(); }

    // ---- routines and delayed calls (through Behaviour) ----
    RoutineHandle startRoutine(Behaviour& owner, Routine routine);
    void stopRoutine(RoutineHandle handle);
    void stopRoutinesOf(const Component& owner);
    bool isRoutineRunning(RoutineHandle handle) const;
    std::size_t routineCount() const { return routines_.size(); }
    void invoke(Behaviour& owner, std::string_view method, double delaySeconds);
    bool isInvoking(const Component& owner, std::string_view method) const;
    void cancelInvokes(const Component& owner, std::string_view method = {});

private:
    friend class SceneObject;
    friend class SceneManager;
    friend class Component;
    struct RoutineSlot;
    struct DelayedCall;

    std::uint64_t nextId();
    void registerComponent(Component& c);
    void activateTree(SceneObject& object);
    void deactivateTree(SceneObject& object);
    void wakeComponent(Component& c);
    void enableComponent(Component& c);
    void disableComponent(Component& c);
    void runStarts();
    void runFixedTicks();
    template <class F>
    void tickAll(const char* where, F&& fn);
    void runRoutines();
    void resumeRoutine(RoutineSlot& slot);
    void runDelayedCalls();
    void flushDestroyed();
    void destroyNow(SceneObject& object);
    void unloadSceneObjects();
    void collect(SceneObject& o, std::vector<SceneObject*>& out, bool includeInactive) const;
    void removeRoot(SceneObject& o);

    Time time_;
    Input input_;
    Screen screen_;
    Platform platform_;
    Random random_;
    std::unique_ptr<SceneManager> scenes_;
    std::vector<std::string> tags_;
    std::unordered_map<std::uint64_t, std::unique_ptr<SceneObject>> owned_;  // every object
    std::vector<SceneObject*> roots_;  // root objects in creation order
    std::vector<Component*> ticking_;  // components with ticks, in registration order
    bool tickingDirty_ = false;
    std::vector<Component*> pendingStart_;
    std::vector<SceneObject*> pendingDestroyObjects_;
    std::vector<Component*> pendingDestroyComponents_;
    std::vector<std::unique_ptr<RoutineSlot>> routines_;
    std::uint64_t routineSerial_ = 0;
    std::vector<DelayedCall> delayed_;
    std::vector<WorldSystem*> systems_;
    std::vector<CaughtError> errors_;
    std::set<std::string> reported_;
    double fixedAccumulator_ = 0.0;
    std::vector<std::pair<std::type_index, std::shared_ptr<void>>> services_;  // made in order
};

template <class T>
T& World::service() {
    if (T* t = findService<T>()) return *t;
    auto made = std::make_shared<T>(*this);
    T& ref = *made;
    services_.emplace_back(typeid(T), std::move(made));
    return ref;
}

template <class T>
T* World::findService() const {
    for (const auto& [type, ptr] : services_)
        if (type == typeid(T)) return static_cast<T*>(ptr.get());
    return nullptr;
}

template <class T>
T* World::findObjectOfType() const {
    for (SceneObject* o : allObjects())
        if (T* t = o->getComponent<T>()) return t;
    return nullptr;
}

template <class T>
std::vector<T*> World::findObjectsOfType() const {
    std::vector<T*> out;
    for (SceneObject* o : allObjects())
        for (T* t : o->getComponents<T>()) out.push_back(t);
    return out;
}

}  // namespace furrow
