#pragma once
// The selection state: which tractor and which cargo level the player chose in the menu. Lives for
// the whole run, survives every scene change, and is never saved.

#include <cstdint>

namespace furrow {
class Registry;

struct GlobalScript {
    // 0 to 3 the garage tractors, 4 the jeep; the child index under the driving scene's Tractors.
    static std::int32_t selectedTractor;
    // Cargo level index, from 0.
    static std::int32_t selectedLevel;
};

// Makes the selection readable and writable as "selection.selectedTractor" / ".selectedLevel".
void registerSelection(Registry& registry);

}  // namespace furrow
