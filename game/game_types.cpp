#include "game/game_types.h"

#include "game/state/global_script.h"

namespace furrow {

void registerGameTypes(Registry& reg) { registerSelection(reg); }

}  // namespace furrow
