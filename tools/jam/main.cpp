// jam_yards: writes the 50 jam yards and their plans, or checks the ones on disk.
//   jam_yards [--assets DIR]           generate into DIR (default: the game's assets folder)
//   jam_yards --check [--assets DIR]   re-read them and verify every plan in the model
//   jam_yards --show N [--assets DIR]  draw yard N as read from its file, with its plan
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "tools/jam/yard_check.h"

#ifndef FURROW_ASSETS_DIR
// Used only when the build defines no folder itself; being relative, it is looked up from the
// current directory.
#define FURROW_ASSETS_DIR "assets"
#endif

namespace {

using namespace furrow::jam;

constexpr int kExitClean = 0;
// Covers a failed generation or write, a failed check and an unsolved yard; a bad command line has
// its own code below, so a script can tell the two apart.
constexpr int kExitProblems = 1;
constexpr int kExitUsage = 2;

void printCurveHeader() {
    std::printf("level  vehicles  minimal  depth  obstacles  blocked\n");
}

void printErrors(const std::vector<FileError>& errors) {
    for (const FileError& e : errors) std::cerr << e.text() << "\n";
}

// Nothing touches the disk until every yard has been generated: an exception from generateYards
// ends the run before writeAssets is called.
int generate(const std::string& assets) {
    std::vector<GeneratedLevel> levels;
    try {
        levels = generateYards();
    } catch (const std::exception& e) {
        std::cerr << "jam_yards: " << e.what() << "\n";
        return kExitProblems;
    }
    printCurveHeader();
    for (const GeneratedLevel& g : levels)
        std::printf("%5d  %8zu  %7d  %5d  %9zu  %7d\n", g.level, g.yard.vehicles.size(),
                    g.minimalSwipes, g.plan.depth, g.yard.obstacles.size(), g.blockedAtStart);
    std::vector<FileError> errors = writeAssets(assets, levels);
    printErrors(errors);
    if (!errors.empty()) return kExitProblems;
    std::printf("wrote %zu yards under %s/%s and %s/%s\n", levels.size(), assets.c_str(),
                kYardsFolder, assets.c_str(), kPlansFile);
    return kExitClean;
}

int check(const std::string& assets) {
    std::vector<FileError> errors;
    // A level whose yard or plan could not be read gets no entry in checks, so it has no table row
    // and shows up only through errors.
    std::vector<LevelCheck> checks = checkAssets(assets, kYardCount, errors);
    std::printf("level  vehicles  minimal  depth  plan  states\n");
    // c.errors only picks the last column here; checkAssets has already copied the same entries
    // into errors, which is printed once after the table.
    for (const LevelCheck& c : checks)
        std::printf("%5d  %8d  %7d  %5d  %4d  %6zu  %s\n", c.level, c.vehicles, c.minimalSwipes,
                    c.depth, c.planSwipes, c.statesSeen, c.errors.empty() ? "ok" : "FAILED");
    printErrors(errors);
    if (!errors.empty()) {
        std::cerr << "jam_yards --check: " << errors.size() << " problem(s)\n";
        return kExitProblems;
    }
    std::printf("all %d plans clear their yards in the fewest swipes\n", kYardCount);
    return kExitClean;
}

// Reads the yard file but not plans.json: the swipes printed are solved afresh, so they can differ
// from the stored plan.
int show(const std::string& assets, int level) {
    std::string path = assets + "/" + kYardsFolder + "/" + yardFileName(level);
    YardRead yard = readYardFile(path);
    printErrors(yard.errors);
    if (!yard.yard) return kExitProblems;
    std::printf("%s", yardPicture(*yard.yard).c_str());
    // Letters follow the vehicle order and wrap after 26, as in yardPicture, so vehicles 0 and 26
    // would both be a.
    for (std::size_t v = 0; v < yard.yard->vehicles.size(); ++v)
        std::printf("%c = %s\n", static_cast<char>('a' + v % 26),
                    yard.yard->vehicles[v].name.c_str());
    Solution solved = solveMinimal(*yard.yard);
    if (solved.status != SolveStatus::Solved) {
        std::printf("no swipes clear this yard\n");
        return kExitProblems;
    }
    std::printf("fewest swipes %d:", solved.minimalSwipes);
    for (const Swipe& s : solved.swipes) {
        const Vehicle& v = yard.yard->vehicles[static_cast<std::size_t>(s.vehicle)];
        std::printf(" %s %s", v.name.c_str(), screenDirName(swipeDir(v, s.step)));
    }
    std::printf("\n");
    return kExitClean;
}

}  // namespace

int main(int argc, char** argv) {
    std::string assets = FURROW_ASSETS_DIR;
    bool checking = false;
    // 0 stands for "no yard asked for", which works because levels start at 1.
    int showLevel = 0;
    // An option whose value is missing, such as a final --assets, fails its i + 1 < argc test and
    // ends in the usage message.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--check") {
            checking = true;
        } else if (arg == "--show" && i + 1 < argc) {
            // atoi gives 0 for text that is not a number, so "--show abc" is turned away by the
            // range test below.
            showLevel = std::atoi(argv[++i]);
            if (showLevel < 1 || showLevel > kYardCount) {
                std::cerr << "jam_yards --show: a level from 1 to " << kYardCount << "\n";
                return kExitUsage;
            }
        } else if (arg == "--assets" && i + 1 < argc) {
            assets = argv[++i];
        } else {
            std::cerr << "usage: jam_yards [--check | --show N] [--assets DIR]\n";
            return kExitUsage;
        }
    }
    // --show wins when --check is given as well.
    if (showLevel > 0) return show(assets, showLevel);
    return checking ? check(assets) : generate(assets);
}
