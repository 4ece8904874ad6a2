#pragma once
// TractorTemplate: one tractor of the garage list, as the menu scene configures it.

#include <cstdint>
#include <string>

namespace furrow {

template <class T>
class TypeBuilder;

struct TractorTemplate {
    // The tractor's name; also a saved key of its own, so it must differ from every other key.
    std::string name;
    // Position number in the garage (informational).
    std::int32_t index = 0;
    // Price in coins, shown in the garage and charged on purchase.
    std::int32_t price = 0;
    // Selectable without buying; changed in memory for one menu visit only (ownership that lasts
    // is the saved "isTractorPurchased" + index).
    bool isUnlocked = false;

    static void bind(TypeBuilder<TractorTemplate>& type);
};

}  // namespace furrow
