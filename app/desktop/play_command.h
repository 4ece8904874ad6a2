#pragma once
// `furrow play`: the game in a desktop window. With --screenshot it writes the frame at a moment of
// game time and exits (and needs no display: SDL's offscreen driver draws it); with --headless it
// is the headless runner. With no display it says so in one line, naming the headless commands.

#include <iosfwd>
#include <string>
#include <vector>

namespace furrow {

// Exit codes: 0 done, 2 bad arguments or a project or scene that does not load, 3 no display or
// no window, 4 the screenshot could not be written.
int runDesktopPlayCommand(const std::vector<std::string>& args, std::ostream& out,
                          std::ostream& err);

}  // namespace furrow
