// The game tests' kit: the host, the finger and the contacts.
#include "tests/game/game_test_kit.h"

#include <map>
#include <stdexcept>

#include "engine/core/contact.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/store/store.h"
#include "engine/ui/ui_query.h"
#include "game/state/global_script.h"
#include "services/ads/ad_service.h"
#include "services/analytics/analytics_service.h"

namespace furrow::test {

namespace {

// Scenes built by the test's own functions; a scene with no function is empty.
class CodeScenes : public SceneSource {
public:
    explicit CodeScenes(std::map<std::string, std::function<void(World&)>> builders)
        : builders_(std::move(builders)) {}

    // There is nothing to read ahead of time: the whole scene is built in instantiate.
    std::unique_ptr<PreparedScene> prepare(const SceneEntry&) override {
        return std::make_unique<PreparedScene>();
    }
    void instantiate(World& world, const SceneEntry& entry, PreparedScene&) override {
        // at() throws for a name that is not in the map. The build list and the map are filled
        // from the same def, so a listed scene is found; an empty function leaves the world as it
        // is.
        if (const auto& build = builders_.at(entry.name)) build(world);
    }

private:
    std::map<std::string, std::function<void(World&)>> builders_;
};

// One side of a contact: the collider's object and the object of the body it belongs to.
struct Side {
    SceneObject* object = nullptr;
    Collider* collider = nullptr;
    SceneObject* body = nullptr;
};

// The body stays null when the object has no collider, or when its collider belongs to no rigid
// body.
Side sideOf(SceneObject& o) {
    Side s{&o, o.getComponent<Collider>(), nullptr};
    if (s.collider)
        if (Rigidbody* body = s.collider->attachedRigidbody()) s.body = &body->object();
    return s;
}

}  // namespace

GameTestKit::GameTestKit(GameTestDef def) : def_(std::move(def)) {
    registerAllTypes();
    makeHost();
}

GameTestKit::GameTestKit(double frameSeconds) : GameTestKit(GameTestDef{frameSeconds, {}, {}}) {}

GameTestKit::~GameTestKit() {
    // The host goes first, while the services its objects may use are still as the test left them.
    // The services are shared by all tests, so they are reset for the next one.
    host_.reset();
    AdService::Instance().reset();
    AnalyticsService::Instance().reset();
}

// Used for the first game and for each restart. The old host is gone before the new one is made,
// and the static selection is put back by hand because it outlives any host. Scenes are copied out
// of def_, which stays whole for the next restart. Tags count only together with scenes built in
// code.
void GameTestKit::makeHost() {
    host_.reset();
    GlobalScript::selectedTractor = 0;
    GlobalScript::selectedLevel = 0;
    GameHostDef def;
    def.frameSeconds = def_.frameSeconds;
    if (!def_.scenes.empty()) {
        std::map<std::string, std::function<void(World&)>> builders;
        for (const auto& [name, build] : def_.scenes) {
            builders[name] = build;
            def.buildList.push_back({name, ""});
        }
        def.source = std::make_shared<CodeScenes>(std::move(builders));
        def.tags = def_.tags;
    }
    // No store and no data folder: the host keeps the settings in memory.
    host_ = std::make_unique<GameHost>(std::move(def));
    pointer_ = glm::vec2(0.0f);
    held_ = false;
}

void GameTestKit::startScene(std::string_view name) {
    // A failed ASSERT returns from this function alone; the calling test goes on unless it checks
    // for the failure itself.
    ASSERT_TRUE(host_->ok()) << host_->error().message;
    ASSERT_TRUE(host_->startScene(name)) << host_->error().message;
}

void GameTestKit::restart() {
    makeHost();
}

void GameTestKit::frames(int n) {
    for (int i = 0; i < n; ++i) {
        std::vector<Touch> touches;
        // A held finger has to be fed again in every frame, or the game would see a frame with no
        // touch in it.
        if (held_) touches.push_back({0, TouchPhase::Stationary, pointer_, {0.0f, 0.0f}});
        feed(std::move(touches));
    }
}

void GameTestKit::seconds(double s) {
    // Rounds up to whole frames: 0.1 s in frames of 1/64 s runs 7. The small slack keeps a
    // rounding error in the sum from adding a frame when s is a whole number of them.
    for (double t = 0; t + 1e-9 < s; t += def_.frameSeconds) frames(1);
}

void GameTestKit::feed(std::vector<Touch> touches) {
    Input& in = world().input();
    in.beginFrame();
    in.setTouches(std::move(touches));
    in.setPointer(pointer_, held_);
    host_->stepFrame();
}

void GameTestKit::touch(TouchPhase phase, glm::vec2 at) {
    // Worked out before pointer_ and held_ are overwritten, as it needs the finger's last place. A
    // finger just landing has moved by nothing.
    const glm::vec2 delta = held_ ? at - pointer_ : glm::vec2(0.0f);
    pointer_ = at;
    held_ = phase != TouchPhase::Ended && phase != TouchPhase::Cancelled;
    feed({{0, phase, at, delta}});
}

// `way` should have length 1 for `pixels` to be pixels. With 200 the finger moves to 11, 58.25,
// 105.5, 152.75 and 200, then lifts there: seven frames with the landing.
void GameTestKit::swipe(glm::vec2 from, glm::vec2 way, float pixels) {
    constexpr float kPastThreshold = 11.0f;
    touch(TouchPhase::Began, from);
    touch(TouchPhase::Moved, from + way * kPastThreshold);
    for (int i = 1; i <= 4; ++i)
        touch(TouchPhase::Moved,
              from + way * (kPastThreshold + (pixels - kPastThreshold) * float(i) / 4));
    touch(TouchPhase::Ended, from + way * pixels);
}

// Needs at least one point, as back() of an empty vector is undefined. The last point is reached
// by the lift itself, with no move before it.
void GameTestKit::trace(glm::vec2 from, const std::vector<glm::vec2>& points) {
    touch(TouchPhase::Began, from);
    for (std::size_t i = 0; i + 1 < points.size(); ++i) touch(TouchPhase::Moved, points[i]);
    touch(TouchPhase::Ended, points.back());
}

void GameTestKit::click(std::string_view name) {
    SceneObject* o = world().find(name);
    ASSERT_NE(o, nullptr) << "no active UI element \"" << name << "\" to click";
    // The point is taken once, so an element that shifts when pressed is still released at its
    // first place.
    std::optional<glm::vec2> at = uiScreenPointOf(*o);
    ASSERT_TRUE(at.has_value()) << o->path() << " is not on the screen";
    touch(TouchPhase::Began, *at);
    touch(TouchPhase::Ended, *at);
}

// Runs the contact once from each side, the body's first, with `self` and `other` swapped. Both
// are given the trigger's position as the contact point.
void GameTestKit::enterTrigger(SceneObject& body, SceneObject& trigger) {
    const Side sides[2] = {sideOf(body), sideOf(trigger)};
    for (int s = 0; s < 2; ++s) {
        const Side& self = sides[s];
        const Side& other = sides[1 - s];
        Contact contact;
        contact.other = other.object;
        contact.otherCollider = Handle<Component>(other.collider);
        contact.otherBody = other.body;
        contact.point = trigger.transform().position();
        // The collider's object hears it, and the object of its body when that is another one.
        world().sendTriggerEnter(*self.object, contact);
        if (self.body && self.body != self.object) world().sendTriggerEnter(*self.body, contact);
    }
}

void GameTestKit::teleportInto(SceneObject& body, const SceneObject& trigger) {
    const Transform& pose = trigger.transform();
    // When teleport reports that it did not move the body, the transform is set directly.
    if (!teleport(body, pose.position(), pose.rotation()))
        body.transform().setPositionAndRotation(pose.position(), pose.rotation());
}

SceneObject& GameTestKit::find(std::string_view name) {
    SceneObject* o = world().find(name);
    // Throws where click() asserts: an ASSERT needs a function returning void, and this one has to
    // return a reference.
    if (!o) throw std::runtime_error("no active object " + std::string(name));
    return *o;
}

std::vector<NeedIssue> GameTestKit::needsOf(const Component& c) {
    Needs n;
    n.ownerPath = c.object().path();
    // Every check runs and adds to the same list, so one missing reference does not hide the next.
    for (const auto& check : c.type()->needs) check(c, n);
    return n.issues;
}

}  // namespace furrow::test
