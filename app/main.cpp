// The furrow program: every command of the game in one executable.
//   furrow play [options]          the game in a window
//   furrow scenario FILE           plays a scenario headless and prints a JSON report
//   furrow validate [FILES]        checks scene, prefab and project files
//   furrow prefs ...               inspects or resets the saved settings
//   furrow autoplay jam            plays the jam levels by their plans
//   furrow autoplay cargo          drives the cargo levels with every tractor

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "app/autoplay/autoplay.h"
#include "app/desktop/play_command.h"
#include "app/desktop/play_options.h"
#include "app/host.h"
#include "app/prefs_command.h"
#include "app/scenario/scenario.h"
#include "app/validate_command.h"

namespace {

void usage(std::ostream& out) {
    out << "usage: furrow <command> [options]\n"
           "  play [--size WxH] [--fullscreen] [--data-dir DIR] [--screenshot FILE --after S]\n"
           "                          start the game in a window (play --help for all options;\n"
           "                          --headless runs it without one and prints the log)\n"
           "  scenario FILE [--data-dir DIR] | scenario --types\n"
           "                          play a scenario file and print its JSON report\n"
           "  validate [FILES]        check the project, every scene and prefab (or FILES)\n"
           "  prefs [--data-dir DIR] list | get KEY | set KEY VALUE | reset\n"
           "                          inspect or reset the saved settings\n"
           "  autoplay jam [--from N] [--to M]\n"
           "                          play jam levels headless by their plans and report each\n"
           "  autoplay cargo [--level N] [--tractor T] [--json]\n"
           "                          drive the cargo levels headless and report each run\n"
           "\n"
        << furrow::playUsage() << furrow::playOptionsHelp();
}

bool asksForHelp(const std::vector<std::string>& args) {
    return std::any_of(args.begin(), args.end(),
                       [](const std::string& a) { return a == "--help" || a == "-h"; });
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "help" || args[0] == "--help" || args[0] == "-h") {
        usage(std::cout);
        return args.empty() ? 2 : 0;
    }
    std::string command = args[0];
    std::vector<std::string> rest(args.begin() + 1, args.end());
    if (command == "play" && asksForHelp(rest)) {
        usage(std::cout);
        return 0;
    }
    if (command == "play") return furrow::runDesktopPlayCommand(rest, std::cout, std::cerr);
    if (command == "scenario") return furrow::runScenarioCommand(rest, std::cout, std::cerr);
    if (command == "validate") return furrow::runValidateCommand(rest, std::cout, std::cerr);
    if (command == "prefs") return furrow::runPrefsCommand(rest);
    if (command == "autoplay") return furrow::runAutoplayCommand(rest, std::cout, std::cerr);
    std::cerr << "furrow: unknown command \"" << command << "\"\n";
    usage(std::cerr);
    return 2;
}
