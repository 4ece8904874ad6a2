// Building a read scene document into a World and giving each field value its meaning by the
// field's registered kind.
#include "engine/data/scene_builder.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <optional>
#include <set>

#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/data/asset_path.h"

namespace furrow {

namespace {

// Where a value being converted sits, for messages.
struct Site {
    // Index into the document's files; report() turns it into the file name.
    int file = 0;
    std::string pointer;
    std::string owner;  // `component "Slider"`
    std::string field;  // "value", "waves[1].count"
    // Index into the document's nodes; at -1 the diagnostic gets an empty object path.
    int node = -1;
    // Handed to lookUpPath as the scope in which a path in this value is looked up.
    int scope = 0;

    // `component "Slider": field "waves[1].count"`
    std::string label() const { return owner + ": field \"" + field + "\""; }
    // The site of a list entry. Pointer and label advance together: entry 1 of "waves" gets a
    // pointer ending in /1 and the field text "waves[1]", while owner, node and scope carry over.
    Site child(std::size_t index) const {
        return {file,  childPointer(pointer, index),
                owner, field + "[" + std::to_string(index) + "]",
                node,  scope};
    }
    // The same for a key of an object: "count" below "waves[1]" becomes "waves[1].count".
    Site member(const std::string& key) const {
        return {file, childPointer(pointer, key), owner, field + "." + key, node, scope};
    }
};

// A component that was created, with what later passes need to fill and check it. spec points into
// the document, so the document must stay unchanged during the build.
struct Placed {
    Component* component;
    const ComponentSpec* spec;
    const TypeInfo* type;
    int node;
};

// The cast to unsigned char is required, since std::tolower is undefined for negative char values
// other than EOF.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Lists up to 12 names to keep messages readable; a 13th turns into ", ...", and an empty list
// reads "none".
std::string nameList(const std::vector<std::string>& names) {
    constexpr std::size_t kShown = 12;
    std::string out;
    for (std::size_t i = 0; i < names.size() && i < kShown; ++i) out += (i ? ", " : "") + names[i];
    if (names.size() > kShown) out += ", ...";
    return out.empty() ? "none" : out;
}

// Looks through nested lists and records, so a reference deep inside a value counts. setField uses
// the answer to choose the error code when a setter throws.
bool hasReferences(const Value& v) {
    if (v.is<ObjectRef>() || v.is<ComponentRef>()) return true;
    if (v.is<ValueList>())
        return std::any_of(v.as<ValueList>().begin(), v.as<ValueList>().end(), hasReferences);
    if (v.is<ValueRecord>())
        return std::any_of(v.as<ValueRecord>().begin(), v.as<ValueRecord>().end(),
                           [](const auto& kv) { return hasReferences(kv.second); });
    return false;
}

// The first component reference that was set but did not stick (the field holds another
// component, or none): the id that was sent, or 0 when all stuck.
std::uint64_t refusedComponent(const Value& sent, const Value& kept) {
    // An id of 0 stands for "nothing refused", so the same return value serves as the flag and the
    // result.
    if (sent.is<ComponentRef>()) {
        std::uint64_t id = sent.as<ComponentRef>().id;
        return kept.is<ComponentRef>() && kept.as<ComponentRef>().id == id ? 0 : id;
    }
    if (sent.is<ValueList>()) {
        const auto& s = sent.as<ValueList>();
        // A list that came back with another size cannot be matched entry by entry, so nothing is
        // claimed about it.
        if (!kept.is<ValueList>() || kept.as<ValueList>().size() != s.size()) return 0;
        for (std::size_t i = 0; i < s.size(); ++i)
            if (std::uint64_t id = refusedComponent(s[i], kept.as<ValueList>()[i])) return id;
    }
    if (sent.is<ValueRecord>()) {
        for (const auto& [k, v] : sent.as<ValueRecord>()) {
            // Matches record fields by name, not by position; one absent from the kept value is
            // skipped.
            const Value* other = kept.field(k);
            if (std::uint64_t id = other ? refusedComponent(v, *other) : 0) return id;
        }
    }
    return 0;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "#RRGGBB" or "#RRGGBBAA" into 0..1 channels.
bool parseHexColor(const std::string& s, glm::vec4& out) {
    // The length test comes first, so s[0] and the digit pairs below exist. It leaves 6 or 8
    // digits after the "#".
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
    // Starts at 1 so that the six-digit form comes out opaque: "#FF8000" gives 1, 128/255 (about
    // 0.502), 0 and alpha 1.
    out = glm::vec4(1.0f);
    for (std::size_t i = 1, ch = 0; i < s.size(); i += 2, ++ch) {
        int hi = hexDigit(s[i]), lo = hexDigit(s[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out[static_cast<int>(ch)] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    return true;
}

// Whether a number from a file still means the same number once held in a float.
bool fitsFloat(double d) {
    // Tests magnitude, not precision: 0.1 passes although a float rounds it, 1e39 does not.
    return std::isfinite(d) && std::fabs(d) <= std::numeric_limits<float>::max();
}

// Formats both ends with %.10g, so whole limits have no trailing zeros: 0 and 100 read "0..100".
std::string rangeText(const FieldRange& r) {
    auto text = [](double d) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.10g", d);
        return std::string(buf);
    };
    return text(r.min) + ".." + text(r.max);
}

// The first number in v (a number, a vector or a list of them) outside the range, if any.
std::optional<double> outside(const Value& v, const FieldRange& r) {
    // Written as a negated "inside" test so that NaN, which fails both comparisons, counts as
    // outside. Both ends of the range are allowed.
    auto out = [&](double d) { return !(d >= r.min && d <= r.max); };
    if (v.isNumber()) return out(v.number()) ? std::optional(v.number()) : std::nullopt;
    auto vec = [&](const float* x, int n) -> std::optional<double> {
        for (int i = 0; i < n; ++i)
            if (out(x[i])) return x[i];
        return std::nullopt;
    };
    // Reads the components as consecutive floats starting at x.
    if (v.is<glm::vec2>()) return vec(&v.as<glm::vec2>().x, 2);
    if (v.is<glm::vec3>()) return vec(&v.as<glm::vec3>().x, 3);
    // Goes into list entries recursively and stops at the first bad one. Kinds not handled here,
    // such as text or colors, have no number to test and pass.
    if (v.is<ValueList>())
        for (const Value& e : v.as<ValueList>())
            if (auto bad = outside(e, r)) return bad;
    return std::nullopt;
}

class Builder {
public:
    // Keeps references to the four arguments, so they must outlive the builder. Diagnostics are
    // appended to out; earlier entries stay.
    Builder(World& world, const SceneDocument& doc, const BuildOptions& options, Diagnostics& out)
        : world_(world), doc_(doc), options_(options), out_(out), siblings_(doc) {}

    // Works in passes over the whole document. Fields wait until all objects and components have
    // been created, because a reference may point to a node later in the file. Needs are checked
    // last, when a component and the ones it refers to have their values.
    std::vector<SceneObject*> build() {
        createObjects();
        for (const Placed& p : placed_) setFields(p);
        if (options_.checkNeeds)
            for (const Placed& p : placed_) checkNeeds(p);
        std::vector<SceneObject*> roots;
        for (int r : doc_.roots) roots.push_back(objects_[static_cast<std::size_t>(r)]);
        return roots;
    }

private:
    // ---- reporting ----

    std::string pathOf(int node) const {
        if (node < 0) return "";
        SceneObject* o = objects_[static_cast<std::size_t>(node)];
        // A node whose object is not created yet has a null entry, so its path comes from the
        // document instead.
        return o ? o->path() : doc_.objectPath(node);
    }

    // The one place where conversion and creation problems become a Diagnostic; the Site overload
    // below forwards here. at.file must be a valid index into the document's files.
    void report(std::string code, const Origin& at, int node, std::string expected,
                std::string found, std::string message) {
        Diagnostic d;
        d.code = std::move(code);
        d.file = doc_.files[static_cast<std::size_t>(at.file)];
        d.pointer = at.pointer;
        d.objectPath = pathOf(node);
        d.expected = std::move(expected);
        d.found = std::move(found);
        d.message = std::move(message);
        out_.push_back(std::move(d));
    }
    void report(std::string code, const Site& s, std::string expected, std::string found,
                std::string message) {
        report(std::move(code), Origin{s.file, s.pointer}, s.node, std::move(expected),
               std::move(found), std::move(message));
    }
    // Returns false so that a converter can report and fail in one statement.
    bool badKind(const RawValue& raw, const Site& s, const std::string& expected) {
        report(data_errc::kBadKind, s, expected, raw.describe(),
               s.label() + " expects " + expected + ", got " + raw.describe());
        return false;
    }

    // ---- objects and components ----

    void createObjects() {
        // Sized up front with nulls, so objects_ shares its indices with doc_.nodes from the
        // start.
        objects_.assign(doc_.nodes.size(), nullptr);
        for (std::size_t i = 0; i < doc_.nodes.size(); ++i) {
            const NodeSpec& n = doc_.nodes[i];
            // A parent must stand before its children in doc_.nodes: its entry is still null until
            // its own turn. A node without a parent goes below options_.parent.
            SceneObject* parent =
                n.parent >= 0 ? objects_[static_cast<std::size_t>(n.parent)] : options_.parent;
            SceneObject& o = world_.createObject(n.name, parent);
            // Stored before the tag and the components are handled, so problems reported there can
            // name the live object's path.
            objects_[i] = &o;
            int index = static_cast<int>(i);
            if (!n.tag.empty()) applyTag(o, n, index);
            o.setLayer(n.layer);
            o.transform().setLocalPosition(n.position);
            o.transform().setLocalEulerAngles(n.rotation);
            o.transform().setLocalScale(n.scale);
            // Comes before the components are added, so an inactive object is already inactive
            // when it receives them.
            if (!n.active) o.setActive(false);
            for (const ComponentSpec& spec : n.components) addComponent(o, spec, index);
        }
    }

    // An undeclared tag is reported and not applied; the object is built all the same with the tag
    // it was created with.
    void applyTag(SceneObject& o, const NodeSpec& n, int index) {
        if (!world_.isTagDeclared(n.tag)) {
            report(data_errc::kUnknownTag, n.tagOrigin, index, "a tag of the project",
                   "\"" + n.tag + "\"",
                   "tag \"" + n.tag + "\" is not declared in the project's tag list");
            return;
        }
        o.setTag(n.tag);
    }

    // Adds one component, or reports why not and leaves it out. One that is left out never enters
    // placed_, so its fields and needs are not looked at, while the rest of the object is still
    // built.
    void addComponent(SceneObject& o, const ComponentSpec& spec, int node) {
        const TypeInfo* type = registry().find(spec.type);
        if (!type) return reportUnknownType(spec.type, spec.origin, node, "component type");
        // Two different refusals: a record type is plain data inside a field, and a type without a
        // create function cannot be added by a scene. The text chosen here completes the message.
        if (type->isRecord || !type->create) {
            std::string why = type->isRecord
                                  ? "is a record type, not a component"
                                  : "cannot be added by a scene (every object has its own " +
                                        type->name +
                                        "; set position, rotation and scale on "
                                        "the object)";
            report(data_errc::kNotAComponent, spec.origin, node, "a component type",
                   "\"" + spec.type + "\"", "\"" + spec.type + "\" " + why);
            return;
        }
        // The count rises before the comparison: with a limit of 2 the third component makes it 3
        // and is left out. A limit of 0 means no budget. Types with the same budgetName share one
        // count.
        if (type->budgetLimit > 0 && ++budgets_[type->budgetName] > type->budgetLimit) {
            // insert() reports true for a new name, so a budget exceeded many times gives one
            // diagnostic.
            if (budgetsReported_.insert(type->budgetName).second)
                report(data_errc::kTooLarge, spec.origin, node,
                       "at most " + std::to_string(type->budgetLimit) + " " + type->budgetName,
                       "more",
                       "the scene holds more than " + std::to_string(type->budgetLimit) + " " +
                           type->budgetName + "; the rest are left out");
            return;
        }
        try {
            Component& c = o.addComponent(*type);
            // Without an enabled entry in the file the component keeps the state it was created
            // in.
            if (spec.hasEnabled) c.setEnabled(spec.enabled);
            placed_.push_back({&c, &spec, type, node});
        } catch (const std::exception& e) {
            // A component that throws costs just itself; the loop in createObjects goes on with
            // the next one.
            report(data_errc::kComponentFailed, spec.origin, node, "a component",
                   "an error: " + std::string(e.what()),
                   "component \"" + spec.type + "\" could not be created: " + e.what());
        }
    }

    // The hint covers names that differ in letter case alone, so "slider" suggests "Slider" but a
    // misspelling gets none. what puts the kind of name into the message.
    void reportUnknownType(const std::string& name, const Origin& at, int node, const char* what) {
        std::string hint;
        for (const TypeInfo* t : registry().types())
            if (equalsIgnoringCase(t->name, name)) hint = "; did you mean \"" + t->name + "\"?";
        report(data_errc::kUnknownType, at, node, "a registered type", "\"" + name + "\"",
               std::string("unknown ") + what + " \"" + name + "\"" + hint);
    }

    // ---- fields ----

    void setFields(const Placed& p) {
        for (const FieldSpec& f : p.spec->fields) setField(p, f);
    }

    // Runs one value through lookup, conversion, range check, setter and read-back. A failure
    // before the setter leaves the component's own default in place, and later fields are still
    // set.
    void setField(const Placed& p, const FieldSpec& f) {
        const FieldInfo* field = p.type->field(f.name);
        std::string owner = "component \"" + p.type->name + "\"";
        if (!field) return reportUnknownField(p, f, owner);
        Site site{f.origin.file, f.origin.pointer, owner, f.name, p.node, f.scope};
        // Holds the references of one field. Entries left from an earlier field would make
        // checkReferencesKept look at values that contain no typed reference.
        refText_.clear();
        Value value;
        if (!convert(*f.value, field->type, site, value)) return;
        if (!inRange(*field, value, *f.value, site)) return;
        // The setter and getter of a field take the untyped pointer that selfOf derives from the
        // component.
        void* self = p.type->selfOf(p.component);
        try {
            field->set(self, value);
        } catch (const std::exception& e) {
            // A setter may throw for a reference it cannot take or for an unsuitable plain value;
            // the value's contents decide which code is reported.
            const char* code =
                hasReferences(value) ? data_errc::kWrongComponent : data_errc::kBadKind;
            report(code, site, field->type.describe(), f.value->describe(),
                   owner + ": " + e.what());
            return;
        }
        checkReferencesKept(field, self, value, site);
    }

    void reportUnknownField(const Placed& p, const FieldSpec& f, const std::string& owner) {
        std::vector<std::string> names;
        for (const FieldInfo& fi : p.type->fields) names.push_back(fi.name);
        // A name registered as a property but not as a field gets an explanation, since the author
        // did spell it correctly.
        std::string why = p.type->property(f.name)
                              ? " (\"" + f.name + "\" is computed by code, not set by scenes)"
                              : "";
        report(data_errc::kUnknownField, f.origin, p.node, "one of " + nameList(names),
               "\"" + f.name + "\"", owner + " has no field \"" + f.name + "\"" + why);
    }

    // Whether the value lies within the field's registered range (an enum's enumerators, a
    // count's limit); reported when it does not.
    bool inRange(const FieldInfo& field, const Value& value, const RawValue& raw, const Site& s) {
        // A field without a registered range takes whatever its kind could convert.
        if (!field.range) return true;
        std::optional<double> bad = outside(value, *field.range);
        if (!bad) return true;
        // Enum values reach this point as numbers, so the message shows the limits: "one of 0..3"
        // for an enum, "a value in 0..3" otherwise.
        std::string expected =
            (field.type.isEnum ? "one of " : "a value in ") + rangeText(*field.range);
        report(data_errc::kOutOfRange, s, expected, raw.describe(),
               s.label() + " expects " + expected + ", got " + raw.describe());
        return false;
    }

    // A "Path:Type" reference to a component the field does not take is quietly swapped for
    // another component by the field; catch that here.
    void checkReferencesKept(const FieldInfo* field, void* self, const Value& sent,
                             const Site& site) {
        // No "Path:Type" reference was converted for this field, so there is nothing to compare.
        if (refText_.empty()) return;
        std::uint64_t refused = 0;
        try {
            // Reads the field back after the set and compares component ids with what was sent;
            // the setter does not announce a swap itself.
            refused = refusedComponent(sent, field->get(self));
        } catch (const std::exception&) {
            // A getter that throws leaves nothing to compare. The set itself succeeded, so no
            // problem is reported.
            return;
        }
        if (!refused) return;
        // The id leads back to the text as written in the file, which is more useful in a message
        // than a number.
        std::string text = refText_.count(refused) ? refText_[refused] : "the reference";
        report(data_errc::kWrongComponent, site, field->type.describe(), "\"" + text + "\"",
               site.label() + " expects a " + field->type.describe() + "; \"" + text +
                   "\" is not one");
    }

    // Converts by the registered kind, not by how the JSON looks. On failure the problem has been
    // reported and false comes back, so callers must not report it again. Lists and records call
    // back into this method for their parts.
    bool convert(const RawValue& raw, const FieldType& type, const Site& s, Value& out) {
        switch (type.kind) {
            case Kind::Bool:
                if (!raw.isBool()) return badKind(raw, s, "true or false");
                out = raw.boolean;
                return true;
            case Kind::Int:
                if (!raw.isIntegral()) return badKind(raw, s, "an integer");
                // Takes an Int directly, because going through number() would round large ones. A
                // float such as 2.0 becomes 2; isIntegral has already made sure that the cast
                // fits.
                out = raw.type == RawValue::Type::Int ? raw.integer
                                                      : static_cast<std::int64_t>(raw.real);
                return true;
            case Kind::Float:
                if (!raw.isNumber()) return badKind(raw, s, "a number");
                // Tested on the double from the file, before the value is narrowed for the field.
                if (!fitsFloat(raw.number())) return tooBigForAFloat(raw, s);
                out = raw.number();
                return true;
            case Kind::Text:
                if (!raw.isString()) return badKind(raw, s, "a text");
                out = raw.text;
                return true;
            case Kind::Vec2:
                return convertVector<2>(raw, s, out, "[x, y]");
            case Kind::Vec3:
                return convertVector<3>(raw, s, out, "[x, y, z]");
            case Kind::Color:
                return convertColor(raw, s, out);
            case Kind::Object:
                return convertObject(raw, s, out);
            case Kind::Component:
                return convertComponent(raw, type, s, out);
            case Kind::Asset:
                return convertAsset(raw, type, s, out);
            case Kind::List:
                return convertList(raw, type, s, out);
            case Kind::Record:
                return convertRecord(raw, type, s, out);
            case Kind::Event:
                return convertEvent(raw, s, out);
            case Kind::None:
                break;
        }
        // Reached for kind None, which has no JSON form.
        return badKind(raw, s, "a value this field's kind can hold (none)");
    }

    template <int N>
    bool convertVector(const RawValue& raw, const Site& s, Value& out, const char* expected) {
        // The length must match exactly: for N = 3, [1, 2] and [1, 2, 3, 4] are both refused.
        bool ok = raw.isArray() && raw.items.size() == N &&
                  std::all_of(raw.items.begin(), raw.items.end(),
                              [](const RawValue& x) { return x.isNumber(); });
        if (!ok) return badKind(raw, s, expected);
        // Comes after the shape check, so a wrong shape is reported as a wrong kind and a number
        // like 1e39 as out of range. It also keeps the cast below within what a float can
        // represent.
        for (const RawValue& x : raw.items)
            if (!fitsFloat(x.number())) return tooBigForAFloat(raw, s);
        glm::vec<N, float> v;
        for (int i = 0; i < N; ++i)
            v[i] = static_cast<float>(raw.items[static_cast<std::size_t>(i)].number());
        out = v;
        return true;
    }

    bool tooBigForAFloat(const RawValue& raw, const Site& s) {
        report(
            data_errc::kOutOfRange, s, "numbers a float holds (within +-3.4e38)", raw.describe(),
            s.label() + " expects numbers a float holds (within +-3.4e38), got " + raw.describe());
        return false;
    }

    bool convertColor(const RawValue& raw, const Site& s, Value& out) {
        const char* expected = "[r, g, b, a] in 0..1, \"#RRGGBB\" or \"#RRGGBBAA\"";
        glm::vec4 c(1.0f);
        if (raw.isString()) {
            // A string that is not a hex color gets the same message as a wrong array, as the
            // expected text names the forms accepted.
            if (!parseHexColor(raw.text, c)) return badKind(raw, s, expected);
            out = c;
            return true;
        }
        // Arrays need all four channels. Values beyond 0..1 are refused and not clamped, so [255,
        // 0, 0, 1] is an error; a hex string is the form for 0..255 values.
        bool ok = raw.isArray() && raw.items.size() == 4 &&
                  std::all_of(raw.items.begin(), raw.items.end(), [](const RawValue& x) {
                      return x.isNumber() && x.number() >= 0.0 && x.number() <= 1.0;
                  });
        if (!ok) return badKind(raw, s, expected);
        for (int i = 0; i < 4; ++i)
            c[i] = static_cast<float>(raw.items[static_cast<std::size_t>(i)].number());
        out = c;
        return true;
    }

    // The object a path names, or nullptr (reported).
    SceneObject* follow(const std::string& path, const Site& s) {
        // Looks the path up in the document, not in the world. siblings_ is built once from the
        // document and passed to each lookup.
        PathLookup r = lookUpPath(doc_, s.scope, path, &siblings_);
        if (r.node < 0) {
            report(r.code, s, r.expected, r.found,
                   s.label() + ": path \"" + path + "\": " + r.message);
            return nullptr;
        }
        // Node index and object index are the same. The entry is filled because fields are
        // converted after createObjects has finished.
        return objects_[static_cast<std::size_t>(r.node)];
    }

    bool convertObject(const RawValue& raw, const Site& s, Value& out) {
        if (raw.isNull()) {
            // null is a valid choice meaning no object; the empty Value is still sent to the
            // setter.
            out = Value();
            return true;
        }
        if (!raw.isString()) return badKind(raw, s, "a path \"/Root/Child\" or null");
        SceneObject* o = follow(raw.text, s);
        if (!o) return false;
        out = ObjectRef{o->id()};
        return true;
    }

    bool convertComponent(const RawValue& raw, const FieldType& type, const Site& s, Value& out) {
        // Used in messages; a field that names no particular type is described as a plain
        // "component".
        std::string wanted = type.typeName().empty() ? "component" : type.typeName();
        if (raw.isNull()) {
            out = Value();
            return true;
        }
        if (!raw.isString()) return badKind(raw, s, "a path to a " + wanted + " or null");
        std::string path = raw.text, typeName;
        std::size_t colon = path.rfind(':');
        // The last colon separates a type name only if no slash follows it. "/Menu/Volume:Slider"
        // splits into "/Menu/Volume" and "Slider", while in "/A:B/C" the colon belongs to an
        // object name and the path stays whole.
        if (colon != std::string::npos && path.find('/', colon) == std::string::npos) {
            typeName = path.substr(colon + 1);
            path.resize(colon);
        }
        SceneObject* o = follow(path, s);
        if (!o) return false;
        if (typeName.empty()) {
            // Without a type the setter receives the object rather than a component. No entry goes
            // into refText_, so the read-back check does not cover this form.
            out = ObjectRef{o->id()};
            return true;
        }
        // Checked before the object is searched, so a misspelled type is reported as unknown and
        // not as missing on the object.
        if (!registry().find(typeName)) {
            reportUnknownType(typeName, {s.file, s.pointer}, s.node, "component type");
            return false;
        }
        Component* c = o->getComponent(typeName);
        if (!c) {
            report(data_errc::kWrongComponent, s, "a " + typeName + " component on " + o->path(),
                   "none", s.label() + ": " + o->path() + " has no " + typeName + " component");
            return false;
        }
        // Remembers the text under the id so that checkReferencesKept can run for this field and
        // quote it.
        refText_[c->id()] = raw.text;
        out = ComponentRef{c->id()};
        return true;
    }

    bool convertAsset(const RawValue& raw, const FieldType& type, const Site& s, Value& out) {
        // Both null and "" mean that no asset is set.
        if (raw.isNull() || (raw.isString() && raw.text.empty())) {
            out = Value();
            return true;
        }
        std::string expected = "a path under assets/ (" + type.assetKind + ")";
        if (!raw.isString()) return badKind(raw, s, expected);
        // Each distinct text is resolved once per build. A failed result is cached too, and each
        // field using it still gets its own diagnostic below.
        auto cached = assetPaths_.find(raw.text);
        if (cached == assetPaths_.end())
            cached =
                assetPaths_.emplace(raw.text, resolveAssetPath(options_.assetsDir, raw.text)).first;
        const AssetPath& path = cached->second;
        if (!path.ok()) {
            report(path.code, s, expected, raw.describe(),
                   s.label() + ": asset \"" + raw.text + "\" " + path.problem);
            return false;
        }
        // The result is not used for the conversion: a file that fails its check is reported, but
        // the field is still set.
        if (options_.checkAssets) checkAsset(type.assetKind, raw, path, s);
        // Passes on the text as written, not the resolved full path.
        out = raw.text;
        return true;
    }

    // Opens the file through its module's check (validator only); a broken one is reported, the
    // path stays set as written.
    void checkAsset(const std::string& kind, const RawValue& raw, const AssetPath& path,
                    const Site& s) {
        const Registry::AssetCheck* check = registry().assetCheck(kind);
        // A kind without a registered check is accepted on the strength of its path.
        if (!check) return;
        // The kind is part of the key because the same file may pass the check of one kind and
        // fail that of another.
        std::string key = kind + "\n" + path.full;
        std::map<std::string, std::string> local;
        // With a map in the options, results carry over to whatever else uses that map. Without
        // one, the local map lasts for this call and the file is checked again next time.
        std::map<std::string, std::string>& problems =
            options_.assetProblems ? *options_.assetProblems : local;
        auto it = problems.find(key);
        if (it == problems.end()) {
            std::string problem;
            try {
                problem = (*check)(path.full, displayPath(path.full, options_.assetsDir),
                                   options_.assetsDir);
            } catch (const std::exception& e) {
                // A check that throws counts as a broken asset, and the exception text is stored
                // like a returned problem.
                problem = e.what();
            }
            it = problems.emplace(key, std::move(problem)).first;
        }
        // An empty text in the map means that the file passed; that result is cached as well.
        if (it->second.empty()) return;
        report(data_errc::kBrokenAsset, s, "a " + kind + " file the game can use", raw.describe(),
               s.label() + ": asset \"" + raw.text + "\" cannot be used: " + it->second);
    }

    // Every entry is checked (so that all problems show); one bad entry skips the whole list.
    bool convertList(const RawValue& raw, const FieldType& type, const Site& s, Value& out) {
        if (!raw.isArray()) return badKind(raw, s, "an array (" + type.describe() + ")");
        if (!type.element) return badKind(raw, s, "a list of a registered kind");
        ValueList list;
        bool ok = true;
        for (std::size_t i = 0; i < raw.items.size(); ++i) {
            Value v;
            // convert stands to the left of && so that it still runs after an earlier entry
            // failed. Swapping the two would hide the problems of later entries.
            ok = convert(raw.items[i], *type.element, s.child(i), v) && ok;
            list.push_back(std::move(v));
        }
        // On failure out stays untouched, so the setter never sees a partial list.
        if (ok) out = std::move(list);
        return ok;
    }

    bool convertRecord(const RawValue& raw, const FieldType& type, const Site& s, Value& out) {
        // Record types are registered under their C++ type, which is how the field's type leads to
        // their field list.
        const TypeInfo* rec = type.cppType ? registry().find(*type.cppType) : nullptr;
        if (!rec) return badKind(raw, s, "a record of a registered type");
        if (!raw.isObject()) return badKind(raw, s, "an object of " + rec->name + " fields");
        ValueRecord record;
        bool ok = true;
        // Walks the keys in the file, not the registered fields. A field missing from the file is
        // therefore missing from the record sent to the setter, and no problem is reported here.
        for (const auto& [key, value] : raw.members) {
            const FieldInfo* f = rec->field(key);
            if (!f) {
                std::vector<std::string> names;
                for (const FieldInfo& fi : rec->fields) names.push_back(fi.name);
                report(data_errc::kUnknownField, s.member(key), "one of " + nameList(names),
                       "\"" + key + "\"",
                       s.label() + ": record " + rec->name + " has no field \"" + key + "\"");
                ok = false;
                continue;
            }
            Value v;
            bool converted = convert(value, f->type, s.member(key), v);
            // The range is tested just for a value that converted, since a failed one has been
            // reported and v may be empty. ok comes last so that later keys are still checked.
            ok = converted && inRange(*f, v, value, s.member(key)) && ok;
            record.emplace_back(key, std::move(v));
        }
        if (ok) out = std::move(record);
        return ok;
    }

    // ---- events ----

    bool convertEvent(const RawValue& raw, const Site& s, Value& out) {
        if (!raw.isArray())
            return badKind(raw, s, "an array of {\"target\", \"component\", \"method\", \"arg\"}");
        ValueList bindings;
        bool ok = true;
        for (std::size_t i = 0; i < raw.items.size(); ++i) {
            Value b;
            // As in convertList, the conversion runs even when an earlier binding has failed.
            ok = convertBinding(raw.items[i], s.child(i), b) && ok;
            bindings.push_back(std::move(b));
        }
        if (ok) out = std::move(bindings);
        return ok;
    }

    // Reports a missing key at the binding itself, because the key has no location of its own, and
    // a value of the wrong kind at that key. The pointer returned leads into raw.
    const RawValue* requireText(const RawValue& raw, const char* key, const Site& s) {
        const RawValue* v = raw.member(key);
        if (!v) {
            report(data_errc::kMissingField, s, "\"" + std::string(key) + "\"", "none",
                   s.label() + ": the binding has no \"" + key + "\"");
            return nullptr;
        }
        if (!v->isString()) {
            badKind(*v, s.member(key), "a text");
            return nullptr;
        }
        return v;
    }

    // Turns a binding into a record of target, method and arg. Path, type, component and method
    // are resolved one after the other, since each step needs the one before it; the first that
    // fails ends the binding.
    bool convertBinding(const RawValue& raw, const Site& s, Value& out) {
        if (!raw.isObject())
            return badKind(raw, s, "a binding {\"target\", \"component\", \"method\", \"arg\"}");
        // An unknown key makes the binding fail at the end but does not stop the checks below, so
        // both kinds of problem show in one run.
        bool keysOk = true;
        for (const auto& [key, value] : raw.members) {
            if (key == "target" || key == "component" || key == "method" || key == "arg") continue;
            report(data_errc::kUnknownField, s.member(key), "target, component, method, arg",
                   "\"" + key + "\"", s.label() + ": a binding has no key \"" + key + "\"");
            keysOk = false;
        }
        // The three keys are fetched before the test below, so a binding that lacks two of them
        // gets two diagnostics.
        const RawValue* target = requireText(raw, "target", s);
        const RawValue* typeName = requireText(raw, "component", s);
        const RawValue* method = requireText(raw, "method", s);
        if (!target || !typeName || !method) return false;
        SceneObject* o = follow(target->text, s.member("target"));
        if (!o) return false;
        Site typeSite = s.member("component");
        const TypeInfo* type = registry().find(typeName->text);
        if (!type) {
            reportUnknownType(typeName->text, {typeSite.file, typeSite.pointer}, s.node,
                              "component type");
            return false;
        }
        Component* c = o->getComponent(typeName->text);
        if (!c) {
            report(data_errc::kWrongComponent, typeSite, "a " + type->name + " on " + o->path(),
                   "none", s.label() + ": " + o->path() + " has no " + type->name + " component");
            return false;
        }
        // Looks among the operations registered for the type; a method that is not registered
        // cannot be bound.
        const OperationInfo* op = type->operation(method->text);
        if (!op) {
            std::vector<std::string> names;
            for (const OperationInfo& oi : type->operations) names.push_back(oi.name);
            report(
                data_errc::kUnknownMethod, s.member("method"), "one of " + nameList(names),
                method->describe(),
                s.label() + ": " + type->name + " has no public method \"" + method->text + "\"");
            return false;
        }
        Value arg;
        if (!convertArg(raw.member("arg"), *op, type->name, s, arg)) return false;
        ValueRecord r;
        // The component's id replaces path and type name, which is why the record has no
        // "component" entry.
        r.emplace_back("target", ComponentRef{c->id()});
        r.emplace_back("method", method->text);
        r.emplace_back("arg", std::move(arg));
        out = std::move(r);
        // False here means that an unknown key was reported above; convertEvent then drops the
        // whole list, although out was filled.
        return keysOk;
    }

    bool convertArg(const RawValue* raw, const OperationInfo& op, const std::string& typeName,
                    const Site& s, Value& out) {
        if (!raw || raw->isNull()) return true;  // none: the event passes its own value
        Site at = s.member("arg");
        std::string method = typeName + "." + op.name;
        bool fits = false;
        // The argument has to match the kind the method takes: 2.0 is accepted for an int and
        // becomes 2, but "2" is not, as texts are not parsed into numbers.
        switch (op.arg) {
            case Kind::Int:
                fits = raw->isIntegral();
                if (fits)
                    out = raw->type == RawValue::Type::Int ? raw->integer
                                                           : static_cast<std::int64_t>(raw->real);
                break;
            case Kind::Float:
                fits = raw->isNumber();
                if (fits) out = raw->number();
                break;
            case Kind::Text:
                fits = raw->isString();
                if (fits) out = raw->text;
                break;
            case Kind::Bool:
                fits = raw->isBool();
                if (fits) out = raw->boolean;
                break;
            default:
                // Methods without an argument land here, as do those taking a kind that a binding
                // cannot write, so a non-null arg is refused for both.
                break;
        }
        if (fits) return true;
        // Int is spelled out for its article, "an int"; the other kinds read "a " plus their name.
        std::string expected = op.arg == Kind::None  ? std::string("no argument")
                               : op.arg == Kind::Int ? std::string("an int")
                                                     : std::string("a ") + kindName(op.arg);
        report(data_errc::kBadArg, at, expected, raw->describe(),
               s.label() + ": method \"" + method + "\" takes " + expected + ", got " +
                   raw->describe());
        return false;
    }

    // ---- needs ----

    void checkNeeds(const Placed& p) {
        // Runs the registered checks of one component. They see the finished scene, as build()
        // calls this after the fields of all placed components have been handled.
        SceneObject& owner = p.component->object();
        for (const auto& check : p.type->needs) {
            // Fresh for each check, so no issue is reported twice.
            Needs needs;
            needs.ownerPath = owner.path();
            try {
                check(*p.component, needs);
            } catch (const SceneError& e) {
                // A check that throws becomes an issue itself. Issues it added before throwing are
                // kept and reported too. SceneError is caught first because it brings its own
                // code.
                needs.problem(e.code(), "", "a check that completes", e.what());
            } catch (const std::exception& e) {
                needs.problem("exception", "", "a check that completes", e.what());
            }
            for (const NeedIssue& issue : needs.issues) reportNeed(p, owner, issue);
        }
    }

    void reportNeed(const Placed& p, SceneObject& owner, const NeedIssue& issue) {
        // Points at the component by default and at the field's value when the issue names a field
        // that the file sets. A field left out of the file has no location, so the component's
        // stands in.
        Origin at = p.spec->origin;
        for (const FieldSpec& f : p.spec->fields)
            if (!issue.field.empty() && f.name == issue.field) at = f.origin;
        Diagnostic d;
        d.code = issue.code;
        d.file = doc_.files[static_cast<std::size_t>(at.file)];
        d.pointer = at.pointer;
        // The check may blame another object; without one the owner is named.
        d.objectPath = issue.objectPath.empty() ? owner.path() : issue.objectPath;
        d.expected = issue.expected;
        d.found = issue.found;
        // Reads, for example: component "Slider" on /UI/Volume: field "label" needs a Text, found
        // none.
        d.message = "component \"" + p.type->name + "\" on " + owner.path() + ": " +
                    (issue.field.empty() ? "" : "field \"" + issue.field + "\" ") + "needs " +
                    issue.expected + ", found " + issue.found;
        out_.push_back(std::move(d));
    }

    World& world_;
    const SceneDocument& doc_;
    const BuildOptions& options_;
    Diagnostics& out_;
    std::vector<SceneObject*> objects_;  // by node index
    std::vector<Placed> placed_;
    std::map<std::uint64_t, std::string> refText_;  // component id -> "Path:Type" of this field
    SiblingIndex siblings_;
    std::map<std::string, AssetPath, std::less<>> assetPaths_;  // as written -> resolved
    // Counts attempts, including components left out or failed after the count went up.
    std::map<std::string, std::size_t> budgets_;                // budget name -> components
    std::set<std::string> budgetsReported_;
};

}  // namespace

// Problems with single entries are appended to out and do not stop the build, so callers look
// there and not at the return value to see whether the scene came out complete. The pointers
// follow the order of doc.roots. The builder and its caches last for this one call.
std::vector<SceneObject*> buildSceneDocument(World& world, const SceneDocument& doc,
                                             const BuildOptions& options, Diagnostics& out) {
    return Builder(world, doc, options, out).build();
}

}  // namespace furrow
