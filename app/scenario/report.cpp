// The scenario report as JSON text.
#include "app/scenario/report.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "app/scenario/scenario.h"
#include "engine/core/object.h"

namespace furrow::scenario {

namespace {

// Turns values and the finished report into JSON text. References become object paths either
// early, by freezing a value while its object still exists, or directly when printed. Numbers go
// through one formatter that keeps floats short and readable. The step, dump and report writers
// build on these and leave out optional fields that are empty, so the presence of a field tells
// the reader something.
bool isExactFloat(double d) {
    return std::fabs(d) <= std::numeric_limits<float>::max() &&
           static_cast<double>(static_cast<float>(d)) == d;
}

// The fewest significant digits that read back to the same number (as a float when it is one).
std::string shortest(double d) {
    // Tries one digit more each time until the text reads back to the same number. The float 0.1
    // widens to 0.10000000149..., yet "0.1" already reads back to that float, so the loop stops at
    // one digit. Seventeen digits are enough for any double, so the last try is exact.
    char buf[40];
    bool asFloat = isExactFloat(d);
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*g", precision, d);
        double back = std::strtod(buf, nullptr);
        if (asFloat ? static_cast<float>(back) == static_cast<float>(d) : back == d) break;
    }
    return buf;
}

}  // namespace

// Has to run while the objects can still be resolved, since a destroyed one turns into none. A
// component becomes its object's path, without its own type. Lists and records are rebuilt entry
// by entry, so nested references are replaced too.
Value frozen(const Value& value) {
    if (value.is<ObjectRef>()) {
        SceneObject* o = detail::resolveObject(value.as<ObjectRef>().id);
        return o ? Value(o->path()) : Value();
    }
    if (value.is<ComponentRef>()) {
        Component* c = detail::resolveComponent(value.as<ComponentRef>().id);
        return c ? Value(c->object().path()) : Value();
    }
    if (value.is<ValueList>()) {
        ValueList out;
        for (const Value& e : value.as<ValueList>()) out.push_back(frozen(e));
        return out;
    }
    if (value.is<ValueRecord>()) {
        ValueRecord out;
        for (const auto& [k, e] : value.as<ValueRecord>()) out.emplace_back(k, frozen(e));
        return out;
    }
    return value;
}

// NaN and the infinities come out as quoted texts, because JSON has no number for them.
std::string jsonNumber(double number) {
    if (std::isnan(number)) return "\"nan\"";
    if (std::isinf(number)) return number > 0 ? "\"inf\"" : "\"-inf\"";
    if (number == 0.0) return "0.0";  // and -0.0, which a rotation can hold
    // A whole number gets one decimal, so 3 prints as "3.0" and differs from an integer's "3". The
    // limit of 1e15 keeps the text far within buf.
    if (number == std::floor(number) && std::fabs(number) < 1e15) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.1f", number);
        return buf;
    }
    std::string text = shortest(number);
    // Large whole numbers can come back as bare digits: 1234567890123456 needs 16 digits and has
    // no point or exponent, so ".0" marks it as a float.
    if (text.find_first_of(".eE") == std::string::npos) text += ".0";
    return text;
}

// Tests the kinds one by one and treats what is left as a record. A new kind of Value needs its
// own branch before that, or std::get throws.
std::string jsonOf(const Value& value) {
    const auto& v = value.v;
    if (value.isNone()) return "null";
    if (value.is<bool>()) return value.as<bool>() ? "true" : "false";
    if (value.is<std::int64_t>()) return std::to_string(value.as<std::int64_t>());
    if (value.is<double>()) return jsonNumber(value.as<double>());
    if (value.is<std::string>()) return jsonQuoted(value.as<std::string>());
    // Reads n floats in a row from the address of x, so n must be the vector's size. Each part
    // widens to double and is printed by the float rule.
    auto vec = [](const float* x, int n) {
        std::string out = "[";
        for (int i = 0; i < n; ++i) out += (i ? ", " : "") + jsonNumber(x[i]);
        return out + "]";
    };
    if (value.is<glm::vec2>()) return vec(&value.as<glm::vec2>().x, 2);
    if (value.is<glm::vec3>()) return vec(&value.as<glm::vec3>().x, 3);
    if (value.is<glm::vec4>()) return vec(&value.as<glm::vec4>().x, 4);
    if (value.is<ObjectRef>()) {
        SceneObject* o = detail::resolveObject(value.as<ObjectRef>().id);
        return o ? jsonQuoted(o->path()) : "null";
    }
    if (value.is<ComponentRef>()) {
        Component* c = detail::resolveComponent(value.as<ComponentRef>().id);
        return c ? jsonQuoted(c->object().path()) : "null";
    }
    if (value.is<ValueList>()) {
        std::string out = "[";
        const auto& list = value.as<ValueList>();
        for (std::size_t i = 0; i < list.size(); ++i) out += (i ? ", " : "") + jsonOf(list[i]);
        return out + "]";
    }
    std::string out = "{";
    const auto& record = std::get<ValueRecord>(v);
    for (std::size_t i = 0; i < record.size(); ++i)
        out += (i ? ", " : "") + jsonQuoted(record[i].first) + ": " + jsonOf(record[i].second);
    return out + "}";
}

}  // namespace furrow::scenario

namespace furrow {

namespace {

// The tolerance is written for "near" alone, as the other checks do not use it.
std::string stepJson(const ScenarioStepResult& s) {
    using scenario::jsonOf;
    std::string out = "{\"index\": " + std::to_string(s.index) +
                      ", \"step\": " + jsonQuoted(s.step) +
                      ", \"ok\": " + (s.ok ? "true" : "false");
    if (s.hasExpected) out += ", \"expected\": " + jsonOf(s.expected);
    if (s.hasFound) out += ", \"found\": " + jsonOf(s.found);
    if (!s.expr.empty()) out += ", \"expr\": " + jsonQuoted(s.expr);
    if (!s.check.empty()) out += ", \"check\": " + jsonQuoted(s.check);
    if (s.check == "near") out += ", \"tol\": " + scenario::jsonNumber(s.tol);
    if (!s.message.empty()) out += ", \"message\": " + jsonQuoted(s.message);
    return out + "}";
}

// The value is written even beside an error, so a dump has the same leading fields whether or not
// it could be evaluated.
std::string dumpJson(const ScenarioDump& d) {
    std::string out = "{\"index\": " + std::to_string(d.index) +
                      ", \"expr\": " + jsonQuoted(d.expr) +
                      ", \"value\": " + scenario::jsonOf(d.value);
    if (!d.error.empty()) out += ", \"error\": " + jsonQuoted(d.error);
    return out + "}";
}

// Puts each item on a line of its own, indented to sit under the key. F is called once per item
// and must return finished JSON, as nothing is escaped here.
template <class T, class F>
std::string listJson(const std::vector<T>& items, F&& one) {
    if (items.empty()) return "[]";
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ",\n   " : "") + one(items[i]);
    return out + "]";
}

}  // namespace

// The steps listed are those that failed, since the runner drops the ones that passed. An empty
// list therefore means no step failed.
std::string reportJson(const ScenarioReport& report) {
    std::string out = std::string("{\"ok\": ") + (report.ok ? "true" : "false");
    if (!report.about.empty()) out += ",\n \"about\": " + jsonQuoted(report.about);
    if (!report.invalid.empty()) out += ",\n \"invalid\": " + jsonQuoted(report.invalid);
    if (!report.unexpectedErrors.empty())
        out += ",\n \"unexpected_errors\": " + jsonQuoted(report.unexpectedErrors);
    out += ",\n \"steps\": " + listJson(report.steps, stepJson);
    out += ",\n \"dumps\": " + listJson(report.dumps, dumpJson);
    out += ",\n \"errors\": " +
           listJson(report.errors, [](const std::string& e) { return jsonQuoted(e); });
    return out + "}\n";
}

}  // namespace furrow
