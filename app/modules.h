#pragma once
// The engine modules and services the game is built from, put together for the programs: their
// types in the registry, their hooks into the scenario runner, their settings for one game World.

#include <string>

namespace furrow {

class World;

// Registers the types of every engine module and service (core and game types come separately).
void registerModuleTypes();

// Lets the scenario runner reach the UI (click, slide), the main camera (swipes on 3D objects),
// physics (teleport) and the ad service (rewarded answers). Hooks already set are kept.
void installScenarioHooks();

// Points the asset-loading services of a new game World at assetsDir, and starts the process-wide
// ad and analytics services afresh for a new game (analytics events go to dataDir when given).
void prepareModules(World& world, const std::string& assetsDir, const std::string& dataDir);

}  // namespace furrow
