// The cargo bot: the buttons it taps (cutscene skips, objectives OK), the level's goals it
// drives to and the triggers the tractor meets.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>

#include <glm/geometric.hpp>

#include "app/autoplay/cargo_session.h"
#include "engine/core/object.h"
#include "engine/physics/collider.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_query.h"
#include "game/driving/direction_arrow.h"

namespace furrow {

using namespace cargo_detail;

namespace {

// The level whose workshop ends it (the rescue tow); a workshop met elsewhere is passed by.
constexpr int kRescueLevel = 3;
// The child of the chase camera rig that carries the direction arrow.
constexpr int kArrowChild = 1;
// A goal this near the point the direction arrow aims at is the one the arrow shows.
constexpr float kArrowMatchMetres = 15.0f;
// A button still showing this long after a tap is tapped again; one that has gone and come back
// since the tap does not wait for it.
constexpr double kTapRetrySeconds = 1.5;
// Added to the half size of a trigger box on x and z, so that a hitch just outside the box still
// counts as inside it.
constexpr float kSnapMarginMetres = 2.0f;
// Whether a button's click is bound to one of these methods.
bool boundTo(const Button& button, std::initializer_list<std::string_view> methods) {
    for (const EventBinding& b : button.onClick.bindings)
        for (std::string_view m : methods)
            if (b.method == m) return true;
    return false;
}

}  // namespace

// Rebuilds both lists from nothing. They may hold buttons that are not on the screen, because
// shown() tests that on each call.
void CargoSession::State::findButtons() {
    skipButtons.clear();
    okButtons.clear();
    for (SceneObject* o : world().allObjects(true))
        for (Button* b : o->getComponents<Button>()) {
            if (boundTo(*b, {"offCutSeen", "miniOff", "cutseentwo", "adsshowonskip"}))
                skipButtons.emplace_back(b);
            if (boundTo(*b, {"Ok_Objectives"})) okButtons.emplace_back(b);
        }
}

// Gives the first button in list order that is usable, active and has a screen point. The ones
// passed over on the way lose their shownSince entry, so their waiting time starts afresh when
// they next appear.
std::optional<std::pair<Button*, glm::vec2>> CargoSession::State::shown(
    const std::vector<Handle<Button>>& buttons) {
    for (const Handle<Button>& h : buttons) {
        Button* b = h.get();
        if (!b || !b->isUsable() || !b->object().activeInHierarchy()) {
            if (b) shownSince.erase(b->id());
            continue;
        }
        if (auto p = uiScreenPointOf(b->object())) return std::make_pair(b, *p);
        shownSince.erase(b->id());
    }
    return std::nullopt;
}

// Called again and again while the button shows; the first call starts its clock. With `after` at
// 3, a button first seen at 10 s is tapped at 13 s and, if it is still there, again from 14.5 s.
void CargoSession::State::tapWhenDue(Button& b, glm::vec2 p, double after, const char* what) {
    const double t = now();
    auto [since, fresh] = shownSince.try_emplace(b.id(), t);
    if (fresh) trace(std::string(what) + " shows: " + b.object().path());
    if (t - since->second < after) return;
    auto last = tappedAt.find(b.id());
    if (last != tappedAt.end() && t - last->second < kTapRetrySeconds &&
        last->second >= since->second)
        return;
    // The hands refuse a tap while the last one is still going down or up. The time is noted only
    // for an accepted tap, so a refused one is tried again on the next call.
    if (hands->tap(p)) {
        tappedAt[b.id()] = t;
        trace("tap " + b.object().path());
    }
}

// True as long as one of these buttons shows, even when its tap is not due yet or cutscenes are
// left to run. Skip buttons go before the objectives.
bool CargoSession::State::handleButtons() {
    if (auto skip = shown(skipButtons)) {
        doing = "watching a cutscene";
        if (def.skipCutscenes)
            tapWhenDue(*skip->first, skip->second, def.watchSeconds, "skip button");
        return true;
    }
    if (auto ok = shown(okButtons)) {
        doing = "reading the objectives";
        tapWhenDue(*ok->first, ok->second, def.readSeconds, "objectives");
        return true;
    }
    return false;
}

// The tag is compared too: an object that was given another tag since the goal was chosen no
// longer counts as that goal.
bool CargoSession::State::stillThere(const Goal& g) {
    SceneObject* o = g.object.get();
    Collider* c = g.trigger.get();
    return o && c && o->activeInHierarchy() && c->isActiveAndEnabled() && c->isTrigger &&
           o->tag() == g.tag;
}

// Empty when any link from the handler to the arrow's target is missing; chooseGoal then goes by
// rank and distance alone.
std::optional<glm::vec2> CargoSession::State::arrowAim() {
    GamePlayHandler* g = handler();
    SceneObject* rig = g ? g->rcc_Camera.get() : nullptr;
    if (!rig || rig->childCount() <= kArrowChild) return std::nullopt;
    const auto* arrow = rig->child(kArrowChild).getComponent<DirectionArrow>();
    const Transform* target = arrow ? arrow->target.get() : nullptr;
    if (!target) return std::nullopt;
    return ground(target->position());
}

std::vector<CargoSession::State::Goal> CargoSession::State::candidates(SceneObject& tractorObj) {
    std::vector<Goal> out;
    const bool inTow = towing(tractorObj);
    for (Collider* c : world().findObjectsOfType<Collider>()) {
        if (!c->isTrigger || !c->isActiveAndEnabled()) continue;
        SceneObject& o = c->object();
        // Triggers carried by the tractor itself move along with it and cannot be driven to.
        if (&o == &tractorObj || o.isDescendantOf(tractorObj)) continue;
        const std::string& tag = o.tag();
        if (goalRank(tag) < 0) continue;
        // With something already in tow another hitch is no goal.
        if (isHitch(tag) && inTow) continue;
        if (tag == tags::kWorkshop && level != kRescueLevel) continue;
        Goal g{o.handle(),
               Handle<Collider>(c),
               tag,
               o.path(),
               ground(c->transform().transformPoint(c->center)),
               goalRank(tag)};
        out.push_back(std::move(g));
    }
    // An attach point or cutscene trigger around a hitch parks the tractor where it stands
    // hitched: it comes first, and the hitch follows from there.
    for (Goal& snap : out) {
        if (snap.tag != tags::kAttachTrigger && snap.tag != tags::kCutsceneTrigger) continue;
        const auto* box = dynamic_cast<const BoxCollider*>(snap.trigger.get());
        // Only boxes are tested for a hitch inside; a trigger of another shape keeps its ordinary
        // rank.
        if (!box) continue;
        for (const Goal& hitch : out) {
            if (!isHitch(hitch.tag)) continue;
            const Collider* h = hitch.trigger.get();
            // Measured in the box's own space, so that a turned box is tested along its own sides.
            // Height is ignored.
            const glm::vec3 local =
                box->transform().inverseTransformPoint(h->transform().transformPoint(h->center)) -
                box->center;
            // A box with size.x 6 takes hitches up to 3 + 2 = 5 from its centre along x.
            if (std::fabs(local.x) <= box->size.x * 0.5f + kSnapMarginMetres &&
                std::fabs(local.z) <= box->size.z * 0.5f + kSnapMarginMetres)
                snap.rank = kSnapRank;
        }
    }
    return out;
}

std::optional<CargoSession::State::Goal> CargoSession::State::chooseGoal(SceneObject& tractorObj) {
    std::vector<Goal> all = candidates(tractorObj);
    if (all.empty()) return std::nullopt;
    const glm::vec2 here = rearAxle(tractorObj);
    const Goal* best = nullptr;
    if (std::optional<glm::vec2> aim = arrowAim()) {
        // Starting at the limit means a goal exactly that far from the aim point, or further, is
        // not matched.
        float nearest = kArrowMatchMetres;
        for (const Goal& g : all)
            if (float d = glm::distance(g.point, *aim); d < nearest) {
                nearest = d;
                best = &g;
            }
        // The arrow only picks among goals of the first rank present: it may still point at
        // the last goal while an earlier one waits.
        if (best) {
            // A lower rank comes first: if the arrow's goal has rank 2 while one of rank 1 is
            // present, the arrow is ignored and the loop below chooses.
            int first = best->rank;
            for (const Goal& g : all) first = std::min(first, g.rank);
            if (best->rank != first) best = nullptr;
        }
    }
    if (!best)
        for (const Goal& g : all) {
            if (!best) {
                best = &g;
                continue;
            }
            // Distance from the rear axle only decides between goals of equal rank.
            const int rg = g.rank, rb = best->rank;
            if (rg < rb ||
                (rg == rb && glm::distance(g.point, here) < glm::distance(best->point, here)))
                best = &g;
        }
    // Returned as a copy, since `best` points into the local list, which is not empty here.
    return *best;
}

// Takes a trigger as met when it was live at the last call and is now gone, switched off or
// differently tagged. It compares two snapshots, so contact itself is not looked at.
void CargoSession::State::watchTriggers(const SceneObject& tractorObj) {
    std::vector<LiveTrigger> seen;
    for (Collider* c : world().findObjectsOfType<Collider>()) {
        if (!c->isTrigger || !c->isActiveAndEnabled()) continue;
        const SceneObject& o = c->object();
        if (goalRank(o.tag()) < 0 || &o == &tractorObj || o.isDescendantOf(tractorObj)) continue;
        seen.push_back({Handle<Collider>(c), o.tag(), o.path()});
    }
    // The first call has nothing to compare with and only records what is there.
    if (liveKnown) {
        std::vector<const LiveTrigger*> gone;
        for (const LiveTrigger& l : live)
            if (std::none_of(seen.begin(), seen.end(), [&](const LiveTrigger& n) {
                    return n.trigger == l.trigger && n.tag == l.tag;
                }))
                gone.push_back(&l);
        // Several triggers can vanish between two calls. Attach and cutscene triggers are then
        // logged first, hitches next and the rest by goal rank; the 2 added keeps rank 0 behind
        // the hitches.
        auto order = [](const std::string& tag) {
            if (tag == tags::kAttachTrigger || tag == tags::kCutsceneTrigger) return 0;
            return isHitch(tag) ? 1 : 2 + goalRank(tag);
        };
        std::stable_sort(gone.begin(), gone.end(), [&](const auto* a, const auto* b) {
            return order(a->tag) < order(b->tag);
        });
        for (const LiveTrigger* l : gone) {
            legs.push_back({l->tag, l->path, now(), distance});
            // A long path is cut off in this trace line only; the leg above keeps it whole.
            char line[200];
            std::snprintf(line, sizeof line, "met %s %s after %.0f m", l->tag.c_str(),
                          l->path.c_str(), distance);
            trace(line);
        }
    }
    // Replaced only now, because `gone` points into the old list.
    live = std::move(seen);
    liveKnown = true;
}

}  // namespace furrow
