// PlayerControl: swipes select and steer a yard vehicle; physics ticks drive it and look ahead.
#include "game/jam/player_control.h"

#include <optional>

#include <glm/vec3.hpp>

#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/core/contact.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "game/jam/game_manager.h"
#include "game/state/tags.h"

namespace furrow {

void PlayerControl::bind(TypeBuilder<PlayerControl>& type) {
    // Swipe and LerpStart are private, so they are bound below as properties with a getter and no
    // setter. The fields listed here are bound directly.
    type FURROW_FIELDS(PlayerControl, Horizontal, right, up, speed, dir);
    type.property("Swipe", [](const PlayerControl& p) { return p.driving(); })
        .property("LerpStart", [](const PlayerControl& p) { return p.selected(); });
    type FURROW_OPS(PlayerControl, Reset);
    // start() fetches the AudioSource and the Rigidbody. The Collider is what lets the ray in
    // onSwipeStart() hit this vehicle and so select it.
    type.needs([](const PlayerControl& p, Needs& n) {
        const Handle<SceneObject> self = p.object().handle();
        n.component<AudioSource>(self, "audioSource");
        n.component<Rigidbody>(self, "rb");
        n.component<Collider>(self, "collider");
    });
}

namespace {

// The driving sign a swipe class gives a vehicle, or nullopt for a class across its axis (and
// for none and other).
std::optional<int> signFor(bool horizontal, bool right, bool up, SwipeDirection swipe) {
    // Example: a horizontal vehicle with right false has facing -1. A left swipe returns -(-1) =
    // 1, so it drives forward, towards screen left. A right swipe returns -1 and backs it up.
    const int facing = horizontal ? (right ? 1 : -1) : (up ? 1 : -1);
    if (horizontal) {
        if (swipe == SwipeDirection::Right) return facing;
        if (swipe == SwipeDirection::Left) return -facing;
        return std::nullopt;
    }
    if (swipe == SwipeDirection::Up) return facing;
    if (swipe == SwipeDirection::Down) return -facing;
    return std::nullopt;
}

// Decides what ends a drive in CheckForHit(). Other vehicles count through the player tag, which
// the contact handlers below test as well.
bool isBlocker(const SceneObject& object) {
    return object.compareTag(tags::kPlayer) || object.compareTag(tags::kObstacle);
}

}  // namespace

void PlayerControl::onEnable() {
    Swipe = false;
    LerpStart = false;
    GestureService& gestures = world().service<GestureService>();
    // A token that is still subscribed is kept, so enabling again does not register the three
    // handlers twice.
    if (gestures.isSubscribed(token_)) return;
    token_ = gestures.subscribe(*this, &PlayerControl::onSwipeStart, &PlayerControl::onSwipe,
                                &PlayerControl::onSwipeEnd);
}

void PlayerControl::onDisable() {
    // The service is looked up with findService() and tested, because a vehicle can be disabled
    // when the service is no longer there.
    if (GestureService* gestures = world().findService<GestureService>())
        gestures->unsubscribe(token_);
}

void PlayerControl::start() {
    dir = 0;
    audioSource = getComponent<AudioSource>();
    SceneObject* manager = world().find("AudioManager2");
    audioSource2 = manager ? manager->getComponent<AudioSource>() : nullptr;
    // A missing stop sound is reported but does not stop the vehicle from working: Reset() tests
    // the handle before it plays.
    if (!audioSource2)
        world().reportError(
            jam_errc::kNoStopSound,
            "no AudioSource on an active object named \"AudioManager2\": the yard's "
            "vehicles stop without the stop sound");
    rb = getComponent<Rigidbody>();
}

void PlayerControl::onSwipeStart(const SwipeGesture& gesture) {
    const Camera& camera = Camera::requireMain(world());
    // The vehicle under the point where the finger landed. By the time a press has moved far
    // enough to count as a swipe the finger is already some way along it, and a quick flick from
    // near a vehicle's front would be off the vehicle there.
    const Ray ray = camera.screenPointToRay(gesture.startPosition);
    std::optional<RaycastHit> hit =
        world().service<PhysicsWorld>().raycast(ray.origin, ray.direction, kUnlimited);
    // Each enabled vehicle hears the gesture and casts the same ray. Only the one whose own object
    // is hit marks itself as selected.
    if (hit && hit->object.get() == &object()) LerpStart = true;
}

void PlayerControl::onSwipe(const SwipeGesture& gesture) {
    // This runs for vehicles that were not selected too, so dir alone does not mean a drive is
    // coming. A swipe across the axis leaves dir as it was.
    if (std::optional<int> sign = signFor(Horizontal, right, up, gesture.direction)) dir = *sign;
}

void PlayerControl::onSwipeEnd(const SwipeGesture& /*gesture*/) {
    // Driving needs both halves of the gesture: the start on this vehicle and a direction along
    // its axis. LerpStart then stays set during the drive until Reset() clears it.
    if (LerpStart && dir != 0) {
        Swipe = true;
        if (AudioSource* sound = audioSource.get()) sound->play();
        return;
    }
    // Vehicles that don't set off drop what this gesture left behind. Otherwise a dir taken from a
    // swipe on another vehicle would still be there at the next gesture.
    LerpStart = false;
    dir = 0;
}

void PlayerControl::fixedUpdate() {
    if (!Swipe) return;
    // The look-ahead must come before the step is computed. When it finds a blocker, Reset() sets
    // dir to 0, the step becomes 0 and the vehicle stays put in this tick. At speed 10 with a
    // delta of 0.02 s and dir -1, the step is -0.2.
    CheckForHit();
    const float step = static_cast<float>(time().deltaTime) * speed * static_cast<float>(dir);
    transform().translate({0.0f, 0.0f, step});
}

float PlayerControl::lookAheadLength(int sign) const {
    const BoxCollider* box = getComponent<BoxCollider>();
    if (!box) return kLookAhead;
    const float half = box->size.z * 0.5f;
    // The pivot need not be the middle of the box. With size.z 4 and center.z 0.5, the front end
    // is 0.5 + 2 = 2.5 away and the back end 2 - 0.5 = 1.5. At scale 2 the rays are 6 and 4 long.
    const float end = sign > 0 ? box->center.z + half : half - box->center.z;
    const float scaled = end * transform().lossyScale().z;
    // An end that comes out negative, as when the box lies wholly on the other side of the pivot,
    // counts as 0, so the ray is never shorter than kLookAhead.
    return (scaled > 0.0f ? scaled : 0.0f) + kLookAhead;
}

void PlayerControl::CheckForHit() {
    const int sign = dir == 1 ? 1 : -1;
    const glm::vec3 way = transform().forward() * static_cast<float>(sign);
    std::optional<RaycastHit> hit =
        world().service<PhysicsWorld>().raycast(transform().position(), way, lookAheadLength(sign));
    if (!hit) return;
    // Only the one hit that the raycast returns is judged. If it carries neither blocking tag, the
    // vehicle drives on.
    if (const SceneObject* other = hit->object.get(); other && isBlocker(*other)) Reset();
}

void PlayerControl::Reset() {
    // Swipe ends the driving in later ticks; clearing dir also cancels the step of a fixedUpdate()
    // that is still running when CheckForHit() calls this.
    Swipe = false;
    LerpStart = false;
    dir = 0;
    if (AudioSource* stop = audioSource2.get()) stop->play();
    if (AudioSource* drive = audioSource.get()) drive->stop();
}

void PlayerControl::onCollisionEnter(const Contact& contact) {
    if (touches(contact, tags::kPlayer)) Reset();
}

void PlayerControl::onTriggerEnter(const Contact& contact) {
    if (touches(contact, tags::kPlayer)) Reset();
    // The gate tag is read from the object that holds the touched collider, and the handle is
    // tested first because it may be empty.
    const Component* collider = contact.otherCollider.get();
    if (!collider || !collider->object().compareTag(tags::kExitGate)) return;
    if (!GameManager::Instance)
        throw SceneError(jam_errc::kNoManager,
                         describe() +
                             ": passed the exit gate, but no GameManager is registered "
                             "to open it");
    GameManager::Instance->exitGateAni->setBool("GateTrigger", true);
}

}  // namespace furrow
