#pragma once
// How the validator opens each asset file a scene names: through the loader of the module that
// plays it (sounds, materials, animation controllers, models, fonts, images).

namespace furrow {

class Registry;

// Registers one check per asset kind with the registry (Registry::addAssetCheck).
void registerAssetChecks(Registry& registry);

}  // namespace furrow
