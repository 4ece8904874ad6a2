// Camera projection, picking rays, culling and the main camera.
#include "engine/render/camera.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/errors.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/render/render_errors.h"

namespace furrow {

// Turns a camera's settings and its object's pose into matrices, and from those answers questions
// about pixels, world points, picking rays and culling. Projection starts at pixelRect, which
// gives the aspect ratio; projectionMatrix and viewMatrix are then multiplied in viewProjection,
// which the point, ray and culling methods share. Overloads without a size use the World's screen.
// Matrices are worked out afresh on each call, so a changed field or transform shows in the next
// one, while a CullVolume keeps the values it was built with.
void Camera::bind(TypeBuilder<Camera>& type) {
    type FURROW_FIELDS(Camera, fieldOfView, nearClipPlane, farClipPlane, layerCullDistances,
                       layerCullSpherical, depth, clearFlags, backgroundColor, rect, orthographic,
                       orthographicSize, cullingMask);
}

// A tagged object whose cameras are all disabled does not end the search; the next tagged object
// is tried.
Camera* Camera::main(World& world) {
    for (SceneObject* o : world.findAllWithTag("MainCamera"))
        for (Camera* c : o->getComponents<Camera>())
            if (c->isActiveAndEnabled()) return c;
    return nullptr;
}

Camera& Camera::requireMain(World& world) {
    if (Camera* c = main(world)) return *c;
    throw SceneError(render_errc::kNoMainCamera,
                     "no enabled camera on an active object tagged \"MainCamera\"");
}

std::vector<Camera*> Camera::allCameras(World& world) {
    std::vector<Camera*> out;
    for (Camera* c : world.findObjectsOfType<Camera>())
        if (c->isActiveAndEnabled()) out.push_back(c);
    // The sort must be stable: cameras of equal depth keep the order the world listed them in,
    // which decides which one draws on top.
    std::stable_sort(out.begin(), out.end(),
                     [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    return out;
}

void Camera::setLayerCullDistances(const std::vector<float>& distances) {
    // Checked before anything is assigned, so a refused table leaves the old distances in place.
    if (distances.size() > kLayerCount)
        throw SceneError(render_errc::kBadCullTable,
                         describe() + ": layer culling distances take at most 32 entries, got " +
                             std::to_string(distances.size()));
    layerCullDistances = distances;
    layerCullDistances.resize(kLayerCount, 0.0f);
}

// The table is a public field and may have any length, so a layer past its end falls back to the
// far plane. With a far plane of 1000, an entry of 150 gives 150, while 0, a negative entry or
// 2000 gives 1000.
float Camera::cullDistance(int layer) const {
    if (layer < 0 || layer >= kLayerCount ||
        static_cast<std::size_t>(layer) >= layerCullDistances.size())
        return farClipPlane;
    float d = layerCullDistances[static_cast<std::size_t>(layer)];
    return d > 0.0f && d < farClipPlane ? d : farClipPlane;
}

// The right and top edges are capped at the screen's edge, so an oversized rect is cut, not
// shifted. A rect of x 0.75 and width 0.5 on an 800 pixel wide screen starts at 600 and is 200
// wide. The result holds width in z and height in w.
glm::ivec4 Camera::pixelRect(int w, int h) const {
    glm::vec4 r = glm::clamp(rect, glm::vec4(0.0f), glm::vec4(1.0f));
    float x0 = r.x * static_cast<float>(w), y0 = r.y * static_cast<float>(h);
    float x1 = std::min(r.x + r.z, 1.0f) * static_cast<float>(w);
    float y1 = std::min(r.y + r.w, 1.0f) * static_cast<float>(h);
    return {static_cast<int>(std::lround(x0)), static_cast<int>(std::lround(y0)),
            static_cast<int>(std::lround(x1 - x0)), static_cast<int>(std::lround(y1 - y0))};
}

float Camera::aspect(int w, int h) const {
    glm::ivec4 px = pixelRect(w, h);
    // An empty viewport, such as that of a screen of zero height, gives 1 instead of a division by
    // zero.
    return px.w > 0 && px.z > 0 ? static_cast<float>(px.z) / static_cast<float>(px.w) : 1.0f;
}

// Built from position and rotation only, so the object's scale does not affect the view. A point 5
// units ahead is at z = 5 after the inverse pose and at z = -5 after the flip.
glm::mat4 Camera::viewMatrix() const {
    const Transform& t = transform();
    glm::mat4 pose = glm::translate(glm::mat4(1.0f), t.position()) * glm::mat4_cast(t.rotation());
    // The engine looks along +z; GL's view space looks along -z.
    return glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f)) * glm::inverse(pose);
}

glm::mat4 Camera::projectionMatrix(float aspect) const {
    // Both limits hold for either projection: the near plane stays above zero and the far plane
    // beyond it, as equal planes would divide by zero. A negative near plane is therefore raised
    // to 1e-4 even for an orthographic camera.
    float n = std::max(nearClipPlane, 1e-4f);
    float f = std::max(farClipPlane, n + 1e-3f);
    if (orthographic) {
        float h = std::max(orthographicSize, 1e-4f);
        return glm::ortho(-h * aspect, h * aspect, -h, h, n, f);
    }
    // At 0 or 180 degrees the tangent of the half angle is zero or unbounded, and the matrix would
    // be unusable.
    float fov = std::clamp(fieldOfView, 0.01f, 179.0f);
    return glm::perspective(glm::radians(fov), aspect, n, f);
}

glm::mat4 Camera::viewProjection(int w, int h) const {
    return projectionMatrix(aspect(w, h)) * viewMatrix();
}

glm::vec3 Camera::worldToScreenPoint(glm::vec3 world) const {
    Screen& s = this->world().screen();
    return worldToScreenPoint(world, s.width(), s.height());
}

glm::vec3 Camera::worldToScreenPoint(glm::vec3 p, int w, int h) const {
    glm::vec4 clip = viewProjection(w, h) * glm::vec4(p, 1.0f);
    // A point in the plane of the eye has no projection and is put at the viewport's centre. A
    // point behind a perspective camera has a negative w, which mirrors its x and y, so callers
    // must look at the sign of the returned z before using them.
    glm::vec3 ndc = std::fabs(clip.w) > 1e-12f ? glm::vec3(clip) / clip.w : glm::vec3(0.0f);
    glm::vec4 px = glm::vec4(pixelRect(w, h));
    float distance = glm::dot(p - transform().position(), transform().forward());
    return {px.x + (ndc.x * 0.5f + 0.5f) * px.z, px.y + (ndc.y * 0.5f + 0.5f) * px.w, distance};
}

glm::vec3 Camera::screenToWorldPoint(glm::vec3 screen) const {
    Screen& s = world().screen();
    return screenToWorldPoint(screen, s.width(), s.height());
}

glm::vec3 Camera::screenToWorldPoint(glm::vec3 screen, int w, int h) const {
    Ray ray = screenPointToRay({screen.x, screen.y}, w, h);
    // Walk the ray until the point is `screen.z` in front of the camera along forward.
    glm::vec3 fwd = transform().forward();
    // `along` is how far forward one unit of the ray goes, and `start` how far forward the ray
    // begins, on the near plane. For z = 10, a near plane of 0.3 and an `along` of 0.8, the walk
    // is 9.7 / 0.8 = 12.125 units.
    float along = glm::dot(ray.direction, fwd);
    float start = glm::dot(ray.origin - transform().position(), fwd);
    if (std::fabs(along) < 1e-9f) return ray.origin;
    return ray.at((screen.z - start) / along);
}

Ray Camera::screenPointToRay(glm::vec2 pixel) const {
    Screen& s = world().screen();
    return screenPointToRay(pixel, s.width(), s.height());
}

Ray Camera::screenPointToRay(glm::vec2 pixel, int w, int h) const {
    glm::vec4 px = glm::vec4(pixelRect(w, h));
    // Pixels become -1..1 across the viewport, and an empty viewport aims at its centre. Pixels
    // outside the viewport are not clamped; they give rays outside the view.
    float nx = px.z > 0 ? (pixel.x - px.x) / px.z * 2.0f - 1.0f : 0.0f;
    float ny = px.w > 0 ? (pixel.y - px.y) / px.w * 2.0f - 1.0f : 0.0f;
    glm::mat4 inv = glm::inverse(viewProjection(w, h));
    glm::vec4 nearP = inv * glm::vec4(nx, ny, -1.0f, 1.0f);
    glm::vec4 farP = inv * glm::vec4(nx, ny, 1.0f, 1.0f);
    // The inverse projection leaves a w other than 1, so both points are divided by it before they
    // are subtracted.
    glm::vec3 a = glm::vec3(nearP) / nearP.w;
    glm::vec3 b = glm::vec3(farP) / farP.w;
    return {a, glm::normalize(b - a)};
}

CullVolume Camera::cullVolume(int w, int h) const {
    CullVolume v;
    v.eye = transform().position();
    v.forward = transform().forward();
    v.mask = static_cast<unsigned>(cullingMask);
    v.spherical = layerCullSpherical;
    for (int layer = 0; layer < kLayerCount; ++layer) v.layerLimit[layer] = cullDistance(layer);
    // The view volume's planes from the view-projection matrix (rows combined), normals inward.
    glm::mat4 m = glm::transpose(viewProjection(w, h));
    // glm stores columns, so after the transpose m[i] is row i. A point is inside when -w <= x <=
    // w, and likewise for y and z; each inequality gives one plane, such as row 3 plus row 0 for
    // the left side.
    const glm::vec4 planes[6] = {m[3] + m[0], m[3] - m[0], m[3] + m[1],
                                 m[3] - m[1], m[3] + m[2], m[3] - m[2]};
    for (int i = 0; i < 6; ++i) {
        // Unit normals make the plane test a distance that can be compared with a radius. A plane
        // without a direction is replaced by one that every sphere passes.
        float len = glm::length(glm::vec3(planes[i]));
        v.planes[i] = len > 0.0f ? planes[i] / len : glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
    }
    return v;
}

bool CullVolume::contains(glm::vec3 centre, float radius, int layer) const {
    // The range check comes first, since the shift and the layerLimit lookup are only valid for
    // layers 0 to 31.
    if (layer < 0 || layer >= kLayerCount || !((mask >> layer) & 1u)) return false;
    float distance = spherical ? glm::distance(centre, eye) : glm::dot(centre - eye, forward);
    // Measured to the sphere's nearest point: with a limit of 100, a sphere of radius 10 centred
    // at 105 is still drawn.
    if (distance - radius > layerLimit[layer]) return false;
    // Rejects only a sphere wholly behind one plane, so one just outside a corner of the view may
    // still count as drawn.
    for (const glm::vec4& p : planes)
        if (glm::dot(glm::vec3(p), centre) + p.w < -radius) return false;
    return true;
}

bool Camera::isVisible(glm::vec3 centre, float radius, int layer, int w, int h) const {
    return cullVolume(w, h).contains(centre, radius, layer);
}

}  // namespace furrow
