/*
 * Turns dynamically typed values into JSON-like text and compares them. Object and component
 * references hold ids that are looked up on each use, so a value can outlive its target: it then
 * prints as null and equals an empty value. Lists and records are handled by recursion, with
 * describe and operator== applied to their elements.
 */
#include "engine/core/value.h"

#include <cmath>
#include <cstdio>
#include <sstream>

#include "engine/core/handle.h"
#include "engine/core/object.h"

namespace furrow {

// The value must hold an int or a float. Ints beyond 2^53 may be rounded: 9007199254740993 reads
// as 9007199254740992.
double Value::number() const {
    if (is<std::int64_t>()) return static_cast<double>(as<std::int64_t>());
    return as<double>();
}

// Searches in stored order, so with duplicate names the first wins. The result is null when the
// name is absent or this is not a record; otherwise it points into this value and lasts only while
// the record is unchanged.
const Value* Value::field(const std::string& name) const {
    if (!is<ValueRecord>()) return nullptr;
    for (const auto& [k, v] : as<ValueRecord>())
        if (k == name) return &v;
    return nullptr;
}

const char* Value::kindName() const {
    // Case numbers are positions among the alternatives of v; a kind added or moved there must be
    // changed here and in describe.
    switch (v.index()) {
        case 0:
            return "none";
        case 1:
            return "bool";
        case 2:
            return "int";
        case 3:
            return "float";
        case 4:
            return "text";
        case 5:
            return "vec2";
        case 6:
            return "vec3";
        case 7:
            return "color";
        case 8:
            return "object";
        case 9:
            return "component";
        case 10:
            return "list";
        case 11:
            return "record";
    }
    return "?";
}

namespace {

std::string num(double d) {
    // Whole numbers keep a decimal point, which tells a float from an int: 3.0 prints as 3.0, the
    // int 3 as 3. The bound keeps the cast to long long in range; 1e15 itself prints as 1e+15.
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15) {
        return std::to_string(static_cast<long long>(d)) + ".0";
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", d);
    return buf;
}

}  // namespace

std::string jsonQuoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                // Without the unsigned cast, bytes from 0x80 up would be negative where char is
                // signed and be escaped as control characters; with it, UTF-8 passes through
                // unchanged.
                if (static_cast<unsigned char>(c) < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
                    out += buf;
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

// A component leads to the object it belongs to. Null means a dead reference or a value that is
// not a reference.
SceneObject* objectOf(const Value& value) {
    if (value.is<ObjectRef>()) return detail::resolveObject(value.as<ObjectRef>().id);
    if (value.is<ComponentRef>()) {
        Component* c = detail::resolveComponent(value.as<ComponentRef>().id);
        return c ? &c->object() : nullptr;
    }
    return nullptr;
}

std::string Value::describe() const {
    switch (v.index()) {
        case 0:
            return "null";
        case 1:
            return as<bool>() ? "true" : "false";
        case 2:
            return std::to_string(as<std::int64_t>());
        case 3:
            return num(as<double>());
        case 4:
            return jsonQuoted(as<std::string>());
        case 5: {
            auto x = as<glm::vec2>();
            return "[" + num(x.x) + ", " + num(x.y) + "]";
        }
        case 6: {
            auto x = as<glm::vec3>();
            return "[" + num(x.x) + ", " + num(x.y) + ", " + num(x.z) + "]";
        }
        case 7: {
            auto x = as<glm::vec4>();
            return "[" + num(x.x) + ", " + num(x.y) + ", " + num(x.z) + ", " + num(x.w) + "]";
        }
        case 8: {
            SceneObject* o = detail::resolveObject(as<ObjectRef>().id);
            return o ? jsonQuoted(o->path()) : "null";
        }
        case 9: {
            Component* c = detail::resolveComponent(as<ComponentRef>().id);
            return c ? jsonQuoted(c->describe()) : "null";
        }
        case 10: {
            std::string out = "[";
            const auto& l = as<ValueList>();
            for (std::size_t i = 0; i < l.size(); ++i) out += (i ? ", " : "") + l[i].describe();
            return out + "]";
        }
        case 11: {
            std::string out = "{";
            const auto& r = as<ValueRecord>();
            // Fields keep their stored order: hp as int 3 and pos as vec2 (1, 2.5) give {"hp": 3,
            // "pos": [1.0, 2.5]}.
            for (std::size_t i = 0; i < r.size(); ++i)
                out += (i ? ", " : "") + jsonQuoted(r[i].first) + ": " + r[i].second.describe();
            return out + "}";
        }
    }
    return "?";
}

bool operator==(const Value& a, const Value& b) {
    // Comes before the kind check so that int 2 equals float 2.0.
    if (a.isNumber() && b.isNumber()) return a.number() == b.number();
    // References compare by what they reach: a destroyed target equals none.
    auto liveObject = [](const Value& x) -> std::uint64_t {
        if (x.is<ObjectRef>())
            return detail::resolveObject(x.as<ObjectRef>().id) ? x.as<ObjectRef>().id : 0;
        return 0;
    };
    auto liveComponent = [](const Value& x) -> std::uint64_t {
        if (x.is<ComponentRef>())
            return detail::resolveComponent(x.as<ComponentRef>().id) ? x.as<ComponentRef>().id : 0;
        return 0;
    };
    bool aRef = a.is<ObjectRef>() || a.is<ComponentRef>();
    bool bRef = b.is<ObjectRef>() || b.is<ComponentRef>();
    if (aRef || bRef) {
        std::uint64_t ia = a.is<ObjectRef>() ? liveObject(a) : liveComponent(a);
        std::uint64_t ib = b.is<ObjectRef>() ? liveObject(b) : liveComponent(b);
        if (a.isNone()) return ib == 0;
        if (b.isNone()) return ia == 0;
        // Two dead references of the same kind are equal whatever their ids, since both count as
        // 0; a dead object and a dead component still differ by kind.
        return a.v.index() == b.v.index() && ia == ib;
    }
    if (a.v.index() != b.v.index()) return false;
    if (a.is<ValueList>()) {
        const auto& x = a.as<ValueList>();
        const auto& y = b.as<ValueList>();
        if (x.size() != y.size()) return false;
        for (std::size_t i = 0; i < x.size(); ++i)
            if (!(x[i] == y[i])) return false;
        return true;
    }
    if (a.is<ValueRecord>()) {
        const auto& x = a.as<ValueRecord>();
        const auto& y = b.as<ValueRecord>();
        if (x.size() != y.size()) return false;
        // Order matters: the same fields in another order make an unequal record.
        for (std::size_t i = 0; i < x.size(); ++i)
            if (x[i].first != y[i].first || !(x[i].second == y[i].second)) return false;
        return true;
    }
    return a.v == b.v;
}

}  // namespace furrow
