#pragma once
// The game's saved settings store, reached by every behaviour that reads or writes a saved key.
// A runner installs the real store at start-up; until then an in-memory store answers.

#include <memory>

#include "engine/store/store.h"

namespace furrow {

Store& prefs();
// Replaces the store the game uses (the previous one is closed).
void setPrefs(std::unique_ptr<Store> store);

}  // namespace furrow
