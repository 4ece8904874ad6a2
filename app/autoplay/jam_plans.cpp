// Reading the jam plans file, with every fault named by file and JSON location.
#include "app/autoplay/jam_plans.h"

#include "engine/data/raw_value.h"

namespace furrow {

// Turns a JSON file of levels into JamPlans and finds a plan by its level number. readJamPlans
// parses the document, then passes each entry of the levels array to a Reader, which goes down
// from level to swipe with the JSON pointer of the value in hand. The first fault fills the
// caller's PlansError and ends the load with nullopt, so a half-read list never gets out. The
// linear search here also serves the load as its check for duplicates.
const JamPlan* JamPlans::find(int level) const {
    for (const JamPlan& p : levels)
        if (p.level == level) return &p;
    return nullptr;
}

namespace {

bool isDirection(const std::string& d) {
    return d == "up" || d == "down" || d == "left" || d == "right";
}

// Both members refer to the caller's objects, so a Reader must not outlive the call that made it.
struct Reader {
    const std::string& path;
    PlansError& error;

    // Always returns false, so a check can record its fault and leave in one statement.
    bool fail(const std::string& pointer, const std::string& what) {
        error = {autoplay_errc::kPlansFile,
                 path + ": " + (pointer.empty() ? "/" : pointer) + ": " + what};
        return false;
    }

    bool readSwipe(const RawValue& v, const std::string& at, JamSwipe& out) {
        if (!v.isObject()) return fail(at, "a swipe is an object, got " + v.describe());
        const RawValue* vehicle = v.member("vehicle");
        if (!vehicle || !vehicle->isString() || vehicle->text.empty())
            return fail(childPointer(at, "vehicle"), "expects a vehicle's name");
        const RawValue* dir = v.member("dir");
        // The match is exact and case-sensitive: "Up" is refused.
        if (!dir || !dir->isString() || !isDirection(dir->text))
            return fail(childPointer(at, "dir"),
                        "expects \"up\", \"down\", \"left\" or \"right\", got " +
                            (dir ? dir->describe() : std::string("nothing")));
        out = {vehicle->text, dir->text};
        return true;
    }

    bool readLevel(const RawValue& v, const std::string& at, JamPlan& out) {
        if (!v.isObject()) return fail(at, "a level is an object, got " + v.describe());
        const RawValue* level = v.member("level");
        // The range is tested before the cast to int below, so a number such as 1e12 never reaches
        // the conversion.
        if (!level || !level->isIntegral() || level->number() < 1 || level->number() > 1e6)
            return fail(childPointer(at, "level"), "expects a level number from 1");
        out.level = static_cast<int>(level->number());
        // This member is optional; without it the plan keeps its 0.
        if (const RawValue* minimal = v.member("minimalSwipes")) {
            if (!minimal->isIntegral() || minimal->number() < 0 || minimal->number() > 1e6)
                return fail(childPointer(at, "minimalSwipes"), "expects a count of swipes");
            out.minimalSwipes = static_cast<int>(minimal->number());
        }
        const RawValue* swipes = v.member("swipes");
        if (!swipes || !swipes->isArray())
            return fail(childPointer(at, "swipes"), "expects a list of swipes");
        const std::string list = childPointer(at, "swipes");
        // An empty list passes and gives a plan without swipes. On a bad swipe the earlier ones
        // stay in out, which the caller then drops.
        for (std::size_t i = 0; i < swipes->items.size(); ++i) {
            JamSwipe s;
            if (!readSwipe(swipes->items[i], childPointer(list, i), s)) return false;
            out.swipes.push_back(std::move(s));
        }
        return true;
    }
};

}  // namespace

std::optional<JamPlans> readJamPlans(const std::string& path, PlansError& error) {
    RawValue root;
    Diagnostic problem;
    Diagnostics warnings;
    if (!readJsonFile(path, path, root, problem, warnings)) {
        error = {autoplay_errc::kPlansFile, problem.text()};
        return std::nullopt;
    }
    Reader reader{path, error};
    const RawValue* levels = root.member("levels");
    if (!levels || !levels->isArray()) {
        reader.fail("/levels", "expects the list of levels");
        return std::nullopt;
    }
    JamPlans plans;
    for (std::size_t i = 0; i < levels->items.size(); ++i) {
        JamPlan plan;
        std::string at = childPointer("/levels", i);
        if (!reader.readLevel(levels->items[i], at, plan)) return std::nullopt;
        // find returns the first match, so a second plan for the same level would never be used;
        // it is refused instead.
        if (plans.find(plan.level)) {
            reader.fail(childPointer(at, "level"),
                        "level " + std::to_string(plan.level) + " has a plan already");
            return std::nullopt;
        }
        plans.levels.push_back(std::move(plan));
    }
    return plans;
}

}  // namespace furrow
