#pragma once
// Writing the generated yards and plans into the assets folder, and checking them back: every
// plan must clear its yard in the model, one vehicle out per swipe, in the fewest swipes.
#include <cstddef>
#include <string>
#include <vector>

#include "tools/jam/yard_files.h"
#include "tools/jam/yard_generator.h"

namespace furrow::jam {

struct LevelCheck {
    int level = 0;
    int vehicles = 0;
    int minimalSwipes = -1;  // the solver's count on the yard as read back
    int depth = 0;
    int planSwipes = 0;
    std::size_t statesSeen = 0;
    std::vector<FileError> errors;
};

// Plays `plan` on `yard` and compares it with the solver. `plansFile`/`planAt` locate the plan
// in plans.json for the errors.
LevelCheck checkLevel(const Yard& yard, const LevelPlan& plan, const std::string& plansFile,
                      const std::string& planAt);

// Reads yard_01.json .. yard_<count>.json and plans.json under `assetsDir` and checks each level.
std::vector<LevelCheck> checkAssets(const std::string& assetsDir, int count,
                                    std::vector<FileError>& errors);

// Writes the yard files and plans.json under `assetsDir`, creating the folders; each file goes
// through a temporary so a failed run leaves the old one whole.
std::vector<FileError> writeAssets(const std::string& assetsDir,
                                   const std::vector<GeneratedLevel>& levels);

}  // namespace furrow::jam
