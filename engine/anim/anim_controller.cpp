// Reading animator controller files into AnimatorController, skipping and reporting bad pieces.
#include "engine/anim/anim_controller.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "engine/data/raw_value.h"

namespace furrow {

// Samples keyframe tracks, looks up states and parameters by name, and turns parsed JSON into an
// AnimatorController. Loading reads the file, then Reader walks the JSON and writes straight into
// the controller, adding a Diagnostic to its problems for each piece it refuses. Parameters and
// states are read before the default state and the transitions, whose names are resolved against
// them. A root that is no object, or a missing or wrong format, ends the read with nothing but
// that problem.
glm::vec3 AnimTrack::sample(float time) const {
    if (keys.empty()) return glm::vec3(0.0f);
    if (time <= keys.front().time) return keys.front().value;
    if (time >= keys.back().time) return keys.back().value;
    // The early returns leave a time strictly between the first and last key times, so a later key
    // exists and has one before it. Where keys share a time the later one becomes `a`: with keys
    // at 0, 1, 1 and 2, time 1 starts from the third key, which lets a track jump.
    auto next = std::upper_bound(keys.begin(), keys.end(), time,
                                 [](float t, const Keyframe& k) { return t < k.time; });
    const Keyframe& b = *next;
    const Keyframe& a = *(next - 1);
    float span = b.time - a.time;
    // Share of the way from `a` to `b`: keys at 0 s with value 0 and at 2 s with value 10 give t =
    // 0.25 and a value of 2.5 at 0.5 s.
    float t = span > 0.0f ? (time - a.time) / span : 1.0f;
    return a.value + (b.value - a.value) * t;
}

// A linear search in file order. Names are unique among the states Reader keeps, because readState
// asks here first and refuses a name already found.
int AnimatorController::stateIndex(std::string_view name) const {
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return static_cast<int>(i);
    return -1;
}

int AnimatorController::parameterIndex(std::string_view name) const {
    for (std::size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].first == name) return static_cast<int>(i);
    return -1;
}

namespace {

class Reader {
public:
    Reader(AnimatorController& out, std::string display) : out_(out), file_(std::move(display)) {}

    void read(const RawValue& root) {
        if (!root.isObject()) return report(data_errc::kBadKind, "", "an object", root, "");
        const RawValue* format = root.member("format");
        if (!format)
            return report(data_errc::kMissingField, "",
                          "\"format\": \"" + std::string(kAnimFormat) + "\"", "nothing",
                          "the file does not say its format");
        if (!format->isString() || format->text != kAnimFormat)
            return report(data_errc::kBadFormat, "/format", kAnimFormat, *format, "");
        checkKeys(root, "", {"format", "parameters", "defaultState", "states", "transitions"});
        if (const RawValue* p = root.member("parameters")) readParameters(*p);
        if (const RawValue* s = root.member("states")) readStates(*s);
        // Called even when the key is absent, so that a file without it still gets its first state
        // as the default.
        readDefault(root.member("defaultState"));
        // Must stay last: both ends name states and the conditions name parameters, so if read
        // earlier those names would be reported as unknown.
        if (const RawValue* t = root.member("transitions")) readTransitions(*t);
    }

private:
    void report(const char* code, const std::string& pointer, std::string expected,
                std::string found, std::string message) {
        Diagnostic d;
        d.code = code;
        d.file = file_;
        d.pointer = pointer;
        d.expected = std::move(expected);
        d.found = std::move(found);
        d.message = message.empty() ? "expects " + d.expected + ", got " + d.found : message;
        out_.problems.push_back(std::move(d));
    }
    void report(const char* code, const std::string& pointer, std::string expected,
                const RawValue& found, std::string message) {
        report(code, pointer, std::move(expected), found.describe(), std::move(message));
    }

    // Reports keys outside `known` but leaves the object in use, so a misspelt optional key costs
    // its value and not the whole piece.
    void checkKeys(const RawValue& obj, const std::string& at,
                   std::initializer_list<const char*> known) {
        for (const auto& [key, value] : obj.members) {
            bool ok = std::any_of(known.begin(), known.end(),
                                  [&name = key](const char* k) { return name == k; });
            if (!ok)
                report(data_errc::kUnknownField, childPointer(at, key), "a known key",
                       "\"" + key + "\"", "unknown key \"" + key + "\" (ignored)");
        }
    }

    // Reads an optional number. An absent value counts as success and leaves `out` as it was, so
    // callers put the default there first. A value of the wrong kind, not finite or below
    // `minimum` is reported and also leaves `out` alone; false lets the caller drop the piece.
    // boolean() follows the same contract.
    bool number(const RawValue* v, const std::string& at, float& out, float minimum) {
        if (!v) return true;
        if (!v->isNumber() || !std::isfinite(v->number()) || v->number() < minimum) {
            report(data_errc::kBadKind, at, "a number of at least " + std::to_string(minimum), *v,
                   "");
            return false;
        }
        out = static_cast<float>(v->number());
        return true;
    }

    bool boolean(const RawValue* v, const std::string& at, bool& out) {
        if (!v) return true;
        if (!v->isBool()) {
            report(data_errc::kBadKind, at, "true or false", *v, "");
            return false;
        }
        out = v->boolean;
        return true;
    }

    void readParameters(const RawValue& params) {
        if (!params.isObject())
            return report(data_errc::kBadKind, "/parameters", "an object of bools", params, "");
        for (const auto& [name, value] : params.members) {
            bool initial = false;
            // A parameter without a bool value is left out, not set to false, so a transition that
            // names it is later dropped as well.
            if (!boolean(&value, childPointer("/parameters", name), initial)) continue;
            out_.parameters.emplace_back(name, initial);
        }
    }

    void readStates(const RawValue& states) {
        if (!states.isArray())
            return report(data_errc::kBadKind, "/states", "a list of states", states, "");
        // Pointers give the position in the file, which differs from the index in out_.states once
        // a state is left out: if item 0 is refused, item 1 becomes state 0.
        for (std::size_t i = 0; i < states.items.size(); ++i)
            readState(states.items[i], childPointer("/states", i));
    }

    // A missing, empty or repeated name rejects the whole state. Other bad fields are reported and
    // the state is still added with what remains.
    void readState(const RawValue& s, const std::string& at) {
        if (!s.isObject()) return report(data_errc::kBadKind, at, "a state object", s, "");
        checkKeys(s, at, {"name", "length", "loop", "speed", "tracks", "events"});
        const RawValue* name = s.member("name");
        if (!name || !name->isString() || name->text.empty())
            return report(data_errc::kMissingField, childPointer(at, "name"), "a state name",
                          name ? name->describe() : "nothing", "");
        if (out_.stateIndex(name->text) >= 0)
            return report(data_errc::kDuplicateKey, childPointer(at, "name"), "a new state name",
                          "\"" + name->text + "\"",
                          "a second state \"" + name->text + "\" (left out)");
        AnimState state;
        state.name = name->text;
        if (const RawValue* tracks = s.member("tracks"))
            readTracks(*tracks, childPointer(at, "tracks"), state);
        if (const RawValue* events = s.member("events"))
            readEvents(*events, childPointer(at, "events"), state);
        // The derived length is the latest key or event time: tracks ending at 1.0 and 1.2 with an
        // event at 1.5 give 1.5. keys.back() needs no check for empty, because readTrack accepts
        // no track without keys.
        for (const AnimTrack& t : state.tracks)
            state.length = std::max(state.length, t.keys.back().time);
        for (const AnimEvent& e : state.events) state.length = std::max(state.length, e.time);
        // Must follow the derivation, which it overrides even downwards: a length of 1.0 in the
        // file replaces a derived 1.5. Absent or bad, it leaves the derived value.
        number(s.member("length"), childPointer(at, "length"), state.length, 0.0f);
        number(s.member("speed"), childPointer(at, "speed"), state.speed, 0.0f);
        boolean(s.member("loop"), childPointer(at, "loop"), state.loop);
        out_.states.push_back(std::move(state));
    }

    void readTracks(const RawValue& tracks, const std::string& at, AnimState& state) {
        if (!tracks.isArray())
            return report(data_errc::kBadKind, at, "a list of tracks", tracks, "");
        for (std::size_t i = 0; i < tracks.items.size(); ++i) {
            AnimTrack track;
            if (readTrack(tracks.items[i], childPointer(at, i), track))
                state.tracks.push_back(std::move(track));
        }
    }

    bool readTrack(const RawValue& t, const std::string& at, AnimTrack& track) {
        if (!t.isObject()) {
            report(data_errc::kBadKind, at, "a track object", t, "");
            return false;
        }
        checkKeys(t, at, {"path", "property", "keys"});
        // No path leaves the empty string, the animator's own object. A path of the wrong kind
        // rejects the track, since falling back to that object would animate the wrong one.
        if (const RawValue* path = t.member("path")) {
            if (!path->isString()) {
                report(data_errc::kBadKind, childPointer(at, "path"), "a child path", *path, "");
                return false;
            }
            track.path = path->text;
        }
        const RawValue* prop = t.member("property");
        // A missing or non-string property becomes empty text, matches no name and reaches the
        // last branch, where `prop` picks the error code.
        std::string p = prop && prop->isString() ? prop->text : "";
        if (p == "position")
            track.property = TrackProperty::Position;
        else if (p == "rotation")
            track.property = TrackProperty::Rotation;
        else if (p == "scale")
            track.property = TrackProperty::Scale;
        else {
            report(prop ? data_errc::kBadKind : data_errc::kMissingField,
                   childPointer(at, "property"), "\"position\", \"rotation\" or \"scale\"",
                   prop ? prop->describe() : "nothing", "");
            return false;
        }
        return readKeys(t.member("keys"), childPointer(at, "keys"), track);
    }

    // Checks the order of the keys as it adds them and does not sort. One bad key refuses the
    // track, and readTracks discards what was added by then. On success there is at least one key
    // and times do not decrease, which sample() and the length in readState rely on.
    bool readKeys(const RawValue* keys, const std::string& at, AnimTrack& track) {
        if (!keys || !keys->isArray() || keys->items.empty()) {
            report(anim_errc::kBadKeys, at, "a list of [time, [x, y, z]] keys",
                   keys ? keys->describe() : "nothing", "");
            return false;
        }
        for (std::size_t i = 0; i < keys->items.size(); ++i) {
            const RawValue& k = keys->items[i];
            std::string kat = childPointer(at, i);
            bool shaped = k.isArray() && k.items.size() == 2 && k.items[0].isNumber() &&
                          k.items[1].isArray() && k.items[1].items.size() == 3 &&
                          std::all_of(k.items[1].items.begin(), k.items[1].items.end(),
                                      [](const RawValue& x) { return x.isNumber(); });
            if (!shaped) {
                report(anim_errc::kBadKeys, kat, "[time, [x, y, z]]", k, "");
                return false;
            }
            Keyframe key;
            key.time = static_cast<float>(k.items[0].number());
            for (int c = 0; c < 3; ++c)
                key.value[c] = static_cast<float>(k.items[1].items[c].number());
            // Checked after narrowing to float, so a number that is finite in the file but too
            // large, such as 1e40, is caught as infinity.
            bool finite = std::isfinite(key.time) && std::isfinite(key.value.x) &&
                          std::isfinite(key.value.y) && std::isfinite(key.value.z);
            // Equal times pass: 0, 1, 1 is accepted, while 0, 1, 0.5 is refused at its third key.
            if (!finite || key.time < 0.0f ||
                (!track.keys.empty() && key.time < track.keys.back().time)) {
                report(anim_errc::kBadKeys, kat, "a time of at least the previous key's",
                       k.items[0].describe(), "keys must be in time order from 0");
                return false;
            }
            track.keys.push_back(key);
        }
        return true;
    }

    void readEvents(const RawValue& events, const std::string& at, AnimState& state) {
        if (!events.isArray())
            return report(data_errc::kBadKind, at, "a list of events", events, "");
        for (std::size_t i = 0; i < events.items.size(); ++i) {
            const RawValue& e = events.items[i];
            std::string eat = childPointer(at, i);
            const RawValue* method = e.member("method");
            const RawValue* time = e.member("time");
            // The time needs its own test, because number() lets an absent value pass and the
            // event would be added at 0.
            if (!method || !method->isString() || method->text.empty() || !time) {
                report(data_errc::kMissingField, eat, "{\"time\": seconds, \"method\": name}", e,
                       "");
                continue;
            }
            checkKeys(e, eat, {"time", "method"});
            AnimEvent ev;
            ev.method = method->text;
            if (number(time, childPointer(eat, "time"), ev.time, 0.0f)) state.events.push_back(ev);
        }
    }

    // With no states the index stays -1 and nothing plays. Otherwise 0 is set first, so an absent
    // or unknown name leaves the first state that was kept.
    void readDefault(const RawValue* def) {
        if (out_.states.empty()) return;
        out_.defaultState = 0;
        if (!def) return;
        int index = def->isString() ? out_.stateIndex(def->text) : -1;
        if (index < 0)
            return report(anim_errc::kUnknownState, "/defaultState", "the name of a state", *def,
                          "no state " + def->describe() + "; the first state plays instead");
        out_.defaultState = index;
    }

    // Gives a state index, -1 for "*" where `allowAny` permits it, or -2 after reporting an
    // unknown name, so that a failed `from` is not mistaken for any state. "*" is tested first and
    // as a `from` means any state even if a state has that name.
    int stateRef(const RawValue* v, const std::string& at, bool allowAny) {
        if (allowAny && v && v->isString() && v->text == "*") return -1;
        int index = v && v->isString() ? out_.stateIndex(v->text) : -1;
        if (index < 0)
            report(anim_errc::kUnknownState, at, "the name of a state",
                   v ? v->describe() : "nothing",
                   "no state " + (v ? v->describe() : std::string("named")) +
                       " (transition left out)");
        return index < 0 ? -2 : index;
    }

    void readTransitions(const RawValue& list) {
        if (!list.isArray())
            return report(data_errc::kBadKind, "/transitions", "a list of transitions", list, "");
        for (std::size_t i = 0; i < list.items.size(); ++i) {
            AnimTransition t;
            if (readTransition(list.items[i], childPointer("/transitions", i), t))
                out_.transitions.push_back(std::move(t));
        }
    }

    bool readTransition(const RawValue& v, const std::string& at, AnimTransition& t) {
        if (!v.isObject()) {
            report(data_errc::kBadKind, at, "a transition object", v, "");
            return false;
        }
        checkKeys(v, at, {"from", "to", "when", "exitTime"});
        // Both ends are resolved before either is judged, so two bad names give two reports.
        t.from = stateRef(v.member("from"), childPointer(at, "from"), true);
        t.to = stateRef(v.member("to"), childPointer(at, "to"), false);
        if (t.from == -2 || t.to < 0) return false;
        if (const RawValue* when = v.member("when")) {
            if (!when->isObject()) {
                report(data_errc::kBadKind, childPointer(at, "when"), "an object of bools", *when,
                       "");
                return false;
            }
            // One unknown parameter or non-bool value drops the whole transition; skipping just
            // that condition would let it fire more easily than the file asks.
            for (const auto& [name, value] : when->members) {
                std::string cat = childPointer(childPointer(at, "when"), name);
                if (out_.parameterIndex(name) < 0) {
                    report(anim_errc::kUnknownParameter, cat, "a declared parameter",
                           "\"" + name + "\"",
                           "no parameter \"" + name + "\" (transition left out)");
                    return false;
                }
                AnimCondition c{name, true};
                if (!boolean(&value, cat, c.value)) return false;
                t.conditions.push_back(c);
            }
        }
        // An absent key leaves the optional empty, and takeTransition then skips the time test.
        // Values above 1 are accepted: in a looping state 2.5 means halfway through the third
        // round.
        if (const RawValue* exit = v.member("exitTime")) {
            float e = 0.0f;
            if (!number(exit, childPointer(at, "exitTime"), e, 0.0f)) return false;
            t.exitTime = e;
        }
        // Without a condition it would be open in every state but its own target, whatever the
        // parameters say. An exit time does not count as a condition.
        if (t.from == -1 && t.conditions.empty()) {
            report(data_errc::kMissingField, childPointer(at, "when"), "at least one condition",
                   "none", "a transition from any state needs a condition (left out)");
            return false;
        }
        return true;
    }

    AnimatorController& out_;
    std::string file_;
};

}  // namespace

AnimatorController parseAnimatorController(const RawValue& json, const std::string& display) {
    AnimatorController c;
    Reader(c, display).read(json);
    return c;
}

AnimatorController loadAnimatorController(const std::string& fullPath, const std::string& display) {
    RawValue json;
    Diagnostic error;
    Diagnostics warnings;
    // On failure the result holds this one error and no states; the warnings are not passed on.
    if (!readJsonFile(fullPath, display, json, error, warnings)) {
        AnimatorController c;
        c.problems.push_back(std::move(error));
        return c;
    }
    AnimatorController c = parseAnimatorController(json, display);
    c.problems.insert(c.problems.begin(), warnings.begin(), warnings.end());
    return c;
}

}  // namespace furrow
