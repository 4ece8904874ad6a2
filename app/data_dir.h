#pragma once
// Where the game keeps the player's files (the settings store) on this machine.

#include <string>

namespace furrow {

// The per-user data folder: SDL's pref path for Furrow (created by SDL), or when SDL has none,
// $XDG_DATA_HOME/furrow, else ~/.local/share/furrow. Never empty.
std::string defaultDataDir();

}  // namespace furrow
