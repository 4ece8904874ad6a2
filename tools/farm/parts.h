#pragma once
// Small builders for the generated scene objects: posed objects, primitive meshes, colliders,
// prefab instances, and the UI pieces (rect, image, text, button, event binding).
#include <string>

#include "tools/farm/farm_layout.h"
#include "tools/farm/json_text.h"

namespace furrow::farm {

// Layers the farm puts its content on; the game camera culls 13..17 at its own distances.
inline constexpr int kLayerDefault = 0;
inline constexpr int kLayerUi = 5;
inline constexpr int kLayerVehicle = 8;
inline constexpr int kLayerRoad = 9;
inline constexpr int kLayerTrees = 13;       // culled beyond 400 m
inline constexpr int kLayerTerrain = 14;     // 1500 m
inline constexpr int kLayerBuildings = 15;   // 1000 m
inline constexpr int kLayerSmallProps = 16;  // 300 m
inline constexpr int kLayerLandmarks = 17;   // 800 m

// The path of a material the generator writes: "materials/farm/<name>.json".
std::string farmMaterial(const std::string& name);

// An object with a name; pose and layer only when they differ from the defaults.
Json object(const std::string& name);
Json& at(Json& o, Vec3 position);
Json& turned(Json& o, Vec3 rotation);
Json& scaled(Json& o, Vec3 scale);
Json& onLayer(Json& o, int layer);
Json& inactive(Json& o);
Json& withComponent(Json& o, Json component);
// Adds a child and returns it.
Json& addChild(Json& parent, Json child);

// Gives every object beneath `o` that names no layer the layer of its parent, so a part is
// culled with the building, tree or prop it belongs to. Prefab instances keep their own.
void inheritLayers(Json& o, int parentLayer = kLayerDefault);

// A primitive ("cube", "cylinder", "sphere", "capsule", "plane", "quad") in a farm material.
Json meshRenderer(const std::string& mesh, const std::string& materialPath);
// A named object drawing a primitive at a pose: position, scale, then rotation.
Json part(const std::string& name, const std::string& mesh, const std::string& materialPath,
          Vec3 position, Vec3 scale, Vec3 rotation = {});
Json boxCollider(Vec3 size, Vec3 centre = {}, bool trigger = false);
// A perspective Camera component (vertical field of view in degrees); depth orders the cameras'
// drawing, the chase camera's being 0.
Json camera(double fov, double farPlane, int depth);
// An instance of a prefab file (path under assets/) at a ground pose.
Json instance(const std::string& prefab, const std::string& name, Vec3 position, double yaw = 0);

// ---- UI (canvas objects sit on the UI layer) ----
struct Rect {
    Vec2 anchorMin{0.5, 0.5}, anchorMax{0.5, 0.5};
    Vec2 position, size;
    Vec2 pivot{0.5, 0.5};
};
Rect anchored(Vec2 anchor, Vec2 position, Vec2 size);  // a fixed size at one anchor
Rect fullScreen();
Json uiObject(const std::string& name, const Rect& rect);
Json image(const std::vector<double>& color, bool raycastTarget = true);
Json text(const std::string& content, int fontSize, const std::vector<double>& color,
          int alignment = 4);
Json binding(const std::string& target, const std::string& component, const std::string& method);
// A button: a coloured rectangle with a centred label, bound to one or more operations.
Json button(const std::string& name, const Rect& rect, const std::vector<double>& color,
            const std::string& label, int fontSize, Json onClick);
Json canvas(const std::string& name, int sortingOrder);

}  // namespace furrow::farm
