#pragma once
// `furrow autoplay cargo [--level N] [--tractor T] [--json] [--limit S] [--watch] [--verbose]
// [--assets DIR]`: plays cargo levels headless in the real driving scene (cargo_autoplay.h), by
// default every level (index 0 to 4) with every garage tractor (0 to 3), and prints per run the
// level, the tractor, whether it was won, the coins paid, the distance driven, the game time and
// the wall time; with --json one object {"runs": [...]} instead.

#include <iosfwd>
#include <string>
#include <vector>

namespace furrow {

// args are the words after "cargo". Exit 0 when every run was won, 1 when one was not, 2 for bad
// arguments.
int runCargoAutoplayCommand(const std::vector<std::string>& args, std::ostream& out,
                            std::ostream& err);

}  // namespace furrow
