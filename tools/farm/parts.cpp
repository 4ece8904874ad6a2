// Builders of generated scene objects.
#include "tools/farm/parts.h"

namespace furrow::farm {

namespace {

// Compares exactly, with no tolerance: a component of 0.0001 still counts as set and gets written.
bool zero(Vec3 v) {
    return v.x == 0 && v.y == 0 && v.z == 0;
}

// A colour of three values gets an alpha of 1 appended, so {1, 0.5, 0} becomes [1, 0.5, 0, 1]. Any
// other length is passed on as it is, an empty one as an empty array.
Json colour(const std::vector<double>& c) {
    Json out = Json::array();
    for (double v : c) out.push_back(num(v));
    if (c.size() == 3) out.push_back(1);
    return out;
}

}  // namespace

std::string farmMaterial(const std::string& name) {
    return "materials/farm/" + name + ".json";
}

Json object(const std::string& name) {
    return Json{{"name", name}};
}

// A zero position leaves the object untouched, so this can't move an object back to the origin
// once a position has been written. The same holds for the default values in the setters below.
Json& at(Json& o, Vec3 p) {
    if (!zero(p)) o["position"] = vec3(p.x, p.y, p.z);
    return o;
}

Json& turned(Json& o, Vec3 r) {
    if (!zero(r)) o["rotation"] = vec3(r.x, r.y, r.z);
    return o;
}

Json& scaled(Json& o, Vec3 s) {
    if (s.x != 1 || s.y != 1 || s.z != 1) o["scale"] = vec3(s.x, s.y, s.z);
    return o;
}

Json& onLayer(Json& o, int layer) {
    if (layer != 0) o["layer"] = layer;
    return o;
}

Json& inactive(Json& o) {
    o["active"] = false;
    return o;
}

// Indexing a missing key makes a null, which push_back turns into an array, so the first component
// creates the list. Components keep the order of the calls.
Json& withComponent(Json& o, Json component) {
    o["components"].push_back(std::move(component));
    return o;
}

// The returned reference points into the parent's array. Adding another child to the same parent
// may move that array, so finish with one child before adding the next.
Json& addChild(Json& parent, Json child) {
    parent["children"].push_back(std::move(child));
    return parent["children"].back();
}

// Call this once the tree is built, as children added later are not reached. Under a parent on
// layer 15, a child with no layer gets 15, while a child naming 16 keeps it and hands 16 to its
// own children. Because onLayer writes nothing for layer 0, an object put on the default layer
// that way still takes its parent's.
void inheritLayers(Json& o, int parentLayer) {
    if (o.contains("prefab")) return;
    if (!o.contains("layer") && parentLayer != kLayerDefault) o["layer"] = parentLayer;
    // Read after the line above may have set it, so the children get the layer this object ends up
    // with.
    int layer = o.value("layer", kLayerDefault);
    if (o.contains("children"))
        for (Json& c : o["children"]) inheritLayers(c, layer);
}

Json meshRenderer(const std::string& mesh, const std::string& materialPath) {
    return Json{
        {"type", "MeshRenderer"}, {"mesh", mesh}, {"materials", Json::array({materialPath})}};
}

Json part(const std::string& name, const std::string& mesh, const std::string& materialPath,
          Vec3 position, Vec3 scale, Vec3 rotation) {
    Json o = object(name);
    at(o, position);
    turned(o, rotation);
    scaled(o, scale);
    withComponent(o, meshRenderer(mesh, materialPath));
    return o;
}

Json boxCollider(Vec3 size, Vec3 centre, bool trigger) {
    Json c{{"type", "BoxCollider"}, {"size", vec3(size.x, size.y, size.z)}};
    if (!zero(centre)) c["center"] = vec3(centre.x, centre.y, centre.z);
    if (trigger) c["isTrigger"] = true;
    return c;
}

Json camera(double fov, double farPlane, int depth) {
    Json c{{"type", "Camera"},
           {"fieldOfView", num(fov)},
           {"nearClipPlane", num(0.3)},
           {"farClipPlane", num(farPlane)}};
    if (depth != 0) c["depth"] = depth;
    return c;
}

// Unlike at(), this writes the position even when it is zero, so every instance states its own
// place.
Json instance(const std::string& prefab, const std::string& name, Vec3 position, double yaw) {
    Json o{{"prefab", prefab}, {"name", name}};
    o["position"] = vec3(position.x, position.y, position.z);
    if (yaw != 0) o["rotation"] = vec3(0, yaw, 0);
    return o;
}

Rect anchored(Vec2 anchor, Vec2 position, Vec2 size) {
    Rect r;
    r.anchorMin = r.anchorMax = anchor;
    r.position = position;
    r.size = size;
    return r;
}

Rect fullScreen() {
    Rect r;
    r.anchorMin = {0, 0};
    r.anchorMax = {1, 1};
    return r;
}

// Vec2 names its second component z, which here carries the vertical screen value. The layer is
// written outright, so inheritLayers leaves it alone.
Json uiObject(const std::string& name, const Rect& r) {
    Json o = object(name);
    o["layer"] = kLayerUi;
    Json rect{{"type", "RectTransform"}};
    rect["anchorMin"] = vec2(r.anchorMin.x, r.anchorMin.z);
    rect["anchorMax"] = vec2(r.anchorMax.x, r.anchorMax.z);
    if (r.pivot.x != 0.5 || r.pivot.z != 0.5) rect["pivot"] = vec2(r.pivot.x, r.pivot.z);
    rect["anchoredPosition"] = vec2(r.position.x, r.position.z);
    rect["sizeDelta"] = vec2(r.size.x, r.size.z);
    withComponent(o, rect);
    return o;
}

Json image(const std::vector<double>& color, bool raycastTarget) {
    Json c{{"type", "Image"}, {"color", colour(color)}};
    if (!raycastTarget) c["raycastTarget"] = false;
    return c;
}

Json text(const std::string& content, int fontSize, const std::vector<double>& color,
          int alignment) {
    return Json{{"type", "Text"},         {"text", content},        {"fontSize", fontSize},
                {"color", colour(color)}, {"alignment", alignment}, {"raycastTarget", false}};
}

Json binding(const std::string& target, const std::string& component, const std::string& method) {
    return Json{{"target", target}, {"component", component}, {"method", method}};
}

Json button(const std::string& name, const Rect& rect, const std::vector<double>& color,
            const std::string& label, int fontSize, Json onClick) {
    Json o = uiObject(name, rect);
    withComponent(o, image(color));
    withComponent(o, Json{{"type", "Button"}, {"onClick", std::move(onClick)}});
    // The label stretches over the whole button, and its text is no raycast target, which leaves
    // the image beneath as the one to be hit. An empty label adds no child.
    if (!label.empty()) {
        Json l = uiObject("Label", fullScreen());
        withComponent(l, text(label, fontSize, {1.0, 0.97, 0.88, 1}));
        addChild(o, l);
    }
    return o;
}

Json canvas(const std::string& name, int sortingOrder) {
    Json o = object(name);
    o["layer"] = kLayerUi;
    // The canvas's own rect names no anchors or size, which is why uiObject isn't used here.
    withComponent(o, Json{{"type", "RectTransform"}});
    Json c{{"type", "Canvas"},
           {"referenceResolution", vec2(1920, 1080)},
           {"matchWidthOrHeight", num(0.5)}};
    if (sortingOrder != 0) c["sortingOrder"] = sortingOrder;
    withComponent(o, c);
    return o;
}

}  // namespace furrow::farm
