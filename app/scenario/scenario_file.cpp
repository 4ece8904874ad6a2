// Reading and checking a scenario file: every key and value kind, every expression's syntax.
#include "app/scenario/scenario_file.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <map>

#include "engine/data/raw_value.h"

namespace furrow::scenario {

namespace {

using Type = RawValue::Type;

// One row of the verb table. The keys listed here are the ones readStep accepts, not the ones a
// step must have; readVerb and its helpers decide which are required.
struct VerbInfo {
    const char* name;
    Verb verb;
    std::vector<const char*> keys;  // the keys besides the verb
};

// Built on the first call and kept for the rest of the run, so readStep can hold a pointer to a
// row. Row order is also the order in which the "a step is one of" message lists the verbs. A new
// row needs a case in readVerb too.
const std::vector<VerbInfo>& verbs() {
    static const std::vector<VerbInfo> table = {
        {"frames", Verb::Frames, {}},
        {"seconds", Verb::Seconds, {}},
        {"until", Verb::Until, {"is", "within"}},
        {"call", Verb::Call, {"arg"}},
        {"click", Verb::Click, {}},
        {"press", Verb::Press, {}},
        {"release", Verb::Release, {}},
        {"slide", Verb::Slide, {"to"}},
        {"swipe", Verb::Swipe, {"dir", "pixels"}},
        {"touches", Verb::Touches, {}},
        {"set", Verb::Set, {"to"}},
        {"teleport", Verb::Teleport, {"to"}},
        {"focus", Verb::Focus, {}},
        {"expect", Verb::Expect, {"is", "near", "tol", "contains", "not", "excludes"}},
        {"dump", Verb::Dump, {}},
    };
    return table;
}

// parseScenario refuses a top-level key that is missing from this list, so a new key has to be
// added here as well as read there.
constexpr const char* kTopKeys[] = {"prefs", "selection", "scene",  "frame", "seed",
                                    "ads",   "platform",  "screen", "about", "steps"};

// The separator goes in front of each name once out holds something, so "up" and "down" give "up,
// down" with no trailing comma.
std::string joined(const std::vector<const char*>& names) {
    std::string out;
    for (const char* n : names) out += (out.empty() ? "" : ", ") + std::string(n);
    return out;
}

std::string inQuotes(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

// Ten significant digits keep limits readable in messages: 0.1 prints as 0.1 and not as its full
// binary expansion. The longest result, with sign, point and a three-digit exponent, stays well
// under 32 characters.
std::string numberText(double d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.10g", d);
    return buf;
}

// Converts depth first, so lists and objects nested at any level come out as nested ValueList and
// ValueRecord, with items and members in file order. Integers and floats keep their separate
// kinds, and a JSON null becomes an empty Value.
Value toValue(const RawValue& raw) {
    switch (raw.type) {
        case Type::Null:
            return {};
        case Type::Bool:
            return raw.boolean;
        case Type::Int:
            return raw.integer;
        case Type::Float:
            return raw.real;
        case Type::String:
            return raw.text;
        case Type::Array: {
            ValueList out;
            for (const RawValue& item : raw.items) out.push_back(toValue(item));
            return out;
        }
        case Type::Object: {
            ValueRecord out;
            for (const auto& [k, v] : raw.members) out.emplace_back(k, toValue(v));
            return out;
        }
    }
    return {};
}

// Says where a problem is: the file, and the step when there is one.
class Checker {
public:
    explicit Checker(std::string file) : file_(std::move(file)) {}

    // With where_ empty, fail leaves out the step part and the message starts right after the file
    // name.
    void atTop() { where_.clear(); }
    void atStep(int index, std::string_view verb) {
        where_ = "step " + std::to_string(index);
        if (!verb.empty()) where_ += " (" + std::string(verb) + ")";
    }

    // The single exit for every problem: it throws, so parsing stops at the first fault. With file
    // "a.json" in step 3, a click, the text reads "a.json: step 3 (click): ...". Callers rely on
    // it never returning, and go on to use the value they have just checked without an else.
    [[noreturn]] void fail(const std::string& message) const {
        throw ScenarioInvalid(file_ + ": " + (where_.empty() ? "" : where_ + ": ") + message);
    }
    [[noreturn]] void wrongKind(std::string_view key, const char* expected,
                                const RawValue& got) const {
        fail(inQuotes(key) + " must be " + expected + ", got " + got.describe());
    }

    std::string text(std::string_view key, const RawValue& v) const {
        if (!v.isString()) wrongKind(key, "a text", v);
        return v.text;
    }
    double number(std::string_view key, const RawValue& v, double minimum, bool inclusive,
                  double maximum) const {
        // The finite test has to come before the range tests: NaN compares false with everything,
        // so it would pass both of them.
        if (!v.isNumber() || !std::isfinite(v.number())) wrongKind(key, "a number", v);
        double n = v.number();
        // With inclusive false the minimum itself is refused. For a minimum of 0, "within" rejects
        // 0 while "seconds", which is inclusive, accepts it.
        if (n < minimum || (!inclusive && n == minimum))
            fail(inQuotes(key) + " must be " + (inclusive ? "at least " : "more than ") +
                 numberText(minimum) + ", got " + v.describe());
        if (n > maximum)
            fail(inQuotes(key) + " must be at most " + numberText(maximum) + ", got " +
                 v.describe());
        return n;
    }
    std::int64_t integer(std::string_view key, const RawValue& v, std::int64_t minimum,
                         std::int64_t maximum = std::numeric_limits<std::int64_t>::max()) const {
        std::int64_t n = v.integer;
        // A float that holds a whole number is accepted, so 2.0 reads as 2 while 2.5 is the wrong
        // kind. The 9.0e18 bound keeps the cast inside the 64-bit range, since converting a larger
        // double would be undefined. For a float, the n read from v.integer above is replaced
        // here.
        if (v.type == Type::Float && v.isIntegral() && std::fabs(v.real) < 9.0e18)
            n = static_cast<std::int64_t>(v.real);
        else if (v.type != Type::Int)
            wrongKind(key, "a whole number", v);
        if (n < minimum)
            fail(inQuotes(key) + " must be at least " + std::to_string(minimum) + ", got " +
                 v.describe());
        if (n > maximum)
            fail(inQuotes(key) + " must be at most " + std::to_string(maximum) + ", got " +
                 v.describe());
        return n;
    }
    // A number within +-kMaxCoordinate (positions and points, as floats).
    float coordinate(std::string_view key, const RawValue& v, const char* expected) const {
        // The caller supplies the expected text because the number is often one part of a pair or
        // triple, and the message should describe the whole shape.
        if (!v.isNumber() || !std::isfinite(v.number())) wrongKind(key, expected, v);
        // The limit is tested on the double, before it is narrowed to float.
        if (std::fabs(v.number()) > kMaxCoordinate)
            fail(inQuotes(key) + " must be within -" + numberText(kMaxCoordinate) + ".." +
                 numberText(kMaxCoordinate) + ", got " + v.describe());
        return static_cast<float>(v.number());
    }
    bool boolean(std::string_view key, const RawValue& v) const {
        if (!v.isBool()) wrongKind(key, "true or false", v);
        return v.boolean;
    }
    std::string choice(std::string_view key, const RawValue& v,
                       const std::vector<const char*>& options) const {
        // A value that is not a string and a string that is not listed both drop through to the
        // same message, which lists the options. Callers can therefore treat the returned text as
        // one of the options.
        if (v.isString())
            for (const char* o : options)
                if (v.text == o) return v.text;
        fail(inQuotes(key) + " must be one of " + joined(options) + ", got " + v.describe());
    }
    // Parses at load time, so a syntax error in a late step is reported before any step is played.
    // The reported column is one higher than the parser's, which makes a fault at offset 0 column
    // 1.
    Expr expression(std::string_view key, const RawValue& v) const {
        std::string source = text(key, v);
        try {
            return parseExpression(source);
        } catch (const ExprSyntaxError& e) {
            fail(inQuotes(key) + ": bad expression " + inQuotes(source) + " at column " +
                 std::to_string(e.column() + 1) + ": " + e.what());
        }
    }
    // Stops at the first key that is not listed, in the order of the object's members. It checks
    // names only; whether a needed key is present is left to the caller.
    void onlyKeys(const RawValue& object, const std::vector<const char*>& keys,
                  std::string_view what) const {
        for (const auto& [k, v] : object.members) {
            bool known = false;
            for (const char* key : keys) known = known || k == key;
            if (!known)
                fail(inQuotes(k) + " is not a key of " + std::string(what) +
                     (keys.empty() ? " (it takes none)" : " (its keys are " + joined(keys) + ")"));
        }
    }

private:
    std::string file_;
    std::string where_;
};

// ---- top level ----

void readPrefs(const Checker& c, const RawValue& v, ScenarioSpec& spec) {
    // The member names are the saved keys themselves, so there is no onlyKeys check here.
    if (!v.isObject()) c.wrongKind("prefs", "an object of saved keys", v);
    for (const auto& [key, value] : v.members) {
        PrefSeed seed;
        seed.key = key;
        std::string where = "prefs\": \"" + key;
        // The JSON number's own kind decides how the key is stored: an Int becomes a 32-bit
        // integer and a Float stays a float even when its value is whole. Unlike Checker::integer,
        // nothing is converted from one kind to the other.
        if (value.type == Type::Int) {
            // Tested while still 64 bits wide: 2147483647 passes and 2147483648 is refused, where
            // the cast below would otherwise change the value.
            if (value.integer < std::numeric_limits<std::int32_t>::min() ||
                value.integer > std::numeric_limits<std::int32_t>::max())
                c.fail("\"prefs\": " + inQuotes(key) + " must fit a 32-bit integer, got " +
                       value.describe());
            seed.intValue = static_cast<std::int32_t>(value.integer);
        } else if (value.type == Type::Float) {
            // A finite double can still exceed the float range, such as 1e39, so both tests are
            // needed before the narrowing cast.
            if (!std::isfinite(value.real) ||
                std::fabs(value.real) > std::numeric_limits<float>::max())
                c.fail("\"prefs\": " + inQuotes(key) + " must be a finite float, got " +
                       value.describe());
            seed.isFloat = true;
            seed.floatValue = static_cast<float>(value.real);
        } else {
            c.fail("\"prefs\": " + inQuotes(key) + " must be a number, got " + value.describe());
        }
        spec.prefs.push_back(std::move(seed));
    }
}

// Both keys are optional. One that is absent leaves its field in spec as it was, and an empty
// object is accepted.
void readSelection(const Checker& c, const RawValue& v, ScenarioSpec& spec) {
    if (!v.isObject()) c.wrongKind("selection", "an object", v);
    c.onlyKeys(v, {"selectedTractor", "selectedLevel"}, "\"selection\"");
    if (const RawValue* t = v.member("selectedTractor"))
        spec.selectedTractor = c.integer("selectedTractor", *t, 0);
    if (const RawValue* l = v.member("selectedLevel"))
        spec.selectedLevel = c.integer("selectedLevel", *l, 0);
}

void readAds(const Checker& c, const RawValue& v, ScenarioSpec& spec) {
    if (!v.isObject()) c.wrongKind("ads", "an object", v);
    c.onlyKeys(v, {"rewarded", "delay"}, "\"ads\"");
    // Set as soon as the object is present, so an empty "ads" object still counts as having ads,
    // with rewarded and adsDelay left at their defaults.
    spec.hasAds = true;
    if (const RawValue* r = v.member("rewarded"))
        spec.rewarded = c.choice("rewarded", *r, {"reward", "fail", "none"});
    if (const RawValue* d = v.member("delay"))
        spec.adsDelay = c.number("delay", *d, 0, true, kMaxStepSeconds);
}

void readScreen(const Checker& c, const RawValue& v, ScenarioSpec& spec) {
    // The size is checked first because the items are indexed right below.
    if (!v.isArray() || v.items.size() != 2) c.wrongKind("screen", "[width, height]", v);
    std::int64_t w = c.integer("screen", v.items[0], 1);
    std::int64_t h = c.integer("screen", v.items[1], 1);
    // Checked before the casts to int. The lower limit of 1 has already been applied by c.integer,
    // so a side of 0 never gets this far.
    if (w > 65536 || h > 65536) c.fail("\"screen\" must be at most 65536 pixels a side");
    spec.screenWidth = static_cast<int>(w);
    spec.screenHeight = static_cast<int>(h);
}

// ---- steps ----

glm::vec2 directionOf(const std::string& dir) {
    // Up is positive y. The last return stands for "down" and would also take any other text, so
    // the caller has to pass the word through Checker::choice first, as readVerb does.
    if (dir == "left") return {-1, 0};
    if (dir == "right") return {1, 0};
    if (dir == "up") return {0, 1};
    return {0, -1};
}

// As in directionOf, the final return catches everything else. A phase added to the list in
// readTouches needs a line here, or it would be read as cancelled.
TouchPhase phaseOf(const std::string& phase) {
    if (phase == "began") return TouchPhase::Began;
    if (phase == "moved") return TouchPhase::Moved;
    if (phase == "stationary") return TouchPhase::Stationary;
    if (phase == "ended") return TouchPhase::Ended;
    return TouchPhase::Cancelled;
}

// The outer list holds frames and each inner list holds that frame's touches. An empty inner list
// still adds an entry to step.touches, so a frame without touches keeps its place in the sequence.
void readTouches(const Checker& c, const RawValue& v, StepSpec& step) {
    if (!v.isArray()) c.wrongKind("touches", "a list of frames, each a list of touches", v);
    // The latest position of each finger, kept across all frames of the step, because the file
    // gives positions only and the deltas are worked out from them.
    std::map<int, glm::vec2> last;
    for (std::size_t f = 0; f < v.items.size(); ++f) {
        const RawValue& frame = v.items[f];
        std::string at = "touches[" + std::to_string(f) + "]";
        if (!frame.isArray()) c.wrongKind(at, "a list of touches", frame);
        std::vector<Touch> touches;
        for (std::size_t t = 0; t < frame.items.size(); ++t) {
            const RawValue& raw = frame.items[t];
            std::string here = at + "[" + std::to_string(t) + "]";
            if (!raw.isObject()) c.wrongKind(here, "a touch {id, phase, pos}", raw);
            c.onlyKeys(raw, {"id", "phase", "pos"}, "a touch");
            const RawValue* id = raw.member("id");
            const RawValue* phase = raw.member("phase");
            const RawValue* pos = raw.member("pos");
            if (!id || !phase || !pos)
                c.fail(inQuotes(here) + " needs \"id\", \"phase\" and \"pos\"");
            Touch touch;
            std::int64_t finger = c.integer(here + ".id", *id, 0);
            // Checked before the id is narrowed to int.
            if (finger > 1000) c.fail(inQuotes(here + ".id") + " must be at most 1000");
            touch.fingerId = static_cast<int>(finger);
            touch.phase = phaseOf(c.choice(here + ".phase", *phase,
                                           {"began", "moved", "stationary", "ended", "cancelled"}));
            if (!pos->isArray() || pos->items.size() != 2)
                c.wrongKind(here + ".pos", "[x, y] in pixels", *pos);
            touch.position = {c.coordinate(here + ".pos", pos->items[0], "[x, y] in pixels"),
                              c.coordinate(here + ".pos", pos->items[1], "[x, y] in pixels")};
            auto seen = last.find(touch.fingerId);
            // The delta runs from the finger's previous entry, even if frames without that finger
            // lie between. Finger 0 at [100, 200] and then moved to [130, 200] gets (30, 0). A
            // "began" starts a new contact, so it takes no delta from where the same id was last
            // seen.
            if (seen != last.end() && touch.phase != TouchPhase::Began)
                touch.deltaPosition = touch.position - seen->second;
            last[touch.fingerId] = touch.position;
            touches.push_back(touch);
        }
        step.touches.push_back(std::move(touches));
    }
}

void readExpect(const Checker& c, const RawValue& v, StepSpec& step) {
    step.expr = c.expression("expect", *v.member("expect"));
    // Looks for all five checks instead of stopping at the first one found, so that a step with
    // two of them is refused and not silently reduced to one.
    for (const char* check : {"is", "near", "contains", "not", "excludes"}) {
        const RawValue* value = v.member(check);
        if (!value) continue;
        if (!step.check.empty())
            c.fail(inQuotes(step.check) + " and " + inQuotes(check) +
                   " in one step; an expect checks one thing");
        step.check = check;
        // Kept apart from the value because null is a legitimate thing to expect: {"is": null}
        // gives an empty value with hasValue true.
        step.hasValue = true;
        step.value = toValue(*value);
    }
    if (step.check.empty())
        c.fail("needs one of \"is\", \"near\", \"contains\", \"not\" or \"excludes\"");
    if (const RawValue* tol = v.member("tol")) {
        if (step.check != "near") c.fail("\"tol\" goes only with \"near\"");
        // Checker::number already refuses infinities, so this maximum sets no further limit; only
        // a negative tolerance is out of range.
        step.tol = c.number("tol", *tol, 0, true, std::numeric_limits<double>::max());
    }
    if (step.check == "near") {
        std::vector<double> unused;
        const RawValue& near = *v.member("near");
        bool numbers = near.isNumber();
        // A list has to be non-empty and hold only numbers. An empty one would leave nothing to
        // compare, and a nested list fails the item test.
        if (near.isArray()) {
            numbers = !near.items.empty();
            for (const RawValue& i : near.items) numbers = numbers && i.isNumber();
        }
        if (!numbers) c.wrongKind("near", "a number or a list of numbers", near);
    }
}

void readCall(const Checker& c, const RawValue& v, StepSpec& step) {
    std::string target = c.text("call", *v.member("call"));
    // Splits at the last dot, so the part on the left may contain dots itself: "A.B.Go" gives the
    // operation Go and leaves A.B to be parsed as the expression. With no dot, op is empty and the
    // identifier test below fails, so the later substr never sees npos.
    std::size_t dot = target.rfind('.');
    std::string op = dot == std::string::npos ? "" : target.substr(dot + 1);
    // The character goes through unsigned char because std::isalpha and std::isalnum are undefined
    // for negative values, which a plain char can hold for non-ASCII bytes.
    bool identifier =
        !op.empty() && (std::isalpha(static_cast<unsigned char>(op[0])) || op[0] == '_');
    for (char ch : op)
        identifier = identifier && (std::isalnum(static_cast<unsigned char>(ch)) || ch == '_');
    if (!identifier) c.fail("\"call\" must name \"Type.Operation\", got " + inQuotes(target));
    step.operation = op;
    // Wraps the left part as a JSON string so that Checker::expression can parse it and report
    // errors under "call". As it is a prefix of the original text, the reported column also fits
    // what the scenario contains.
    RawValue left;
    left.type = Type::String;
    left.text = target.substr(0, dot);
    step.expr = c.expression("call", left);
    if (const RawValue* arg = v.member("arg")) {
        step.hasValue = true;
        step.value = toValue(*arg);
    }
}

void readTeleport(const Checker& c, const RawValue& v, StepSpec& step) {
    step.expr = c.expression("teleport", *v.member("teleport"));
    const RawValue* to = v.member("to");
    if (!to) c.fail("needs \"to\": an expression or [x, y, z]");
    // A string is always taken as an expression and toIsExpr records that; otherwise toPosition
    // holds the target and toIsExpr is left alone.
    if (to->isString()) {
        step.toIsExpr = true;
        step.toExpr = c.expression("to", *to);
        return;
    }
    if (!to->isArray() || to->items.size() != 3)
        c.wrongKind("to", "an expression or [x, y, z]", *to);
    for (int i = 0; i < 3; ++i)
        step.toPosition[i] =
            c.coordinate("to", to->items[static_cast<std::size_t>(i)], "[x, y, z] numbers");
}

// True only for the bare root. If anything is walked from it, or it is a call, "set" takes the
// value as given, without the time scale limits.
bool isTimeScale(const Expr& e) {
    return !e.call && e.root == "time_scale" && e.walks.empty();
}

// The engine would quietly read a negative time scale as 0; a scenario that asks for one is wrong.
double timeScale(const Checker& c, const RawValue& to) {
    if (!to.isNumber() || !std::isfinite(to.number()) || to.number() < 0 ||
        to.number() > kMaxTimeScale)
        c.fail("\"to\": the time scale must be a number from 0 (game time stopped) to " +
               numberText(kMaxTimeScale) + ", got " + to.describe());
    return to.number();
}

// The reference points into the parsed JSON, so it is valid only as long as that tree is. The what
// text finishes the message, as in: needs "within": seconds of game time.
const RawValue& required(const Checker& c, const RawValue& v, const char* key, const char* what) {
    const RawValue* m = v.member(key);
    if (!m) c.fail(std::string("needs ") + inQuotes(key) + ": " + what);
    return *m;
}

void readVerb(const Checker& c, const RawValue& v, StepSpec& step) {
    // Dereferenced without a test because readStep picked the verb by finding this very key in v.
    // A caller that sets verbName any other way has to guarantee the same.
    const RawValue& main = *v.member(step.verbName);
    switch (step.verb) {
        case Verb::Frames:
            step.frames = c.integer("frames", main, 0, kMaxStepFrames);
            break;
        case Verb::Seconds:
            step.seconds = c.number("seconds", main, 0, true, kMaxStepSeconds);
            break;
        case Verb::Until:
            step.expr = c.expression("until", main);
            step.hasValue = true;
            step.value = toValue(required(c, v, "is", "the value to wait for"));
            step.check = "is";
            // The time limit goes into step.seconds, the field the "seconds" verb uses, which lets
            // checkFrameBudget treat both verbs alike.
            step.seconds = c.number("within", required(c, v, "within", "seconds of game time"), 0,
                                    false, kMaxStepSeconds);
            break;
        case Verb::Call:
            readCall(c, v, step);
            break;
        case Verb::Click:
        case Verb::Press:
        case Verb::Release:
            step.expr = c.expression(step.verbName, main);
            break;
        case Verb::Slide: {
            step.expr = c.expression("slide", main);
            const RawValue& to = required(c, v, "to", "the slider value");
            step.hasValue = true;
            // Passes through float on the way, so 0.1 is stored as the double nearest to 0.1f,
            // about 0.100000001, and not as the double 0.1.
            step.value = static_cast<double>(c.coordinate("to", to, "a number"));
            break;
        }
        case Verb::Swipe:
            step.expr = c.expression("swipe", main);
            step.direction =
                directionOf(c.choice("dir", required(c, v, "dir", "left, right, up or down"),
                                     {"left", "right", "up", "down"}));
            // Optional: without the key, step.pixels keeps its default. A given distance must be
            // above 0.
            if (const RawValue* px = v.member("pixels"))
                step.pixels = c.number("pixels", *px, 0, false, kMaxPixels);
            break;
        case Verb::Touches:
            readTouches(c, main, step);
            break;
        case Verb::Set: {
            step.expr = c.expression("set", main);
            const RawValue& to = required(c, v, "to", "the value to write");
            step.hasValue = true;
            // The time scale is the one target whose value is checked while reading. Any other
            // target takes whatever JSON value is given, including null, lists and objects.
            step.value = isTimeScale(step.expr) ? Value(timeScale(c, to)) : toValue(to);
            break;
        }
        case Verb::Teleport:
            readTeleport(c, v, step);
            break;
        case Verb::Focus:
            step.focus = c.boolean("focus", main);
            break;
        case Verb::Expect:
            readExpect(c, v, step);
            break;
        case Verb::Dump:
            // One expression and a list of them end up in the same step.dumps, in file order, so
            // later code has a single form to handle.
            if (main.isArray()) {
                if (main.items.empty()) c.fail("\"dump\" lists no expression");
                for (const RawValue& e : main.items) step.dumps.push_back(c.expression("dump", e));
            } else {
                step.dumps.push_back(c.expression("dump", main));
            }
            break;
    }
}

// A step that waits for game time must fit kMaxStepFrames frames at the scenario's frame time.
void checkFrameBudget(const Checker& c, const StepSpec& step, double frameSeconds) {
    if (step.verb != Verb::Seconds && step.verb != Verb::Until) return;
    // Rounds up because a part of a frame still takes a whole one: 1.1 s at 0.25 s a frame is 4.4,
    // so 5 frames. The count stays a double, so a huge quotient is compared with the limit without
    // an overflowing cast.
    double frames = std::ceil(step.seconds / frameSeconds);
    if (frames <= static_cast<double>(kMaxStepFrames)) return;
    const char* key = step.verb == Verb::Seconds ? "seconds" : "within";
    c.fail(inQuotes(key) + ": " + numberText(step.seconds) + " s at a \"frame\" of " +
           numberText(frameSeconds) + " s is " + numberText(frames) +
           " frames; a step runs at most " + std::to_string(kMaxStepFrames));
}

StepSpec readStep(Checker& c, const RawValue& v, int index) {
    // The verb is not known yet, so messages up to the second atStep call carry the index alone.
    // This is why readStep takes the checker as non-const, unlike the other readers.
    c.atStep(index, "");
    if (!v.isObject()) c.fail("a step must be an object with one verb, got " + v.describe());
    const VerbInfo* info = nullptr;
    for (const auto& [key, value] : v.members) {
        for (const VerbInfo& verb : verbs()) {
            if (key != verb.name) continue;
            // The scan goes on after the first match, so a second verb is reported whichever order
            // the keys come in. Argument keys such as "to" or "is" match no row and are left for
            // onlyKeys.
            if (info)
                c.fail(inQuotes(info->name) + " and " + inQuotes(verb.name) +
                       " in one step; a step has exactly one verb");
            info = &verb;
        }
    }
    if (!info) {
        std::vector<const char*> names;
        for (const VerbInfo& verb : verbs()) names.push_back(verb.name);
        std::string keys;
        for (const auto& [key, value] : v.members)
            keys += (keys.empty() ? "" : ", ") + inQuotes(key);
        // Names the keys that were found, which makes a misspelt verb easy to spot, or says that
        // the step is empty.
        c.fail("no verb (" + (keys.empty() ? std::string("the step is empty") : "it has " + keys) +
               "); a step is one of " + joined(names));
    }
    c.atStep(index, info->name);
    std::vector<const char*> keys = info->keys;
    // Adds the verb to a copy of its keys, since the shared table must not change. Without it,
    // onlyKeys would refuse the verb's own key.
    keys.insert(keys.begin(), info->name);
    c.onlyKeys(v, keys, std::string("a \"") + info->name + "\" step");
    StepSpec step;
    step.index = index;
    step.verb = info->verb;
    step.verbName = info->name;
    readVerb(c, v, step);
    return step;
}

}  // namespace

// Returns a spec only when the whole file has passed; any problem leaves as ScenarioInvalid from
// the checker. Values are checked as they are read, and an absent optional key leaves its default
// in spec.
ScenarioSpec parseScenario(std::string_view json, const std::string& fileName) {
    RawValue root;
    Diagnostic error;
    Diagnostics warnings;
    Checker c(fileName);
    // The line and column are added only when the parser gives a line above 0; otherwise its
    // message stands alone.
    if (!parseJsonText(json, fileName, root, error, warnings)) {
        std::string at = error.line > 0 ? "line " + std::to_string(error.line) + ", column " +
                                              std::to_string(error.column) + ": "
                                        : "";
        c.fail(at + error.message);
    }
    // Any warning ends the parse, and only the first is reported. Past this point each object has
    // one value per key, which the lookups by name and readStep's search for a verb depend on.
    if (!warnings.empty()) {
        const Diagnostic& w = warnings.front();
        c.fail((w.pointer.empty() ? std::string() : w.pointer + ": ") + "a key given twice (" +
               w.found + "); give each key once");
    }
    if (!root.isObject())
        c.fail("a scenario is a JSON object with \"steps\", got " + root.describe());
    c.onlyKeys(root, {std::begin(kTopKeys), std::end(kTopKeys)}, "a scenario");

    ScenarioSpec spec;
    if (const RawValue* v = root.member("prefs")) readPrefs(c, *v, spec);
    if (const RawValue* v = root.member("selection")) readSelection(c, *v, spec);
    if (const RawValue* v = root.member("scene")) {
        // The JSON kind chooses the meaning: the text "3" is a scene named 3, while the number 3
        // is a build index. Only Type::Int counts as an index, so a value held as a float is
        // refused even when whole.
        if (v->isString()) {
            if (v->text.empty())
                c.fail("\"scene\" is empty: give a scene's name or its build index");
            spec.sceneByName = true;
            spec.sceneName = v->text;
        } else if (v->type == Type::Int && v->integer >= 0 && v->integer < 100000) {
            spec.sceneIndex = static_cast<int>(v->integer);
        } else {
            c.wrongKind("scene", "a scene name or build index", *v);
        }
    }
    if (const RawValue* v = root.member("about")) spec.about = c.text("about", *v);
    if (const RawValue* v = root.member("frame")) {
        // The first check refuses zero and negative values, the second very small ones.
        // checkFrameBudget divides by this number, so it must stay above zero.
        spec.frameSeconds = c.number("frame", *v, 0, false, kMaxFrameSeconds);
        if (spec.frameSeconds < kMinFrameSeconds)
            c.fail("\"frame\" must be at least " + numberText(kMinFrameSeconds) + " s, got " +
                   v->describe());
    }
    if (const RawValue* v = root.member("seed"))
        spec.seed = static_cast<std::uint64_t>(c.integer("seed", *v, 0));
    if (const RawValue* v = root.member("ads")) readAds(c, *v, spec);
    if (const RawValue* v = root.member("platform"))
        spec.platform = c.choice("platform", *v, {"android", "ios"}) == "ios"
                            ? Platform::Kind::Ios
                            : Platform::Kind::Android;
    if (const RawValue* v = root.member("screen")) readScreen(c, *v, spec);

    const RawValue* steps = root.member("steps");
    if (!steps) c.fail("missing \"steps\": the list of steps");
    if (!steps->isArray()) c.wrongKind("steps", "a list of steps", *steps);
    // Steps are read last because checkFrameBudget needs the final frameSeconds, wherever "frame"
    // stands in the file. An empty list is accepted and gives a scenario with no steps.
    for (std::size_t i = 0; i < steps->items.size(); ++i) {
        spec.steps.push_back(readStep(c, steps->items[i], static_cast<int>(i)));
        checkFrameBudget(c, spec.steps.back(), spec.frameSeconds);
    }
    return spec;
}

}  // namespace furrow::scenario
