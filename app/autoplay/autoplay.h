#pragma once
// `furrow autoplay jam [--from N] [--to M] [--assets DIR] [--plans FILE]`: plays jam levels N to
// M (default 1 to 50) headless in the real scene by the yard generator's plans and prints, per
// level, whether it was won, the swipes used and the game time taken.
// `furrow autoplay cargo ...` plays the cargo levels instead (cargo_command.h).

#include <iosfwd>
#include <string>
#include <vector>

namespace furrow {

// Exit 0 when every level was won, 1 when one was not, 2 for bad arguments or a plans file or
// game that cannot be used.
int runAutoplayCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace furrow
