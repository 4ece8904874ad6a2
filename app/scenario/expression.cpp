// Scenario expressions: the parser, the walker that reads the running game, and writing a place.
#include "app/scenario/expression.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <variant>

#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/store/prefs.h"

namespace furrow::scenario {

// ---- parsing ----

namespace {

// Parses a scenario expression into a root and a chain of walks, then follows that chain through
// the running game. walkAll finds the root as a function call, a built-in name, a registered
// global or a type, in that order, and each walk turns one Cursor into the next. A Cursor pairs
// the value read with the Place it came from, which evaluate ignores and assign writes to. To
// change a part of a list, record or vector, assign reads the whole value, alters the part and
// writes the whole back.
constexpr const char* kFunctions[] = {"pref", "pref_float", "find", "tagged"};

bool isFunction(std::string_view name) {
    for (const char* f : kFunctions)
        if (name == f) return true;
    return false;
}

class Parser {
public:
    // Only views the text, which has to outlive the parser; the Expr gets its own copy.
    explicit Parser(std::string_view text) : s_(text) {}

    // Reads left to right without backing up, with blanks allowed between tokens. For
    // find("Cam").position.x the root is find with argument Cam and rootEnd 11, followed by member
    // walks ending at 20 and 22. These offsets let evaluation quote the text read so far.
    Expr parse() {
        Expr e;
        e.text = std::string(s_);
        skipSpace();
        if (atEnd())
            fail("an empty expression; expected a name such as a type, scene or pref(\"key\")");
        e.root = identifier("a name (a type, scene, pref(\"key\"), find(\"name\"), ...)");
        skipSpace();
        if (peek('(')) {
            if (!isFunction(e.root))
                fail("unknown function " + e.root +
                     "(); the functions are pref, pref_float, find and tagged");
            ++i_;
            e.call = true;
            e.argument = stringLiteral();
            expect(')');
        }
        e.rootEnd = i_;
        while (true) {
            skipSpace();
            if (atEnd()) break;
            if (peek('.')) {
                ++i_;
                e.walks.push_back(member());
            } else if (peek('[')) {
                ++i_;
                Walk w;
                w.kind = Walk::Kind::Index;
                w.index = integer();
                expect(']');
                w.end = i_;
                e.walks.push_back(std::move(w));
            } else {
                fail(std::string("unexpected '") + s_[i_] + "'; expected '.', '[' or the end");
            }
        }
        return e;
    }

private:
    // A name followed by a parenthesis must be one of the two methods; without it, .child is an
    // ordinary member.
    Walk member() {
        skipSpace();
        Walk w;
        w.name = identifier("a field or property name after '.'");
        skipSpace();
        if (peek('(')) {
            ++i_;
            if (w.name == "child") {
                w.kind = Walk::Kind::Child;
                w.index = integer();
            } else if (w.name == "component") {
                w.kind = Walk::Kind::ComponentOf;
                w.name = stringLiteral();
            } else {
                fail("unknown method ." + w.name +
                     "(); the methods are .child(i) and .component(\"Type\")");
            }
            expect(')');
        }
        w.end = i_;
        return w;
    }

    std::string identifier(const std::string& what) {
        skipSpace();
        std::size_t start = i_;
        if (atEnd() || !(std::isalpha(uc()) || s_[i_] == '_')) fail("expected " + what);
        while (!atEnd() && (std::isalnum(uc()) || s_[i_] == '_')) ++i_;
        return std::string(s_.substr(start, i_ - start));
    }

    // Either quote may open the text and the same one must close it. A backslash takes the next
    // character as it stands, so \" gives a quote and \n gives the letter n, not a line break.
    std::string stringLiteral() {
        skipSpace();
        if (atEnd() || (s_[i_] != '"' && s_[i_] != '\'')) fail("expected a quoted text");
        char quote = s_[i_++];
        std::string out;
        while (true) {
            if (atEnd()) fail("the quoted text is not closed");
            char c = s_[i_++];
            if (c == quote) break;
            if (c == '\\') {
                if (atEnd()) fail("the quoted text is not closed");
                out += s_[i_++];
                continue;
            }
            out += c;
        }
        return out;
    }

    int integer() {
        skipSpace();
        std::size_t start = i_;
        if (!atEnd() && s_[i_] == '-') fail("an index is 0 or more");
        std::int64_t value = 0;
        while (!atEnd() && std::isdigit(uc())) {
            value = value * 10 + (s_[i_] - '0');
            // Checked after each digit, so the 64-bit value never gets near overflow: 2147483647
            // passes and 2147483648 is refused.
            if (value > std::numeric_limits<int>::max()) fail("the index is too large");
            ++i_;
        }
        if (i_ == start) fail("expected an index (a whole number)");
        return static_cast<int>(value);
    }

    void expect(char c) {
        skipSpace();
        if (!peek(c)) fail(std::string("expected '") + c + "'");
        ++i_;
    }

    bool peek(char c) const { return !atEnd() && s_[i_] == c; }
    bool atEnd() const { return i_ >= s_.size(); }
    // The ctype functions are undefined for negative values, which a plain char can give for bytes
    // of 0x80 and up.
    unsigned char uc() const { return static_cast<unsigned char>(s_[i_]); }
    void skipSpace() {
        while (!atEnd() && std::isspace(uc())) ++i_;
    }
    // The offset reported is where the parser stands, which may be past the start of the bad word:
    // an unknown root function is reported at its parenthesis.
    [[noreturn]] void fail(const std::string& message) const { throw ExprSyntaxError(i_, message); }

    std::string_view s_;
    std::size_t i_ = 0;
};

}  // namespace

Expr parseExpression(std::string_view text) {
    return Parser(text).parse();
}

// ---- evaluation ----

namespace {

// Where a value read by an expression lives, so that `set` can write it back.
struct Place {
    // None marks a value that can be read but not set; writePlace refuses it.
    enum class Kind { None, Pref, PrefFloat, Global, TimeScale, Member, Enabled, ObjectProperty };
    Kind kind = Kind::None;
    std::string name;      // the saved key, global, member or object property
    // An id, not a pointer, so a component or object destroyed before the write is noticed when it
    // is resolved.
    std::uint64_t id = 0;  // the component or object
    // Steps inside the value held there: an entry of a list, a field of a record, a vector axis.
    std::vector<std::variant<std::size_t, std::string>> inner;
};

// value is what was read and place is where a write would go. Steps may leave where empty, because
// walkAll fills it in after each one.
struct Cursor {
    Value value;
    Place place;
    std::string where;  // the expression text read so far
};

[[noreturn]] void fail(const Cursor& at, const std::string& message) {
    throw ExprError(at.where + ": " + message);
}

std::string inQuotes(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

// "a text", "an int": the kind of a value with its article.
std::string kindPhrase(const Value& v) {
    std::string kind = v.kindName();
    bool vowel = std::string_view("aeiou").find(kind[0]) != std::string_view::npos;
    return (vowel ? "an " : "a ") + kind;
}

// Transforms (and the UI's rectangle transforms) carry the pose, not an on/off switch: `.enabled`
// on an object reads the first component that has one.
bool isTransform(const Component& c) {
    return &c == &c.object().transform() || (c.type() && c.type()->name == "RectTransform");
}

std::string componentList(const SceneObject& o) {
    std::string out;
    for (const auto& c : o.components()) out += (out.empty() ? "" : ", ") + c->typeName();
    return out;
}

bool hasMember(const Component& c, std::string_view name) {
    const TypeInfo* t = c.type();
    return t && (t->field(name) || t->property(name));
}

// ---- a scene object's own properties ----

constexpr const char* kObjectProperties[] = {
    "active", "activeSelf", "activeInHierarchy", "name",     "tag",           "layer",
    "path",   "position",   "localPosition",     "rotation", "localRotation", "localScale",
    "count",  "childCount"};

bool isObjectProperty(std::string_view name) {
    for (const char* p : kObjectProperties)
        if (name == p) return true;
    return false;
}

// Callers check isObjectProperty first: a name not listed here would fall through to the child
// count. Rotations are read as Euler angles.
Value readObjectProperty(const SceneObject& o, std::string_view name) {
    const Transform& t = o.transform();
    if (name == "active" || name == "activeSelf") return o.activeSelf();
    if (name == "activeInHierarchy") return o.activeInHierarchy();
    if (name == "name") return o.name();
    if (name == "tag") return o.tag();
    if (name == "layer") return o.layer();
    if (name == "path") return o.path();
    if (name == "position") return t.position();
    if (name == "localPosition") return t.localPosition();
    if (name == "rotation") return t.eulerAngles();
    if (name == "localRotation") return t.localEulerAngles();
    if (name == "localScale") return t.localScale();
    return o.childCount();  // count, childCount
}

// Each value goes through ValueTraits into a local of the property's type before the object is
// touched; names without a branch reach the final throw.
void writeObjectProperty(SceneObject& o, const std::string& name, const Value& v) {
    Transform& t = o.transform();
    if (name == "active" || name == "activeSelf") {
        bool b = false;
        ValueTraits<bool>::from(v, b, name);
        return o.setActive(b);
    }
    if (name == "name") {
        std::string s;
        ValueTraits<std::string>::from(v, s, name);
        return o.setName(s);
    }
    if (name == "tag") {
        std::string s;
        ValueTraits<std::string>::from(v, s, name);
        return o.setTag(s);
    }
    if (name == "layer") {
        int layer = 0;
        ValueTraits<int>::from(v, layer, name);
        return o.setLayer(layer);
    }
    glm::vec3 x{0.0f};
    auto vec = [&] { ValueTraits<glm::vec3>::from(v, x, name); };
    if (name == "position") return vec(), t.setPosition(x);
    if (name == "localPosition") return vec(), t.setLocalPosition(x);
    if (name == "rotation") return vec(), t.setEulerAngles(x);
    if (name == "localRotation") return vec(), t.setLocalEulerAngles(x);
    if (name == "localScale") return vec(), t.setLocalScale(x);
    throw ExprError("the object's " + inQuotes(name) + " is read-only");
}

// ---- reaching the referenced thing ----

bool isReference(const Value& v) {
    return v.is<ObjectRef>() || v.is<ComponentRef>();
}

// Two cases count as none: an empty value, and a reference whose object can no longer be found.
// Steps call this before they use a reference, or before complaining about the kind of value.
void requireLive(const Cursor& at) {
    if (at.value.isNone() || (isReference(at.value) && !objectOf(at.value)))
        fail(at, "is none (a reference never set, an object destroyed, or nothing found)");
}

int vectorSize(const Value& v) {
    if (v.is<glm::vec2>()) return 2;
    if (v.is<glm::vec3>()) return 3;
    if (v.is<glm::vec4>()) return 4;
    return 0;
}

double vectorAxis(const Value& v, int axis) {
    if (v.is<glm::vec2>()) return v.as<glm::vec2>()[axis];
    if (v.is<glm::vec3>()) return v.as<glm::vec3>()[axis];
    return v.as<glm::vec4>()[axis];
}

// Colour letters share the axes, so .g and .y are the same part. The result can exceed the vector,
// as with .w on a vec3 (3), so member checks it against the size.
int axisOf(std::string_view name) {
    if (name == "x" || name == "r") return 0;
    if (name == "y" || name == "g") return 1;
    if (name == "z" || name == "b") return 2;
    if (name == "w" || name == "a") return 3;
    return -1;
}

// ---- walking ----

Cursor member(Cursor at, const Walk& w);

// Looks at the object's own properties first, then at its components in order, and the first match
// wins; a component's own field called name is therefore hidden here. from is the component the
// search began on, if there was one, and serves only the error message.
Cursor memberOfObject(Cursor at, SceneObject& o, const Walk& w, const Component* from) {
    Cursor next{Value(), Place(), at.where};
    if (isObjectProperty(w.name)) {
        next.value = readObjectProperty(o, w.name);
        // These four have no branch in writeObjectProperty, so they leave the place empty and
        // assign refuses them.
        if (w.name != "count" && w.name != "childCount" && w.name != "path" &&
            w.name != "activeInHierarchy")
            next.place = {Place::Kind::ObjectProperty, w.name, o.id(), {}};
        return next;
    }
    for (const auto& c : o.components()) {
        if (hasMember(*c, w.name)) {
            next.value = readMember(*c, w.name);
            next.place = {Place::Kind::Member, w.name, c->id(), {}};
            return next;
        }
        if (w.name == "enabled" && !isTransform(*c)) {
            next.value = c->enabled();
            next.place = {Place::Kind::Enabled, w.name, c->id(), {}};
            return next;
        }
    }
    std::string owner = from ? from->describe() + " has no field or property " + inQuotes(w.name) +
                                   ", nor has its object"
                             : o.path() + " has no property " + inQuotes(w.name);
    fail(at, owner + " (looked on " + o.path() + " and its components: " + componentList(o) + ")");
}

// The component's own members win over its object's properties, the reverse of the order in
// memberOfObject. What it lacks is sought on the object, so a behaviour's type name followed by
// .position gives its object's position unless the behaviour declares one.
Cursor memberOfComponent(Cursor at, Component& c, const Walk& w) {
    Cursor next{Value(), Place(), at.where};
    if (hasMember(c, w.name)) {
        next.value = readMember(c, w.name);
        next.place = {Place::Kind::Member, w.name, c.id(), {}};
        return next;
    }
    if (w.name == "enabled" && !isTransform(c)) {
        next.value = c.enabled();
        next.place = {Place::Kind::Enabled, w.name, c.id(), {}};
        return next;
    }
    return memberOfObject(std::move(at), c.object(), w, &c);
}

// Copies the place of the whole and adds one step: for .position.y the place stays the position,
// with "y" as its inner step. A part of something read-only stays read-only, because no place is
// made up for it.
Cursor inner(Cursor at, Value value, std::variant<std::size_t, std::string> step) {
    Cursor next{std::move(value), at.place, at.where};
    if (next.place.kind != Place::Kind::None) next.place.inner.push_back(std::move(step));
    return next;
}

// Sorts by the kind of value: references lead to an object or component, records to a field, lists
// offer only .count, and vectors give an axis. Anything else has no members and ends in an error.
Cursor member(Cursor at, const Walk& w) {
    const Value& v = at.value;
    if (isReference(v)) {
        requireLive(at);
        if (v.is<ComponentRef>())
            return memberOfComponent(at, *detail::resolveComponent(v.as<ComponentRef>().id), w);
        return memberOfObject(at, *objectOf(v), w, nullptr);
    }
    if (v.is<ValueRecord>()) {
        if (const Value* f = v.field(w.name)) return inner(at, *f, w.name);
        std::string names;
        for (const auto& [k, x] : v.as<ValueRecord>()) names += (names.empty() ? "" : ", ") + k;
        fail(at, "the record has no field " + inQuotes(w.name) + " (it has " + names + ")");
    }
    if (v.is<ValueList>()) {
        // The count gets no place, so it cannot be set.
        if (w.name == "count") return {static_cast<std::int64_t>(v.as<ValueList>().size()), {}, {}};
        fail(at, "is a list of " + std::to_string(v.as<ValueList>().size()) +
                     " entries; walk into one with [i], or take its .count");
    }
    if (int n = vectorSize(v); n > 0) {
        int axis = axisOf(w.name);
        if (axis < 0 || axis >= n)
            fail(at, "is " + kindPhrase(v) + "; its parts are x, y" + (n > 2 ? ", z" : "") +
                         (n > 3 ? ", w" : ""));
        return inner(at, vectorAxis(v, axis), w.name);
    }
    requireLive(at);
    fail(at, "is " + kindPhrase(v) + " (" + v.describe() + "), which has no " + inQuotes(w.name));
}

Cursor index(Cursor at, const Walk& w) {
    const Value& v = at.value;
    if (v.is<ValueList>()) {
        const auto& list = v.as<ValueList>();
        if (static_cast<std::size_t>(w.index) >= list.size())
            fail(at, "entry " + std::to_string(w.index) + " does not exist (the list has " +
                         std::to_string(list.size()) + ")");
        return inner(at, list[static_cast<std::size_t>(w.index)],
                     static_cast<std::size_t>(w.index));
    }
    if (int n = vectorSize(v); n > 0) {
        if (w.index >= n) fail(at, "has " + std::to_string(n) + " parts");
        // position[1] is the same part as position.y; the step is kept as a number here and as a
        // letter there, and setInner takes both.
        return inner(at, vectorAxis(v, w.index), static_cast<std::size_t>(w.index));
    }
    requireLive(at);
    if (isReference(v)) fail(at, "is a scene object; take a child with .child(i)");
    fail(at, "is " + kindPhrase(v) + " (" + v.describe() + "), not a list");
}

// Takes an object or a component, whose object is then used. The result has no place: the child
// reference cannot be replaced, but a further member step finds a place of its own.
Cursor child(Cursor at, const Walk& w) {
    requireLive(at);
    SceneObject* o = objectOf(at.value);
    if (!o) fail(at, "is " + kindPhrase(at.value) + ", not a scene object");
    if (w.index >= o->childCount())
        fail(at, "child " + std::to_string(w.index) + " of " + o->path() +
                     " does not exist (it has " + std::to_string(o->childCount()) + ")");
    return {ObjectRef{o->child(w.index).id()}, {}, {}};
}

Cursor componentOf(Cursor at, const Walk& w) {
    requireLive(at);
    SceneObject* o = objectOf(at.value);
    if (!o) fail(at, "is " + kindPhrase(at.value) + ", not a scene object");
    if (!registry().find(w.name)) fail(at, "there is no registered type " + inQuotes(w.name));
    Component* c = o->getComponent(w.name);
    if (!c)
        fail(at, o->path() + " has no " + w.name + " component (it has " + componentList(*o) + ")");
    return {ComponentRef{c->id()}, {}, {}};
}

// ---- roots ----

Value textList(const std::vector<std::string>& lines) {
    ValueList out;
    out.reserve(lines.size());
    for (const auto& l : lines) out.emplace_back(l);
    return out;
}

// The saved keys get a place, so they can be set; find and tagged only read. A find without a
// match is not an error by itself: the value stays none and the next walk fails.
Cursor callRoot(const Expr& e, const EvalContext& ctx) {
    Cursor c{Value(), Place(), e.text.substr(0, e.rootEnd)};
    if (e.root == "pref") {
        c.value = static_cast<std::int64_t>(prefs().getInt(e.argument));
        c.place = {Place::Kind::Pref, e.argument, 0, {}};
    } else if (e.root == "pref_float") {
        c.value = static_cast<double>(prefs().getFloat(e.argument));
        c.place = {Place::Kind::PrefFloat, e.argument, 0, {}};
    } else if (e.root == "find") {
        if (SceneObject* o = ctx.world.find(e.argument)) c.value = ObjectRef{o->id()};
    } else {  // tagged
        ValueList list;
        for (SceneObject* o : ctx.world.findAllWithTag(e.argument))
            list.emplace_back(ObjectRef{o->id()});
        c.value = std::move(list);
    }
    return c;
}

// Fills place for time_scale alone; the other names stay read-only. No result means the name is
// not built in, and walkAll goes on to the globals.
std::optional<Value> builtinRoot(const std::string& name, const EvalContext& ctx, Place& place) {
    World& w = ctx.world;
    if (name == "scene") return Value(w.scenes().activeSceneName());
    if (name == "time_scale") {
        place = {Place::Kind::TimeScale, name, 0, {}};
        return Value(w.time().timeScale);
    }
    if (name == "time") return Value(w.time().time);
    if (name == "orientation")
        return Value(w.screen().orientation() == Orientation::Portrait ? "portrait" : "landscape");
    if (name == "urls") return textList(w.platform().openedUrls());
    if (name == "quit") return Value(w.platform().quitRequested());
    if (name == "log") {
        if (!ctx.logLines) throw ExprError("log: the game's log is not captured here");
        return textList(*ctx.logLines);
    }
    if (name == "errors") {
        ValueList out;
        for (const CaughtError& e : w.caughtErrors()) out.emplace_back(e.message);
        return Value(std::move(out));
    }
    return std::nullopt;
}

// The longest registered global that the root and its leading .names spell
// ("selection.selectedLevel").
std::size_t globalRoot(const Expr& e, Cursor& c) {
    // Takes the longest match: for selection.selectedLevel.x the candidates are tried from the
    // full text down, and if selection.selectedLevel is the one registered the result is 2, the
    // root plus one walk. 0 means no global matched.
    std::string name = e.root;
    std::vector<std::string> candidates{name};
    for (const Walk& w : e.walks) {
        if (w.kind != Walk::Kind::Member) break;
        name += "." + w.name;
        candidates.push_back(name);
    }
    for (std::size_t n = candidates.size(); n-- > 0;) {
        const Registry::Global* g = registry().global(candidates[n]);
        if (!g) continue;
        c.where = e.text.substr(0, n == 0 ? e.rootEnd : e.walks[n - 1].end);
        c.value = g->get ? g->get() : Value();
        c.place = {Place::Kind::Global, candidates[n], 0, {}};
        return n + 1;
    }
    return 0;
}

Cursor typeRoot(const Expr& e, const EvalContext& ctx) {
    Cursor c{Value(), Place(), e.text.substr(0, e.rootEnd)};
    // Globals were tried before this, so reaching here with one of these names means it is not
    // registered.
    if (e.root == "ads" || e.root == "analytics")
        fail(c, std::string("the ") + (e.root == "ads" ? "ad" : "analytics") +
                    " service is not in this build (no \"" + e.root + "\" global is registered)");
    const TypeInfo* t = registry().find(e.root);
    if (!t)
        fail(c,
             "no registered type, global or root of that name (./furrow scenario --types "
             "lists them)");
    if (t->isRecord) fail(c, "is a record type; records are reached through a behaviour's fields");
    // The registered instance is preferred; the world is searched only when there is none or it
    // gives null.
    Component* found = t->instance ? t->instance() : nullptr;
    if (!found) found = ctx.world.findComponentOfType(*t);
    if (!found)
        fail(c, "no live " + t->name + ": no registered Instance and no active object has one");
    c.value = ComponentRef{found->id()};
    return c;
}

Cursor walkAll(const Expr& e, const EvalContext& ctx) {
    Cursor c;
    std::size_t first = 0;
    if (e.call) {
        c = callRoot(e, ctx);
    } else if (Place p; auto v = builtinRoot(e.root, ctx, p)) {
        // The test before this asks whether a value came back, not whether it is true, so quit
        // being false or time being 0 still counts as found.
        c = {std::move(*v), std::move(p), e.text.substr(0, e.rootEnd)};
    } else if (std::size_t used = globalRoot(e, c); used > 0) {
        // Skips the walks that already went into the global's name: with 2 used, walking starts at
        // index 1.
        first = used - 1;
    } else {
        c = typeRoot(e, ctx);
    }
    for (std::size_t i = first; i < e.walks.size(); ++i) {
        const Walk& w = e.walks[i];
        Cursor next;
        switch (w.kind) {
            case Walk::Kind::Member:
                next = member(c, w);
                break;
            case Walk::Kind::Index:
                next = index(c, w);
                break;
            case Walk::Kind::Child:
                next = child(c, w);
                break;
            case Walk::Kind::ComponentOf:
                next = componentOf(c, w);
                break;
        }
        // Set only after the step worked, so an error in a step names the text before it: when c
        // fails in a.b.c, the message starts with a.b.
        next.where = e.text.substr(0, w.end);
        c = std::move(next);
    }
    return c;
}

// Runs fn, turning engine errors met on the way (a getter that throws) into ExprErrors.
template <class F>
auto guarded(const Expr& e, F&& fn) {
    try {
        return fn();
    } catch (const ExprError&) {
        // Messages made by fail already start with the expression text; a second prefix would
        // repeat it.
        throw;
    } catch (const std::exception& x) {
        throw ExprError(e.text + ": " + x.what());
    }
}

// ---- writing ----

Value readPlace(const Place& p) {
    switch (p.kind) {
        case Place::Kind::Member: {
            Component* c = detail::resolveComponent(p.id);
            if (!c) throw ExprError("its component was destroyed");
            return readMember(*c, p.name);
        }
        case Place::Kind::ObjectProperty: {
            SceneObject* o = detail::resolveObject(p.id);
            if (!o) throw ExprError("its object was destroyed");
            return readObjectProperty(*o, p.name);
        }
        case Place::Kind::Global:
            return registry().global(p.name)->get();
        default:
            throw ExprError("holds a value with no parts to set");
    }
}

// Follows the recorded steps down into whole and replaces what the last one names. With whole (1,
// 2, 3), the inner step "y" and value 5, whole becomes (1, 5, 3). A vector axis is always the last
// step, since a number has no parts.
void setInner(Value& whole, const Place& p, std::size_t depth, const Value& value) {
    if (depth == p.inner.size()) {
        whole = value;
        return;
    }
    const auto& step = p.inner[depth];
    if (whole.is<ValueList>()) {
        auto& list = whole.as<ValueList>();
        std::size_t i = std::get<std::size_t>(step);
        // at throws when the list has shrunk since the walk, and guarded in assign turns that into
        // an ExprError.
        return setInner(list.at(i), p, depth + 1, value);
    }
    if (whole.is<ValueRecord>()) {
        for (auto& [k, v] : whole.as<ValueRecord>())
            if (k == std::get<std::string>(step)) return setInner(v, p, depth + 1, value);
        throw ExprError("the record has no field " + inQuotes(std::get<std::string>(step)));
    }
    int axis = std::holds_alternative<std::size_t>(step)
                   ? static_cast<int>(std::get<std::size_t>(step))
                   : axisOf(std::get<std::string>(step));
    if (!value.isNumber()) throw ExprError("a vector part takes a number, got " + value.describe());
    float x = static_cast<float>(value.number());
    if (whole.is<glm::vec2>()) whole.as<glm::vec2>()[axis] = x;
    if (whole.is<glm::vec3>()) whole.as<glm::vec3>()[axis] = x;
    if (whole.is<glm::vec4>()) whole.as<glm::vec4>()[axis] = x;
}

// Writes a whole value and ignores p.inner, so assign clears that and merges parts beforehand. A
// place of kind None leaves the switch and reaches the last throw.
void writePlace(const Place& p, const Value& value, World& world) {
    switch (p.kind) {
        case Place::Kind::None:
            break;
        case Place::Kind::Pref: {
            // A value that is no number becomes 0.5 to fail the whole-number test and share its
            // message. NaN fails there too, and 3e9 fails the range test.
            double n = value.isNumber() ? value.number() : 0.5;
            if (n != std::floor(n) || n < std::numeric_limits<std::int32_t>::min() ||
                n > std::numeric_limits<std::int32_t>::max())
                throw ExprError("a saved integer takes a whole number that fits 32 bits, got " +
                                value.describe());
            return prefs().setInt(p.name, static_cast<std::int32_t>(value.number()));
        }
        case Place::Kind::PrefFloat: {
            // A double beyond the float range has no defined conversion to float, so it is refused
            // before the cast.
            if (!value.isNumber() || !std::isfinite(value.number()) ||
                std::fabs(value.number()) > std::numeric_limits<float>::max())
                throw ExprError("a saved float takes a finite number, got " + value.describe());
            return prefs().setFloat(p.name, static_cast<float>(value.number()));
        }
        case Place::Kind::Global: {
            const Registry::Global* g = registry().global(p.name);
            if (!g->set) throw ExprError("the global " + inQuotes(p.name) + " is read-only");
            return g->set(value);
        }
        case Place::Kind::TimeScale: {
            // Written as a negated >= so that NaN is refused as well.
            if (!value.isNumber() || !(value.number() >= 0))
                throw ExprError("the time scale takes a number of 0 or more, got " +
                                value.describe());
            return world.setTimeScale(value.number());
        }
        case Place::Kind::Member: {
            Component* c = detail::resolveComponent(p.id);
            if (!c) throw ExprError("its component was destroyed");
            return writeMember(*c, p.name, value);
        }
        case Place::Kind::Enabled: {
            Component* c = detail::resolveComponent(p.id);
            if (!c) throw ExprError("its component was destroyed");
            bool b = false;
            ValueTraits<bool>::from(value, b, "enabled");
            return c->setEnabled(b);
        }
        case Place::Kind::ObjectProperty: {
            SceneObject* o = detail::resolveObject(p.id);
            if (!o) throw ExprError("its object was destroyed");
            return writeObjectProperty(*o, p.name, value);
        }
    }
    throw ExprError(
        "names nothing that can be set (fields, properties, an object's own "
        "properties, saved keys and writable globals can)");
}

}  // namespace

Value evaluate(const Expr& expr, const EvalContext& context) {
    return guarded(expr, [&] { return walkAll(expr, context).value; });
}

// The walk and the write are guarded apart. Errors from the walk carry their text already, while
// those thrown by the write helpers lack it and get the expression text here; one shared handler
// would prefix the first kind twice.
void assign(const Expr& expr, const Value& value, const EvalContext& context) {
    Cursor at = guarded(expr, [&] { return walkAll(expr, context); });
    guarded(expr, [&] {
        try {
            if (at.place.inner.empty()) return writePlace(at.place, value, context.world);
            Place outer = at.place;
            outer.inner.clear();
            // The place is read again as a whole, one part is changed, and the result goes through
            // the ordinary write, so a setter gets the full value. For an object's .position.x
            // that is one setPosition call with the other two axes as they were read.
            Value whole = readPlace(outer);
            setInner(whole, at.place, 0, value);
            writePlace(outer, whole, context.world);
        } catch (const ExprError& x) {
            throw ExprError(expr.text + ": " + x.what());
        }
    });
}

}  // namespace furrow::scenario
