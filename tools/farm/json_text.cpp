// JSON text of the generated files.
#include "tools/farm/json_text.h"

#include <array>
#include <cmath>

namespace furrow::farm {

namespace {

// num rounds to this step, and half of it is the margin within which a value counts as whole.
constexpr double kStep = 1e-4;           // coordinates, sizes and colours keep four decimals
constexpr std::size_t kLineWidth = 100;  // a value shorter than this stays on its line

// The order of a scene object's keys; keys not listed keep their place after these.
constexpr std::array<const char*, 11> kObjectKeys = {"prefab",    "name",       "tag",      "layer",
                                                     "active",    "position",   "rotation", "scale",
                                                     "overrides", "components", "children"};

// Components carry "type" and whole documents "format"; both may also have a "name", so they are
// ruled out here and keep the key order they were built with.
bool isSceneObject(const Json& j) {
    return j.is_object() && (j.contains("name") || j.contains("prefab")) && !j.contains("type") &&
           !j.contains("format");
}

// Copies the value with its keys rearranged at every depth. This relies on ordered_json keeping
// insertion order: listed keys go in first, then the rest as they came. Arrays are never
// reordered, since the index of a child can matter.
Json ordered(const Json& j) {
    if (j.is_array()) {
        Json out = Json::array();
        for (const Json& e : j) out.push_back(ordered(e));
        return out;
    }
    if (!j.is_object()) return j;
    Json out = Json::object();
    if (isSceneObject(j))
        for (const char* key : kObjectKeys)
            if (j.contains(key)) out[key] = ordered(j.at(key));
    for (auto it = j.begin(); it != j.end(); ++it)
        if (!out.contains(it.key())) out[it.key()] = ordered(it.value());
    return out;
}

// Like dump(), but with a space after each comma and colon. Keys go through dump() too, so they
// are quoted and escaped.
void compact(std::string& out, const Json& j) {
    if (!j.is_structured()) {
        out += j.dump();
        return;
    }
    out += j.is_object() ? "{" : "[";
    bool first = true;
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (!first) out += ", ";
        if (j.is_object()) out += Json(it.key()).dump() + ": ";
        compact(out, it.value());
        first = false;
    }
    out += j.is_object() ? "}" : "]";
}

// "used" is the width of the key already on the line. With indent 4 and a key of 8, a value of 88
// characters makes 100 and stays flat; one of 89 is split. Scalars and empty containers are never
// split.
void write(std::string& out, const Json& j, std::size_t indent, std::size_t used) {
    std::string flat;
    compact(flat, j);
    if (!j.is_structured() || j.empty() || indent + used + flat.size() <= kLineWidth) {
        out += flat;
        return;
    }
    std::string pad(indent + 2, ' ');
    out += j.is_object() ? "{" : "[";
    bool first = true;
    for (auto it = j.begin(); it != j.end(); ++it) {
        out += first ? "\n" : ",\n";
        out += pad;
        std::string key = j.is_object() ? Json(it.key()).dump() + ": " : "";
        out += key;
        write(out, it.value(), indent + 2, key.size());
        first = false;
    }
    out += "\n" + std::string(indent, ' ') + (j.is_object() ? "}" : "]");
}

}  // namespace

// Whole values become integers, so 2.99996 is written as 3 and -0.0 as 0, while 0.12345 keeps its
// decimals. The value must be finite and fit a long long.
Json num(double v) {
    double rounded = std::round(v / kStep) * kStep;
    double whole = std::round(rounded);
    if (std::abs(rounded - whole) < kStep / 2) return static_cast<long long>(whole);
    // Printing the rounded value through a short decimal keeps 0.1 as "0.1", not 0.1000000001.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4f", rounded);
    return std::stod(buf);
}

Json vec2(double x, double y) {
    return Json::array({num(x), num(y)});
}

Json vec3(double x, double y, double z) {
    return Json::array({num(x), num(y), num(z)});
}

Json rgba(double r, double g, double b, double a) {
    return Json::array({num(r), num(g), num(b), num(a)});
}

std::string jsonText(const Json& doc) {
    std::string out;
    // Keys are ordered before writing, because write takes them as they come.
    write(out, ordered(doc), 0, 0);
    return out + "\n";
}

}  // namespace furrow::farm
