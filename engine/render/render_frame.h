#pragma once
// The render data of one frame: what every camera sees, as the GL renderer draws it. Collected
// after World::step; the pointers inside stay valid until the World steps again.

#include <cstdint>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace furrow {

class World;
class Camera;
class ParticleSystem;
struct Material;
struct Mesh;

struct DrawItem {
    const Mesh* mesh = nullptr;
    int subMesh = 0;
    const Material* material = nullptr;
    glm::mat4 model{1.0f};
    int layer = 0;
    bool castShadows = true;
    bool receiveShadows = true;
    float distance = 0.0f;         // of the bounds' centre along the camera's forward
    glm::vec3 boundsCentre{0.0f};  // the mesh's bounds in the world, as a sphere
    float boundsRadius = 0.0f;
    std::uint64_t rendererId = 0;
};

struct ParticleDraw {
    const ParticleSystem* system = nullptr;
    const Material* material = nullptr;  // null = plain coloured squares
};

struct CameraView {
    const Camera* camera = nullptr;
    glm::ivec4 viewport{0};  // pixels: x, y, width, height (origin bottom-left)
    glm::mat4 view{1.0f};
    glm::mat4 projection{1.0f};
    glm::vec3 position{0.0f};
    std::string clearFlags;  // "skybox", "color", "depth" or "nothing"
    glm::vec4 clearColor{0.0f};
    std::vector<DrawItem> opaque;       // in scene order
    std::vector<DrawItem> transparent;  // far to near
    std::vector<ParticleDraw> particles;
};

struct LightData {
    std::string type;  // "directional", "point" or "spot"
    glm::vec3 position{0.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f};  // where it shines
    glm::vec4 color{1.0f};
    float intensity = 1.0f;
    float range = 10.0f;
    float spotAngle = 30.0f;
    bool shadows = false;
};

struct FogData {
    bool enabled = false;
    glm::vec4 color{0.5f};
    std::string mode = "linear";
    float density = 0.01f;
    float start = 0.0f;
    float end = 300.0f;
};

struct RenderFrame {
    std::vector<CameraView> views;  // in drawing order (camera depth)
    std::vector<LightData> lights;
    glm::vec4 ambient{0.2f, 0.2f, 0.2f, 1.0f};  // colour times intensity
    FogData fog;
    const Material* skybox = nullptr;
};

// Everything the cameras of `world` draw on a screen of that size: for each enabled camera the
// mesh renderers in its culling mask, view volume and per-layer distance, with their materials.
RenderFrame collectRenderFrame(World& world, int screenWidth, int screenHeight);

}  // namespace furrow
