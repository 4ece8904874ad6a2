#pragma once
// The registry of component, behaviour and record types: name, factory, fields with their kinds,
// readable properties and bindable public operations (none or one argument: int, float, text,
// bool). The scene loader, the validator, delayed calls, UI bindings and the scenario runner all
// go through it. Each type describes itself in its own .cpp with a static bind(TypeBuilder<T>&)
// (see FURROW_FIELDS at the end of this file); each folder lists its types once in its
// register...Types(Registry&) function with FURROW_REGISTER. The list is explicit because the game
// is a static library: self-registering statics would be dropped by the linker.

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/core/value.h"

namespace furrow {

enum class Kind {
    None,
    Bool,
    Int,
    Float,
    Text,
    Vec2,
    Vec3,
    Color,
    Object,
    Component,
    Asset,
    List,
    Record,
    Event
};
const char* kindName(Kind kind);

// The declared kind of a field: for Component the component type, for Record the record type, for
// Asset the asset kind ("audio", "material", ...), for List the element.
struct FieldType {
    FieldType() = default;
    FieldType(Kind k) : kind(k) {}

    Kind kind = Kind::None;
    std::optional<std::type_index> cppType;    // Component and Record kinds
    std::string assetKind;                     // Asset kind
    std::shared_ptr<const FieldType> element;  // List kind
    bool isEnum = false;                       // an Int kind held in a C++ enum

    // The registered name of cppType ("Slider"), or "" when unregistered.
    std::string typeName() const;
    // "int", "list of Slider", "reference to Slider", "asset (audio)".
    std::string describe() const;
};

template <class T>
class TypeBuilder;
class Needs;

// What "must be set" means per field kind; overloads for the kinds a scene wires.
void requireSet(const Handle<SceneObject>& ref, std::string_view field, Needs& n);
template <class T>
void requireSet(const Handle<T>& ref, std::string_view field, Needs& n);
void requireSet(const std::string& text, std::string_view field, Needs& n);
template <class Tag>
struct AssetRef;
template <class Tag>
void requireSet(const AssetRef<Tag>& asset, std::string_view field, Needs& n);
template <class E>
void requireSet(const std::vector<E>& list, std::string_view field, Needs& n);

// Reference to a file under assets/ ("sounds/horn.wav"); the asset modules load it.
template <class Tag>
struct AssetRef {
    std::string path;
    bool empty() const { return path.empty(); }
    friend bool operator==(const AssetRef&, const AssetRef&) = default;
};

// The least and greatest value a number field may hold (for a vector or a list of numbers: each
// entry). The scene loader and the validator refuse values outside it; an enum field's range is
// its enumerators.
struct FieldRange {
    double min = 0.0;
    double max = 0.0;
};

struct FieldInfo {
    std::string name;
    FieldType type;
    std::function<Value(const void* self)> get;
    // Throws SceneError (scene.bad-value) when the value does not fit the field's kind.
    std::function<void(void* self, const Value& value)> set;
    std::optional<FieldRange> range;  // set with TypeBuilder::range
};

struct PropertyInfo {
    std::string name;
    FieldType type;
    std::function<Value(const Component&)> get;
    std::function<void(Component&, const Value&)> set;  // empty for read-only properties
};

struct OperationInfo {
    std::string name;
    Kind arg = Kind::None;  // None, Int, Float, Text or Bool
    std::function<void(Component&, const Value&)> call;
};

// One gap between what a behaviour needs from its scene and what the scene holds.
struct NeedIssue {
    std::string code;        // errc-style stable code: "scene.need-child", ...
    std::string field;       // the field (or "") the need is about
    std::string objectPath;  // where the gap is
    std::string expected;
    std::string found;
};

// What a type's need check reports into; used by the validator after a scene is built (not awake).
class Needs {
public:
    // Child path (indices from `from`) must exist: e.g. child(gameCanvas, {0, 1}, "gameCanvas").
    void child(const Handle<SceneObject>& from, std::initializer_list<int> path,
               std::string_view field);
    // A reference field must be set.
    void set(const Handle<SceneObject>& ref, std::string_view field);
    template <class T>
    void set(const Handle<T>& ref, std::string_view field) {
        if (!ref) problem("scene.need-reference", field, "a reference", "none");
    }
    // A list must hold at least `minimum` entries.
    void listLength(std::size_t actual, std::size_t minimum, std::string_view field);
    // The object must carry a component of type T.
    template <class T>
    void component(const Handle<SceneObject>& on, std::string_view field) {
        if (!on) return set(on, field);
        if (!on->getComponent<T>())
            problemAt(on->path(), "scene.need-component", field,
                      "a " + typeLabelOf<T>() + " component", "none");
    }
    void problem(std::string code, std::string_view field, std::string expected, std::string found);
    void problemAt(std::string objectPath, std::string code, std::string_view field,
                   std::string expected, std::string found);

    std::string ownerPath;  // set by the validator before each check
    std::vector<NeedIssue> issues;
};

struct TypeInfo {
    std::string name;
    std::type_index cppType = typeid(void);
    bool isRecord = false;
    std::function<std::unique_ptr<Component>()> create;  // components only
    // The address fields are read through: the component as its registered C++ type.
    void* (*selfOf)(Component*) = nullptr;
    std::vector<FieldInfo> fields;
    std::vector<PropertyInfo> properties;
    std::vector<OperationInfo> operations;
    std::vector<std::function<void(const Component&, Needs&)>> needs;
    std::function<Component*()> instance;  // the registered static Instance, if the type has one
    // At most budgetLimit components of the types sharing budgetName in one loaded scene or prefab
    // (colliders: each one costs every physics tick); none when budgetLimit is 0.
    std::string budgetName;
    std::size_t budgetLimit = 0;

    const FieldInfo* field(std::string_view name) const;
    const PropertyInfo* property(std::string_view name) const;
    const OperationInfo* operation(std::string_view name) const;
};

// Conversions between C++ field types and Values. Specialised below for the engine's kinds;
// the primary template serves registered record structs.
template <class T, class = void>
struct ValueTraits;

class Registry;
Registry& registry();

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    // A serialized field: read and written by scene files, copied with templates.
    template <class C, class M>
    TypeBuilder& field(std::string name, M C::*member) {
        static_assert(std::is_base_of_v<C, T>);
        FieldInfo f;
        f.name = std::move(name);
        f.type = ValueTraits<M>::type();
        f.get = [member](const void* self) {
            return ValueTraits<M>::to(static_cast<const T*>(self)->*member);
        };
        f.set = [member, n = f.name](void* self, const Value& v) {
            ValueTraits<M>::from(v, static_cast<T*>(self)->*member, n);
        };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    // The values a number field (registered before) may hold: `range("burstCount", 0, 10000)`;
    // for an enum field its first and last enumerators: `range("wheelDrive", WheelDrive::Front,
    // WheelDrive::Biased)`.
    TypeBuilder& range(std::string_view fieldName, double min, double max) {
        for (auto it = info_.fields.rbegin(); it != info_.fields.rend(); ++it)
            if (it->name == fieldName) {
                it->range = FieldRange{min, max};
                return *this;
            }
        throw std::logic_error(info_.name + ": range for unregistered field " +
                               std::string(fieldName));
    }
    template <class E, std::enable_if_t<std::is_enum_v<E>, int> = 0>
    TypeBuilder& range(std::string_view fieldName, E first, E last) {
        return range(fieldName, static_cast<double>(first), static_cast<double>(last));
    }
    // At most `limit` components of this type and the others of the same budget in one loaded
    // scene or prefab: `budget("colliders", 4096)`.
    TypeBuilder& budget(std::string name, std::size_t limit) {
        info_.budgetName = std::move(name);
        info_.budgetLimit = limit;
        return *this;
    }

    // A readable (and optionally writable) property computed by code, for expressions.
    template <class G>
    TypeBuilder& property(std::string name, G getter) {
        using R = std::decay_t<std::invoke_result_t<G, const T&>>;
        PropertyInfo p;
        p.name = std::move(name);
        p.type = ValueTraits<R>::type();
        p.get = [getter](const Component& c) {
            return ValueTraits<R>::to(getter(static_cast<const T&>(c)));
        };
        info_.properties.push_back(std::move(p));
        return *this;
    }
    template <class G, class S>
    TypeBuilder& property(std::string name, G getter, S setter) {
        using R = std::decay_t<std::invoke_result_t<G, const T&>>;
        property(name, getter);
        info_.properties.back().set = [setter, name](Component& c, const Value& v) {
            R value{};
            ValueTraits<R>::from(v, value, name);
            setter(static_cast<T&>(c), value);
        };
        return *this;
    }

    // A public operation that scene bindings, delayed calls and scenarios may call by name.
    template <class C>
    TypeBuilder& op(std::string name, void (C::*method)()) {
        return addOp(std::move(name), Kind::None,
                     [method](Component& c, const Value&) { (static_cast<T&>(c).*method)(); });
    }
    template <class C, class A>
    TypeBuilder& op(std::string name, void (C::*method)(A)) {
        using Arg = std::decay_t<A>;
        static_assert(std::is_same_v<Arg, int> || std::is_same_v<Arg, float> ||
                          std::is_same_v<Arg, bool> || std::is_same_v<Arg, std::string>,
                      "an operation takes none or one int, float, bool or text argument");
        return addOp(std::move(name), ValueTraits<Arg>::type().kind,
                     [method, name](Component& c, const Value& v) {
                         Arg a{};
                         ValueTraits<Arg>::from(v, a, name);
                         (static_cast<T&>(c).*method)(a);
                     });
    }
    // A routine started by name: `op("LoadGamePlayScene", &Splash::LoadGamePlayScene)` where the
    // method returns Routine: calling the operation starts it on the behaviour.
    template <class C>
    TypeBuilder& op(std::string name, Routine (C::*method)());

    // The type's static Instance handle; expressions and tools reach the live instance through it.
    TypeBuilder& instance(Handle<T>* staticHandle) {
        info_.instance = [staticHandle]() -> Component* { return staticHandle->get(); };
        return *this;
    }

    // What the type needs from its scene, checked by the validator: `needs([](const T& t, Needs&
    // n) { n.child(t.gameCanvas, {0, 1}, "gameCanvas"); })`.
    template <class F>
    TypeBuilder& needs(F check) {
        info_.needs.push_back(
            [check](const Component& c, Needs& n) { check(static_cast<const T&>(c), n); });
        return *this;
    }

    // A field the scene must set: the validator reports it by name when a reference (object,
    // component) is none, a list is empty or holds a none entry, or a text or asset path is empty.
    // Usually written through FURROW_REQUIRED next to FURROW_FIELDS.
    template <class C, class M>
    TypeBuilder& required(std::string name, M C::*member) {
        static_assert(std::is_base_of_v<C, T>);
        info_.needs.push_back([member, name](const Component& c, Needs& n) {
            requireSet(static_cast<const T&>(c).*member, name, n);
        });
        return *this;
    }

    // Takes the fields, properties, operations and needs of an already registered base type.
    template <class B>
    TypeBuilder& base();

    TypeInfo& info() { return info_; }

private:
    TypeBuilder& addOp(std::string name, Kind arg,
                       std::function<void(Component&, const Value&)> fn) {
        info_.operations.push_back({std::move(name), arg, std::move(fn)});
        return *this;
    }
    TypeInfo& info_;
};

class Registry {
public:
    // Registers T under `name` and lets it describe itself: T::bind(TypeBuilder<T>&), written in
    // T's own .cpp. Components and behaviours become components, other structs records. A folder
    // lists its types once with FURROW_REGISTER(reg, A, B, ...).
    template <class T>
    void bind(std::string name) {
        // A type with nothing to describe (no fields, no operations) needs no bind.
        if constexpr (std::is_base_of_v<Component, T>) {
            TypeBuilder<T> builder = component<T>(std::move(name));
            if constexpr (requires { T::bind(builder); }) T::bind(builder);
        } else {
            TypeBuilder<T> builder = record<T>(std::move(name));
            T::bind(builder);
        }
    }

    // Registers a component or behaviour type (re-registering a name replaces it).
    template <class T>
    TypeBuilder<T> component(std::string name) {
        static_assert(std::is_base_of_v<Component, T>);
        TypeInfo& info = add(std::move(name), typeid(T), false);
        if constexpr (std::is_default_constructible_v<T>) {
            info.create = [] { return std::unique_ptr<Component>(new T()); };
        }
        info.selfOf = [](Component* c) -> void* { return static_cast<T*>(c); };
        return TypeBuilder<T>(info);
    }
    // Registers a plain record held in fields (TractorTemplate, CargoLevel).
    template <class T>
    TypeBuilder<T> record(std::string name) {
        return TypeBuilder<T>(add(std::move(name), typeid(T), true));
    }

    const TypeInfo* find(std::string_view name) const;
    const TypeInfo* find(std::type_index type) const;
    // Every type in name order.
    std::vector<const TypeInfo*> types() const;

    // Named values outside any scene object, for expressions: "selection.selectedTractor".
    struct Global {
        std::function<Value()> get;
        std::function<void(const Value&)> set;  // may be empty
    };
    void addGlobal(std::string name, Global global);
    const Global* global(std::string_view name) const;
    std::vector<std::string> globalNames() const;

    // How a module checks a file of its asset kind ("audio", "material"), for the validator: ""
    // when the module can use the file, else what is wrong with it (naming `display`).
    using AssetCheck = std::function<std::string(
        const std::string& fullPath, const std::string& display, const std::string& assetsDir)>;
    void addAssetCheck(std::string kind, AssetCheck check) {
        assetChecks_[std::move(kind)] = std::move(check);
    }
    // The check of that kind, or nullptr when no module registered one.
    const AssetCheck* assetCheck(std::string_view kind) const {
        auto it = assetChecks_.find(kind);
        return it == assetChecks_.end() ? nullptr : &it->second;
    }

private:
    TypeInfo& add(std::string name, std::type_index type, bool isRecord);
    std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> byName_;
    std::map<std::type_index, TypeInfo*> byType_;
    std::map<std::string, Global, std::less<>> globals_;
    std::map<std::string, AssetCheck, std::less<>> assetChecks_;
    std::vector<std::unique_ptr<TypeInfo>> retired_;
};

// Calls a registered operation by name with an optional argument. Throws SceneError
// (scene.unknown-method / scene.bad-argument) naming the object and the name.
void callOperation(Component& target, std::string_view method, const Value& arg = {});

// Reads a field or property by name (fields first). Throws SceneError (scene.bad-value) when the
// type has neither.
Value readMember(const Component& c, std::string_view name);
// Writes a field or writable property by name.
void writeMember(Component& c, std::string_view name, const Value& value);

// ---- value traits ----

[[noreturn]] void throwBadValue(std::string_view field, const char* expected, const Value& found);

template <>
struct ValueTraits<bool> {
    static FieldType type() { return {Kind::Bool}; }
    static Value to(bool b) { return b; }
    static void from(const Value& v, bool& out, std::string_view f) {
        if (!v.is<bool>()) throwBadValue(f, "a bool", v);
        out = v.as<bool>();
    }
};

template <class T>
struct ValueTraits<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static FieldType type() { return {Kind::Int}; }
    static Value to(T i) { return static_cast<std::int64_t>(i); }
    static void from(const Value& v, T& out, std::string_view f);
};

template <class T>
struct ValueTraits<T, std::enable_if_t<std::is_enum_v<T>>> {
    static FieldType type() {
        FieldType t{Kind::Int};
        t.isEnum = true;
        return t;
    }
    static Value to(T e) { return static_cast<std::int64_t>(e); }
    static void from(const Value& v, T& out, std::string_view f) {
        std::int64_t i = 0;
        ValueTraits<std::int64_t>::from(v, i, f);
        out = static_cast<T>(i);
    }
};

template <class T>
struct ValueTraits<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static FieldType type() { return {Kind::Float}; }
    static Value to(T x) { return static_cast<double>(x); }
    static void from(const Value& v, T& out, std::string_view f) {
        if (!v.isNumber()) throwBadValue(f, "a number", v);
        out = static_cast<T>(v.number());
    }
};

template <>
struct ValueTraits<std::string> {
    static FieldType type() { return {Kind::Text}; }
    static Value to(const std::string& s) { return s; }
    static void from(const Value& v, std::string& out, std::string_view f) {
        if (!v.is<std::string>()) throwBadValue(f, "a text", v);
        out = v.as<std::string>();
    }
};

template <>
struct ValueTraits<glm::vec2> {
    static FieldType type() { return {Kind::Vec2}; }
    static Value to(glm::vec2 x) { return x; }
    static void from(const Value& v, glm::vec2& out, std::string_view f);
};
template <>
struct ValueTraits<glm::vec3> {
    static FieldType type() { return {Kind::Vec3}; }
    static Value to(glm::vec3 x) { return x; }
    static void from(const Value& v, glm::vec3& out, std::string_view f);
};
// Colours are RGBA in 0..1.
template <>
struct ValueTraits<glm::vec4> {
    static FieldType type() { return {Kind::Color}; }
    static Value to(glm::vec4 x) { return x; }
    static void from(const Value& v, glm::vec4& out, std::string_view f);
};

template <>
struct ValueTraits<Handle<SceneObject>> {
    static FieldType type() { return {Kind::Object}; }
    static Value to(const Handle<SceneObject>& h) { return ObjectRef{h.alive() ? h.id() : 0}; }
    static void from(const Value& v, Handle<SceneObject>& out, std::string_view f) {
        if (v.isNone()) {
            out = none;
        } else if (v.is<ObjectRef>()) {
            out = Handle<SceneObject>::fromId(v.as<ObjectRef>().id);
        } else if (v.is<ComponentRef>()) {
            // A component reference given for an object field means the component's object.
            Component* c = detail::resolveComponent(v.as<ComponentRef>().id);
            if (!c) throwBadValue(f, "a scene object", v);
            out = c->object().handle();
        } else {
            throwBadValue(f, "a scene object", v);
        }
    }
};

// Resolves v (a component, or an object carrying one) to a component of cppType, or throws.
Component* componentFromValue(const Value& v, std::type_index cppType, std::string_view field,
                              bool (*matches)(Component*));

template <class T>
struct ValueTraits<Handle<T>, std::enable_if_t<!std::is_same_v<T, SceneObject>>> {
    static FieldType type() {
        FieldType t{Kind::Component};
        t.cppType = typeid(T);
        return t;
    }
    static Value to(const Handle<T>& h) { return ComponentRef{h.alive() ? h.id() : 0}; }
    static void from(const Value& v, Handle<T>& out, std::string_view f) {
        if (v.isNone()) {
            out = none;
            return;
        }
        Component* c = componentFromValue(
            v, typeid(T), f, [](Component* x) { return dynamic_cast<T*>(x) != nullptr; });
        out = Handle<T>(static_cast<T*>(dynamic_cast<T*>(c)));
    }
};

template <class Tag>
struct ValueTraits<AssetRef<Tag>> {
    static FieldType type() {
        FieldType t{Kind::Asset};
        t.assetKind = Tag::kAssetKind;
        return t;
    }
    static Value to(const AssetRef<Tag>& a) { return a.path.empty() ? Value() : Value(a.path); }
    static void from(const Value& v, AssetRef<Tag>& out, std::string_view f) {
        if (v.isNone()) {
            out.path.clear();
        } else if (v.is<std::string>()) {
            out.path = v.as<std::string>();
        } else {
            throwBadValue(f, "an asset path", v);
        }
    }
};

template <class E>
struct ValueTraits<std::vector<E>> {
    static FieldType type() {
        FieldType t{Kind::List};
        t.element = std::make_shared<FieldType>(ValueTraits<E>::type());
        return t;
    }
    static Value to(const std::vector<E>& list) {
        ValueList out;
        out.reserve(list.size());
        for (const auto& e : list) out.push_back(ValueTraits<E>::to(e));
        return out;
    }
    static void from(const Value& v, std::vector<E>& out, std::string_view f) {
        if (!v.is<ValueList>()) throwBadValue(f, "a list", v);
        const auto& in = v.as<ValueList>();
        std::vector<E> result(in.size());
        for (std::size_t i = 0; i < in.size(); ++i) {
            std::string name = std::string(f) + "[" + std::to_string(i) + "]";
            ValueTraits<E>::from(in[i], result[i], name);
        }
        out = std::move(result);
    }
};

template <>
struct ValueTraits<Event> {
    static FieldType type() { return {Kind::Event}; }
    static Value to(const Event& e);
    static void from(const Value& v, Event& out, std::string_view f);
};

// Records: any struct registered with Registry::record<T>.
Value recordToValue(const void* record, std::type_index type);
void recordFromValue(const Value& v, void* record, std::type_index type, std::string_view field);

template <class T, class>
struct ValueTraits {
    static_assert(std::is_class_v<T>, "no value conversion for this field type");
    static FieldType type() {
        FieldType t{Kind::Record};
        t.cppType = typeid(T);
        return t;
    }
    static Value to(const T& r) { return recordToValue(&r, typeid(T)); }
    static void from(const Value& v, T& out, std::string_view f) {
        recordFromValue(v, &out, typeid(T), f);
    }
};

template <class T>
void ValueTraits<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>>::from(
    const Value& v, T& out, std::string_view f) {
    std::int64_t i = 0;
    if (v.is<std::int64_t>()) {
        i = v.as<std::int64_t>();
    } else if (v.is<double>() && std::trunc(v.as<double>()) == v.as<double>() &&
               std::fabs(v.as<double>()) < 9.2e18) {
        // Checked before the cast: NaN, infinities and huge numbers from bad data cannot be cast.
        i = static_cast<std::int64_t>(v.as<double>());
    } else {
        throwBadValue(f, "an integer", v);
    }
    if (i < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
        i > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
        throwBadValue(f, "an integer in range", v);
    out = static_cast<T>(i);
}

template <class T>
template <class C>
TypeBuilder<T>& TypeBuilder<T>::op(std::string name, Routine (C::*method)()) {
    static_assert(std::is_base_of_v<Behaviour, T>, "only behaviours run routines");
    return addOp(std::move(name), Kind::None, [method](Component& c, const Value&) {
        T& self = static_cast<T&>(c);
        self.startRoutine((self.*method)());
    });
}

template <class T>
template <class B>
TypeBuilder<T>& TypeBuilder<T>::base() {
    static_assert(std::is_base_of_v<B, T>);
    const TypeInfo* b = registry().find(typeid(B));
    if (!b) return *this;
    // Pointer adjustments: fields take `const void*` to the most derived object, which for single
    // inheritance without virtual bases shares its address with B only when B is the first base;
    // wrap the accessors to convert properly.
    for (const FieldInfo& bf : b->fields) {
        FieldInfo f = bf;
        f.get = [g = bf.get](const void* self) {
            return g(static_cast<const B*>(static_cast<const T*>(self)));
        };
        f.set = [s = bf.set](void* self, const Value& v) {
            s(static_cast<B*>(static_cast<T*>(self)), v);
        };
        info_.fields.push_back(std::move(f));
    }
    for (const PropertyInfo& p : b->properties) info_.properties.push_back(p);
    for (const OperationInfo& o : b->operations) info_.operations.push_back(o);
    for (const auto& n : b->needs) info_.needs.push_back(n);
    return *this;
}

// ---- required fields ----

template <class T>
void requireSet(const Handle<T>& ref, std::string_view field, Needs& n) {
    n.set(ref, field);
}
template <class Tag>
void requireSet(const AssetRef<Tag>& asset, std::string_view field, Needs& n) {
    if (asset.empty()) n.problem("scene.need-value", field, "an asset path", "none");
}
template <class E>
void requireSet(const std::vector<E>& list, std::string_view field, Needs& n) {
    if (list.empty()) return n.problem("scene.need-entries", field, "at least 1 entry", "0");
    for (std::size_t i = 0; i < list.size(); ++i)
        requireSet(list[i], std::string(field) + "[" + std::to_string(i) + "]", n);
}

}  // namespace furrow

// ---- naming members once ----
//
// A type binds itself in its own .cpp, each member named once:
//
//   void Splash::bind(TypeBuilder<Splash>& type) {
//       type FURROW_FIELDS(Splash, loadingTime, fillImage, timer);
//       type FURROW_OPS(Splash, LoadGamePlayScene);
//       type FURROW_REQUIRED(Splash, fillImage);
//   }
//
// and the folder's registration function lists its types: FURROW_REGISTER(reg, Splash, Loading).
// A member whose scene name differs from its C++ name keeps an explicit .field("name", &T::m).
// Up to 256 names per list. Write one statement per list (type FURROW_FIELDS(...); then
// type.property(...)...): clang-format cannot see that the macros expand to member calls and lays
// a chain through them out as a staircase.

#define FURROW_PARENS ()
#define FURROW_EXPAND(...) \
    FURROW_EXPAND4(FURROW_EXPAND4(FURROW_EXPAND4(FURROW_EXPAND4(__VA_ARGS__))))
#define FURROW_EXPAND4(...) \
    FURROW_EXPAND3(FURROW_EXPAND3(FURROW_EXPAND3(FURROW_EXPAND3(__VA_ARGS__))))
#define FURROW_EXPAND3(...) \
    FURROW_EXPAND2(FURROW_EXPAND2(FURROW_EXPAND2(FURROW_EXPAND2(__VA_ARGS__))))
#define FURROW_EXPAND2(...) \
    FURROW_EXPAND1(FURROW_EXPAND1(FURROW_EXPAND1(FURROW_EXPAND1(__VA_ARGS__))))
#define FURROW_EXPAND1(...) __VA_ARGS__
// FURROW_FOR_EACH(F, X, a, b) -> F(X, a) F(X, b)
#define FURROW_FOR_EACH(F, X, ...) \
    __VA_OPT__(FURROW_EXPAND(FURROW_FOR_EACH_STEP(F, X, __VA_ARGS__)))
#define FURROW_FOR_EACH_STEP(F, X, a, ...) \
    F(X, a) __VA_OPT__(FURROW_FOR_EACH_AGAIN FURROW_PARENS(F, X, __VA_ARGS__))
#define FURROW_FOR_EACH_AGAIN() FURROW_FOR_EACH_STEP

#define FURROW_FIELD_1(T, m) .field(#m, &T::m)
#define FURROW_OP_1(T, m) .op(#m, &T::m)
#define FURROW_REQUIRED_1(T, m) .required(#m, &T::m)
#define FURROW_REGISTER_1(reg, T) (reg).bind<T>(#T);

// .field("a", &T::a).field("b", &T::b) ...
#define FURROW_FIELDS(T, ...) FURROW_FOR_EACH(FURROW_FIELD_1, T, __VA_ARGS__)
// .op("A", &T::A) ... for operations, routines included.
#define FURROW_OPS(T, ...) FURROW_FOR_EACH(FURROW_OP_1, T, __VA_ARGS__)
// .required("a", &T::a) ...: fields the scene must set.
#define FURROW_REQUIRED(T, ...) FURROW_FOR_EACH(FURROW_REQUIRED_1, T, __VA_ARGS__)
// reg.bind<A>("A"); reg.bind<B>("B"); ...
#define FURROW_REGISTER(reg, ...) FURROW_FOR_EACH(FURROW_REGISTER_1, reg, __VA_ARGS__)
