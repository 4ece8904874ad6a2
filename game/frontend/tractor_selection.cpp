// TractorSelection: browsing, buying and video-unlocking the garage tractors.
#include "game/frontend/tractor_selection.h"

#include <algorithm>
#include <array>
#include <limits>
#include <set>
#include <string>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/store/prefs.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "game/frontend/garage_types.h"
#include "game/frontend/main_menu_handler.h"
#include "game/state/global_script.h"
#include "game/state/saved_keys.h"
#include "services/ads/ad_service.h"

namespace furrow {

namespace {

std::string entryName(const char* list, std::size_t i) {
    return std::string(list) + "[" + std::to_string(i) + "]";
}

// Names usable as saved keys and distinct; prices never negative.
void tractorListNeeds(const TractorSelection& g, Needs& n) {
    std::set<std::string> seen;
    for (std::size_t i = 0; i < g.tractors.size(); ++i) {
        const TractorTemplate& t = g.tractors[i];
        if (!isGarageNameUsable(t.name))
            n.problem("scene.need-value", entryName("tractors", i) + ".name",
                      "a name usable as its own saved key", "\"" + t.name + "\"");
        else if (!seen.insert(t.name).second)
            n.problem("scene.need-value", entryName("tractors", i) + ".name",
                      "a name no other tractor has", "\"" + t.name + "\"");
        if (t.price < 0)
            n.problem("scene.need-value", entryName("tractors", i) + ".price",
                      "a price of 0 or more", std::to_string(t.price));
    }
}

// The stand, the display models, the menu camera and the garage prop belong to the 3D garage set
// and the menu, outside the panel: they are required once the panel sits in a scene (under its
// canvas), not while the panel's own prefab file is checked alone.
void garageNeeds(const TractorSelection& g, Needs& n) {
    const bool placed = g.object().parent() != nullptr;
    n.listLength(g.tractors.size(), 1, "tractors");
    if (placed || !g.TractorModels.empty())
        n.listLength(g.TractorModels.size(), g.tractors.size(), "TractorModels");
    n.listLength(g.tractors.size(), g.TractorModels.size(), "tractors");
    for (std::size_t i = 0; i < g.TractorModels.size(); ++i)
        n.set(g.TractorModels[i], entryName("TractorModels", i));
    tractorListNeeds(g, n);
    if (placed) {
        n.set(g.tractorHolder, "tractorHolder");
        n.set(g.cameraMainmenu, "cameraMainmenu");
        n.set(g.charpai, "charpai");
    }
}

}  // namespace

void TractorSelection::bind(TypeBuilder<TractorSelection>& type) {
    using G = TractorSelection;
    type FURROW_FIELDS(G, currentTractorIndex, tractors, TractorModels, tractorHolder, tractorPrice,
                       tractorName, speedSlider, handlingSlider, horsepowerSlider, lockedImage,
                       buyButton, selectButton, ownedMark, notEnoughCoins, tractorPanl, AdsNotavl,
                       cameraMainmenu, charpai);
    type.property("hidingCoinsNotice", [](const G& g) { return g.hidingCoinsNotice(); })
        .property("hidingAdsNotice", [](const G& g) { return g.hidingAdsNotice(); });
    type FURROW_OPS(G, ChangeTractor, CheckTractorStatus, SelectTractor, BuyTractor, LessCoins,
                    OpenTractorOffer, CloseTractorOffer, UnlockTractor, rewardBased, RewardedADFail,
                    BackButton);
    type.instance(&G::Instance);
    type.needs(garageNeeds);
    type FURROW_REQUIRED(G, tractorPrice, speedSlider, handlingSlider, horsepowerSlider,
                         lockedImage, buyButton, selectButton, notEnoughCoins, tractorPanl,
                         AdsNotavl);
}

Handle<TractorSelection> TractorSelection::Instance;

namespace {

constexpr double kNoticeSeconds = 2.0;

// The bars of garage tractors 0 to 3; a later index keeps the bars it finds.
struct Stats {
    float speed, handling, horsepower;
};
constexpr std::array<Stats, 4> kStats{{{7, 8, 6}, {6, 5, 7}, {6, 7, 8}, {8, 6, 4}}};

void show(const Handle<SceneObject>& object, bool shown) {
    object->setActive(shown);
}

MainMenuHandler& menu() {
    return *MainMenuHandler::Instance;
}

}  // namespace

void TractorSelection::awake() {
    openOnSavedTractor();
    ChangeTractor(0);
    if (!Instance) Instance = this;
}

void TractorSelection::openOnSavedTractor() {
    // The garage opens on the tractor the player chose last, while it is still one they own.
    if (!prefs().hasKey(keys::kSelectedTractor)) return;
    const std::int32_t saved = prefs().getInt(keys::kSelectedTractor);
    if (saved < 0 || saved >= static_cast<std::int64_t>(tractors.size()) ||
        saved >= static_cast<std::int64_t>(TractorModels.size()))
        return;
    const bool owned = saved == 0 || tractors[static_cast<std::size_t>(saved)].isUnlocked ||
                       prefs().getInt(keys::tractorPurchased(saved)) == 1;
    if (owned) currentTractorIndex = saved;
}

void TractorSelection::onEnable() {
    show(cameraMainmenu, false);
    show(charpai, true);
    show(menu().maincameraGarage, true);
    // A notice's seconds end with the garage: none is left up from an earlier showing.
    show(notEnoughCoins, false);
    show(AdsNotavl, false);
}

TractorTemplate& TractorSelection::shownTractor() {
    return entryOf(tractors, currentTractorIndex, *this, "tractors");
}

void TractorSelection::ChangeTractor(int _index) {
    entryOf(tractors, 0, *this, "tractors").isUnlocked = true;
    logLine(std::to_string(currentTractorIndex) + "current index");
    const auto last = static_cast<std::int64_t>(TractorModels.size()) - 1;
    std::int64_t next = static_cast<std::int64_t>(currentTractorIndex) + _index;
    if (next < 0)
        next = last;
    else if (next > last)
        next = 0;
    currentTractorIndex = static_cast<std::int32_t>(std::max<std::int64_t>(next, 0));
    UpdateTractor(entryOf(TractorModels, currentTractorIndex, *this, "TractorModels"));
    GlobalScript::selectedTractor = currentTractorIndex;
    CheckTractorStatus();
    TractorTemplate& shown = shownTractor();
    tractorPrice->text = std::to_string(shown.price);
    if (Text* name = tractorName.get()) name->text = shown.name;
    if (shown.isUnlocked) prefs().setInt(keys::kSelectedTractor, currentTractorIndex);
}

void TractorSelection::UpdateTractor(Handle<SceneObject> _tractor) {
    SceneObject& holder = *tractorHolder;
    // The copy on show; one destroyed earlier this frame is already on its way out.
    for (SceneObject* child : holder.children()) {
        if (child->destroyPending()) continue;
        world().destroy(*child);
        break;
    }
    SceneObject& copy = world().instantiate(*_tractor, &holder);
    copy.transform().setPositionAndRotation(holder.transform().position(),
                                            holder.transform().rotation());
    copy.setActive(true);
}

bool TractorSelection::shownIsOwned() {
    return prefs().getInt(keys::tractorPurchased(currentTractorIndex)) == 1 ||
           shownTractor().isUnlocked;
}

void TractorSelection::showOwnedLook(bool owned) {
    show(lockedImage, !owned);
    show(buyButton, !owned);
    show(selectButton, owned);
    if (SceneObject* mark = ownedMark.get()) mark->setActive(owned);
}

void TractorSelection::CheckTractorStatus() {
    // Any saved value but 1 (a damaged save included) shows the tractor as not bought.
    bool owned = shownIsOwned();
    logLine(owned ? "TractorTemplate index buy" : "TractorTemplate index not buy");
    showOwnedLook(owned);
    if (currentTractorIndex < 0 || currentTractorIndex >= static_cast<int>(kStats.size())) return;
    const Stats& s = kStats[static_cast<std::size_t>(currentTractorIndex)];
    speedSlider->setValue(s.speed);
    handlingSlider->setValue(s.handling);
    horsepowerSlider->setValue(s.horsepower);
}

void TractorSelection::SelectTractor() {
    GlobalScript::selectedTractor = currentTractorIndex;
    show(menu().levelSelectionPanel, true);
    show(menu().garage, false);
}

void TractorSelection::writeNameKey() {
    // The tractor's name is a saved key of its own; a name that is one of the game's keys would
    // overwrite that key, so it is refused.
    const std::string& name = shownTractor().name;
    if (isGarageNameUsable(name))
        prefs().setInt(name, 1);
    else
        world().reportError(garage_errc::kReservedName,
                            describe() + ": tractor " + std::to_string(currentTractorIndex) +
                                " is named \"" + name +
                                "\", which is not usable as its own saved key; not written");
}

void TractorSelection::markNotPurchased() {
    // A saved ownership is never taken back by a failed purchase.
    const std::string key = keys::tractorPurchased(currentTractorIndex);
    if (prefs().getInt(key) != 1) prefs().setInt(key, 0);
}

void TractorSelection::refreshCoinLabels() {
    const std::string coins = std::to_string(prefs().getInt(keys::kCoins));
    menu().mainMenu_Coins->text = coins;
    menu().tractorSelection_Coins->text = coins;
}

void TractorSelection::BuyTractor() {
    writeNameKey();
    if (shownIsOwned()) {
        // Nothing to buy: an owned tractor is never charged again.
        showOwnedLook(true);
        return;
    }
    TractorTemplate& shown = shownTractor();
    if (prefs().getInt(keys::kCoins) >= shown.price) {
        prefs().setInt(keys::kSelectedTractor, currentTractorIndex);
        logLine("buy tractor");
        shown.isUnlocked = true;
        const auto cost = std::clamp<std::int64_t>(-static_cast<std::int64_t>(shown.price),
                                                   std::numeric_limits<std::int32_t>::min(),
                                                   std::numeric_limits<std::int32_t>::max());
        addToSavedInt(keys::kCoins, static_cast<std::int32_t>(cost));
        prefs().setInt(keys::tractorPurchased(currentTractorIndex), 1);
        refreshCoinLabels();
        showOwnedLook(true);
        return;
    }
    logLine("no buy tractor");
    markNotPurchased();
    shown.isUnlocked = false;
    LessCoins();
}

void TractorSelection::LessCoins() {
    markNotPurchased();
    show(notEnoughCoins, true);
    if (isRoutineRunning(hideCoinsRoutine)) stopRoutine(hideCoinsRoutine);
    // A garage that is not on screen times no notice; opening it clears the notice.
    if (object().activeInHierarchy()) hideCoinsRoutine = startRoutine(NotAvailableTextDelay());
}

Routine TractorSelection::NotAvailableTextDelay() {
    co_await waitSeconds(kNoticeSeconds);
    show(notEnoughCoins, false);
    hideCoinsRoutine = {};
}

void TractorSelection::OpenTractorOffer() {
    show(tractorPanl, true);
}

void TractorSelection::CloseTractorOffer() {
    show(tractorPanl, false);
}

void TractorSelection::UnlockTractor() {
    AdService::Instance().showRewardedVideo(*this, &TractorSelection::rewardBased,
                                            &TractorSelection::RewardedADFail);
}

void TractorSelection::rewardBased() {
    writeNameKey();
    prefs().setInt(keys::kSelectedTractor, currentTractorIndex);
    shownTractor().isUnlocked = true;
    prefs().setInt(keys::tractorPurchased(currentTractorIndex), 1);
    showOwnedLook(true);
    show(tractorPanl, false);
}

void TractorSelection::RewardedADFail() {
    show(AdsNotavl, true);
    if (isRoutineRunning(hideAdsRoutine)) stopRoutine(hideAdsRoutine);
    if (object().activeInHierarchy()) {
        hideAdsRoutine = startRoutine(AdsNotAvailableTextAfterDelay());
        return;
    }
    // The garage is not on screen: the offer closes; opening the garage clears the notice.
    show(tractorPanl, false);
}

Routine TractorSelection::AdsNotAvailableTextAfterDelay() {
    show(tractorPanl, false);
    co_await waitSeconds(kNoticeSeconds);
    show(AdsNotavl, false);
    hideAdsRoutine = {};
}

void TractorSelection::BackButton() {
    show(charpai, false);
    show(cameraMainmenu, true);
    show(menu().maincameraGarage, false);
    show(menu().tractorSelectionPanel, false);
    show(menu().modeSelectionPanel, true);
}

}  // namespace furrow
