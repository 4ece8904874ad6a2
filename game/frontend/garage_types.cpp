// Registry entries of the garage, and the checks of its tractor list.
#include "game/frontend/garage_types.h"

#include <array>
#include <set>
#include <string>

#include "engine/core/registry.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "game/frontend/tractor_selection.h"
#include "game/state/saved_keys.h"

namespace furrow {

bool isGarageNameUsable(std::string_view name) {
    if (name.empty()) return false;
    for (std::string_view key : keys::kFixed)
        if (name == key) return false;
    return name.rfind(keys::kTractorPurchasedPrefix, 0) != 0;
}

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
    n.set(g.tractorPrice, "tractorPrice");
    n.set(g.speedSlider, "speedSlider");
    n.set(g.handlingSlider, "handlingSlider");
    n.set(g.horsepowerSlider, "horsepowerSlider");
    n.set(g.lockedImage, "lockedImage");
    n.set(g.buyButton, "buyButton");
    n.set(g.selectButton, "selectButton");
    n.set(g.notEnoughCoins, "notEnoughCoins");
    n.set(g.tractorPanl, "tractorPanl");
    n.set(g.AdsNotavl, "AdsNotavl");
}

}  // namespace

void registerGarageTypes(Registry& reg) {
    reg.component<TractorSelection>("TractorSelection")
        .field("currentTractorIndex", &TractorSelection::currentTractorIndex)
        .field("tractors", &TractorSelection::tractors)
        .field("TractorModels", &TractorSelection::TractorModels)
        .field("tractorHolder", &TractorSelection::tractorHolder)
        .field("tractorPrice", &TractorSelection::tractorPrice)
        .field("tractorName", &TractorSelection::tractorName)
        .field("speedSlider", &TractorSelection::speedSlider)
        .field("handlingSlider", &TractorSelection::handlingSlider)
        .field("horsepowerSlider", &TractorSelection::horsepowerSlider)
        .field("lockedImage", &TractorSelection::lockedImage)
        .field("buyButton", &TractorSelection::buyButton)
        .field("selectButton", &TractorSelection::selectButton)
        .field("notEnoughCoins", &TractorSelection::notEnoughCoins)
        .field("tractorPanl", &TractorSelection::tractorPanl)
        .field("AdsNotavl", &TractorSelection::AdsNotavl)
        .field("cameraMainmenu", &TractorSelection::cameraMainmenu)
        .field("charpai", &TractorSelection::charpai)
        .property("hidingCoinsNotice",
                  [](const TractorSelection& g) { return g.hidingCoinsNotice(); })
        .property("hidingAdsNotice", [](const TractorSelection& g) { return g.hidingAdsNotice(); })
        .op("ChangeTractor", &TractorSelection::ChangeTractor)
        .op("CheckTractorStatus", &TractorSelection::CheckTractorStatus)
        .op("SelectTractor", &TractorSelection::SelectTractor)
        .op("BuyTractor", &TractorSelection::BuyTractor)
        .op("LessCoins", &TractorSelection::LessCoins)
        .op("OpenTractorOffer", &TractorSelection::OpenTractorOffer)
        .op("CloseTractorOffer", &TractorSelection::CloseTractorOffer)
        .op("UnlockTractor", &TractorSelection::UnlockTractor)
        .op("rewardBased", &TractorSelection::rewardBased)
        .op("RewardedADFail", &TractorSelection::RewardedADFail)
        .op("BackButton", &TractorSelection::BackButton)
        .instance(&TractorSelection::Instance)
        .needs(garageNeeds);
}

}  // namespace furrow
