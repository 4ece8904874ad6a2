/*
 * Runs one game world from creation of its objects to their destruction. New objects stay dormant
 * until wake() marks their subtree live and activates it; enabling then queues a component for its
 * start, and step() drives starts, physics ticks, updates, routines and delayed calls in a fixed
 * order. Component hooks go through guard(), so an exception derived from std::exception becomes a
 * recorded error and the frame continues. Hooks may create, move or destroy things, so loops work
 * from id snapshots, copies or fixed counts, and public destruction only queues until
 * flushDestroyed(). Ids and the lookup tables are shared by every World in the process.
 */
#include "engine/core/world.h"

#include <algorithm>
#include <functional>
#include <unordered_set>

#include "engine/core/log.h"
#include "engine/core/registry.h"

namespace furrow {

namespace detail {
// createObject adds entries and destroyNow erases them. Code that calls hooks keeps ids and looks
// them up again, because a pointer taken earlier may no longer be valid.
std::unordered_map<std::uint64_t, SceneObject*>& objectTable();
std::unordered_map<std::uint64_t, Component*>& componentTable();
}  // namespace detail

namespace {
World* g_current = nullptr;
std::vector<World*> g_live;  // every World alive, oldest first
// Shared by all Worlds and by objects and components alike, so an id is unique in both tables. The
// first id handed out is 1, which leaves 0 for an unset reference.
std::uint64_t g_nextId = 0;
// Slack for time comparisons: sums of steps such as 0.02 are not exact in binary, and a tick or
// wait could otherwise slip by a whole frame.
constexpr double kTimeEpsilon = 1e-9;
constexpr int kMaxFixedTicksPerFrame = 1000;

// Ends the routines of a behaviour that is being destroyed: their frames, and the locals in them,
// go now, while the behaviour they point into still exists.
template <class Slots>
void releaseRoutinesOf(Slots& slots, std::uint64_t ownerId) {
    // Works by index and leaves the slot in place, so a loop that is walking the same list keeps
    // its positions. The dead flag matters as much as the reset: runRoutines must not ask an
    // emptied routine for its current wait.
    for (std::size_t i = 0; i < slots.size(); ++i) {
        auto& slot = *slots[i];
        if (slot.ownerId != ownerId) continue;
        slot.dead = true;
        slot.routine.reset();
    }
}
}  // namespace

// One running routine. Which resume field counts depends on its current wait: resumeAt for
// seconds, resumeFrame for a frame wait or none, and neither for a condition, which is polled.
struct World::RoutineSlot {
    std::uint64_t serial = 0;
    std::uint64_t ownerId = 0;
    Routine routine;
    double resumeAt = 0.0;
    std::int64_t resumeFrame = 0;
    bool dead = false;
};

// A method to call by name once game time reaches "at". Dead entries stay in the list until the
// next sweep.
struct World::DelayedCall {
    std::uint64_t ownerId = 0;
    std::string method;
    double at = 0.0;
    bool dead = false;
};

World::World() : scenes_(std::make_unique<SceneManager>(*this)) {
    tags_ = {"Untagged"};
    g_live.push_back(this);
    g_current = this;
}

World::~World() {
    // Hooks run during teardown may ask for the current World and must get this one, even if
    // another was stepped last.
    g_current = this;
    // Routines first: their frames may hold references into behaviours.
    routines_.clear();
    delayed_.clear();
    // Every object goes the normal way (disable, destroy), so components can let go of what
    // services hold for them; then the services themselves, newest first.
    std::vector<std::uint64_t> ids;
    // Ids are copied first because destroyNow removes each root from roots_.
    for (SceneObject* r : roots_) ids.push_back(r->id_);
    for (std::uint64_t id : ids)
        if (SceneObject* o = detail::resolveObject(id)) destroyNow(*o);
    // Disable and destroy hooks may have started routines or queued calls since the first clear.
    routines_.clear();
    delayed_.clear();
    owned_.clear();
    while (!services_.empty()) services_.pop_back();
    scenes_.reset();
    std::erase(g_live, this);
    // A scratch World (the validator's, say) must not leave the running game without a current one.
    if (g_current == this) g_current = g_live.empty() ? nullptr : g_live.back();
}

World* World::current() {
    return g_current;
}

std::uint64_t World::nextId() {
    return ++g_nextId;
}

// ---- objects ----

SceneObject& World::createObject(std::string name, SceneObject* parent) {
    // The object is owned and listed in the id table before its transform is attached, and a child
    // takes the scene serial of its root rather than that of the active scene.
    std::uint64_t id = nextId();
    auto* obj = new SceneObject(*this, id, std::move(name));
    owned_.emplace(id, std::unique_ptr<SceneObject>(obj));
    detail::objectTable()[id] = obj;
    if (parent) {
        obj->parent_ = parent;
        parent->children_.push_back(obj);
        obj->sceneSerial_ = parent->root().sceneSerial_;
    } else {
        roots_.push_back(obj);
        obj->sceneSerial_ = scenes_->activeSceneSerial();
    }
    auto t = std::unique_ptr<Transform>(new Transform());
    obj->transform_ = t.get();
    obj->attachComponent(std::move(t), typeInfoOf(typeid(Transform)));
    return *obj;
}

// Enters a component into the id table and, if it wants ticks, into the tick list. On an object
// that is already live and active it wakes at once; otherwise activateTree does that later.
// enabled_ is read after the wake, so an awake() that switches the component off prevents the
// enable.
void World::registerComponent(Component& c) {
    detail::componentTable()[c.id_] = &c;
    if (c.wantsTicks()) ticking_.push_back(&c);
    SceneObject& o = c.object();
    if (o.live_ && o.activeInHierarchy()) {
        wakeComponent(c);
        if (c.enabled_) enableComponent(c);
    }
}

void World::wake(SceneObject& object) {
    // Mark the whole subtree live, then wake what is active.
    std::function<void(SceneObject&)> mark = [&](SceneObject& o) {
        // Inactive children are marked too: activateTree turns away objects that are not live, so
        // they could not be woken when activated later.
        o.live_ = true;
        for (SceneObject* c : o.children_) mark(*c);
    };
    mark(object);
    if (object.activeInHierarchy()) activateTree(object);
}

// Wakes and enables the components of one object, then descends into its active children. Each
// hook may deactivate the object or destroy something, so the conditions are tested again before
// every step.
void World::activateTree(SceneObject& object) {
    if (!object.live_ || object.destroyPending_) return;
    // Snapshot: wake steps may add components or children.
    std::vector<std::uint64_t> comps;
    for (auto& c : object.components_) comps.push_back(c->id_);
    for (std::uint64_t id : comps) {
        Component* c = detail::resolveComponent(id);
        if (!c || c->destroyPending_ || !object.activeInHierarchy()) continue;
        if (!c->awoken_) wakeComponent(*c);
        // enabledCalled_ keeps a repeated activation from running onEnable twice.
        if (c->enabled_ && !c->enabledCalled_ && object.activeInHierarchy()) enableComponent(*c);
    }
    std::vector<std::uint64_t> kids;
    for (SceneObject* ch : object.children_) kids.push_back(ch->id_);
    for (std::uint64_t id : kids) {
        SceneObject* ch = detail::resolveObject(id);
        // A child that a hook has moved to another parent is left out here.
        if (ch && ch->active_ && ch->parent_ == &object && object.activeInHierarchy())
            activateTree(*ch);
    }
}

// Visits components and children from id snapshots. Routines and delayed calls end even for
// components that were already disabled; disableComponent alone touches neither.
void World::deactivateTree(SceneObject& object) {
    std::vector<std::uint64_t> comps;
    for (auto& c : object.components_) comps.push_back(c->id_);
    for (std::uint64_t id : comps) {
        Component* c = detail::resolveComponent(id);
        if (!c) continue;
        disableComponent(*c);
        stopRoutinesOf(*c);
        cancelInvokes(*c);
    }
    std::vector<std::uint64_t> kids;
    for (SceneObject* ch : object.children_) kids.push_back(ch->id_);
    for (std::uint64_t id : kids)
        if (SceneObject* ch = detail::resolveObject(id)) deactivateTree(*ch);
}

void World::wakeComponent(Component& c) {
    // Set before the hook, so activity inside awake() cannot wake the component again. A component
    // whose awake() throws still counts as awoken and gets its onDestroy later.
    c.awoken_ = true;
    guard("wake", &c, [&] { c.awake(); });
}

void World::enableComponent(Component& c) {
    if (!c.awoken_) wakeComponent(c);
    // Tested after the wake because awake() may itself have led to the enable.
    if (c.enabledCalled_) return;
    c.enabledCalled_ = true;
    // Enabling, disabling and enabling again before the first start queues the component twice;
    // runStarts skips the second entry through started_.
    if (!c.started_) pendingStart_.push_back(&c);
    guard("enable", &c, [&] { c.onEnable(); });
}

// Leaves a pending start in the queue. runStarts drops the entry if the component is still
// disabled, and a later enable queues it anew.
void World::disableComponent(Component& c) {
    if (!c.enabledCalled_) return;
    c.enabledCalled_ = false;
    guard("disable", &c, [&] { c.onDisable(); });
}

namespace {

// Copies serialized fields from one component to another, remapping references into the copy.
Value remapped(const Value& v, const std::unordered_map<std::uint64_t, std::uint64_t>& map) {
    // An id missing from the map points outside the copied tree and is kept. If object 7 was
    // copied as 12, a reference to 7 becomes 12 while a reference to 3 stays 3. Lists and records
    // are walked recursively.
    if (v.is<ObjectRef>()) {
        auto it = map.find(v.as<ObjectRef>().id);
        return it == map.end() ? v : Value(ObjectRef{it->second});
    }
    if (v.is<ComponentRef>()) {
        auto it = map.find(v.as<ComponentRef>().id);
        return it == map.end() ? v : Value(ComponentRef{it->second});
    }
    if (v.is<ValueList>()) {
        ValueList out;
        for (const Value& e : v.as<ValueList>()) out.push_back(remapped(e, map));
        return out;
    }
    if (v.is<ValueRecord>()) {
        ValueRecord out;
        for (const auto& [k, e] : v.as<ValueRecord>()) out.emplace_back(k, remapped(e, map));
        return out;
    }
    return v;
}

}  // namespace

// Works in two passes: first every object and component is created and its new id noted, then the
// fields are copied. A field may refer to something later in the tree, whose new id would be
// unknown in a single pass.
SceneObject& World::instantiate(const SceneObject& original, SceneObject* parent) {
    std::unordered_map<std::uint64_t, std::uint64_t> map;
    std::vector<std::pair<const Component*, Component*>> pairs;

    std::function<SceneObject&(const SceneObject&, SceneObject*)> copyTree =
        [&](const SceneObject& src, SceneObject* into) -> SceneObject& {
        SceneObject& dst = createObject(src.name_, into);
        // Objects and components share this map, which works because their ids come from one
        // counter.
        map[src.id_] = dst.id_;
        dst.tag_ = src.tag_;
        dst.layer_ = src.layer_;
        dst.active_ = src.active_;
        dst.transform_->setLocalPosition(src.transform_->localPosition());
        dst.transform_->setLocalRotation(src.transform_->localRotation());
        dst.transform_->setLocalScale(src.transform_->localScale());
        map[src.transform_->id_] = dst.transform_->id_;
        for (auto& c : src.components_) {
            if (c.get() == src.transform_ || c->destroyPending_) continue;
            if (!c->type_ || !c->type_->create) {
                reportError(errc::kBadValue, src.path() + ": a " + c->typeName() +
                                                 " component cannot be copied (unregistered type)");
                // The skipped component gets no map entry, so copied references to it keep
                // pointing at the original's component.
                continue;
            }
            auto fresh = c->type_->create();
            // The reference stays valid after the unique_ptr is moved into the component list.
            Component& ref = *fresh;
            fresh->enabled_ = c->enabled_;
            // Attach without waking: the copy wakes as a whole once its fields are in place.
            fresh->object_ = &dst;
            fresh->type_ = c->type_;
            fresh->id_ = nextId();
            dst.components_.push_back(std::move(fresh));
            detail::componentTable()[ref.id_] = &ref;
            if (ref.wantsTicks()) ticking_.push_back(&ref);
            map[c->id_] = ref.id_;
            pairs.emplace_back(c.get(), &ref);
        }
        for (SceneObject* ch : src.children_)
            if (!ch->destroyPending_) copyTree(*ch, &dst);
        return dst;
    };

    SceneObject& copy = copyTree(original, parent);
    // Local values alone would shift a copy taken out of its parent. With an unrotated, unscaled
    // parent at x = 10 and a local x of 2, the original stands at 12, so the root copy is placed
    // at 12 rather than 2.
    if (!parent) {
        copy.transform_->setPosition(original.transform_->position());
        copy.transform_->setRotation(original.transform_->rotation());
    }
    for (auto [src, dst] : pairs) {
        const TypeInfo& t = *src->type_;
        void* from = t.selfOf(const_cast<Component*>(src));
        void* to = t.selfOf(dst);
        for (const FieldInfo& f : t.fields) {
            // Guarded field by field, so one value that cannot be set does not stop the rest.
            guard("copy", dst, [&] { f.set(to, remapped(f.get(from), map)); });
        }
    }
    // Under a parent that is not live yet, the copy waits for the parent's own wake, which marks
    // and activates it with the rest of the tree.
    if (!parent || parent->live_) wake(copy);
    return copy;
}

void World::destroy(SceneObject& object) {
    if (object.destroyPending_) return;
    // Takes effect at once for searches, since collect skips pending objects, while the memory
    // stays valid until the flush. It also makes a second destroy of the same object a no-op.
    object.destroyPending_ = true;
    pendingDestroyObjects_.push_back(&object);
}

void World::destroy(Component& component) {
    // Other code, instantiate for one, uses transform_ without a null test, so an object must keep
    // its transform for life.
    if (&component == component.object_->transform_) {
        reportError(errc::kTreeEdit, component.object_->path() +
                                         ": a transform cannot be destroyed; destroy the object");
        return;
    }
    if (component.destroyPending_) return;
    component.destroyPending_ = true;
    pendingDestroyComponents_.push_back(&component);
}

void World::keepAcrossLoads(SceneObject& object) {
    // unloadSceneObjects looks at keep_ on roots only, so the flag would not protect an object
    // further down.
    if (object.parent_) object.setParent(nullptr, true);
    object.keep_ = true;
}

void World::removeRoot(SceneObject& o) {
    auto it = std::find(roots_.begin(), roots_.end(), &o);
    if (it != roots_.end()) roots_.erase(it);
}

std::vector<SceneObject*> World::roots() const {
    std::vector<SceneObject*> out;
    for (SceneObject* r : roots_)
        if (!r->keep_) out.push_back(r);
    for (SceneObject* r : roots_)
        if (r->keep_) out.push_back(r);
    return out;
}

// Appends parents before children. A pending or, unless asked for, inactive object cuts off its
// whole subtree, so from a root it is enough to test each object's own active flag.
void World::collect(SceneObject& o, std::vector<SceneObject*>& out, bool includeInactive) const {
    if (o.destroyPending_) return;
    if (!includeInactive && !o.active_) return;
    out.push_back(&o);
    for (SceneObject* c : o.children_) collect(*c, out, includeInactive);
}

std::vector<SceneObject*> World::allObjects(bool includeInactive) const {
    std::vector<SceneObject*> out;
    // Upper bound: owned_ also counts inactive and pending objects.
    out.reserve(owned_.size());
    for (SceneObject* r : roots()) collect(*r, out, includeInactive);
    return out;
}

// ---- finding ----

SceneObject* World::find(std::string_view nameOrPath) const {
    // A name with a slash is a path from a root: "Farm/Barn/Door" looks for root "Farm", then
    // "Barn/Door" beneath it, and "/Farm" means the root itself. Roots sharing the name are tried
    // in turn until one yields an active object. Without a slash, the first active object of that
    // name at any depth wins.
    if (nameOrPath.find('/') != std::string_view::npos) {
        std::string_view p = nameOrPath;
        if (!p.empty() && p.front() == '/') p.remove_prefix(1);
        auto slash = p.find('/');
        std::string_view rootName = p.substr(0, slash);
        std::string_view rest =
            slash == std::string_view::npos ? std::string_view{} : p.substr(slash + 1);
        for (SceneObject* r : roots()) {
            if (r->destroyPending_ || r->name_ != rootName) continue;
            SceneObject* o = rest.empty() ? r : r->findChild(rest);
            if (o && o->activeInHierarchy()) return o;
        }
        return nullptr;
    }
    for (SceneObject* o : allObjects())
        if (o->name_ == nameOrPath) return o;
    return nullptr;
}

SceneObject* World::findWithTag(std::string_view tag) const {
    for (SceneObject* o : allObjects())
        if (o->tag_ == tag) return o;
    return nullptr;
}

std::vector<SceneObject*> World::findAllWithTag(std::string_view tag) const {
    std::vector<SceneObject*> out;
    for (SceneObject* o : allObjects())
        if (o->tag_ == tag) out.push_back(o);
    return out;
}

int World::countWithTag(std::string_view tag) const {
    int n = 0;
    for (SceneObject* o : allObjects())
        if (o->tag_ == tag) ++n;
    return n;
}

// Matches the exact registered type by address, so a component registered under a derived type is
// not found. Disabled components count.
Component* World::findComponentOfType(const TypeInfo& type) const {
    for (SceneObject* o : allObjects())
        for (auto& c : o->components_)
            if (!c->destroyPending_ && c->type_ == &type) return c.get();
    return nullptr;
}

// ---- tags ----

void World::declareTags(const std::vector<std::string>& tags) {
    // Replaces the earlier declaration. Repeats, including a second "Untagged", are dropped.
    tags_ = {"Untagged"};
    for (const auto& t : tags)
        if (!isTagDeclared(t)) tags_.push_back(t);
}

bool World::isTagDeclared(std::string_view tag) const {
    return std::find(tags_.begin(), tags_.end(), tag) != tags_.end();
}

// ---- frame loop ----

template <class F>
void World::tickAll(const char* where, F&& fn) {
    // The count is fixed up front and entries are read by index, because a hook may add components
    // and make the vector reallocate. Newcomers wait for a later pass.
    std::size_t n = ticking_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = ticking_[i];
        // Destruction blanks entries instead of erasing them, which keeps the positions of the
        // others; flushDestroyed compacts the list afterwards.
        if (!c) continue;
        if (!c->enabledCalled_ || !c->started_ || c->destroyPending_) continue;
        guard(where, c, [&] { fn(*c); });
    }
}

void World::runStarts() {
    // Starts can wake more objects; their starts run in the same pass.
    for (int round = 0; round < 64 && !pendingStart_.empty(); ++round) {
        std::vector<Component*> batch;
        // Swapping leaves the queue empty for starts requested while this batch runs; the next
        // round takes those. After 64 rounds the remainder stays queued for the next call, so
        // starts that keep creating objects cannot hang the frame.
        batch.swap(pendingStart_);
        for (Component* c : batch) {
            if (!c || c->started_ || !c->enabledCalled_ || c->destroyPending_) continue;
            // Set before the hook, so a start() that throws is not tried again.
            c->started_ = true;
            guard("first frame", c, [&] { c->start(); });
        }
    }
}

void World::runFixedTicks() {
    // Frame time is saved up and spent in whole fixed steps. A frame of 0.05 s from an empty
    // accumulator gives two ticks of 0.02 s and carries 0.01 s into the next frame.
    fixedAccumulator_ += time_.deltaTime;
    int ticks = 0;
    double frameDelta = time_.deltaTime;
    while (fixedAccumulator_ + kTimeEpsilon >= time_.fixedDeltaTime &&
           ticks < kMaxFixedTicksPerFrame) {
        time_.inFixedStep = true;
        // deltaTime reads as the fixed step during a tick and is put back afterwards, since the
        // later steps of the frame need the frame's own value.
        time_.deltaTime = time_.fixedDeltaTime;
        time_.fixedTime += time_.fixedDeltaTime;
        tickAll("physics tick", [](Component& c) { c.fixedUpdate(); });
        // Loops over a copy, so a system may add or remove systems during the call.
        for (WorldSystem* s : std::vector<WorldSystem*>(systems_))
            s->fixedStep(time_.fixedDeltaTime);
        fixedAccumulator_ -= time_.fixedDeltaTime;
        ++ticks;
        time_.inFixedStep = false;
        time_.deltaTime = frameDelta;
    }
    // At the cap, 20 s of game time with a 0.02 s step, the backlog is dropped; otherwise one long
    // stall would weigh on the following frames too.
    if (ticks == kMaxFixedTicksPerFrame) fixedAccumulator_ = 0.0;
}

void World::step(double unscaledDt) {
    g_current = this;
    // Keeps the clocks from running backwards.
    if (unscaledDt < 0) unscaledDt = 0;
    time_.unscaledDeltaTime = unscaledDt;
    time_.unscaledTime += unscaledDt;
    // Fixed here for the whole frame: a time scale changed by a hook takes effect from the next
    // step.
    time_.deltaTime = unscaledDt * time_.timeScale;
    time_.time += time_.deltaTime;
    time_.frameCount += 1;

    runStarts();
    runFixedTicks();
    for (WorldSystem* s : std::vector<WorldSystem*>(systems_)) s->frameStart();
    runStarts();
    tickAll("frame tick", [](Component& c) { c.update(); });
    runRoutines();
    runDelayedCalls();
    tickAll("late frame tick", [](Component& c) { c.lateUpdate(); });
    tickAll("GUI pass", [](Component& c) { c.onGui(); });
    for (WorldSystem* s : std::vector<WorldSystem*>(systems_)) s->frameEnd();
    flushDestroyed();
    scenes_->endOfFrame();
    flushDestroyed();
}

void World::setFocus(bool hasFocus) {
    // Updated before the hooks, so onFocus handlers already read the new state.
    platform_.focus_ = hasFocus;
    std::vector<std::uint64_t> ids;
    for (SceneObject* o : allObjects())
        for (auto& c : o->components_)
            if (c->enabledCalled_) ids.push_back(c->id_);
    for (std::uint64_t id : ids)
        if (Component* c = detail::resolveComponent(id))
            guard("focus change", c, [&] { c->onFocus(hasFocus); });
}

void World::addSystem(WorldSystem* system) {
    // The list holds a bare pointer and owns nothing, so a system has to be removed before it is
    // deleted.
    systems_.push_back(system);
}
void World::removeSystem(WorldSystem* system) {
    std::erase(systems_, system);
}

namespace {
template <class F>
void deliver(World& w, SceneObject& to, const char* where, F&& fn) {
    // Goes through the components by id and asks again before each one whether the object is
    // active, so a handler that deactivates it ends the delivery to the rest.
    if (!to.activeInHierarchy() || to.destroyPending()) return;
    std::vector<std::uint64_t> ids;
    for (auto& c : to.components()) ids.push_back(c->id());
    for (std::uint64_t id : ids) {
        Component* c = detail::resolveComponent(id);
        if (!c || !to.activeInHierarchy()) continue;
        w.guard(where, c, [&] { fn(*c); });
    }
}
}  // namespace

void World::sendTriggerEnter(SceneObject& to, const Contact& contact) {
    deliver(*this, to, "trigger contact", [&](Component& c) { c.onTriggerEnter(contact); });
}
void World::sendTriggerExit(SceneObject& to, const Contact& contact) {
    deliver(*this, to, "trigger exit", [&](Component& c) { c.onTriggerExit(contact); });
}
void World::sendCollisionEnter(SceneObject& to, const Contact& contact) {
    deliver(*this, to, "collision contact", [&](Component& c) { c.onCollisionEnter(contact); });
}

// ---- destruction ----

void World::flushDestroyed() {
    // Destroy hooks may queue further destruction, which the next round handles. The limit of 64
    // stops an endless chain; what is left stays queued for the next flush.
    for (int round = 0; round < 64; ++round) {
        if (pendingDestroyObjects_.empty() && pendingDestroyComponents_.empty()) break;
        std::vector<Component*> comps;
        comps.swap(pendingDestroyComponents_);
        for (Component* c : comps) {
            if (!detail::resolveComponent(c->id_)) continue;
            disableComponent(*c);
            // onDestroy is paired with awake: a component that never woke is freed without it.
            if (c->awoken_) guard("destroy", c, [&] { c->onDestroy(); });
            releaseRoutinesOf(routines_, c->id_);
            cancelInvokes(*c);
            // Comes after the hooks, so the component can still be found by id while they run.
            detail::componentTable().erase(c->id_);
            std::replace(ticking_.begin(), ticking_.end(), c, static_cast<Component*>(nullptr));
            std::replace(pendingStart_.begin(), pendingStart_.end(), c,
                         static_cast<Component*>(nullptr));
            tickingDirty_ = true;
            auto& list = c->object_->components_;
            // Erasing the owning pointer deletes the component, so c must not be used past this
            // point.
            list.erase(
                std::find_if(list.begin(), list.end(), [c](auto& p) { return p.get() == c; }));
        }
        std::vector<std::uint64_t> objs;
        // Taken as ids because a parent and its child may both be queued: destroying the parent
        // frees the child, whose id then no longer resolves.
        for (SceneObject* o : pendingDestroyObjects_) objs.push_back(o->id_);
        pendingDestroyObjects_.clear();
        for (std::uint64_t id : objs)
            if (SceneObject* o = detail::resolveObject(id)) destroyNow(*o);
    }
    if (tickingDirty_) {
        std::erase(ticking_, nullptr);
        std::erase(pendingStart_, nullptr);
        tickingDirty_ = false;
    }
    std::erase_if(routines_, [](const std::unique_ptr<RoutineSlot>& s) { return s->dead; });
    std::erase_if(delayed_, [](const DelayedCall& d) { return d.dead; });
}

// Works in phases: deactivate, gather the subtree, run all destroy hooks, clear the lists and
// tables, unlink the top object, then free. No gathered object is freed until the hooks of all of
// them have run, so a hook can still reach its neighbours in the tree.
void World::destroyNow(SceneObject& object) {
    if (object.activeInHierarchy() && object.live_) deactivateTree(object);
    std::vector<SceneObject*> subtree;
    collect(object, subtree, true);
    if (std::find(subtree.begin(), subtree.end(), &object) == subtree.end()) {
        // collect skips destroy-pending objects; gather directly.
        subtree.clear();
        std::function<void(SceneObject&)> gather = [&](SceneObject& o) {
            subtree.push_back(&o);
            for (SceneObject* c : o.children_) gather(*c);
        };
        gather(object);
    }
    for (SceneObject* o : subtree) {
        std::vector<std::uint64_t> ids;
        for (auto& c : o->components_) ids.push_back(c->id_);
        for (std::uint64_t id : ids) {
            Component* c = detail::resolveComponent(id);
            if (!c) continue;
            if (c->awoken_) guard("destroy", c, [&] { c->onDestroy(); });
            releaseRoutinesOf(routines_, c->id_);
            cancelInvokes(*c);
        }
        // Systems hear of the object after its components' hooks but while it still exists, so
        // they can drop what they hold for it.
        for (WorldSystem* s : std::vector<WorldSystem*>(systems_)) s->objectDestroyed(*o);
    }
    // One pass over the frame lists for the whole subtree: a scene unload frees thousands.
    std::unordered_set<const Component*> gone;
    for (SceneObject* o : subtree)
        for (auto& c : o->components_) gone.insert(c.get());
    auto isGone = [&](Component*& c) {
        if (c && gone.count(c)) c = nullptr;
    };
    std::for_each(ticking_.begin(), ticking_.end(), isGone);
    std::for_each(pendingStart_.begin(), pendingStart_.end(), isGone);
    // A disable or destroy step may have queued one of them; it goes now instead.
    std::erase_if(pendingDestroyComponents_, [&](Component* c) { return gone.count(c) != 0; });
    for (SceneObject* o : subtree) {
        for (auto& c : o->components_) detail::componentTable().erase(c->id_);
        detail::objectTable().erase(o->id_);
        // Removes objects that were queued separately or by a hook, so the queue keeps no pointer
        // to freed memory.
        std::erase(pendingDestroyObjects_, o);
    }
    tickingDirty_ = true;
    // Only the top object is unlinked from a surviving list; the links below it vanish with the
    // subtree.
    if (object.parent_) {
        auto& sib = object.parent_->children_;
        sib.erase(std::find(sib.begin(), sib.end(), &object));
    } else {
        removeRoot(object);
    }
    for (SceneObject* o : subtree) owned_.erase(o->id_);
}

void World::unloadSceneObjects() {
    std::vector<std::uint64_t> ids;
    for (SceneObject* r : roots_)
        if (!r->keep_) ids.push_back(r->id_);
    for (std::uint64_t id : ids)
        if (SceneObject* o = detail::resolveObject(id)) destroyNow(*o);
    // Compacts at once instead of leaving it to the flush. That shifts positions, so this must not
    // run while tickAll is walking the list.
    std::erase(ticking_, nullptr);
    std::erase(pendingStart_, nullptr);
    tickingDirty_ = false;
}

// ---- error boundary ----

bool World::guard(const char* where, const Component* who, const std::function<void()>& fn) {
    // The SceneError handler stands first to keep the error's own code; other standard exceptions
    // are filed under "exception". who may be null, and then the message carries no component
    // description.
    try {
        fn();
        return true;
    } catch (const SceneError& e) {
        std::string msg = who ? who->describe() + ": " + e.what() : std::string(e.what());
        reportError(e.code(), msg + " (in " + where + ")");
    } catch (const std::exception& e) {
        std::string msg = who ? who->describe() + ": " + e.what() : std::string(e.what());
        reportError("exception", msg + " (in " + where + ")");
    }
    return false;
}

void World::reportError(std::string code, std::string message) {
    // A repeat is neither logged nor added to errors_ until resetReportedErrors clears the set.
    // The same text under another code counts as a different error.
    if (!reported_.insert(code + "\n" + message).second) return;
    logLine("error: " + message);
    errors_.push_back({std::move(code), std::move(message)});
}

// ---- routines ----

RoutineHandle World::startRoutine(Behaviour& owner, Routine routine) {
    if (!routine.valid()) return {};
    if (!owner.object().activeInHierarchy()) {
        reportError(errc::kTreeEdit,
                    owner.describe() + ": a routine cannot start while the object is inactive");
        return {};
    }
    auto slot = std::make_unique<RoutineSlot>();
    slot->serial = ++routineSerial_;
    slot->ownerId = owner.id();
    slot->routine = std::move(routine);
    RoutineSlot& s = *slot;
    // Stored before its first run, so the routine can be stopped from inside that run. The slot
    // sits behind a pointer, so s stays valid if the routine starts others and the list grows.
    routines_.push_back(std::move(slot));
    RoutineHandle h{owner.id(), s.serial};
    resumeRoutine(s);
    // The routine may already have finished or failed in its first run; the handle then simply
    // reports as not running.
    return h;
}

void World::resumeRoutine(RoutineSlot& slot) {
    Component* owner = detail::resolveComponent(slot.ownerId);
    bool ok = guard("routine", owner, [&] { slot.routine.resume(); });
    // A routine that throws is ended, not retried.
    if (!ok || slot.routine.done()) {
        slot.dead = true;
        return;
    }
    auto& p = slot.routine.current();
    switch (p.wait) {
        case WaitKind::Seconds:
            // Measured from the current game time: a 0.5 s wait begun at 10.0 is due in the first
            // frame whose time reaches 10.5.
            slot.resumeAt = time_.time + p.seconds;
            break;
        case WaitKind::Frame:
        case WaitKind::None:
            // A routine started in an update of frame 5 is therefore passed over by runRoutines in
            // that same frame and resumes in frame 6.
            slot.resumeFrame = time_.frameCount + 1;
            break;
        case WaitKind::Until:
            break;
    }
}

void World::runRoutines() {
    // Routines started during this pass have already run to their first wait and are not looked at
    // again until the next frame.
    std::size_t n = routines_.size();
    for (std::size_t i = 0; i < n; ++i) {
        RoutineSlot& s = *routines_[i];
        if (s.dead) continue;
        if (!detail::resolveComponent(s.ownerId)) {
            s.dead = true;
            continue;
        }
        auto& p = s.routine.current();
        bool due = false;
        switch (p.wait) {
            case WaitKind::Seconds:
                due = time_.time + kTimeEpsilon >= s.resumeAt;
                break;
            case WaitKind::Frame:
            case WaitKind::None:
                due = time_.frameCount >= s.resumeFrame;
                break;
            case WaitKind::Until: {
                Component* owner = detail::resolveComponent(s.ownerId);
                // If the condition throws, due stays false and the routine is kept, so the
                // condition is asked again next frame.
                guard("routine", owner, [&] { due = p.until(); });
                break;
            }
        }
        if (due) {
            // Clears the finished wait; if the routine sets no new one, resumeRoutine treats it as
            // a wait of one frame.
            p.wait = WaitKind::None;
            resumeRoutine(s);
        }
    }
    std::erase_if(routines_, [](const std::unique_ptr<RoutineSlot>& s) { return s->dead; });
}

void World::stopRoutine(RoutineHandle handle) {
    // Only marks the slot, so a routine can stop itself or another while the list is being walked.
    // The next sweep frees it.
    for (auto& s : routines_)
        if (s->serial == handle.serial && s->ownerId == handle.ownerId) s->dead = true;
}

void World::stopRoutinesOf(const Component& owner) {
    for (auto& s : routines_)
        if (s->ownerId == owner.id()) s->dead = true;
}

bool World::isRoutineRunning(RoutineHandle handle) const {
    for (auto& s : routines_)
        if (s->serial == handle.serial && s->ownerId == handle.ownerId) return !s->dead;
    // Also the answer for a routine whose slot has been swept away.
    return false;
}

// ---- delayed calls ----

void World::invoke(Behaviour& owner, std::string_view method, double delaySeconds) {
    // The name is checked now, so a wrong one is reported where the call is requested and not when
    // it falls due.
    const OperationInfo* op = owner.type() ? owner.type()->operation(method) : nullptr;
    if (!op) {
        reportError(errc::kUnknownMethod, owner.describe() + ": no public method \"" +
                                              std::string(method) + "\" to call later");
        return;
    }
    if (op->arg != Kind::None) {
        reportError(errc::kBadArgument, owner.describe() + ": method \"" + std::string(method) +
                                            "\" takes an argument and cannot be called later");
        return;
    }
    // Unlike startRoutine, a request on an inactive object is dropped without a report.
    if (!owner.object().activeInHierarchy()) return;
    // Due in game time: asked for at 4.0 with a delay of 1.5, the call falls due at 5.5 and waits
    // longer while the time scale is 0.
    delayed_.push_back({owner.id(), std::string(method), time_.time + delaySeconds, false});
}

void World::runDelayedCalls() {
    // Calls due in the same frame run in the order they were requested, not by due time. One
    // requested during the pass waits for the next frame even with a zero delay, so a method that
    // requeues itself cannot loop forever here.
    std::size_t n = delayed_.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (delayed_[i].dead || time_.time + kTimeEpsilon < delayed_[i].at) continue;
        // Marked before the call, so the method sees itself as no longer pending and may queue
        // itself again without that new entry being lost.
        delayed_[i].dead = true;
        Component* c = detail::resolveComponent(delayed_[i].ownerId);
        if (!c) continue;
        std::string method = delayed_[i].method;  // the vector may grow during the call
        guard("delayed call", c, [&] { callOperation(*c, method); });
    }
    std::erase_if(delayed_, [](const DelayedCall& d) { return d.dead; });
}

bool World::isInvoking(const Component& owner, std::string_view method) const {
    // An empty method name matches every pending call of the owner, as it does in cancelInvokes.
    for (const auto& d : delayed_)
        if (!d.dead && d.ownerId == owner.id() && (method.empty() || d.method == method))
            return true;
    return false;
}

void World::cancelInvokes(const Component& owner, std::string_view method) {
    // Marks entries instead of erasing them, because a delayed call may cancel others while
    // runDelayedCalls is indexing the list.
    for (auto& d : delayed_)
        if (d.ownerId == owner.id() && (method.empty() || d.method == method)) d.dead = true;
}

}  // namespace furrow
