// SwipeHint: the hand that shows a first-time player how to swipe a vehicle out of the yard.
#include "game/jam/swipe_hint.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/store/prefs.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "game/jam/game_manager.h"
#include "game/jam/player_control.h"
#include "game/state/saved_keys.h"

namespace furrow {

void SwipeHint::bind(TypeBuilder<SwipeHint>& type) {
    type FURROW_FIELDS(SwipeHint, hand, sweepUnits, sweepSeconds, restSeconds);
    type.property("showing", [](const SwipeHint& h) { return h.showing(); });
    type FURROW_REQUIRED(SwipeHint, hand);
    // update() fades the hand through its Image, so the hand's object must carry one.
    type.needs([](const SwipeHint& h, Needs& n) {
        if (const RectTransform* rt = h.hand.get())
            n.component<Image>(rt->object().handle(), "hand");
    });
}

bool SwipeHint::showing() const {
    const RectTransform* rt = hand.get();
    return rt && rt->object().activeInHierarchy();
}

void SwipeHint::start() {
    // The hand is hidden before the checks below, so it stays hidden when the hint is not due.
    if (RectTransform* rt = hand.get()) rt->object().setActive(false);
    // Level 1 only, and only until the first swipe of any run.
    const bool firstLevel = prefs().getInt(keys::kLevel, 0) <= 0;
    if (!firstLevel || prefs().getInt(keys::kSwipeHintShown, 0) != 0) return;
    active_ = true;
    clock_ = 0.0;
    using Handler = void (SwipeHint::*)(const SwipeGesture&);
    // Only the end of a swipe matters here, so the start and move handlers are null member
    // pointers. They are typed as Handler to give the call their signature.
    token_ = world().service<GestureService>().subscribe(*this, Handler{}, Handler{},
                                                         &SwipeHint::onSwipeEnd);
}

void SwipeHint::onDisable() {
    if (GestureService* gestures = world().findService<GestureService>())
        gestures->unsubscribe(token_);
}

void SwipeHint::onSwipeEnd(const SwipeGesture& /*gesture*/) {
    finish();
}

void SwipeHint::finish() {
    // Makes a second call harmless: the preference is written once per running hint. With active_
    // cleared, update() returns early and can't show the hand again.
    if (!active_) return;
    active_ = false;
    prefs().setInt(keys::kSwipeHintShown, 1);
    if (RectTransform* rt = hand.get()) rt->object().setActive(false);
    if (GestureService* gestures = world().findService<GestureService>())
        gestures->unsubscribe(token_);
}

bool SwipeHint::slideOnScreen(glm::vec2& from, glm::vec2& way) const {
    if (!GameManager::Instance) return false;
    const SceneObject* yard = GameManager::Instance->yard().get();
    const Camera* camera = Camera::main(world());
    if (!yard || !camera) return false;
    // Takes the first child, in child order, that is an active vehicle with its control enabled,
    // so the hint moves to the next one if the first is no longer in play.
    for (std::size_t i = 0; i < yard->childCount(); ++i) {
        const SceneObject& v = yard->child(i);
        const PlayerControl* control = v.getComponent<PlayerControl>();
        if (!v.activeInHierarchy() || !control || !control->isActiveAndEnabled()) continue;
        // The way it drives out: its facing on the screen.
        const glm::vec3 at = v.transform().position();
        const glm::vec3 a = camera->worldToScreenPoint(at);
        // The heading is the difference between two projected points, the pivot and a point ahead
        // of it. If they land on (400, 300) and (400, 380), d is (0, 80) and way is (0, 1).
        const glm::vec3 b = camera->worldToScreenPoint(at + v.transform().forward());
        const glm::vec2 d{b.x - a.x, b.y - a.y};
        // A vehicle facing almost along the view line has no usable direction on screen, and
        // normalizing a zero vector would divide by zero.
        if (glm::length(d) < 1e-3f) return false;
        from = {a.x, a.y};
        way = glm::normalize(d);
        return true;
    }
    return false;
}

void SwipeHint::update() {
    if (!active_) return;
    RectTransform* rt = hand.get();
    if (!rt) return;
    glm::vec2 from, way;
    if (!slideOnScreen(from, way)) {
        // Without a vehicle to point at, the hand hides but the hint stays active. The clock
        // stands still, so the slide resumes where it stopped.
        rt->object().setActive(false);
        return;
    }
    const Canvas* canvas = rootCanvasOf(rt->object());
    const float scale = canvas ? canvas->scale() : 1.0f;
    clock_ += time().deltaTime;
    // The floor of 0.1 keeps fmod() from getting a zero divisor when both times are 0. With the
    // defaults the period is 1.1 + 0.5 = 1.6 s, so a clock of 1.7 wraps to 0.1.
    const double period = std::max(0.1, static_cast<double>(sweepSeconds + restSeconds));
    clock_ = std::fmod(clock_, period);
    const float t = sweepSeconds > 0.0f ? static_cast<float>(clock_) / sweepSeconds : 1.0f;
    // From t = 1 to the end of the period is the rest. A sweepSeconds of 0 gives t = 1 throughout,
    // so the hand never shows.
    if (t >= 1.0f) {
        rt->object().setActive(false);
        return;
    }
    // Eased along the slide, faded in over its first fifth and out over its last.
    const float eased = t * t * (3.0f - 2.0f * t);
    // At t = 0.1 alpha is 0.5; at t = 0.5 the product is 2.5 and is clamped to 1.
    const float alpha = std::clamp(std::min(t, 1.0f - t) * 5.0f, 0.0f, 1.0f);
    rt->anchorMin = rt->anchorMax = {0.0f, 0.0f};
    // The start point is in screen pixels and is divided by the canvas scale, while sweepUnits is
    // already in canvas units. At scale 2, x = 800 becomes 400, and halfway through a default
    // slide the hand is 150 units further along.
    rt->anchoredPosition = from / scale + way * (sweepUnits * eased);
    if (Image* image = rt->object().getComponent<Image>()) image->color.w = alpha;
    // Shown last, once position and alpha are set, so the hand does not reappear where the
    // previous slide left it.
    rt->object().setActive(true);
}

}  // namespace furrow
