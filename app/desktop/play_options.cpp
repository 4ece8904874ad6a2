// Reading `furrow play`'s command line.
#include "app/desktop/play_options.h"

#include <cmath>
#include <cstdlib>

#include "app/number_arg.h"
#include "services/ads/ad_service.h"

namespace furrow {

// Turns the arguments after "play" into a PlayOptions or one line of error text, and holds the
// usage and help texts. parsePlayOptions first scans all arguments for help and headless, which
// end the reading early, and only then walks them in order, an option with a value stepping the
// index past it. The first bad argument ends the walk, and no options are returned. Whether a
// file, folder or scene exists is not checked here. An empty string in a field means the option
// was not given, which is why empty values are refused.
const char* playUsage() {
    return "usage: furrow play [--size WxH] [--fullscreen] [--screenshot FILE [--after SECONDS]]\n"
           "                   [--scene NAME] [--portrait] [--ads reward|fail|none[:DELAY]]\n"
           "                   [--data-dir DIR] [--assets DIR] [--gles] [--fps] [--log]\n"
           "                   [--render-scale S]\n"
           "       furrow play --headless [--data-dir DIR] [--assets DIR] [--seconds S]\n";
}

// The limits and defaults in this text are written out by hand. A change to parseSize,
// kMaxAfterSeconds, the render scale's range or the defaults in PlayOptions has to be repeated
// here, and a new option belongs in playUsage as well.
const char* playOptionsHelp() {
    return "options of furrow play:\n"
           "  --size WxH         the landscape window in pixels, 64 to 16384 each (1280x720)\n"
           "  --fullscreen       the display's whole screen\n"
           "  --screenshot FILE  write the frame as a PNG to FILE (a new file in an existing\n"
           "                     folder, or a file to replace) and exit; needs no display\n"
           "  --after SECONDS    ... at this much game time, 0 to 600 (one frame)\n"
           "  --scene NAME       start in this scene of the build list (the start-up scene)\n"
           "  --portrait         start with the screen turned to portrait\n"
           "  --ads POLICY       rewarded videos reward, fail or never fill (none); :DELAY waits\n"
           "                     DELAY seconds first, as in fail:2.5\n"
           "  --data-dir DIR     saves, log and F12's screenshots in DIR (the per-user folder)\n"
           "  --assets DIR       the game's data from DIR (the build's assets)\n"
           "  --gles             an OpenGL ES 3.0 context instead of OpenGL 3.3 core\n"
           "  --fps              the frame-rate overlay from the start (F3 shows and hides\n"
           "                     it), and a \"frame rate:\" line in the log every 5 s\n"
           "  --log              every log line on standard output as it is written\n"
           "  --render-scale S   draw the 3D view at S times the window's size, 0.25 to 1, and\n"
           "                     scale it up; the UI stays sharp (lower on a software\n"
           "                     rasteriser, and lower still while frames come late,\n"
           "                     unless S is given; 1 for a screenshot)\n"
           "  --headless         no window: play S seconds of game time (--seconds S, 0 to\n"
           "                     3600, 10 when not given) and print the log\n"
           "  --help, -h         this text\n";
}

namespace {

// A whole number of 1 to 5 digits starting at text[at]; `at` moves past it.
bool digits(const std::string& text, std::size_t& at, int& out) {
    // The loop reads up to six digits although five are allowed: the sixth is what makes the final
    // test fail, and stopping there keeps the number far below int's limit. When this returns
    // false, `at` and `out` may already have changed.
    std::size_t start = at;
    out = 0;
    while (at < text.size() && at - start < 6 && text[at] >= '0' && text[at] <= '9')
        out = out * 10 + (text[at++] - '0');
    return at > start && at - start <= 5;
}

// For "1280x720" the first number ends at index 4, the x is stepped over and the second number
// must end at 8, the length, so trailing text such as "px" is refused. w and h may be written even
// when the result is false; the caller then drops its options.
bool parseSize(const std::string& text, int& w, int& h) {
    std::size_t at = 0;
    if (!digits(text, at, w) || at >= text.size() || (text[at] != 'x' && text[at] != 'X'))
        return false;
    ++at;
    if (!digits(text, at, h) || at != text.size()) return false;
    return w >= 64 && h >= 64 && w <= 16384 && h <= 16384;
}

}  // namespace

PlayOptionsParse parsePlayOptions(const std::vector<std::string>& args) {
    PlayOptions o;
    // This pass runs before any option is checked, so help is shown even when another argument is
    // wrong, and --headless counts wherever it stands.
    for (const std::string& a : args) {
        if (a == "--help" || a == "-h") {
            o.help = true;
            return {o, ""};
        }
        if (a == "--headless") o.headless = true;
    }
    if (o.headless) {
        // The rest keeps its order and nothing else is set in `o`: a --screenshot given along with
        // --headless is only passed on, and the screenshot field stays empty.
        for (const std::string& a : args)
            if (a != "--headless") o.headlessArgs.push_back(a);
        return {o, ""};
    }
    // Leaving the options unset is how the caller tells a failure, so half-read options never get
    // out.
    auto fail = [](std::string why) { return PlayOptionsParse{std::nullopt, std::move(why)}; };
    bool afterGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Only the presence of a next argument is tested, not its look: a value may itself begin
        // with dashes.
        bool hasValue = i + 1 < args.size();
        auto needs = [&](const char* what) { return fail(a + " needs " + what); };
        if (a == "--fullscreen") {
            o.fullscreen = true;
        } else if (a == "--portrait") {
            o.portrait = true;
        } else if (a == "--gles") {
            o.gles = true;
        } else if (a == "--fps") {
            o.fps = true;
        } else if (a == "--log") {
            o.logLive = true;
        } else if (a == "--size") {
            if (!hasValue) return needs("a size such as 1280x720");
            // The index moves on before the value is read, so args[i] in the message is the value,
            // and the loop does not take it for an option. The same holds for each option with a
            // value below.
            if (!parseSize(args[++i], o.width, o.height))
                return fail("--size takes WIDTHxHEIGHT in pixels (64 to 16384 each), got \"" +
                            args[i] + "\"");
            o.sizeGiven = true;
        } else if (a == "--screenshot") {
            if (!hasValue) return needs("a PNG file to write");
            o.screenshot = args[++i];
            if (o.screenshot.empty())
                return fail("--screenshot needs a PNG file to write, got \"\"");
        } else if (a == "--after") {
            if (!hasValue) return needs("a number of seconds");
            std::optional<double> seconds = parseDecimalArg(args[++i], kMaxAfterSeconds);
            if (!seconds)
                return fail("--after takes seconds of game time as a plain decimal, 0 to " +
                            std::to_string(static_cast<int>(kMaxAfterSeconds)) + ", got \"" +
                            args[i] + "\"");
            o.afterSeconds = *seconds;
            // Needed because 0 is both a valid time and the default: the value alone cannot show
            // that --after was given.
            afterGiven = true;
        } else if (a == "--scene") {
            if (!hasValue) return needs("a scene name");
            o.scene = args[++i];
            if (o.scene.empty())
                return fail("--scene needs the name of a scene of the build list, got \"\"");
        } else if (a == "--ads") {
            if (!hasValue) return needs("a policy: reward, fail or none");
            o.ads = args[++i];
            // The policy is parsed here only to refuse a bad one early; the text is kept and
            // parsed again when the game starts, where the result is used without another check.
            AdPolicyParse policy = parseAdPolicy(o.ads);
            if (!policy.policy) return fail(policy.message);
        } else if (a == "--data-dir") {
            if (!hasValue) return needs("a folder");
            o.dataDir = args[++i];
            if (o.dataDir.empty()) return fail("--data-dir needs a folder, got \"\"");
        } else if (a == "--assets") {
            if (!hasValue) return needs("a folder");
            o.assetsDir = args[++i];
            if (o.assetsDir.empty()) return fail("--assets needs a folder, got \"\"");
        } else if (a == "--render-scale") {
            if (!hasValue) return needs("a share of the window's size, 0.25 to 1");
            std::optional<double> scale = parseDecimalArg(args[++i], 1.0);
            // The parser is given the upper limit only, so the lower one is tested here. It also
            // keeps out 0, which in renderScale means that no scale was chosen.
            if (!scale || *scale < 0.25)
                return fail("--render-scale takes a plain decimal from 0.25 to 1, got \"" +
                            args[i] + "\"");
            o.renderScale = *scale;
        } else if (a == "--seconds") {
            // The headless runner's arguments were handed over above, so this is reached only
            // without --headless; the message names the right command instead of calling the
            // argument unexpected.
            return fail("--seconds is for the headless runner: furrow play --headless --seconds S");
        } else {
            return fail("unexpected argument \"" + a + "\"");
        }
    }
    // Checked after the loop so that --after may come before or after --screenshot.
    if (afterGiven && o.screenshot.empty()) return fail("--after goes with --screenshot FILE");
    return {o, ""};
}

}  // namespace furrow
