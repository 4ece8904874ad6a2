#pragma once
// Camera: what a view draws and how it projects. Looks along its object's forward (+z) with its
// up (+y); perspective (vertical field of view in degrees) or orthographic (half height in world
// units). Draws into `rect` of the screen (normalised 0..1, origin bottom-left), so a second camera
// can draw a minimap overlay; cameras draw in increasing `depth`. Per-layer culling distances stop
// objects of a layer from being drawn beyond them (0 = the far plane applies). Screen points are
// pixels with the origin at the bottom-left.

#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/object.h"

namespace furrow {

struct Ray {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f};  // unit length
    glm::vec3 at(float distance) const { return origin + direction * distance; }
};

inline constexpr int kLayerCount = 32;

class Camera;

// A camera's culling for one screen size, worked out once: its view volume, culling mask and
// per-layer distances.
struct CullVolume {
    glm::vec4 planes[6];  // inward normals, normalised: dot(n, p) + w >= 0 inside
    glm::vec3 eye{0.0f};
    glm::vec3 forward{0.0f, 0.0f, 1.0f};
    unsigned mask = ~0u;
    bool spherical = false;
    float layerLimit[kLayerCount];  // Camera::cullDistance of every layer

    // Whether a sphere (world centre and radius) of `layer` is drawn.
    bool contains(glm::vec3 centre, float radius, int layer) const;
};

class Camera final : public Component {
public:
    // ---- serialized fields ----
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    std::vector<float> layerCullDistances = std::vector<float>(kLayerCount, 0.0f);
    bool layerCullSpherical = false;  // distance from the camera, not along its forward axis
    float depth = 0.0f;
    std::string clearFlags = "skybox";  // "skybox", "color", "depth" or "nothing"
    glm::vec4 backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
    glm::vec4 rect{0.0f, 0.0f, 1.0f, 1.0f};  // x, y, width, height of the screen, 0..1
    bool orthographic = false;
    float orthographicSize = 5.0f;  // half the view's height in world units
    int cullingMask = -1;           // bit n set: layer n is drawn

    // The enabled camera (active in the hierarchy) tagged "MainCamera", first in scene order;
    // null when there is none.
    static Camera* main(World& world);
    // The same, but throws SceneError (render.no-main-camera) when there is none.
    static Camera& requireMain(World& world);
    // Every active, enabled camera, by depth (scene order among equals): the drawing order.
    static std::vector<Camera*> allCameras(World& world);

    // Sets the per-layer distances: up to 32 entries (missing ones are 0). More than 32 throws
    // SceneError (render.bad-cull-table) naming the camera.
    void setLayerCullDistances(const std::vector<float>& distances);
    // The distance beyond which objects of `layer` are not drawn: its culling distance, or the
    // far plane when that is 0 (or farther than the far plane).
    float cullDistance(int layer) const;

    // The viewport in pixels (x, y, width, height) for a screen of that size.
    glm::ivec4 pixelRect(int screenWidth, int screenHeight) const;
    glm::mat4 viewMatrix() const;  // world to GL view space (looking down -z)
    glm::mat4 projectionMatrix(float aspect) const;
    float aspect(int screenWidth, int screenHeight) const;

    // A world point to pixels (x, y) and its distance in front of the camera along forward (z;
    // negative behind it). On the World's screen, or on one of the given size.
    glm::vec3 worldToScreenPoint(glm::vec3 world) const;
    glm::vec3 worldToScreenPoint(glm::vec3 world, int screenWidth, int screenHeight) const;
    // The inverse: pixels (x, y) and distance z along forward to a world point.
    glm::vec3 screenToWorldPoint(glm::vec3 screen) const;
    glm::vec3 screenToWorldPoint(glm::vec3 screen, int screenWidth, int screenHeight) const;
    // The ray from the near plane through a pixel.
    Ray screenPointToRay(glm::vec2 pixel) const;
    Ray screenPointToRay(glm::vec2 pixel, int screenWidth, int screenHeight) const;

    // Whether a sphere (world centre and radius) of `layer` is drawn: in the culling mask,
    // inside the view volume and within the layer's culling distance.
    bool isVisible(glm::vec3 centre, float radius, int layer, int screenWidth,
                   int screenHeight) const;
    // The same test prepared for many spheres.
    CullVolume cullVolume(int screenWidth, int screenHeight) const;

    bool wantsTicks() const override { return false; }

    static void bind(TypeBuilder<Camera>& type);

private:
    glm::mat4 viewProjection(int screenWidth, int screenHeight) const;
};

}  // namespace furrow
