#pragma once
// The local ad service: banners in numbered slots, interstitial cards and rewarded videos, all
// answered on this machine under a test policy. One instance per process (AdService::Instance()).
//
// Every request is recorded as a text ("show_banner 0", "rewarded", ...). A rewarded video answers
// exactly once, later, on the main thread: the reward action or the failure action, from the
// frame loop of the World the request was made in (never inside the request). An answer whose
// World has ended, or whose owner is gone, is dropped.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/core/world.h"

namespace furrow {

// How a rewarded video answers.
enum class RewardedMode { Reward, Fail, None };

// The test policy of rewarded videos, taken by each request when it is made.
struct AdPolicy {
    RewardedMode rewarded = RewardedMode::Reward;
    double delaySeconds = 0.0;  // game time after the request; 0 = the next frame
};

// Stable codes of bad policy texts.
namespace ads_errc {
inline constexpr const char* kBadMode = "ads.bad-mode";    // not reward, fail or none
inline constexpr const char* kBadDelay = "ads.bad-delay";  // not a number >= 0
}  // namespace ads_errc

// A parsed policy, or the code and message of what was wrong.
struct AdPolicyParse {
    std::optional<AdPolicy> policy;
    std::string code;
    std::string message;
};

// Parses the command-line form "reward", "fail", "none", optionally with ":DELAY" in seconds
// ("fail:2.5").
AdPolicyParse parseAdPolicy(std::string_view text);
// Checks the scenario form: mode "reward" | "fail" | "none" and a delay in seconds (>= 0).
AdPolicyParse makeAdPolicy(std::string_view mode, double delaySeconds);
// "reward", "fail" or "none".
const char* rewardedModeName(RewardedMode mode);

// The policy of a window when none was given: a video plays for a few seconds and rewards at its
// end, unless the player skips it. Headless runs answer at once.
inline constexpr AdPolicy kWindowAdPolicy{RewardedMode::Reward, 5.0};

inline constexpr int kBannerSlots = 3;  // slots 0, 1 and 2

enum class BannerState { Destroyed, Hidden, Showing };

// Headless: cards open and close at once. Window: an interstitial card stays up for a few seconds
// of real time (or until closed), for a renderer to draw.
enum class AdPresentation { Headless, Window };

enum class AdCardKind { Interstitial, StaticInterstitial, Rewarded };

// What a renderer draws over the game: an interstitial or a rewarded-video card.
struct AdCard {
    AdCardKind kind = AdCardKind::Interstitial;
    bool filled = true;        // a rewarded video under the "none" policy never fills
    double secondsLeft = 0.0;  // countdown until the card closes (or the video ends)
    double seconds = 0.0;      // the whole countdown
};

class AdService {
public:
    // The one instance of the process.
    static AdService& Instance();

    AdService(const AdService&) = delete;
    AdService& operator=(const AdService&) = delete;

    // ---- requests (fire-and-forget, except rewarded videos) ----
    void hideAllBanners();
    // Slots 0..2; another slot is recorded, logged and changes nothing.
    void showBanner(int slot);
    void hideBanner(int slot);
    void destroyBanner(int slot);
    // Interstitial placement 0.
    void showInterstitial();
    // Interstitial placement 1.
    void showStaticInterstitial();
    // Exactly one of the two actions runs later, on the main thread, in a frame of the current
    // World (never inside this call). The actions run whatever happened meanwhile.
    void showRewardedVideo(std::function<void()> onReward, std::function<void()> onFail);
    // As above, but the answer is dropped if owner is gone by then; the actions run inside the
    // error boundary as owner's.
    void showRewardedVideo(const Component& owner, std::function<void()> onReward,
                           std::function<void()> onFail);
    // Calls owner.onReward() or owner.onFail() later, if owner still exists.
    template <class T>
    void showRewardedVideo(T& owner, void (T::*onReward)(), void (T::*onFail)());

    // ---- policy and presentation ----
    // A policy given here holds whatever the presentation.
    void setPolicy(const AdPolicy& policy) {
        policy_ = policy;
        policyGiven_ = true;
    }
    const AdPolicy& policy() const { return policy_; }
    // interstitialSeconds: how long a Window-mode interstitial card stays up (real time). With no
    // policy given, Window takes kWindowAdPolicy and Headless the default (answers at once).
    void setPresentation(AdPresentation presentation, double interstitialSeconds = 3.0);
    AdPresentation presentation() const { return presentation_; }

    // ---- what happened, for the scenario runner and the renderer ----
    // Every request so far, as texts, in order.
    const std::vector<std::string>& requests() const { return requests_; }
    BannerState bannerState(int slot) const;
    bool bannerShowing(int slot) const { return bannerState(slot) == BannerState::Showing; }
    // The slots showing a banner, ascending.
    std::vector<int> bannersShowing() const;
    // The card on screen: an interstitial (Window mode) or else the oldest unanswered rewarded
    // video; nullopt when none.
    std::optional<AdCard> card() const;
    // Rewarded videos not answered yet.
    int pendingRewarded() const { return static_cast<int>(pending_.size()); }

    // ---- the player, on the desktop ----
    // Skips the oldest unanswered rewarded video: it fails on the next frame. False when none.
    bool skipRewarded();
    // Closes an interstitial card at once.
    void closeInterstitial() { interstitial_.reset(); }

    // ---- the frame loop ----
    // Delivers the answers due in world and counts down its cards. Runs in every frame of a World
    // that made a request (an AdPump system installs itself); calling it again in the same frame
    // delivers nothing twice.
    void pump(World& world);
    // Drops the unanswered requests of a World that ends.
    void worldEnded(const World& world);

    // Back to the start state: no requests, answers, banners or cards; default policy, headless.
    void reset();

private:
    struct Pending {
        std::uint64_t serial = 0;
        const World* world = nullptr;  // where it answers; nullptr until a World adopts it
        std::int64_t requestFrame = 0;
        double dueAt = 0.0;  // game time
        double delaySeconds = 0.0;
        RewardedMode mode = RewardedMode::Reward;
        bool skipped = false;
        bool owned = false;
        Handle<Component> owner;
        std::function<void()> onReward, onFail;
        double secondsLeft = 0.0;
    };

    AdService() = default;
    void record(std::string text);
    bool checkSlot(const char* verb, int slot);
    void openInterstitial(AdCardKind kind);
    void queueRewarded(bool owned, Handle<Component> owner, std::function<void()> onReward,
                       std::function<void()> onFail);
    void deliver(World& world, Pending& answer);

    std::vector<std::string> requests_;
    std::array<BannerState, kBannerSlots> banners_{};
    std::optional<AdCard> interstitial_;
    std::vector<Pending> pending_;
    AdPolicy policy_;
    bool policyGiven_ = false;
    AdPresentation presentation_ = AdPresentation::Headless;
    double interstitialSeconds_ = 3.0;
    std::uint64_t serial_ = 0;
    const World* cardWorld_ = nullptr;  // the World and frame the card countdown last ran in
    std::int64_t cardFrame_ = -1;
};

// The per-World system that pumps the ad service each frame (made by the service on the first
// request in a World: world.service<AdPump>()).
class AdPump final : public WorldSystem {
public:
    explicit AdPump(World& world);
    ~AdPump() override;
    AdPump(const AdPump&) = delete;
    AdPump& operator=(const AdPump&) = delete;
    void frameStart() override;

private:
    World& world_;
};

template <class T>
void AdService::showRewardedVideo(T& owner, void (T::*onReward)(), void (T::*onFail)()) {
    Handle<T> h(&owner);
    showRewardedVideo(
        owner,
        [h, onReward] {
            if (T* t = h.get()) (t->*onReward)();
        },
        [h, onFail] {
            if (T* t = h.get()) (t->*onFail)();
        });
}

}  // namespace furrow
