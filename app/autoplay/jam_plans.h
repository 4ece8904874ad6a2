#pragma once
// The jam yards' solution plans (assets/jam/plans.json, written by the yard generator): for each
// level the swipes that clear its template, in order, and the fewest swipes that can.

#include <optional>
#include <string>
#include <vector>

namespace furrow {

struct JamSwipe {
    std::string vehicle;  // the vehicle's child name in its yard ("Tractor_3")
    std::string dir;      // "up", "down", "left" or "right" on the screen
};

struct JamPlan {
    int level = 0;  // 1 = the first template
    std::vector<JamSwipe> swipes;
    int minimalSwipes = 0;  // 0 when the file does not say
};

struct JamPlans {
    std::vector<JamPlan> levels;
    // The plan of that level (1-based), or nullptr.
    const JamPlan* find(int level) const;
};

namespace autoplay_errc {
inline constexpr const char* kPlansFile = "autoplay.plans-file";  // unreadable or malformed
inline constexpr const char* kArguments = "autoplay.arguments";
inline constexpr const char* kHost = "autoplay.host";  // the game could not start
}  // namespace autoplay_errc

struct PlansError {
    std::string code;
    std::string message;  // names the file and the JSON location
};

// Reads a plans file. On failure returns nullopt and fills error.
std::optional<JamPlans> readJamPlans(const std::string& path, PlansError& error);

}  // namespace furrow
