// The autoplay command: argument parsing and the per-level report.
#include "app/autoplay/autoplay.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>

#include "app/autoplay/cargo_command.h"
#include "app/autoplay/jam_autoplay.h"
#include "app/autoplay/jam_plans.h"

namespace furrow {

namespace {

// Runs the autoplay command. A first argument "cargo" passes the rest on to the cargo command, and
// otherwise the jam options are parsed, the plans file is read, and the levels of the range are
// played in ascending order with one report line each and a total at the end. Bad arguments and
// unreadable plans end with 2 before a level is played.
constexpr const char* kUsage =
    "usage: furrow autoplay jam [--from N] [--to M] [--assets DIR] [--plans FILE]\n"
    "       furrow autoplay cargo [--level N] [--tractor T] [--json] (cargo --help for more)\n";
// The default end of the range, not a ceiling: --to 60 is accepted too.
constexpr int kLastTemplate = 50;

// The whole text must be a number, so "12x" fails because strtol stops at the x. Empty text needs
// its own test, since strtol then leaves end on the terminator as it does after a full match. A
// number too big for long comes back as an extreme value and fails the range test.
std::optional<int> levelNumber(const std::string& text) {
    char* end = nullptr;
    long n = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || n < 1 || n > 1000000) return std::nullopt;
    return static_cast<int>(n);
}

struct Options {
    int from = 1;
    int to = kLastTemplate;
    std::string plans;
    JamAutoplayDef def;
};

// The options, or nullopt after writing what is wrong to err.
std::optional<Options> parse(const std::vector<std::string>& args, std::ostream& err) {
    Options o;
    if (args.empty() || args[0] != "jam") {
        err << "furrow autoplay: the games to play are \"jam\" and \"cargo\"\n" << kUsage;
        return std::nullopt;
    }
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Every option here takes a value, so a last argument with nothing after it is refused
        // whatever its name, as in "jam --from".
        if (i + 1 >= args.size()) {
            err << "furrow autoplay: unexpected argument \"" << a << "\"\n" << kUsage;
            return std::nullopt;
        }
        const std::string& value = args[++i];
        if (a == "--from" || a == "--to") {
            std::optional<int> n = levelNumber(value);
            if (!n) {
                err << "furrow autoplay: " << a << " takes a level number from 1, got \"" << value
                    << "\"\n";
                return std::nullopt;
            }
            (a == "--from" ? o.from : o.to) = *n;
        } else if (a == "--assets") {
            o.def.assetsDir = value;
        } else if (a == "--plans") {
            o.plans = value;
        } else {
            err << "furrow autoplay: unexpected argument \"" << a << "\"\n" << kUsage;
            return std::nullopt;
        }
    }
    // Checked after the loop because the two options may come in either order. Equal values pass
    // and play one level.
    if (o.to < o.from) {
        err << "furrow autoplay: --to " << o.to << " comes before --from " << o.from << "\n";
        return std::nullopt;
    }
    // Filled in after the loop so that --assets counts wherever it stands.
    if (o.plans.empty()) o.plans = o.def.assetsDir + "/jam/plans.json";
    return o;
}

void report(const JamLevelResult& r, std::ostream& out) {
    char line[160];
    std::snprintf(line, sizeof line, "level %2d: %-7s %2d swipes (minimal %2d) %7.2f s", r.level,
                  r.won ? "won" : "NOT WON", r.swipes, r.minimalSwipes, r.gameSeconds);
    out << line;
    if (r.layout != r.level) out << "  (layout of level " << r.layout << ")";
    if (!r.problem.empty()) out << "  " << r.problem;
    out << "\n";
}

}  // namespace

int runAutoplayCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (!args.empty() && args[0] == "cargo")
        return runCargoAutoplayCommand({args.begin() + 1, args.end()}, out, err);
    std::optional<Options> o = parse(args, err);
    if (!o) return 2;
    PlansError problem;
    std::optional<JamPlans> plans = readJamPlans(o->plans, problem);
    if (!plans) {
        err << "furrow autoplay: " << problem.message << " [" << problem.code << "]\n";
        return 2;
    }
    int won = 0, swipes = 0;
    double seconds = 0.0;
    for (int level = o->from; level <= o->to; ++level) {
        JamLevelResult r = playJamLevel(level, *plans, o->def);
        report(r, out);
        // Shows each line as soon as its level is finished, not when the stream's buffer fills.
        out.flush();
        won += r.won ? 1 : 0;
        swipes += r.swipes;
        seconds += r.gameSeconds;
    }
    // Both ends are played, so --from 3 --to 5 counts 3 levels. parse() has ruled out a range that
    // runs backwards.
    const int count = o->to - o->from + 1;
    char line[160];
    std::snprintf(line, sizeof line,
                  "jam autoplay: %d of %d levels won, %d swipes, %.1f s of game time", won, count,
                  swipes, seconds);
    out << line << "\n";
    return won == count ? 0 : 1;
}

}  // namespace furrow
