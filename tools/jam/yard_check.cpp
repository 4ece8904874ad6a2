// Checking the yard files against their plans in the model, and writing them out.
#include "tools/jam/yard_check.h"

#include <filesystem>
#include <fstream>
#include <map>

#include "tools/jam/jam_errc.h"

namespace furrow::jam {

namespace {

namespace fs = std::filesystem;

// generic_string writes forward slashes on every platform, so paths in error messages look the
// same everywhere.
std::string join(const std::string& dir, const std::string& relative) {
    return (fs::path(dir) / relative).generic_string();
}

std::string yardPath(const std::string& assetsDir, int level) {
    return join(assetsDir, std::string(kYardsFolder) + "/" + yardFileName(level));
}

// Replays the named swipes; each must take its vehicle out of the yard.
void replay(const Yard& yard, const LevelPlan& plan, const std::string& file, const std::string& at,
            LevelCheck& out) {
    // Plans name vehicles while the model addresses them by position, so names are mapped to
    // positions once. If a name occurred twice, the later vehicle would take the entry.
    std::map<std::string, int> index;
    for (std::size_t v = 0; v < yard.vehicles.size(); ++v)
        index[yard.vehicles[v].name] = static_cast<int>(v);
    // The one state carried through the whole replay: each swipe is judged on the yard as the
    // swipes before it left it.
    YardState state = initialState(yard);
    for (std::size_t i = 0; i < plan.swipes.size(); ++i) {
        const PlannedSwipe& s = plan.swipes[i];
        std::string here = at + "/swipes/" + std::to_string(i);
        auto found = index.find(s.vehicle);
        // The replay stops at its first bad swipe, because the later ones assume the state this
        // one should have produced and would only add misleading errors.
        if (found == index.end()) {
            out.errors.push_back({jam_errc::kUnknownVehicle, file, here + "/vehicle",
                                  "no vehicle \"" + s.vehicle + "\" in the yard"});
            return;
        }
        const Vehicle& v = yard.vehicles[static_cast<std::size_t>(found->second)];
        // Empty when the direction lies across the vehicle's axis, for example "up" for a vehicle
        // that stands along x.
        std::optional<int> step = stepFor(v, s.dir);
        // Both tests must come before slide: it needs a real step and a vehicle that is still in
        // the yard. The message below tells the two cases apart by whether step holds a value.
        if (!step || state.start[static_cast<std::size_t>(found->second)] == kGone) {
            out.errors.push_back(
                {jam_errc::kBadDir, file, here + "/dir",
                 "\"" + s.vehicle + "\" cannot be swiped " + screenDirName(s.dir) +
                     (step ? ": it has already left" : ": that is across its axis")});
            return;
        }
        // slide also updates state, so it has to run exactly once per planned swipe.
        if (slide(yard, state, {found->second, *step}) != SlideResult::Left) {
            out.errors.push_back({jam_errc::kSwipeStays, file, here,
                                  "swiping \"" + s.vehicle + "\" " + screenDirName(s.dir) +
                                      " leaves it in the yard; every planned swipe takes its "
                                      "vehicle out"});
            return;
        }
    }
    // Reached only when every swipe took its vehicle out, so what is left here belongs to vehicles
    // the plan does not mention.
    if (int left = vehiclesLeft(yard, state); left > 0)
        out.errors.push_back(
            {jam_errc::kNotCleared, file, at + "/swipes",
             "the plan leaves " + std::to_string(left) + " vehicle(s) in the yard"});
}

// Compares the counts stored in the plan with those measured in out, so checkLevel must have
// filled minimalSwipes, depth and vehicles first. Each differing field gets its own error.
void compareRecord(const LevelPlan& plan, const std::string& file, const std::string& at,
                   LevelCheck& out) {
    struct Field {
        const char* key;
        int recorded;
        int actual;
    };
    const Field fields[] = {{"minimalSwipes", plan.minimalSwipes, out.minimalSwipes},
                            {"depth", plan.depth, out.depth},
                            {"vehicles", plan.vehicles, out.vehicles}};
    for (const Field& f : fields)
        if (f.recorded != f.actual)
            out.errors.push_back({jam_errc::kWrongRecord, file, at + "/" + f.key,
                                  std::string("\"") + f.key + "\" is " +
                                      std::to_string(f.recorded) + " but the yard has " +
                                      std::to_string(f.actual)});
}

// Writes to a neighbour file and renames it over the target, so a write that breaks off halfway
// leaves the existing file as it was.
bool writeFile(const std::string& path, const std::string& text) {
    std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out << text;
        // Closing flushes the last buffered bytes, so the test after it also catches a disk that
        // fills up at the end. The stream must be closed before the rename, since some platforms
        // refuse to move an open file.
        out.close();
        if (!out) return false;
    }
    std::error_code ec;
    fs::rename(temporary, path, ec);
    if (ec) fs::remove(temporary, ec);
    return !ec;
}

}  // namespace

// The measured values go into out first, then the plan is replayed and compared with them. A plan
// can collect several errors, for instance one from the replay and one for its length.
LevelCheck checkLevel(const Yard& yard, const LevelPlan& plan, const std::string& plansFile,
                      const std::string& planAt) {
    LevelCheck out;
    out.level = plan.level;
    out.vehicles = static_cast<int>(yard.vehicles.size());
    out.planSwipes = static_cast<int>(plan.swipes.size());
    out.depth = planExits(yard).depth;
    Solution solved = solveMinimal(yard);
    out.statesSeen = solved.statesSeen;
    // Without a solution there is no minimum to compare with, so the replay and the comparisons
    // are skipped and minimalSwipes stays -1.
    if (solved.status != SolveStatus::Solved) {
        out.errors.push_back({jam_errc::kUnsolvable, plansFile, planAt,
                              solved.status == SolveStatus::GaveUp
                                  ? "the solver gave up before clearing the yard"
                                  : "no swipes clear this yard"});
        return out;
    }
    out.minimalSwipes = solved.minimalSwipes;
    replay(yard, plan, plansFile, planAt, out);
    // Compared even if the replay stopped early: a plan of 9 swipes for a yard that clears in 8 is
    // reported either way.
    if (out.planSwipes != out.minimalSwipes)
        out.errors.push_back({jam_errc::kNotMinimal, plansFile, planAt + "/swipes",
                              "the plan takes " + std::to_string(out.planSwipes) +
                                  " swipes; the yard clears in " +
                                  std::to_string(out.minimalSwipes)});
    compareRecord(plan, plansFile, planAt, out);
    return out;
}

std::vector<LevelCheck> checkAssets(const std::string& assetsDir, int count,
                                    std::vector<FileError>& errors) {
    std::string plansPath = join(assetsDir, kPlansFile);
    PlansRead plans = readPlansFile(plansPath);
    errors.insert(errors.end(), plans.errors.begin(), plans.errors.end());
    // Maps a level number to its position in plans.json, which the error pointers need: level 7
    // may well be entry 3.
    std::map<int, std::size_t> byLevel;
    for (std::size_t i = 0; i < plans.levels.size(); ++i) {
        int level = plans.levels[i].level;
        std::string at = "/levels/" + std::to_string(i) + "/level";
        // An entry out of range is left out of byLevel and so is not checked. For a level planned
        // twice, emplace keeps the first entry and the second is reported.
        if (level < 1 || level > count)
            errors.push_back(
                {jam_errc::kWrongRecord, plansPath, at,
                 "level " + std::to_string(level) + " is outside 1.." + std::to_string(count)});
        else if (!byLevel.emplace(level, i).second)
            errors.push_back({jam_errc::kWrongRecord, plansPath, at,
                              "level " + std::to_string(level) + " is planned twice"});
    }
    std::vector<LevelCheck> checks;
    for (int level = 1; level <= count; ++level) {
        // Read before looking for the plan, so faults in the yard file are reported even when the
        // level has no plan.
        YardRead yard = readYardFile(yardPath(assetsDir, level));
        errors.insert(errors.end(), yard.errors.begin(), yard.errors.end());
        auto planned = byLevel.find(level);
        if (planned == byLevel.end()) {
            // parseLevel drops an entry it cannot read, so after any plans error a level may be
            // absent for a reason already reported. Only a cleanly read file gets the "no plan"
            // message.
            if (plans.errors.empty())
                errors.push_back({jam_errc::kMissingLevel, plansPath, "/levels",
                                  "no plan for level " + std::to_string(level)});
            continue;
        }
        // The reasons are already in errors, added right after the read.
        if (!yard.yard) continue;
        std::string at = "/levels/" + std::to_string(planned->second);
        checks.push_back(checkLevel(*yard.yard, plans.levels[planned->second], plansPath, at));
        errors.insert(errors.end(), checks.back().errors.begin(), checks.back().errors.end());
    }
    return checks;
}

std::vector<FileError> writeAssets(const std::string& assetsDir,
                                   const std::vector<GeneratedLevel>& levels) {
    std::vector<FileError> errors;
    std::error_code ec;
    // create_directories makes the parent folders too and reports no error for a folder that
    // already exists.
    for (const char* folder : {kYardsFolder, "jam"}) {
        fs::create_directories(join(assetsDir, folder), ec);
        if (ec)
            errors.push_back({jam_errc::kWriteFailed, join(assetsDir, folder), "",
                              "cannot create the folder: " + ec.message()});
    }
    // Without both folders the file writes below could not succeed, so the run ends before
    // touching any file.
    if (!errors.empty()) return errors;
    std::vector<LevelPlan> plans;
    // A failed yard file does not end the loop, so one run can name several of them; plans.json is
    // written last and covers all the levels.
    for (const GeneratedLevel& g : levels) {
        std::string path = yardPath(assetsDir, g.level);
        if (!writeFile(path, yardText(g.yard, g.level)))
            errors.push_back({jam_errc::kWriteFailed, path, "", "cannot write the file"});
        plans.push_back(levelPlan(g.level, g.yard, g.plan, g.minimalSwipes));
    }
    std::string plansPath = join(assetsDir, kPlansFile);
    if (!writeFile(plansPath, plansText(plans)))
        errors.push_back({jam_errc::kWriteFailed, plansPath, "", "cannot write the file"});
    return errors;
}

}  // namespace furrow::jam
