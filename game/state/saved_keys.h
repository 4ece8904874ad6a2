#pragma once
// Every key of the saved settings store, with the read-add-write change the game makes to its
// integer keys. Values are never cached: read a key at the moment of each decision, write each
// change at once.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace furrow {

namespace keys {
inline constexpr const char* kCoins = "Coins";              // int: the coin balance
inline constexpr const char* kCargoLevels = "CargoLevels";  // int: highest open cargo level index
inline constexpr const char* kCargoNext = "CargoNext";      // int 0/1: open the menu on levels
inline constexpr const char* kMode = "Mode";                // int: 0 cargo, 1 jam, 2 jeep
inline constexpr const char* kJeepMode = "JeepMode";        // int 0/1: jeep mode earned
inline constexpr const char* kFirst = "First";              // int 0/1: the menu has started once
inline constexpr const char* kBgMusic = "bgMusic";          // float 0..1: music volume
inline constexpr const char* kSound = "Sound";              // float 0..1: effects volume
inline constexpr const char* kControls = "Controls";        // int: last control scheme button
inline constexpr const char* kSelectedTractor = "SelectedTractor";  // int: garage index
inline constexpr const char* kLevel = "Level";                      // int: current jam puzzle level
// int 0/1: the jam yard's swipe hint has been swiped away (shown again only on a fresh install)
inline constexpr const char* kSwipeHintShown = "SwipeHintShown";
// Every fixed key above. A garage tractor's name is a key too, so it must be none of these (nor
// shaped like a purchase key below).
inline constexpr std::array<std::string_view, 12> kFixed{
    kCoins,   kCargoLevels, kCargoNext, kMode,  kJeepMode,        kFirst,
    kBgMusic, kSound,       kControls,  kLevel, kSelectedTractor, kSwipeHintShown};

// Prefix of "isTractorPurchased" + garage index (int 0/1: that tractor is owned).
inline constexpr const char* kTractorPurchasedPrefix = "isTractorPurchased";

// "isTractorPurchased" followed by the index in decimal digits: "isTractorPurchased2".
std::string tractorPurchased(int index);
}  // namespace keys

// Values of "Mode".
inline constexpr int kModeCargo = 0;
inline constexpr int kModeJam = 1;
inline constexpr int kModeJeep = 2;

// Adds delta to an integer key at once (read, add, write back) and returns the value written.
// A sum beyond the 32-bit range stops at its end instead of wrapping round.
std::int32_t addToSavedInt(std::string_view key, std::int32_t delta);

// a + b kept within the 32-bit range (for values derived from saved keys).
std::int32_t saturatingAdd(std::int32_t a, std::int32_t b);

}  // namespace furrow
