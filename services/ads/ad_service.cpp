// The local ad service: request records, banner and card state, and rewarded answers.
#include "services/ads/ad_service.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/core/log.h"

namespace furrow {

namespace {

// Answers ad requests inside the process: each is recorded as a text, then changes a banner slot,
// raises an interstitial card or queues a rewarded video. Recording also gives the current World
// an AdPump, whose frameStart() calls pump() in that World's frames. There a card counts down in
// real time, while queued videos wait for their due game time, leave the queue and go to
// deliver(), which picks the reward or the failure action. The single AdService instance holds
// bare World pointers, so an ending World has to report through worldEnded().
constexpr double kTimeEpsilon = 1e-9;

AdPolicyParse badPolicy(const char* code, std::string message) {
    AdPolicyParse out;
    out.code = code;
    out.message = std::move(message);
    return out;
}

// The match is exact, case included: "Reward" gives nullopt.
std::optional<RewardedMode> modeFromName(std::string_view name) {
    if (name == "reward") return RewardedMode::Reward;
    if (name == "fail") return RewardedMode::Fail;
    if (name == "none") return RewardedMode::None;
    return std::nullopt;
}

}  // namespace

AdPolicyParse makeAdPolicy(std::string_view mode, double delaySeconds) {
    std::optional<RewardedMode> m = modeFromName(mode);
    if (!m)
        return badPolicy(ads_errc::kBadMode, "rewarded mode \"" + std::string(mode) +
                                                 "\" is not one of reward, fail, none");
    // NaN < 0 is false and infinity is not below zero, so both would pass the second test alone.
    if (!std::isfinite(delaySeconds) || delaySeconds < 0)
        return badPolicy(ads_errc::kBadDelay, "rewarded delay " + std::to_string(delaySeconds) +
                                                  " is not a number of seconds >= 0");
    AdPolicyParse out;
    out.policy = AdPolicy{*m, delaySeconds};
    return out;
}

AdPolicyParse parseAdPolicy(std::string_view text) {
    std::size_t colon = text.find(':');
    // Without a colon find() gives npos and substr() takes the whole text, so "fail" keeps delay
    // 0. "fail:2.5" splits into "fail" and "2.5".
    std::string_view mode = text.substr(0, colon);
    double delay = 0.0;
    if (colon != std::string_view::npos) {
        std::string_view number = text.substr(colon + 1);
        auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), delay);
        // from_chars stops at the first character it cannot use, so the end check is what refuses
        // "2.5s". "-1" passes here and is refused by makeAdPolicy.
        if (number.empty() || ec != std::errc() || end != number.data() + number.size())
            return badPolicy(ads_errc::kBadDelay, "--ads " + std::string(text) +
                                                      ": the delay after ':' must be a " +
                                                      "number of seconds, as in fail:2.5");
    }
    AdPolicyParse out = makeAdPolicy(mode, delay);
    if (!out.policy) out.message = "--ads " + std::string(text) + ": " + out.message;
    return out;
}

const char* rewardedModeName(RewardedMode mode) {
    switch (mode) {
        case RewardedMode::Reward:
            return "reward";
        case RewardedMode::Fail:
            return "fail";
        case RewardedMode::None:
            return "none";
    }
    return "?";
}

// ---- AdService ----

AdService& AdService::Instance() {
    static AdService instance;
    return instance;
}

void AdService::record(std::string text) {
    requests_.push_back(std::move(text));
    // Whatever World makes requests pumps the answers and cards.
    if (World* w = World::current()) w->service<AdPump>();
}

// The request is recorded before the range test. Callers index banners_ only after a true result,
// so their cast to size_t sees 0 to 2.
bool AdService::checkSlot(const char* verb, int slot) {
    record(std::string(verb) + " " + std::to_string(slot));
    if (slot >= 0 && slot < kBannerSlots) return true;
    logLine("ads: " + std::string(verb) + " " + std::to_string(slot) +
            ": no such banner slot (slots are 0, 1 and 2)");
    return false;
}

void AdService::hideAllBanners() {
    record("hide_all_banners");
    // A destroyed slot stays destroyed: Showing, Destroyed, Hidden becomes Hidden, Destroyed,
    // Hidden.
    for (BannerState& b : banners_)
        if (b == BannerState::Showing) b = BannerState::Hidden;
}

void AdService::showBanner(int slot) {
    if (checkSlot("show_banner", slot))
        banners_[static_cast<std::size_t>(slot)] = BannerState::Showing;
}

void AdService::hideBanner(int slot) {
    if (!checkSlot("hide_banner", slot)) return;
    BannerState& b = banners_[static_cast<std::size_t>(slot)];
    if (b == BannerState::Showing) b = BannerState::Hidden;
}

void AdService::destroyBanner(int slot) {
    if (checkSlot("destroy_banner", slot))
        banners_[static_cast<std::size_t>(slot)] = BannerState::Destroyed;
}

BannerState AdService::bannerState(int slot) const {
    if (slot < 0 || slot >= kBannerSlots) return BannerState::Destroyed;
    return banners_[static_cast<std::size_t>(slot)];
}

std::vector<int> AdService::bannersShowing() const {
    std::vector<int> out;
    for (int i = 0; i < kBannerSlots; ++i)
        if (bannerShowing(i)) out.push_back(i);
    return out;
}

void AdService::openInterstitial(AdCardKind kind) {
    // Headless the card opens and closes at once; a card already up stays as it is.
    if (presentation_ != AdPresentation::Window || interstitial_) return;
    interstitial_ = AdCard{kind, true, interstitialSeconds_, interstitialSeconds_};
}

void AdService::showInterstitial() {
    record("interstitial");
    openInterstitial(AdCardKind::Interstitial);
}

void AdService::showStaticInterstitial() {
    record("static_interstitial");
    openInterstitial(AdCardKind::StaticInterstitial);
}

void AdService::showRewardedVideo(std::function<void()> onReward, std::function<void()> onFail) {
    queueRewarded(false, none, std::move(onReward), std::move(onFail));
}

void AdService::showRewardedVideo(const Component& owner, std::function<void()> onReward,
                                  std::function<void()> onFail) {
    queueRewarded(true, Handle<Component>(const_cast<Component*>(&owner)), std::move(onReward),
                  std::move(onFail));
}

void AdService::queueRewarded(bool owned, Handle<Component> owner, std::function<void()> onReward,
                              std::function<void()> onFail) {
    record("rewarded");
    Pending p;
    p.serial = ++serial_;
    // The policy is copied into the request, so a later setPolicy() leaves videos already queued
    // as they were.
    p.mode = policy_.rewarded;
    p.delaySeconds = policy_.delaySeconds;
    p.secondsLeft = policy_.delaySeconds;
    p.owned = owned;
    p.owner = owner;
    p.onReward = std::move(onReward);
    p.onFail = std::move(onFail);
    // An owned request answers in its owner's World, which may differ from the current one that
    // record() gave a pump; hence the service call below. With no World at all p.world stays null,
    // and the delay starts when pump() adopts the request.
    World* w = owned && owner ? &owner->world() : World::current();
    if (w) {
        w->service<AdPump>();
        p.world = w;
        p.requestFrame = w->time().frameCount;
        p.dueAt = w->time().time + p.delaySeconds;
    }
    pending_.push_back(std::move(p));
}

void AdService::setPresentation(AdPresentation presentation, double interstitialSeconds) {
    presentation_ = presentation;
    interstitialSeconds_ = std::max(0.0, interstitialSeconds);
    // Switching presentation replaces the policy unless setPolicy() was called: Window then plays
    // 5 seconds, Headless answers on the next frame.
    if (!policyGiven_)
        policy_ = presentation_ == AdPresentation::Window ? kWindowAdPolicy : AdPolicy{};
    if (presentation_ == AdPresentation::Headless) interstitial_.reset();
}

std::optional<AdCard> AdService::card() const {
    if (interstitial_) return interstitial_;
    if (pending_.empty()) return std::nullopt;
    // Requests are appended and erasing keeps their order, so the front is the oldest. Its
    // countdown follows game time even while an interstitial hides it.
    const Pending& p = pending_.front();
    AdCard c;
    c.kind = AdCardKind::Rewarded;
    c.filled = p.mode != RewardedMode::None;
    c.seconds = c.filled ? p.delaySeconds : 0.0;
    c.secondsLeft = c.filled ? p.secondsLeft : 0.0;
    return c;
}

bool AdService::skipRewarded() {
    for (Pending& p : pending_) {
        if (p.skipped) continue;
        // Marked, not removed: pump() still has to deliver the failure action. A second call
        // before that pump skips the next video in the queue.
        p.skipped = true;
        return true;
    }
    return false;
}

void AdService::pump(World& world) {
    const Time& t = world.time();
    // A repeated pump by the same World in the same frame must not take the frame's time off the
    // card twice.
    bool counted = cardWorld_ == &world && cardFrame_ == t.frameCount;
    if (interstitial_ && !counted) {
        interstitial_->secondsLeft -= t.unscaledDeltaTime;
        if (interstitial_->secondsLeft <= kTimeEpsilon) interstitial_.reset();
    }
    cardWorld_ = &world;
    cardFrame_ = t.frameCount;
    std::vector<Pending> due;
    for (Pending& p : pending_) {
        if (!p.world) {  // made with no World at hand: this one answers it, from now on
            p.world = &world;
            p.requestFrame = t.frameCount;
            p.dueAt = t.time + p.delaySeconds;
        }
        // A request waits at least until the frame after its own, even with delay 0, which keeps
        // actions out of the requesting call. Made in frame 10 at time 2.0 with delay 5, it has
        // dueAt 7.0 and answers in the first later frame that reaches that time.
        if (p.world != &world || t.frameCount <= p.requestFrame) continue;
        p.secondsLeft = std::max(0.0, p.dueAt - t.time);
        // A skip overrides both the delay and the None mode, which otherwise keeps a video
        // waiting. The epsilon lets a time that rounding left just short of dueAt count as
        // reached.
        bool answers =
            p.skipped || (p.mode != RewardedMode::None && t.time + kTimeEpsilon >= p.dueAt);
        if (answers) due.push_back(p);
    }
    // Out of the queue before any action runs: an action may request another video.
    std::erase_if(pending_, [&](const Pending& p) {
        // Matching by serial works because queueRewarded() gives every request a new one, and due
        // holds copies that outlive the erased entries.
        return std::any_of(due.begin(), due.end(),
                           [&](const Pending& d) { return d.serial == p.serial; });
    });
    for (Pending& answer : due) deliver(world, answer);
}

void AdService::deliver(World& world, Pending& answer) {
    Component* owner = answer.owner.get();
    // An owned request whose owner is gone is dropped here. An unowned one goes on with a null
    // owner.
    if (answer.owned && !owner) return;
    // Skipping turns even a Reward video into a failure. A None video gets here only by being
    // skipped, so it fails too.
    bool reward = !answer.skipped && answer.mode == RewardedMode::Reward;
    std::function<void()>& action = reward ? answer.onReward : answer.onFail;
    if (!action) return;
    world.guard(reward ? "rewarded video reward" : "rewarded video failure", owner, action);
}

void AdService::worldEnded(const World& world) {
    std::erase_if(pending_, [&](const Pending& p) { return p.world == &world; });
    // A later World could be created at the same address; with an equal frame number its first
    // pump would then pass for one already counted.
    if (cardWorld_ == &world) cardWorld_ = nullptr;
}

// serial_ is left running, so serials stay unique across resets.
void AdService::reset() {
    requests_.clear();
    banners_.fill(BannerState::Destroyed);
    interstitial_.reset();
    pending_.clear();
    cardWorld_ = nullptr;
    cardFrame_ = -1;
    policy_ = AdPolicy{};
    policyGiven_ = false;
    presentation_ = AdPresentation::Headless;
    interstitialSeconds_ = 3.0;
}

// ---- AdPump ----

AdPump::AdPump(World& world) : world_(world) {
    world_.addSystem(this);
}

AdPump::~AdPump() {
    world_.removeSystem(this);
    // Without this the queue would keep pointers to a World that no longer exists.
    AdService::Instance().worldEnded(world_);
}

void AdPump::frameStart() {
    AdService::Instance().pump(world_);
}

}  // namespace furrow
