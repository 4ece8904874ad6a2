// The scenario runner: sets the game up as the file says, plays its steps frame by frame and
// collects what failed.
#include "app/scenario/scenario.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <sstream>

#include "app/host.h"
#include "app/scenario/hooks.h"
#include "app/scenario/match.h"
#include "app/scenario/report.h"
#include "app/scenario/scenario_file.h"
#include "app/temp_dir.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/data/raw_value.h"
#include "engine/store/prefs.h"
#include "engine/store/sqlite_store.h"

namespace furrow {

namespace {

using namespace scenario;

// Runs one scenario from text to exit code. The command reads the file and installs signal
// handlers, the text is parsed into a spec, and a game host is built, seeded and started. A runner
// then plays the steps, feeding input and advancing the game one frame at a time, and adds failed
// steps and dumps to a shared report. The held pointer carries over from step to step. Seeding
// must come before the scene starts, and the host must be gone before its temporary folder is
// removed.
constexpr double kTimeEpsilon = 1e-9;
// With the frame that puts the finger down and the one that lifts it, a slide takes 5 + 2 = 7
// frames.
constexpr int kSlideMoveFrames = 5;
// Counts the moves after the first short one. A swipe takes 1 down, 1 short move, 6 moves and 1
// up, which is 9 frames.
constexpr int kSwipeMoveFrames = 6;
constexpr float kSwipeFirstMovePixels = 16.0f;

std::string inQuotes(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

// 16 MiB, or 16777216 bytes: the limit handed to the file reader.
constexpr std::size_t kMaxScenarioBytes = 16u << 20;

// Set by SIGINT or SIGTERM while `furrow scenario` plays; the runner stops at the next frame.
volatile std::sig_atomic_t stopSignal = 0;

// Does nothing but store the number, because very little else may be done inside a signal handler.
// The run notices it later, in stopIfSignalled.
extern "C" void onStopSignal(int signal) {
    stopSignal = signal;
}

// Thrown between frames once a stop signal came; unwinds the run so its folder is removed.
struct Stopped {};

// Called before each step and before each frame, so even steps that run no frames cannot delay a
// stop for long.
void stopIfSignalled() {
    if (stopSignal != 0) throw Stopped{};
}

// SIGINT and SIGTERM set stopSignal while it lives; the handlers before it come back after.
class StopSignals {
public:
    StopSignals() {
        // Cleared before the handlers go in. The other way round, a signal arriving in between
        // would be lost.
        stopSignal = 0;
        struct sigaction action {};
        action.sa_handler = onStopSignal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &oldInt_);
        sigaction(SIGTERM, &action, &oldTerm_);
    }
    ~StopSignals() {
        sigaction(SIGINT, &oldInt_, nullptr);
        sigaction(SIGTERM, &oldTerm_, nullptr);
    }
    // A copy would put the old handlers back a second time, possibly over newer ones.
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    struct sigaction oldInt_ {};
    struct sigaction oldTerm_ {};
};

// The same rule as the registry's: an int argument is a whole number that fits 32 bits.
bool argumentFits(Kind kind, const Value& v) {
    // For Int, 3.0 fits, while 3.5 and 2147483648 do not. NaN fails the floor test and infinity
    // fails the range test. Kinds without a case here cannot be passed by a call step; an
    // operation without an argument is handled by the caller.
    switch (kind) {
        case Kind::Int:
            return v.isNumber() && v.number() == std::floor(v.number()) &&
                   v.number() >= std::numeric_limits<std::int32_t>::min() &&
                   v.number() <= std::numeric_limits<std::int32_t>::max();
        case Kind::Float:
            return v.isNumber();
        case Kind::Text:
            return v.is<std::string>();
        case Kind::Bool:
            return v.is<bool>();
        default:
            return false;
    }
}

// Plays the steps of one spec against a started host. It holds references to everything it is
// given, so the spec, host, log and report must outlive it. A verb reports trouble by marking its
// result as failed, and the run goes on with the next step.
class Runner {
public:
    Runner(const ScenarioSpec& spec, GameHost& host, const LogCapture& log, ScenarioReport& report)
        : spec_(spec), host_(host), world_(host.world()), log_(log), report_(report) {}

    void run() {
        for (const StepSpec& step : spec_.steps) {
            stopIfSignalled();
            ScenarioStepResult r;
            r.index = step.index;
            r.step = step.verbName;
            r.ok = true;
            // Steps without an expression, such as frames, leave this empty and the report then
            // omits it.
            if (!step.expr.text.empty()) r.expr = step.expr.text;
            try {
                runStep(step, r);
            } catch (const std::exception& e) {
                // Only what escapes the engine's own error boundary lands here.
                fail(r, std::string("the game stopped this step: ") + e.what());
            }
            // Passed steps are dropped here. play() relies on that: it takes an empty list as
            // success. Stopped is not a std::exception, so it passes the catch above and ends the
            // whole run.
            if (!r.ok) report_.steps.push_back(std::move(r));
        }
    }

private:
    // Built anew for each evaluation and pointing at the captured lines, so the log root sees what
    // was logged up to now.
    EvalContext context() const { return {world_, &log_.lines()}; }

    // ---- frames and input ----

    // One frame; the held pointer (if any) stays down where it is.
    void frame() {
        // A held finger has to be reported in each frame, or the touch list would be empty while
        // setPointer still says the pointer is down.
        std::vector<Touch> touches;
        if (pointerHeld_) touches.push_back({0, TouchPhase::Stationary, pointer_, {0.0f, 0.0f}});
        feed(std::move(touches));
    }

    // One frame with the pointer (finger 0) in this phase at pos.
    void pointerFrame(glm::vec2 pos, TouchPhase phase) {
        // Must be taken before pointer_ is overwritten below. A finger that was not down has no
        // earlier place to measure from, so its delta is zero.
        glm::vec2 delta = pointerHeld_ ? pos - pointer_ : glm::vec2(0.0f);
        // A move over no distance is reported as a resting finger, which happens when a slider
        // already shows the wanted value.
        if (phase == TouchPhase::Moved && delta == glm::vec2(0.0f)) phase = TouchPhase::Stationary;
        pointer_ = pos;
        // Updated before feed(), which passes the new state on. On the frame that lifts the finger
        // the touch says Ended and the pointer is already up.
        pointerHeld_ = phase != TouchPhase::Ended && phase != TouchPhase::Cancelled;
        feed({{0, phase, pos, delta}});
    }

    // The one way a frame is run. Input has to be complete before stepFrame(), since the game
    // reads it during that frame. beginFrame() comes first so that the setters fill the new
    // frame's input.
    void feed(std::vector<Touch> touches) {
        stopIfSignalled();
        Input& in = world_.input();
        in.beginFrame();
        in.setTouches(std::move(touches));
        in.setPointer(pointer_, pointerHeld_);
        host_.stepFrame();
    }

    enum class Wait { Done, TimedOut, Stalled };

    // Runs frames until done() holds (checked before each frame) or `seconds` of game time pass.
    // Gives up when game time hardly moves (time scale 0): see scenario.h.
    Wait waitFor(double seconds, const std::function<bool()>& done) {
        // Held by reference, because the loop below needs to see the clock that frame() moves on.
        const Time& t = world_.time();
        double start = t.time, unscaledStart = t.unscaledTime;
        // A wait of 2 s may take 80 s of unscaled time. At time scale 0.5 it needs 4 s and
        // succeeds. At scale 0 game time stands still and the loop would never end without this
        // limit.
        double unscaledLimit = 10.0 * seconds + 60.0;
        while (true) {
            // Tested before the time limit, so a condition that is already true costs no frame,
            // and one that turns true in the last frame still counts.
            if (done && done()) return Wait::Done;
            // Summed frame times can fall just short of the target: 0.1 added ten times gives
            // 0.9999999999999999. Without the epsilon such a wait would run one frame too many.
            // With no condition to meet, reaching the time is the success.
            if (t.time - start + kTimeEpsilon >= seconds) return done ? Wait::TimedOut : Wait::Done;
            if (t.unscaledTime - unscaledStart >= unscaledLimit) return Wait::Stalled;
            frame();
        }
    }

    std::string stalledMessage(double seconds, double start) const {
        // Repeats the limit formula from waitFor(), so the two have to be changed together.
        std::ostringstream m;
        m << "game time moved " << (world_.time().time - start) << " of " << seconds << " s while "
          << (10.0 * seconds + 60.0) << " s of frames ran (time scale " << world_.time().timeScale
          << "; use frames)";
        return m.str();
    }

    // ---- results ----

    static void fail(ScenarioStepResult& r, std::string message) {
        // Sets the message but leaves expected and found alone, so a verb can fill those in
        // separately.
        r.ok = false;
        r.message = std::move(message);
    }
    static void found(ScenarioStepResult& r, const Value& v) {
        r.hasFound = true;
        // Frozen at once: the report is written after the host is gone, when a reference could no
        // longer be resolved.
        r.found = frozen(v);
    }
    static void expected(ScenarioStepResult& r, const StepSpec& s) {
        r.hasExpected = true;
        r.expected = s.value;
        r.check = s.check;
        r.tol = s.tol;
    }

    // The expression's value, or none with the step failed and "error: ..." as found.
    std::optional<Value> read(const Expr& e, ScenarioStepResult& r) {
        // Callers return at once on nullopt, as the failure is already recorded. Other exceptions
        // pass through to run().
        try {
            return evaluate(e, context());
        } catch (const ExprError& x) {
            r.ok = false;
            found(r, std::string("error: ") + x.what());
            return std::nullopt;
        }
    }

    // ---- verbs ----

    void runStep(const StepSpec& s, ScenarioStepResult& r) {
        switch (s.verb) {
            case Verb::Frames:
                // Zero frames is a step that does nothing.
                for (std::int64_t i = 0; i < s.frames; ++i) frame();
                return;
            case Verb::Seconds: {
                double start = world_.time().time;
                // With no condition waitFor() cannot time out, so Stalled is its one failure.
                if (waitFor(s.seconds, nullptr) == Wait::Stalled)
                    fail(r, stalledMessage(s.seconds, start));
                return;
            }
            case Verb::Until:
                return until(s, r);
            case Verb::Call:
                return call(s, r);
            case Verb::Click:
            case Verb::Press:
            case Verb::Release:
                return pointAt(s, r);
            case Verb::Slide:
                return slide(s, r);
            case Verb::Swipe:
                return swipe(s, r);
            case Verb::Touches:
                // These touches go in as written and do not change pointer_ or pointerHeld_. A
                // press made earlier still counts as held afterwards.
                for (const auto& touches : s.touches) feed(touches);
                return;
            case Verb::Set:
                return set(s, r);
            case Verb::Teleport:
                return teleport(s, r);
            case Verb::Focus:
                world_.setFocus(s.focus);
                return;
            case Verb::Expect:
                return expect(s, r);
            case Verb::Dump:
                return dump(s);
        }
    }

    // Evaluates before each frame and keeps the last result for the report. An expression error
    // counts as "not yet", so a step can wait for an object that does not exist at first. If time
    // runs out, the last value or the last error shows why.
    void until(const StepSpec& s, ScenarioStepResult& r) {
        Value last;
        double start = world_.time().time;
        Wait w = waitFor(s.seconds, [&] {
            try {
                last = evaluate(s.expr, context());
                return valuesMatch(last, s.value);
            } catch (const ExprError& x) {
                last = std::string("error: ") + x.what();
                return false;
            }
        });
        // Success leaves expected and found unset, as run() drops the result anyway.
        if (w == Wait::Done) return;
        r.ok = false;
        expected(r, s);
        found(r, last);
        r.message = w == Wait::Stalled
                        ? stalledMessage(s.seconds, start)
                        : "not reached within " + jsonNumber(s.seconds) + " s of game time";
    }

    // Finds the component to call, checks the operation and its argument, then makes the call.
    // Checking first gives a message that names the mistake, where the call itself would end up in
    // the engine's list of errors.
    void call(const StepSpec& s, ScenarioStepResult& r) {
        std::optional<Value> target = read(s.expr, r);
        if (!target) return;
        Component* c = nullptr;
        if (target->is<ComponentRef>()) c = detail::resolveComponent(target->as<ComponentRef>().id);
        if (SceneObject* o = target->is<ObjectRef>() ? objectOf(*target) : nullptr) {
            // An object stands for its first component that has the operation; testing c first
            // keeps later ones from replacing it.
            for (const auto& each : o->components())
                if (!c && each->type() && each->type()->operation(s.operation)) c = each.get();
            if (!c)
                return fail(
                    r, o->path() + " has no component with an operation " + inQuotes(s.operation));
        }
        // Catches plain values such as numbers, and component references whose target has been
        // destroyed, which jsonOf prints as null.
        if (!c) return fail(r, s.expr.text + " is " + jsonOf(*target) + ", not a live behaviour");
        // Repeats the lookup because an expression that names a component directly has not been
        // tested for the operation yet.
        const OperationInfo* op = c->type() ? c->type()->operation(s.operation) : nullptr;
        if (!op) {
            std::string names;
            if (c->type())
                for (const OperationInfo& o : c->type()->operations)
                    names += (names.empty() ? "" : ", ") + o.name;
            return fail(r, c->describe() + " has no public operation " + inQuotes(s.operation) +
                               " (it has " + (names.empty() ? "none" : names) + ")");
        }
        // A missing "arg" becomes none, which is right for an operation that takes nothing and
        // fails the kind check for the others.
        Value arg = s.hasValue ? s.value : Value();
        if (op->arg == Kind::None && !arg.isNone())
            return fail(r, inQuotes(s.operation) + " takes no argument");
        if (op->arg != Kind::None && !argumentFits(op->arg, arg))
            return fail(
                r,
                inQuotes(s.operation) + " needs an \"arg\" of kind " + kindName(op->arg) +
                    ", got " + jsonOf(arg) +
                    (op->arg == Kind::Int && arg.isNumber() ? ", which does not fit 32 bits" : ""));
        // As a scene binding does: inside the error boundary, which records what the call throws.
        world_.guard("scenario call", c, [&] { callOperation(*c, s.operation, arg); });
    }

    // The screen point of the element the step's expression names, or none with the step failed.
    std::optional<glm::vec2> screenPoint(const StepSpec& s, ScenarioStepResult& r) {
        // The hook is tested before the expression, so a build without the UI module says so and
        // does not blame the target.
        const auto& hook = scenarioHooks().screenPointOf;
        if (!hook) {
            fail(r, s.verbName + " needs the UI module (no screen point hook in this build)");
            return std::nullopt;
        }
        std::optional<Value> target = read(s.expr, r);
        if (!target) return std::nullopt;
        if (!objectOf(*target)) {
            fail(r, s.expr.text + " is " + jsonOf(*target) + ", not a scene object");
            return std::nullopt;
        }
        try {
            // The hook has two ways to say no: an empty result gets the general message below, and
            // an exception supplies its own reason.
            if (auto p = hook(*target, world_)) return p;
            fail(r, s.expr.text + " has no point on the screen");
        } catch (const std::exception& e) {
            fail(r, s.expr.text + ": " + e.what());
        }
        return std::nullopt;
    }

    void pointAt(const StepSpec& s, ScenarioStepResult& r) {
        // Both checks come before the target is read. A wrong order of press and release therefore
        // fails without sending any input.
        if (s.verb == Verb::Release && !pointerHeld_)
            return fail(r, "the pointer is not held (release follows a press)");
        if (s.verb != Verb::Release && pointerHeld_)
            return fail(r, "the pointer is still held from a press; release it first");
        // A release is aimed at its own target, which need not be the pressed one. Pressed at (10,
        // 10) and released at (40, 10), the Ended touch carries a delta of (30, 0).
        std::optional<glm::vec2> p = screenPoint(s, r);
        if (!p) return;
        // A click passes both tests and takes two frames, down and up at the same point. A press
        // takes just the first and a release just the second. The point is not looked up again
        // between the two frames of a click.
        if (s.verb != Verb::Release) pointerFrame(*p, TouchPhase::Began);
        if (s.verb != Verb::Press) pointerFrame(*p, TouchPhase::Ended);
    }

    // Drags from where the slider's present value sits to where the wanted value sits. The value
    // itself is never written: the game has to change it in answer to the touches.
    void slide(const StepSpec& s, ScenarioStepResult& r) {
        const auto& hook = scenarioHooks().sliderPointFor;
        if (!hook) return fail(r, "slide needs the UI module (no slider hook in this build)");
        if (pointerHeld_)
            return fail(r, "the pointer is still held from a press; release it first");
        std::optional<Value> slider = read(s.expr, r);
        if (!slider) return;
        if (!objectOf(*slider))
            return fail(r, s.expr.text + " is " + jsonOf(*slider) + ", not a slider");
        // Works on a copy, to which ".value" is added as one more walk. The step's own expression
        // stays as it was for the messages.
        Expr valueExpr = s.expr;
        valueExpr.walks.push_back({Walk::Kind::Member, "value", 0, s.expr.text.size()});
        std::optional<Value> current = read(valueExpr, r);
        if (!current) return;
        if (!current->isNumber())
            return fail(r, s.expr.text + ".value is " + jsonOf(*current) + ", not a number");
        std::optional<glm::vec2> from, to;
        try {
            // Both points are worked out before the finger goes down, so a failure here cannot
            // leave the pointer held for the steps that follow.
            from = hook(*slider, current->number(), world_);
            to = hook(*slider, s.value.number(), world_);
        } catch (const std::exception& e) {
            return fail(r, s.expr.text + ": " + e.what());
        }
        if (!from || !to) return fail(r, s.expr.text + " is not a slider on the screen");
        pointerFrame(*from, TouchPhase::Began);
        // From x = 100 to x = 200 the moves land on 120, 140, 160, 180 and 200. The finger then
        // lifts at 200 without moving further.
        for (int i = 1; i <= kSlideMoveFrames; ++i)
            pointerFrame(*from + (*to - *from) * (float(i) / kSlideMoveFrames), TouchPhase::Moved);
        pointerFrame(*to, TouchPhase::Ended);
    }

    void swipe(const StepSpec& s, ScenarioStepResult& r) {
        if (pointerHeld_)
            return fail(r, "the pointer is still held from a press; release it first");
        std::optional<glm::vec2> start = screenPoint(s, r);
        if (!start) return;
        // For a direction of (1, 0) and 100 pixels the swipe ends 100 pixels to the right of its
        // start.
        glm::vec2 end = *start + s.direction * static_cast<float>(s.pixels);
        pointerFrame(*start, TouchPhase::Began);
        // The first move only just passes a swipe detector's threshold, so the swipe starts
        // while the finger is still over what it landed on, as a real finger's would.
        float first = std::min(static_cast<float>(s.pixels), kSwipeFirstMovePixels);
        // With 100 pixels the first move covers 16 and the next six cover 14 each: 30, 44, and so
        // on up to 100. With 16 pixels or fewer this is already the end, and the six moves turn
        // into resting frames.
        glm::vec2 from = *start + s.direction * first;
        pointerFrame(from, TouchPhase::Moved);
        for (int i = 1; i <= kSwipeMoveFrames; ++i)
            pointerFrame(from + (end - from) * (float(i) / kSwipeMoveFrames), TouchPhase::Moved);
        pointerFrame(end, TouchPhase::Ended);
    }

    void set(const StepSpec& s, ScenarioStepResult& r) {
        // A refused write is reported through the message alone. No frame runs here, so the game
        // reacts to the new value in a later step.
        try {
            assign(s.expr, s.value, context());
        } catch (const ExprError& e) {
            fail(r, e.what());
        }
    }

    void teleport(const StepSpec& s, ScenarioStepResult& r) {
        std::optional<Value> what = read(s.expr, r);
        if (!what) return;
        SceneObject* o = objectOf(*what);
        if (!o) return fail(r, s.expr.text + " is " + jsonOf(*what) + ", not a scene object");
        glm::vec3 position = s.toPosition;
        // A bare position keeps the object's own rotation. A target object supplies both position
        // and rotation, which replaces this value below.
        glm::quat rotation = o->transform().rotation();
        if (s.toIsExpr) {
            std::optional<Value> to = read(s.toExpr, r);
            if (!to) return;
            SceneObject* target = objectOf(*to);
            if (!target)
                return fail(r, s.toExpr.text + " is " + jsonOf(*to) + ", not a scene object");
            position = target->transform().position();
            rotation = target->transform().rotation();
        }
        const auto& hook = scenarioHooks().teleport;
        try {
            // The hook goes first so that a rigid body moves along with its object. If it is not
            // installed or returns false, the Transform is moved directly.
            if (hook && hook(*what, position, rotation, world_)) return;
            o->transform().setPositionAndRotation(position, rotation);
        } catch (const std::exception& e) {
            fail(r, s.expr.text + ": " + e.what());
        }
    }

    void expect(const StepSpec& s, ScenarioStepResult& r) {
        // Recorded before the read, so a step whose expression fails still shows what was wanted
        // beside the error.
        expected(r, s);
        std::optional<Value> v = read(s.expr, r);
        if (!v) return;
        found(r, *v);
        if (s.check == "is") r.ok = valuesMatch(*v, s.value);
        if (s.check == "not") r.ok = !valuesMatch(*v, s.value);
        if (s.check == "near") {
            r.ok = valuesNear(*v, s.value, s.tol);
        }
        if (s.check == "contains" || s.check == "excludes") {
            // NotAContainer equals neither Yes nor No, so both checks fail on it. Without that
            // third answer, "excludes" would pass on a plain number.
            Holding h = holds(*v, s.value);
            r.ok = h == (s.check == "contains" ? Holding::Yes : Holding::No);
            if (h == Holding::NotAContainer)
                r.message = s.check + " needs a list, or a text and a text to look for";
        }
    }

    // An expression that cannot be evaluated puts its error in its own dump. The step does not
    // fail, and the remaining expressions are still dumped. Values are frozen here, so they show
    // the state at this step.
    void dump(const StepSpec& s) {
        for (const Expr& e : s.dumps) {
            ScenarioDump d;
            d.index = s.index;
            d.expr = e.text;
            try {
                d.value = frozen(evaluate(e, context()));
            } catch (const ExprError& x) {
                d.error = x.what();
            }
            report_.dumps.push_back(std::move(d));
        }
    }

    const ScenarioSpec& spec_;
    GameHost& host_;
    World& world_;
    const LogCapture& log_;
    ScenarioReport& report_;
    // Keeps the last position after the finger lifts, since feed() sends it in each frame.
    glm::vec2 pointer_{0.0f};
    // True from a press until its release, across steps. Click, press, slide and swipe refuse to
    // start while it is set.
    bool pointerHeld_ = false;
};

// ---- start-up ----

void invalid(ScenarioReport& report, std::string message) {
    // Sets the exit code, the flag and the text together. Callers return straight afterwards, so
    // that nothing overwrites them.
    report.exitCode = scenario_exit::kInvalid;
    report.ok = false;
    report.invalid = std::move(message);
}

// Seeds the saved keys and the selection; false with the report marked invalid when a selection
// cannot be set in this build.
bool seed(const ScenarioSpec& spec, const std::string& file, ScenarioReport& report) {
    // Runs between building the host and starting the scene, so that the scene's own start-up code
    // finds these values in place.
    for (const PrefSeed& p : spec.prefs) {
        if (p.isFloat)
            prefs().setFloat(p.key, p.floatValue);
        else
            prefs().setInt(p.key, p.intValue);
    }
    std::pair<const char*, std::optional<std::int64_t>> selection[] = {
        {"selection.selectedTractor", spec.selectedTractor},
        {"selection.selectedLevel", spec.selectedLevel}};
    for (const auto& [name, value] : selection) {
        const Registry::Global* g = registry().global(name);
        if (!g || !g->set) {
            // A build without the global is a problem only if the file asks for a selection.
            if (!value) continue;
            invalid(report, file + ": \"selection\": this build has no writable " + inQuotes(name));
            return false;
        }
        try {
            // A selection the file leaves out is set to 0, so the run does not depend on what was
            // selected before.
            g->set(Value(value.value_or(0)));
        } catch (const std::exception& e) {
            invalid(report, file + ": \"selection\": " + e.what());
            return false;
        }
    }
    return true;
}

void configureAds(const ScenarioSpec& spec, World& world) {
    const auto& hook = scenarioHooks().configureAds;
    // Called even if the file has no "ads" part, with the values the spec then holds. The log line
    // is for files that ask for ads in a build that cannot provide them.
    if (hook) return hook(spec.rewarded, spec.adsDelay, world);
    if (spec.hasAds) logLine("scenario: \"ads\" is ignored: the ad service is not in this build");
}

// Whether the scenario means to provoke errors: an expect step looks at the `errors` root.
bool readsErrors(const ScenarioSpec& spec) {
    // Looks at the steps as written, not as played, and at the root alone: an "expect" on
    // errors.count qualifies, an "until" or "dump" does not.
    return std::any_of(spec.steps.begin(), spec.steps.end(), [](const StepSpec& s) {
        return s.verb == Verb::Expect && !s.expr.call && s.expr.root == "errors";
    });
}

void play(const ScenarioSpec& spec, const ScenarioOptions& options, ScenarioReport& report) {
    // Declared first so that it outlives the host: it captures start-up and shutdown, and the
    // runner reads its lines for the log root.
    LogCapture log;
    // Declared before def and the host. Locals are destroyed in reverse order, so an early return
    // or a Stopped exception also closes the store before the folder is removed.
    std::unique_ptr<TempDir> temp;
    GameHostDef def;
    if (options.dataDir.empty()) {
        temp = std::make_unique<TempDir>("furrow-scenario");  // this run's settings
        // With an empty path no store is set here and def keeps its own default.
        if (!temp->path().empty()) def.store = std::make_unique<SqliteStore>(temp->path());
    } else {
        def.dataDir = options.dataDir;
    }
    if (!options.assetsDir.empty()) def.assetsDir = options.assetsDir;
    def.frameSeconds = spec.frameSeconds;
    def.seed = spec.seed;
    def.platform = spec.platform;
    def.screenWidth = spec.screenWidth;
    def.screenHeight = spec.screenHeight;
    def.checkNeeds = true;
    // Comes last, so the caller can replace any of the settings made above.
    if (options.configureHost) options.configureHost(def);
    {
        // The block ends the host's life before temp.reset() below.
        GameHost host(std::move(def));
        if (!host.ok()) return invalid(report, host.error().message);
        if (!seed(spec, options.fileName, report)) return;
        configureAds(spec, host.world());
        bool started =
            spec.sceneByName ? host.startScene(spec.sceneName) : host.startScene(spec.sceneIndex);
        if (!started)
            return invalid(report, options.fileName + ": \"scene\": " + host.error().message);
        // Copied now so that a report marked invalid just below still carries the errors from
        // start-up.
        for (const CaughtError& e : host.world().caughtErrors()) report.errors.push_back(e.message);
        if (!host.startupProblems().empty()) {
            std::string first = host.startupProblems().front();
            // Three problems read as the first one followed by "(and 2 more)".
            std::size_t more = host.startupProblems().size() - 1;
            return invalid(report, "the scene data failed validation: " + first +
                                       (more ? " (and " + std::to_string(more) + " more)" : ""));
        }
        Runner(spec, host, log, report).run();
        // The loop below copies the world's whole list again, so the start-up errors copied
        // earlier are dropped to keep them from appearing twice.
        report.errors.clear();
        for (const CaughtError& e : host.world().caughtErrors()) report.errors.push_back(e.message);
    }
    // The host closed the store on its way out; the temporary folder goes now.
    temp.reset();
    // Caught errors fail the run unless some "expect" step looks at them. That lets a scenario
    // provoke errors on purpose, while one that ignores them cannot pass unnoticed.
    if (!report.errors.empty() && !readsErrors(spec))
        report.unexpectedErrors = "the engine's error boundary caught " +
                                  std::to_string(report.errors.size()) +
                                  (report.errors.size() == 1 ? " error" : " errors") +
                                  " and no \"expect\" step reads \"errors\"";
    // Reached after a complete run; the invalid cases have returned with their own exit code.
    report.ok = report.steps.empty() && report.unexpectedErrors.empty();
    report.exitCode = report.ok ? scenario_exit::kPassed : scenario_exit::kFailed;
}

}  // namespace

ScenarioReport runScenario(std::string_view json, const ScenarioOptions& options) {
    // Done before parsing and before the host is built, so both find the types registered.
    registerAllTypes();
    ScenarioReport report;
    ScenarioSpec spec;
    try {
        spec = parseScenario(json, options.fileName);
    } catch (const ScenarioInvalid& e) {
        // A file that cannot be parsed gives a normal report marked invalid; no host is built for
        // it.
        invalid(report, e.what());
        return report;
    }
    report.about = spec.about;
    play(spec, options, report);
    return report;
}

int runScenarioCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const char* usage =
        "usage: furrow scenario FILE [--data-dir DIR] [--assets DIR] | furrow scenario --types\n";
    std::string file, dataDir, assetsDir;
    bool types = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--types") {
            // Handled after the loop, so an unexpected argument is still refused. Otherwise the
            // listing wins, even when a file is named too.
            types = true;
        } else if (args[i] == "--data-dir" && i + 1 < args.size()) {
            // An option in last place has no value to take, so it falls through to the error
            // below. So does a second file name.
            dataDir = args[++i];
        } else if (args[i] == "--assets" && i + 1 < args.size()) {
            assetsDir = args[++i];
        } else if (!args[i].empty() && args[i][0] != '-' && file.empty()) {
            file = args[i];
        } else {
            err << "furrow scenario: unexpected argument " << inQuotes(args[i]) << "\n" << usage;
            return scenario_exit::kInvalid;
        }
    }
    if (types) {
        registerAllTypes();
        out << typesListing();
        return scenario_exit::kPassed;
    }
    if (file.empty()) {
        err << usage;
        return scenario_exit::kInvalid;
    }
    std::string text, problem;
    if (!readRegularFile(file, kMaxScenarioBytes, text, problem)) {
        err << "furrow scenario: cannot read " << inQuotes(file) << ": " << problem << "\n";
        return scenario_exit::kInvalid;
    }
    ScenarioOptions options;
    options.fileName = file;
    options.dataDir = dataDir;
    options.assetsDir = assetsDir;
    ScenarioReport report;
    {
        // Lives in this inner block so that the former handlers are back before the signal is
        // raised again below.
        StopSignals signals;
        try {
            report = runScenario(text, options);
        } catch (const Stopped&) {
            // Unwound past the host and the temporary folder: nothing of the run is left.
        }
    }
    // Checks the flag, not whether Stopped was thrown. A signal that arrives after the last frame
    // is thus honoured too, and no report is printed.
    if (int signal = stopSignal) {
        err << "furrow scenario: stopped by signal " << signal << "\n";
        // The default action is restored and the signal raised again, so that the parent process
        // sees a death by signal. Should raise() return, the code follows the shell's convention:
        // SIGINT is 2, which gives 130.
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return 128 + signal;
    }
    // The JSON goes to out and the plain messages to err, so the output can be parsed even for an
    // invalid or failed scenario.
    out << reportJson(report);
    if (!report.invalid.empty()) err << "furrow scenario: " << report.invalid << "\n";
    if (!report.unexpectedErrors.empty())
        err << "furrow scenario: " << report.unexpectedErrors << "\n";
    return report.exitCode;
}

}  // namespace furrow
