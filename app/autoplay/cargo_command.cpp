// The cargo autoplay command: argument parsing, the runs and their report.
#include "app/autoplay/cargo_command.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <ostream>

#include "app/autoplay/cargo_autoplay.h"

namespace furrow {

namespace {

// Plays cargo levels with garage tractors and reports the runs. The arguments become an Options
// value, whose level and tractor filter a loop over all the pairs, and each pair is played by
// playCargoLevel(). Text output gives a line per run and then a total, while JSON output holds the
// results back and writes one object at the end. The exit code is 0 when all the chosen runs were
// won, 1 when one was not and 2 for bad arguments.
constexpr const char* kUsage =
    "usage: furrow autoplay cargo [--level N] [--tractor T] [--json] [--limit S] [--watch]\n"
    "                             [--verbose] [--assets DIR]\n"
    "  --level N    cargo level index, 0 to 4 (default: every level)\n"
    "  --tractor T  garage tractor, 0 to 3 (default: every tractor)\n"
    "  --json       one JSON object {\"runs\": [...]} on standard output\n"
    "  --limit S    game seconds after which a run counts as lost (default 600)\n"
    "  --watch      watch every cutscene to its end instead of skipping it\n"
    "  --verbose    what the bot sees and does, on standard error\n";
// These two counts bound both the accepted indices and the loops over the runs. The usage text and
// the error messages spell the ranges out, so they have to change together.
constexpr int kLevels = 5;
constexpr int kTractors = 4;

// Accepts 0 to count - 1 and nothing after the digits: with a count of 5, "4" passes while "5",
// "-1" and "4a" do not. Empty text is tested apart because strtol reports no leftover for it.
std::optional<int> index(const std::string& text, int count) {
    char* end = nullptr;
    long n = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || n < 0 || n >= count) return std::nullopt;
    return static_cast<int>(n);
}

// A level or tractor left unset means all of them.
struct Options {
    std::optional<int> level, tractor;
    bool json = false;
    bool verbose = false;
    CargoAutoplayDef def;
};

std::optional<Options> parse(const std::vector<std::string>& args, std::ostream& err) {
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // The switches without a value are handled before the test for a following argument, so
        // they may stand last.
        if (a == "--json") {
            o.json = true;
            continue;
        }
        if (a == "--watch") {
            o.def.skipCutscenes = false;
            continue;
        }
        if (a == "--verbose") {
            o.verbose = true;
            continue;
        }
        if (i + 1 >= args.size()) {
            err << "furrow autoplay cargo: unexpected argument \"" << a << "\"\n" << kUsage;
            return std::nullopt;
        }
        const std::string& value = args[++i];
        if (a == "--level" || a == "--tractor") {
            const bool isLevel = a == "--level";
            std::optional<int> n = index(value, isLevel ? kLevels : kTractors);
            if (!n) {
                err << "furrow autoplay cargo: " << a << " takes "
                    << (isLevel ? "a cargo level index from 0 to 4" : "a tractor from 0 to 3")
                    << ", got \"" << value << "\"\n";
                return std::nullopt;
            }
            (isLevel ? o.level : o.tractor) = *n;
        } else if (a == "--limit") {
            char* end = nullptr;
            const double s = std::strtod(value.c_str(), &end);
            // Written as !(s > 0.0) so that NaN, which strtod accepts, is refused along with zero
            // and negatives. Infinity passes that test and is caught by isfinite.
            if (value.empty() || *end != '\0' || !(s > 0.0) || !std::isfinite(s)) {
                err << "furrow autoplay cargo: --limit takes a number of seconds, got \"" << value
                    << "\"\n";
                return std::nullopt;
            }
            o.def.limitSeconds = s;
        } else if (a == "--assets") {
            o.def.assetsDir = value;
        } else {
            err << "furrow autoplay cargo: unexpected argument \"" << a << "\"\n" << kUsage;
            return std::nullopt;
        }
    }
    return o;
}

// A JSON string literal (paths and messages: quotes, backslashes and control characters escaped).
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            // The character itself follows its backslash, so a path part a\b becomes a\\b.
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string jsonRun(const CargoRunResult& r) {
    char line[256];
    std::snprintf(line, sizeof line,
                  "{\"level\": %d, \"tractor\": %d, \"won\": %s, \"coins\": %d, \"distance\": "
                  "%.1f, \"game_time\": %.2f, \"wall_time\": %.3f",
                  r.level, r.tractor, r.won ? "true" : "false", r.coins, r.distanceMetres,
                  r.gameSeconds, r.wallSeconds);
    std::string out = line;
    // Appended outside the fixed buffer because a message can be of any length and snprintf would
    // cut it off. The key is absent when there is no problem.
    if (!r.problem.empty()) out += ", \"problem\": " + quoted(r.problem);
    return out + "}";
}

void report(const CargoRunResult& r, std::ostream& out) {
    char line[200];
    std::snprintf(line, sizeof line,
                  "level %d tractor %d: %-7s %4d coins %8.1f m %8.2f s game %7.2f s wall", r.level,
                  r.tractor, r.won ? "won" : "NOT WON", r.coins, r.distanceMetres, r.gameSeconds,
                  r.wallSeconds);
    out << line;
    if (!r.problem.empty()) out << "  " << r.problem;
    out << "\n";
}

}  // namespace

int runCargoAutoplayCommand(const std::vector<std::string>& args, std::ostream& out,
                            std::ostream& err) {
    // Looks through all the arguments before parsing, so a request for help is answered with exit
    // code 0 even beside a wrong option.
    for (const std::string& a : args)
        if (a == "--help" || a == "-h") {
            out << kUsage;
            return 0;
        }
    std::optional<Options> o = parse(args, err);
    if (!o) return 2;
    // The trace goes to err, which keeps it out of the JSON on out.
    if (o->verbose) o->def.trace = &err;
    std::vector<CargoRunResult> runs;
    int won = 0;
    double game = 0.0, wall = 0.0;
    for (int level = 0; level < kLevels; ++level) {
        // With --level 2 alone this leaves 4 runs, and with neither option all 20 are played.
        if (o->level && *o->level != level) continue;
        for (int tractor = 0; tractor < kTractors; ++tractor) {
            if (o->tractor && *o->tractor != tractor) continue;
            CargoRunResult r = playCargoLevel(level, tractor, o->def);
            // In JSON mode nothing is written until the end, so that out holds a single object.
            if (!o->json) {
                report(r, out);
                out.flush();
            }
            won += r.won ? 1 : 0;
            game += r.gameSeconds;
            wall += r.wallSeconds;
            // The result is moved away here, so the totals above must be added first.
            runs.push_back(std::move(r));
        }
    }
    const int count = static_cast<int>(runs.size());
    if (o->json) {
        out << "{\"runs\": [";
        for (std::size_t i = 0; i < runs.size(); ++i)
            out << (i ? ",\n          " : "") << jsonRun(runs[i]);
        out << "]}\n";
    } else {
        char line[200];
        // The last figure is game time over wall time: 600 s played in 12 s shows 50x. With no
        // wall time measured it shows 0, which avoids dividing by zero.
        std::snprintf(line, sizeof line,
                      "cargo autoplay: %d of %d runs won, %.1f s of game time in %.2f s of wall "
                      "time (%.0fx)",
                      won, count, game, wall, wall > 0.0 ? game / wall : 0.0);
        out << line << "\n";
    }
    return won == count ? 0 : 1;
}

}  // namespace furrow
