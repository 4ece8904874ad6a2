#pragma once
// Value: a dynamically typed value that scene files, the registry, delayed calls, UI bindings and
// the scenario runner exchange. References hold ids, so a Value never keeps an object alive.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace furrow {

class SceneObject;

struct ObjectRef {
    std::uint64_t id = 0;
    friend bool operator==(const ObjectRef&, const ObjectRef&) = default;
};
struct ComponentRef {
    std::uint64_t id = 0;
    friend bool operator==(const ComponentRef&, const ComponentRef&) = default;
};

struct Value;
using ValueList = std::vector<Value>;
// A record's fields in declaration order.
using ValueRecord = std::vector<std::pair<std::string, Value>>;

struct Value {
    using Storage =
        std::variant<std::monostate, bool, std::int64_t, double, std::string, glm::vec2, glm::vec3,
                     glm::vec4, ObjectRef, ComponentRef, ValueList, ValueRecord>;
    Storage v;

    Value() = default;
    Value(std::monostate) {}
    Value(bool b) : v(b) {}
    Value(int i) : v(static_cast<std::int64_t>(i)) {}
    Value(std::int64_t i) : v(i) {}
    Value(float f) : v(static_cast<double>(f)) {}
    Value(double d) : v(d) {}
    Value(const char* s) : v(std::string(s)) {}
    Value(std::string s) : v(std::move(s)) {}
    Value(glm::vec2 x) : v(x) {}
    Value(glm::vec3 x) : v(x) {}
    Value(glm::vec4 x) : v(x) {}
    Value(ObjectRef r) : v(r) {}
    Value(ComponentRef r) : v(r) {}
    Value(ValueList l) : v(std::move(l)) {}
    Value(ValueRecord r) : v(std::move(r)) {}

    bool isNone() const { return std::holds_alternative<std::monostate>(v); }
    bool isNumber() const {
        return std::holds_alternative<std::int64_t>(v) || std::holds_alternative<double>(v);
    }
    template <class T>
    bool is() const {
        return std::holds_alternative<T>(v);
    }
    template <class T>
    const T& as() const {
        return std::get<T>(v);
    }
    template <class T>
    T& as() {
        return std::get<T>(v);
    }

    // Numbers as double (ints widen); throws std::bad_variant_access for non-numbers.
    double number() const;
    // A record's field, or nullptr.
    const Value* field(const std::string& name) const;

    // Human-readable name of the held kind ("int", "text", "list", ...), for error messages.
    const char* kindName() const;
    // Compact JSON-like text, for reports and messages (references print as their object path).
    std::string describe() const;

    // Numbers compare by value (100 equals 100.0); everything else by kind and content.
    friend bool operator==(const Value& a, const Value& b);
};

// Text as a JSON string literal, quotes and escapes included.
std::string jsonQuoted(std::string_view text);

// The scene object a reference reaches: the object itself, or a component's object. nullptr for
// a value that is no reference and for a reference whose target has been destroyed.
SceneObject* objectOf(const Value& value);

}  // namespace furrow
