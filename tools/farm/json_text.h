#pragma once
// Writing the farm's data files as JSON text: one number style, the key order the scene format
// lists, and small values on one line, so the generated files read and diff well.
#include <string>

#include <nlohmann/json.hpp>

namespace furrow::farm {

using Json = nlohmann::ordered_json;

// A number rounded to 1e-4, written as an integer when it is whole.
Json num(double v);
Json vec2(double x, double y);
Json vec3(double x, double y, double z);
// RGBA in 0..1, rounded like num.
Json rgba(double r, double g, double b, double a = 1.0);

// The text of a data file: scene objects' keys in the order of the scene format (prefab, name,
// tag, layer, active, pose, overrides, components, children), every value that fits in the line
// on one line, and a newline at the end.
std::string jsonText(const Json& doc);

}  // namespace furrow::farm
