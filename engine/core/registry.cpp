/*
 * Stores type descriptions and uses them to reach live components by name. Registration fills one
 * shared table, indexed by name and by C++ type; member access and operation calls then look up
 * the target's description and run the accessors stored in it. Those accessors convert through the
 * value traits, which come back to the same table for records and component references, so a type
 * must be registered before its values can be converted. Mismatches surface as SceneError, while
 * need checks collect issues in a list instead of throwing.
 */
#include "engine/core/registry.h"

#include <cmath>
#include <limits>

#include "engine/core/world.h"

namespace furrow {

const char* kindName(Kind kind) {
    switch (kind) {
        case Kind::None:
            return "none";
        case Kind::Bool:
            return "bool";
        case Kind::Int:
            return "int";
        case Kind::Float:
            return "float";
        case Kind::Text:
            return "text";
        case Kind::Vec2:
            return "vec2";
        case Kind::Vec3:
            return "vec3";
        case Kind::Color:
            return "color";
        case Kind::Object:
            return "object";
        case Kind::Component:
            return "component";
        case Kind::Asset:
            return "asset";
        case Kind::List:
            return "list";
        case Kind::Record:
            return "record";
        case Kind::Event:
            return "event";
    }
    // Reached only by a number cast to Kind that matches no enumerator. The switch has no default,
    // so compilers can warn when a new kind lacks a name.
    return "?";
}

std::string FieldType::typeName() const {
    if (!cppType) return "";
    // Looked up on each call rather than stored, so a field may be declared before the type it
    // refers to is registered.
    const TypeInfo* t = registry().find(*cppType);
    return t ? t->name : "";
}

std::string FieldType::describe() const {
    switch (kind) {
        case Kind::Component: {
            std::string n = typeName();
            return "reference to " + (n.empty() ? std::string("a component") : n);
        }
        case Kind::Object:
            return "reference to a scene object";
        case Kind::Record:
            return "record " + typeName();
        case Kind::Asset:
            return "asset (" + assetKind + ")";
        case Kind::List:
            // Recurses through the element types: a list of lists of ints reads "list of list of
            // int".
            return "list of " + (element ? element->describe() : std::string("?"));
        case Kind::Event:
            return "event bindings";
        default:
            return kindName(kind);
    }
}

// Linear search in registration order, so the first of two equal names wins; this matters when
// base() appends inherited fields after a type's own. The pointer refers into the vector and is
// invalidated if registering more fields makes it grow.
const FieldInfo* TypeInfo::field(std::string_view n) const {
    for (const auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}
const PropertyInfo* TypeInfo::property(std::string_view n) const {
    for (const auto& p : properties)
        if (p.name == n) return &p;
    return nullptr;
}
const OperationInfo* TypeInfo::operation(std::string_view n) const {
    for (const auto& o : operations)
        if (o.name == n) return &o;
    return nullptr;
}

Registry& registry() {
    // Built on the first call, so registration code can use it regardless of the order in which
    // static objects are initialised.
    static Registry instance;
    return instance;
}

TypeInfo& Registry::add(std::string name, std::type_index type, bool isRecord) {
    auto info = std::make_unique<TypeInfo>();
    info->name = name;
    info->cppType = type;
    info->isRecord = isRecord;
    // Taken before the unique_ptr is moved into the map. Moving the pointer does not move the
    // TypeInfo, so the reference handed to the builder stays valid.
    TypeInfo& ref = *info;
    // Re-registering replaces: the old TypeInfo stays alive (components may point at it) but is
    // no longer found.
    if (auto it = byName_.find(name); it != byName_.end())
        retired_.push_back(std::move(it->second));
    byName_[name] = std::move(info);
    // Non-owning: the object belongs to byName_, or to retired_ once its name is registered again,
    // which is why retired entries must not be freed while the registry lives.
    byType_[type] = &ref;
    return ref;
}

const TypeInfo* Registry::find(std::string_view name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second.get();
}

const TypeInfo* Registry::find(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> Registry::types() const {
    std::vector<const TypeInfo*> out;
    for (const auto& [n, t] : byName_) out.push_back(t.get());
    return out;
}

void Registry::addGlobal(std::string name, Global global) {
    // A second registration under the same name overwrites the value in its map node, so a pointer
    // obtained earlier from global() then shows the new accessors.
    globals_[std::move(name)] = std::move(global);
}

const Registry::Global* Registry::global(std::string_view name) const {
    auto it = globals_.find(name);
    return it == globals_.end() ? nullptr : &it->second;
}

std::vector<std::string> Registry::globalNames() const {
    std::vector<std::string> out;
    for (const auto& [n, g] : globals_) out.push_back(n);
    return out;
}

const TypeInfo* typeInfoOf(std::type_index type) {
    return registry().find(type);
}

std::string typeNameOf(const TypeInfo* type, const char* fallback) {
    return type ? type->name : std::string(fallback);
}

// ---- operations and members ----

namespace {
// Whether arg suits an operation parameter of this kind (operations take int, float, bool or
// text; an int may come as a whole float, as scene files and scenarios write numbers).
bool fitsArgument(Kind kind, const Value& arg) {
    switch (kind) {
        case Kind::Int: {
            if (!arg.isNumber()) return false;
            double d = arg.number();
            return d == std::trunc(d) && d >= std::numeric_limits<int>::min() &&
                   d <= std::numeric_limits<int>::max();
        }
        case Kind::Float:
            return arg.isNumber();
        case Kind::Bool:
            return arg.is<bool>();
        case Kind::Text:
            return arg.is<std::string>();
        // Kind::None lands here too; callOperation has by then already refused any argument given
        // to such an operation.
        default:
            return true;
    }
}
}  // namespace

// Checks run from general to specific, so each failure gets its own message: unknown name,
// unwanted argument, missing argument, then wrong kind. The stored call runs only after all of
// them pass, and it converts the argument to the parameter's C++ type itself.
void callOperation(Component& target, std::string_view method, const Value& arg) {
    const TypeInfo* t = target.type();
    const OperationInfo* op = t ? t->operation(method) : nullptr;
    if (!op)
        throw SceneError(errc::kUnknownMethod,
                         target.describe() + ": no public method \"" + std::string(method) + "\"");
    if (op->arg == Kind::None && !arg.isNone())
        throw SceneError(errc::kBadArgument, target.describe() + ": method \"" +
                                                 std::string(method) + "\" takes no argument");
    if (op->arg != Kind::None && arg.isNone())
        throw SceneError(errc::kBadArgument, target.describe() + ": method \"" +
                                                 std::string(method) + "\" needs a " +
                                                 kindName(op->arg) + " argument");
    if (!fitsArgument(op->arg, arg))
        throw SceneError(errc::kBadArgument,
                         target.describe() + ": method \"" + std::string(method) + "\" needs a " +
                             kindName(op->arg) + " argument, got " + arg.describe());
    op->call(target, arg);
}

Value readMember(const Component& c, std::string_view name) {
    const TypeInfo* t = c.type();
    if (t) {
        if (const FieldInfo* f = t->field(name))
            return f->get(t->selfOf(const_cast<Component*>(&c)));
        if (const PropertyInfo* p = t->property(name)) return p->get(c);
    }
    throw SceneError(errc::kBadValue,
                     c.describe() + " has no field or property \"" + std::string(name) + "\"");
}

void writeMember(Component& c, std::string_view name, const Value& value) {
    const TypeInfo* t = c.type();
    if (t) {
        // The setter checks the kind of the value but not the field's declared range.
        if (const FieldInfo* f = t->field(name)) return f->set(t->selfOf(&c), value);
        if (const PropertyInfo* p = t->property(name); p && p->set) return p->set(c, value);
        // Reached for a property only when its setter is empty, so a read-only member gets a
        // clearer message than an unknown one.
        if (t->property(name))
            throw SceneError(errc::kBadValue, c.describe() + ": property \"" + std::string(name) +
                                                  "\" is read-only");
    }
    throw SceneError(errc::kBadValue,
                     c.describe() + " has no field or property \"" + std::string(name) + "\"");
}

// ---- value traits ----

void throwBadValue(std::string_view field, const char* expected, const Value& found) {
    throw SceneError(errc::kBadValue, "field \"" + std::string(field) + "\" expects " + expected +
                                          ", got " + found.describe());
}

namespace {
template <int N, class V>
void vecFrom(const Value& v, V& out, std::string_view f, const char* expected) {
    // A value already holding the vector type is copied as is; otherwise a list of exactly N
    // numbers is needed, and integers and floats may be mixed. For N = 2, [1, 2.5] gives (1.0,
    // 2.5), while [1] and [1, 2, 3] throw.
    if (v.is<V>()) {
        out = v.as<V>();
        return;
    }
    if (!v.is<ValueList>() || v.as<ValueList>().size() != N) throwBadValue(f, expected, v);
    const auto& l = v.as<ValueList>();
    for (int i = 0; i < N; ++i) {
        if (!l[static_cast<std::size_t>(i)].isNumber()) throwBadValue(f, expected, v);
        out[i] = static_cast<float>(l[static_cast<std::size_t>(i)].number());
    }
}
}  // namespace

void ValueTraits<glm::vec2>::from(const Value& v, glm::vec2& out, std::string_view f) {
    vecFrom<2>(v, out, f, "2 numbers");
}
void ValueTraits<glm::vec3>::from(const Value& v, glm::vec3& out, std::string_view f) {
    vecFrom<3>(v, out, f, "3 numbers");
}
void ValueTraits<glm::vec4>::from(const Value& v, glm::vec4& out, std::string_view f) {
    // Alpha is optional: a vec3 or a list of three numbers becomes an opaque colour, so [1, 0.5,
    // 0] yields (1, 0.5, 0, 1). Other lengths fall through to the four-number conversion, which
    // throws unless there are exactly four.
    if (v.is<glm::vec3>()) {
        out = glm::vec4(v.as<glm::vec3>(), 1.0f);
        return;
    }
    if (v.is<ValueList>() && v.as<ValueList>().size() == 3) {
        glm::vec3 rgb;
        vecFrom<3>(v, rgb, f, "a colour [r, g, b, a]");
        out = glm::vec4(rgb, 1.0f);
        return;
    }
    vecFrom<4>(v, out, f, "a colour [r, g, b, a]");
}

Component* componentFromValue(const Value& v, std::type_index cppType, std::string_view field,
                              bool (*matches)(Component*)) {
    // Used only in error messages; an unregistered type falls back to the implementation's own
    // type_info name.
    std::string want = typeNameOf(registry().find(cppType), cppType.name());
    if (v.is<ComponentRef>()) {
        Component* c = detail::resolveComponent(v.as<ComponentRef>().id);
        // A reference that no longer resolves gives null instead of an error, and the Handle
        // conversion then stores an empty handle. Only a live target of the wrong type throws.
        if (!c) return nullptr;
        if (!matches(c)) {
            // The object of a component of another type may still carry the wanted one.
            for (auto& other : c->object().components())
                if (matches(other.get())) return other.get();
            throwBadValue(field, ("a " + want).c_str(), v);
        }
        return c;
    }
    if (v.is<ObjectRef>()) {
        SceneObject* o = detail::resolveObject(v.as<ObjectRef>().id);
        if (!o) return nullptr;
        // The first match in component order wins when an object carries several suitable
        // components.
        for (auto& c : o->components())
            if (matches(c.get())) return c.get();
        throw SceneError(errc::kBadValue, "field \"" + std::string(field) + "\" expects a " + want +
                                              ", but " + o->path() + " has none");
    }
    throwBadValue(field, ("a reference to a " + want).c_str(), v);
}

Value ValueTraits<Event>::to(const Event& e) {
    ValueList out;
    for (const EventBinding& b : e.bindings) {
        ValueRecord r;
        // A target that is gone is written as id 0, so no stale id leaves the event.
        r.emplace_back("target", ComponentRef{b.target.alive() ? b.target.id() : 0});
        r.emplace_back("method", b.method);
        r.emplace_back("arg", b.arg);
        out.push_back(std::move(r));
    }
    return out;
}

void ValueTraits<Event>::from(const Value& v, Event& out, std::string_view f) {
    if (!v.is<ValueList>()) throwBadValue(f, "a list of bindings", v);
    // Filled aside and moved in at the end, so a malformed binding throws without disturbing the
    // event's existing bindings.
    std::vector<EventBinding> bindings;
    for (const Value& e : v.as<ValueList>()) {
        const Value* target = e.field("target");
        const Value* method = e.field("method");
        if (!target || !method || !method->is<std::string>())
            throwBadValue(f, "bindings {target, method, arg}", e);
        EventBinding b;
        // Only the id is stored: neither the target nor the method name is looked up here. A
        // target of none leaves the handle at its default, but omitting the key altogether is an
        // error.
        if (target->is<ComponentRef>())
            b.target = Handle<Component>::fromId(target->as<ComponentRef>().id);
        else if (!target->isNone())
            throwBadValue(f, "a binding target component", *target);
        b.method = method->as<std::string>();
        if (const Value* arg = e.field("arg")) b.arg = *arg;
        bindings.push_back(std::move(b));
    }
    out.bindings = std::move(bindings);
}

Value recordToValue(const void* record, std::type_index type) {
    const TypeInfo* t = registry().find(type);
    if (!t) return {};
    ValueRecord out;
    // Record getters take the struct's own address, so no selfOf step is needed. Nested records
    // and lists convert recursively through each field's getter.
    for (const FieldInfo& f : t->fields) out.emplace_back(f.name, f.get(record));
    return out;
}

void recordFromValue(const Value& v, void* record, std::type_index type, std::string_view field) {
    const TypeInfo* t = registry().find(type);
    if (!t)
        throw SceneError(errc::kBadValue, "field \"" + std::string(field) +
                                              "\" holds a record type that is not registered");
    if (!v.is<ValueRecord>()) throwBadValue(field, ("a " + t->name + " record").c_str(), v);
    // Only the named fields are written, and the others keep their current values: {"a": 1}
    // applied to a record with fields a and b leaves b alone. Fields are set in list order, so if
    // a later entry throws, earlier ones have already changed.
    for (const auto& [name, value] : v.as<ValueRecord>()) {
        const FieldInfo* f = t->field(name);
        if (!f)
            throw SceneError(errc::kBadValue, "field \"" + std::string(field) + "\": record " +
                                                  t->name + " has no field \"" + name + "\"");
        f->set(record, value);
    }
}

// ---- needs ----

void Needs::child(const Handle<SceneObject>& from, std::initializer_list<int> path,
                  std::string_view field) {
    SceneObject* at = from.get();
    if (!at) return set(from, field);
    // Each index selects a child of the object reached so far. With {0, 1}, if child 0 has a
    // single child, index 1 is reported at child 0's path as "child 1" against "1 children". The
    // walk stops at the first gap, since nothing below it can be checked; an empty path is met by
    // the start object alone.
    for (int index : path) {
        if (index < 0 || index >= at->childCount()) {
            problemAt(at->path(), "scene.need-child", field, "child " + std::to_string(index),
                      std::to_string(at->childCount()) + " children");
            return;
        }
        at = &at->child(index);
    }
}

void Needs::set(const Handle<SceneObject>& ref, std::string_view field) {
    if (!ref) problem("scene.need-reference", field, "a reference", "none");
}

void requireSet(const Handle<SceneObject>& ref, std::string_view field, Needs& n) {
    n.set(ref, field);
}

void requireSet(const std::string& text, std::string_view field, Needs& n) {
    if (text.empty()) n.problem("scene.need-value", field, "a text", "\"\"");
}

// Compares the count only; requireSet for lists is what also checks the individual entries.
void Needs::listLength(std::size_t actual, std::size_t minimum, std::string_view field) {
    if (actual < minimum)
        problem("scene.need-entries", field, "at least " + std::to_string(minimum) + " entries",
                std::to_string(actual));
}

void Needs::problem(std::string code, std::string_view field, std::string expected,
                    std::string found) {
    // Gaps with no more precise location are filed under ownerPath, so that must be set before a
    // check runs.
    problemAt(ownerPath, std::move(code), field, std::move(expected), std::move(found));
}

void Needs::problemAt(std::string objectPath, std::string code, std::string_view field,
                      std::string expected, std::string found) {
    issues.push_back({std::move(code), std::string(field), std::move(objectPath),
                      std::move(expected), std::move(found)});
}

}  // namespace furrow
