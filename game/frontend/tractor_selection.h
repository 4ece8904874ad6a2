#pragma once
// TractorSelection: the garage of the menu scene. It shows one tractor at a time as a copy of its
// display model on the stand, with its price and three stat bars; the player browses, buys a
// locked tractor with coins or unlocks it with a rewarded video, and selects an owned one, which
// opens the level selection. Ownership is saved per garage index ("isTractorPurchased" + index);
// the tractor on show is handed to the driving scene through GlobalScript::selectedTractor. The
// menu's panels, garage camera and coin labels are reached through MainMenuHandler::Instance.

#include <cstdint>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/routine.h"
#include "game/state/tractor_template.h"

namespace furrow {

class Slider;
class Text;

class TractorSelection : public Behaviour {
public:
    // The registered garage; none once its menu scene is gone.
    static Handle<TractorSelection> Instance;

    // ---- scene fields ----
    // Index of the tractor on show; the scene's value is the tractor shown first.
    std::int32_t currentTractorIndex = 0;
    // The tractors for sale, in garage order.
    std::vector<TractorTemplate> tractors;
    // The display model of each tractor, same order and length as tractors.
    std::vector<Handle<SceneObject>> TractorModels;
    // The stand: the copy of the model on show is its only child.
    Handle<SceneObject> tractorHolder;
    Handle<Text> tractorPrice;
    // The tractor's name on show (optional: none shows no name).
    Handle<Text> tractorName;
    Handle<Slider> speedSlider;
    Handle<Slider> handlingSlider;
    Handle<Slider> horsepowerSlider;
    // Shown while the tractor on show is not owned (with buyButton); selectButton while it is.
    Handle<SceneObject> lockedImage;
    Handle<SceneObject> buyButton;
    Handle<SceneObject> selectButton;
    // Shown while the tractor on show is owned (optional).
    Handle<SceneObject> ownedMark;
    // The not-enough-coins notice, up for 2 s after a failed purchase.
    Handle<SceneObject> notEnoughCoins;
    // The tractor video offer panel; closed when the video ends in a reward or fails.
    Handle<SceneObject> tractorPanl;
    // The ads-not-available notice of the garage, up for 2 s after a failed video.
    Handle<SceneObject> AdsNotavl;
    // The menu camera (off while the garage is up) and the garage prop (on while it is up).
    Handle<SceneObject> cameraMainmenu;
    Handle<SceneObject> charpai;

    // ---- lifecycle ----
    // Shows the tractor saved as "SelectedTractor" when it is owned, else the one at the starting
    // index; then registers Instance if none is live.
    void awake() override;
    // Every time the garage panel is shown: no stale notice, menu camera off, garage prop and
    // garage camera on.
    void onEnable() override;

    // ---- operations (bound by name in the scene) ----
    // Steps the garage by _index (-1 previous, +1 next, 0 the same), wrapping to the other end.
    void ChangeTractor(int _index);
    // Replaces the copy on the stand with a new copy of _tractor, at the stand's pose.
    void UpdateTractor(Handle<SceneObject> _tractor);
    // Shows the owned look (select button) or the locked look (lock mark, buy button), and the
    // stat bars of the tractor on show.
    void CheckTractorStatus();
    // Chooses the tractor on show and opens the level selection over the garage.
    void SelectTractor();
    // Buys the tractor on show when "Coins" covers its price; else the not-enough-coins notice.
    void BuyTractor();
    // Marks the tractor on show not bought and shows the not-enough-coins notice for 2 s.
    void LessCoins();
    // Opens and closes the tractor video offer panel (its open and close buttons).
    void OpenTractorOffer();
    void CloseTractorOffer();
    // Asks for a rewarded video: rewardBased on reward, RewardedADFail on failure.
    void UnlockTractor();
    // The video was watched: the tractor on show is owned, at no cost.
    void rewardBased();
    // No video: the offer closes and the ads-not-available notice shows for 2 s.
    void RewardedADFail();
    // Hides notEnoughCoins after 2 s.
    Routine NotAvailableTextDelay();
    // Hides tractorPanl now and AdsNotavl after 2 s.
    Routine AdsNotAvailableTextAfterDelay();
    // Back to the mode selection: garage prop and camera off, menu camera on.
    void BackButton();

    // Whether a notice's hide routine is running.
    bool hidingCoinsNotice() const { return isRoutineRunning(hideCoinsRoutine); }
    bool hidingAdsNotice() const { return isRoutineRunning(hideAdsRoutine); }

    bool wantsTicks() const override { return false; }

    static void bind(TypeBuilder<TractorSelection>& type);

private:
    void openOnSavedTractor();
    TractorTemplate& shownTractor();
    bool shownIsOwned();
    void showOwnedLook(bool owned);
    void markNotPurchased();
    void writeNameKey();
    void refreshCoinLabels();

    RoutineHandle hideCoinsRoutine;
    RoutineHandle hideAdsRoutine;
};

}  // namespace furrow
