#pragma once
// `furrow validate`: checks the project file, scenes and prefabs and prints every problem.

#include <iosfwd>
#include <string>
#include <vector>

namespace furrow {

// Exit codes of the validate command; scripts and CI rely on them.
namespace validate_exit {
inline constexpr int kClean = 0;
inline constexpr int kProblems = 1;  // at least one diagnostic
inline constexpr int kUsage = 2;     // bad arguments
}  // namespace validate_exit

// Runs `furrow validate ARGS` where args are the words after "validate":
//   [--assets DIR] [FILES...]   (DIR defaults to the game's assets folder)
// Registers every type of the game first, then validates as below.
int runValidateCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Validates FILES (project, scene or prefab files, by their "format"), or with none the project
// file, every scene it lists and every prefab under assetsDir/prefabs/, against the types already
// registered. One line per problem on out, then a summary line. Returns kClean or kProblems.
int runValidateCommand(const std::vector<std::string>& files, const std::string& assetsDir,
                       std::ostream& out, std::ostream& err);

}  // namespace furrow
