#pragma once
// Internal to the GL renderer: drawing one frame's render data (engine/render/render_frame.h),
// camera by camera: clear by the camera's flags, sky, opaque surfaces near to far, transparent
// surfaces far to near, particles. Shader variants are built on first use.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <glm/vec3.hpp>

#include "engine/render/gl/gl_resources.h"
#include "engine/render/gl/shaders.h"

namespace furrow {
class World;
struct RenderFrame;
struct CameraView;
struct DrawItem;
struct Material;
struct RenderStats;
}  // namespace furrow

namespace furrow::gl {

class ScenePass {
public:
    // Builds the programs every frame needs; false with *error saying which failed.
    bool create(const std::string& header, std::string* error);
    // Draws the World's frame into the bound target of width x height pixels. `clear` clears the
    // whole target; it is called first unless the first camera clears all of it itself.
    void draw(World& world, int width, int height, TextureCache& textures, MeshCache& meshes,
              RenderStats& stats, const std::function<void()>& clear);
    // Builds every shader variant now (a test that they all compile); false with *error.
    bool buildAllVariants(std::string* error);

private:
    struct Sun {
        glm::vec3 towards{0.0f, 1.0f, 0.0f};
        glm::vec3 color{0.0f};
    };
    static constexpr int kMaxLights = 8;
    // The frame's lights as the lit shader takes them: the sun (the first directional light,
    // lit per vertex) and up to kMaxLights others (per pixel).
    struct Lights {
        glm::vec3 sunDirection{0.0f, -1.0f, 0.0f};
        glm::vec3 sunColor{0.0f};
        int count = 0;
        int types[kMaxLights] = {};
        float positions[kMaxLights * 3] = {};
        float directions[kMaxLights * 3] = {};
        float colors[kMaxLights * 3] = {};
        float ranges[kMaxLights] = {};
        float cones[kMaxLights] = {};
    };
    // The sun, then up to kMaxLights others: the ones whose reach comes nearest the eye, so a
    // scene with many lamps lights what the camera sees.
    static Lights packLights(const RenderFrame& frame, glm::vec3 eye);
    // A program variant and the view whose uniforms it holds.
    struct Variant {
        Program program;
        std::uint64_t view = 0;
    };
    // Variant keys: flags, and the count of lights besides the sun from bit 8 up.
    enum Flags : unsigned { kLit = 1, kTextured = 2, kFog = 4, kStars = 16, kLightShift = 8 };

    Program* variant(std::map<unsigned, std::unique_ptr<Variant>>& set, ShaderKind kind,
                     unsigned flags, std::string* error = nullptr);
    static Sun sunOf(const RenderFrame& frame, World& world);
    Program* litFor(const Material& m, bool textured);
    void drawView(const RenderFrame& frame, const CameraView& view, const Sun& sun, World& world,
                  TextureCache& textures, MeshCache& meshes, RenderStats& stats);
    void drawSky(const CameraView& view, const Material& sky, const Sun& sun, World& world,
                 TextureCache& textures, RenderStats& stats);
    void setViewUniforms(Program& p);
    void drawItem(const DrawItem& item, World& world, TextureCache& textures, MeshCache& meshes,
                  RenderStats& stats);
    void drawParticles(const CameraView& view, World& world, TextureCache& textures,
                       RenderStats& stats);
    // The texture of a material (null for none or a file that cannot be read, reported once).
    const Texture* materialTexture(const Material& m, World& world, TextureCache& textures,
                                   bool repeat);

    std::string header_;
    std::map<unsigned, std::unique_ptr<Variant>> lit_, sky_, particle_;
    StreamBuffer particleVertices_;
    GLuint emptyVao_ = 0;

    // What the current view's programs are given (set once per program per view).
    struct ViewState {
        std::uint64_t serial = 0;
        const RenderFrame* frame = nullptr;
        const CameraView* view = nullptr;
        unsigned frameFlags = 0;  // kFog and the light count
        Lights lights;
    } current_;
};

}  // namespace furrow::gl
