// Comparing found values with expected ones.
#include "app/scenario/match.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/object.h"

namespace furrow::scenario {

namespace {

// Decides whether a value found in the game agrees with the one a step expects. The exact
// comparison settles references first, then numbers, vectors, lists and records, and descends into
// lists and records by calling itself. Number rounding is shared, so a single number and a
// vector's part follow the same float rule. The tolerance check flattens both sides to plain
// numbers instead, and the containment check reuses the exact comparison for list entries.
bool isExactFloat(double d) {
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) return false;
    return static_cast<double>(static_cast<float>(d)) == d;
}

// The side that is exactly a float sets the precision. A game float 0.1 widens to
// 0.10000000149..., an expected 0.1 narrows to the same float, so they match. Two doubles that are
// both not exact floats must be identical. NaN matches nothing, and equal infinities pass on the
// first line.
bool numbersEqual(double a, double b) {
    if (a == b) return true;
    if (isExactFloat(a) && std::isfinite(b) && std::fabs(b) <= std::numeric_limits<float>::max())
        return static_cast<float>(b) == static_cast<float>(a);
    if (isExactFloat(b) && std::isfinite(a) && std::fabs(a) <= std::numeric_limits<float>::max())
        return static_cast<float>(a) == static_cast<float>(b);
    return false;
}

// The numbers of a number, vector or list of numbers; false when it is none of these.
bool numbersOf(const Value& v, std::vector<double>& out) {
    // When this returns false, out may hold the numbers read before the entry that was not one, so
    // callers use it only after true. An empty list gives true and no numbers.
    out.clear();
    if (v.isNumber()) {
        out.push_back(v.number());
        return true;
    }
    if (v.is<glm::vec2>()) {
        for (int i = 0; i < 2; ++i) out.push_back(v.as<glm::vec2>()[i]);
        return true;
    }
    if (v.is<glm::vec3>()) {
        for (int i = 0; i < 3; ++i) out.push_back(v.as<glm::vec3>()[i]);
        return true;
    }
    if (v.is<glm::vec4>()) {
        for (int i = 0; i < 4; ++i) out.push_back(v.as<glm::vec4>()[i]);
        return true;
    }
    if (!v.is<ValueList>()) return false;
    for (const Value& e : v.as<ValueList>()) {
        if (!e.isNumber()) return false;
        out.push_back(e.number());
    }
    return true;
}

bool isVector(const Value& v) {
    return v.is<glm::vec2>() || v.is<glm::vec3>() || v.is<glm::vec4>();
}

// The object a reference reaches (nullptr when destroyed), and whether v is a reference at all.
bool referenceTarget(const Value& v, SceneObject*& object, Component*& component) {
    // A destroyed target still returns true with both pointers null, which is how a dead reference
    // gets compared with none instead of being taken for a non-reference.
    object = nullptr;
    component = nullptr;
    if (v.is<ObjectRef>()) {
        object = detail::resolveObject(v.as<ObjectRef>().id);
        return true;
    }
    if (v.is<ComponentRef>()) {
        component = detail::resolveComponent(v.as<ComponentRef>().id);
        if (component) object = &component->object();
        return true;
    }
    return false;
}

// Two components must be the same one. If either side names just an object, the objects are
// compared, so a component matches a reference to its owner. A destroyed reference matches none
// and nothing else, not even another destroyed one.
bool referenceMatches(SceneObject* object, Component* component, const Value& expected) {
    if (expected.isNone()) return object == nullptr;
    if (!object) return false;
    if (expected.is<std::string>()) {
        const std::string& text = expected.as<std::string>();
        return text == object->path() || (component && text == component->describe());
    }
    SceneObject* other = nullptr;
    Component* otherComponent = nullptr;
    if (!referenceTarget(expected, other, otherComponent)) return false;
    if (component && otherComponent) return component == otherComponent;
    return object == other;
}

}  // namespace

bool valuesMatch(const Value& found, const Value& expected) {
    SceneObject* object = nullptr;
    Component* component = nullptr;
    if (referenceTarget(found, object, component))
        return referenceMatches(object, component, expected);
    if (found.isNumber() && expected.isNumber())
        return numbersEqual(found.number(), expected.number());
    // One vector is enough to get here, so (1, 2) matches the list [1, 2]. A lone number is
    // refused even though numbersOf accepts it.
    if (isVector(found) || isVector(expected)) {
        std::vector<double> a, b;
        if (!numbersOf(found, a) || !numbersOf(expected, b) || a.size() != b.size() ||
            found.isNumber() || expected.isNumber())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!numbersEqual(a[i], b[i])) return false;
        return true;
    }
    if (found.is<ValueList>() && expected.is<ValueList>()) {
        const auto& x = found.as<ValueList>();
        const auto& y = expected.as<ValueList>();
        if (x.size() != y.size()) return false;
        for (std::size_t i = 0; i < x.size(); ++i)
            if (!valuesMatch(x[i], y[i])) return false;
        return true;
    }
    if (found.is<ValueRecord>() && expected.is<ValueRecord>()) {
        const auto& want = expected.as<ValueRecord>();
        if (found.as<ValueRecord>().size() != want.size()) return false;
        // Equal sizes plus a lookup by key make the order of the fields irrelevant.
        for (const auto& [key, value] : want) {
            const Value* have = found.field(key);
            if (!have || !valuesMatch(*have, value)) return false;
        }
        return true;
    }
    // Values of different kinds never match here, for example a text and a bool.
    if (found.v.index() != expected.v.index()) return false;
    return found == expected;
}

// The bound is inclusive: 1.0 is near 1.5 with tol 0.5. The negated test makes a NaN difference
// fail.
bool valuesNear(const Value& found, const Value& expected, double tol) {
    std::vector<double> a, b;
    if (!numbersOf(found, a) || !numbersOf(expected, b) || a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(std::fabs(a[i] - b[i]) <= tol)) return false;
    return true;
}

// A text searched for something that is not a text gives NotAContainer, so neither "contains" nor
// "excludes" can pass by accident.
Holding holds(const Value& found, const Value& needle) {
    if (found.is<ValueList>()) {
        for (const Value& e : found.as<ValueList>())
            if (valuesMatch(e, needle)) return Holding::Yes;
        return Holding::No;
    }
    if (found.is<std::string>() && needle.is<std::string>())
        return found.as<std::string>().find(needle.as<std::string>()) != std::string::npos
                   ? Holding::Yes
                   : Holding::No;
    return Holding::NotAContainer;
}

}  // namespace furrow::scenario
