#pragma once
// Internal to the GL renderer: drawing one frame's render data (engine/render/render_frame.h),
// camera by camera: clear by the camera's flags, opaque surfaces near to far, the sky where they
// left it showing, transparent surfaces far to near, particles. Each surface is lit by the lights
// whose reach meets it, and fogged only where fog can show on it; a level floor reads the light
// of the lamps that stay put from a texture baked for its height (engine/render/gl/floor_light.h).
// Shader variants are built on first use.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/render/gl/floor_light.h"
#include "engine/render/gl/gl_resources.h"
#include "engine/render/gl/shaders.h"

namespace furrow {
class World;
struct RenderFrame;
struct CameraView;
struct DrawItem;
struct Material;
struct Mesh;
struct RenderStats;
}  // namespace furrow

namespace furrow::gl {

class FrameHash;

class ScenePass {
public:
    ScenePass();
    ~ScenePass();
    ScenePass(const ScenePass&) = delete;
    ScenePass& operator=(const ScenePass&) = delete;

    // Builds the programs every frame needs; false with *error saying which failed.
    bool create(const std::string& header, std::string* error);
    // Once a frame, before it is drawn (however many parts of it): notes which lamps stayed where
    // they were since the frame before, whose light on floors is then baked.
    void prepare(const RenderFrame& frame);
    // Draws a frame collected from the World for the bound target of width x height pixels.
    // `clear` clears the whole target; it is called first unless the first camera clears all of
    // it itself.
    // Only pixels inside `clip` (x, y, width, height; the whole target when its width is 0) are
    // drawn, and `clear` must keep to it too.
    void draw(const RenderFrame& frame, World& world, int width, int height, TextureCache& textures,
              MeshCache& meshes, RenderStats& stats, const std::function<void()>& clear,
              glm::ivec4 clip = glm::ivec4(0));
    // Feeds what every surface of that frame depends on into `hash`: the cameras, the sun and the
    // other lights, ambient light, fog and sky (not the surfaces themselves).
    static void hashLayout(const RenderFrame& frame, World& world, FrameHash& hash);
    // What a surface looks like, into `hash`.
    static void hashItem(const DrawItem& item, FrameHash& hash);
    // Builds every shader variant now (a test that they all compile); false with *error.
    bool buildAllVariants(std::string* error);

private:
    struct Sun {
        glm::vec3 towards{0.0f, 1.0f, 0.0f};
        glm::vec3 color{0.0f};
    };
    static constexpr int kMaxLights = 8;
    // The view's point and spot lights (and further directional ones) that can light something
    // it sees: in front of the camera within their reach, brightest reach nearest the eye first.
    struct ViewLight {
        int type = 0;  // 0 directional, 1 point, 2 spot
        glm::vec3 position{0.0f};
        glm::vec3 direction{0.0f, -1.0f, 0.0f};  // unit, where it shines
        glm::vec3 color{0.0f};                   // colour times intensity
        float range = 0.0f;
        float cosCone = 0.0f;  // spot lights: cosine of the half angle
        float sinCone = 1.0f;
        bool settled = false;  // a point light baked into the floors' light
        // A sphere holding all it lights: its reach, or a spot light's narrow cone.
        glm::vec3 boundCentre{0.0f};
        float boundRadius = 0.0f;
    };
    // The lights of one surface as the lit shader takes them: up to kMaxLights of the view's
    // lights, by index, padded with dark ones up to a count a shader variant is built for.
    struct LightSet {
        int count = 0;                // the variant's count, padding included
        int lights[kMaxLights] = {};  // indices into the view's lights; -1 = dark padding
        bool operator==(const LightSet& o) const;
    };
    // The sun (the first directional light, lit per vertex) and the view's other lights.
    struct Lights {
        glm::vec3 sunDirection{0.0f, -1.0f, 0.0f};
        glm::vec3 sunColor{0.0f};
        std::vector<ViewLight> others;
    };
    Lights viewLights(const RenderFrame& frame, const CameraView& view) const;
    // The view's lights whose reach meets a surface's box: (how far inside their reach the
    // surface is, index into the view's lights).
    using Reach = std::vector<std::pair<float, int>>;
    void lightsReaching(const DrawItem& item, Reach& out) const;
    // At most kMaxLights of them, deepest first, as a set for the shader.
    static LightSet pickLights(const Reach& reaching);
    // A program variant, the view whose uniforms it holds and the lights it was last given.
    struct Variant {
        Program program;
        std::uint64_t view = 0;
        LightSet lights;
    };
    // Variant keys: flags, and the count of lights besides the sun from bit 8 up.
    enum Flags : unsigned {
        kLit = 1,
        kTextured = 2,
        kFog = 4,
        kStars = 16,
        kSpots = 32,
        kFloorLight = 64,
        kLightShift = 8
    };

    Program* variant(std::map<unsigned, std::unique_ptr<Variant>>& set, ShaderKind kind,
                     unsigned flags, std::string* error = nullptr);
    static Sun sunOf(const RenderFrame& frame, World& world);
    // The lit program for a surface with those lights (and the floor's baked lamp light), its
    // view uniforms and lights set.
    Program* litFor(const Material& m, bool textured, const DrawItem& item, const LightSet& lights,
                    const FloorLights::Map* floorLight);
    void setLightUniforms(Program& p, const LightSet& set);
    void drawView(const RenderFrame& frame, const CameraView& view, const Sun& sun, World& world,
                  TextureCache& textures, MeshCache& meshes, RenderStats& stats);
    void drawSky(const CameraView& view, const Material& sky, const Sun& sun, World& world,
                 TextureCache& textures, RenderStats& stats);
    void setViewUniforms(Program& p);
    // A surface. One that is large on the screen and within reach of several lamps is drawn a
    // part of the screen at a time, each part lit by the lamps that reach what it shows there.
    // `floorLight`: the baked light of the settled lamps, for a level floor (which then sums
    // only the other lights itself).
    void drawItem(const DrawItem& item, World& world, TextureCache& textures, MeshCache& meshes,
                  RenderStats& stats, const FloorLights::Map* floorLight = nullptr);
    void drawWith(const DrawItem& item, const LightSet& lights, World& world,
                  TextureCache& textures, MeshCache& meshes, RenderStats& stats,
                  const FloorLights::Map* floorLight);
    void drawParticles(const CameraView& view, World& world, TextureCache& textures,
                       RenderStats& stats);
    // The mesh a surface is drawn with: a built-in sphere, cylinder or capsule seen small is drawn
    // with fewer facets, as many as keep its outline within half a pixel of the full one.
    const Mesh& detailFor(const DrawItem& item);
    // The texture of a material (null for none or a file that cannot be read, reported once).
    const Texture* materialTexture(const Material& m, World& world, TextureCache& textures,
                                   bool repeat);

    std::string header_;
    glm::ivec4 clip_{0};  // this draw's pixels (x, y, width, height)
    std::map<unsigned, std::unique_ptr<Variant>> lit_, sky_, particle_;
    std::map<std::pair<std::string, int>, std::unique_ptr<Mesh>> coarse_;  // by name and facets
    StreamBuffer particleVertices_;
    FloorLights floorLights_;
    GLuint emptyVao_ = 0;

    // What the current view's programs are given (set once per program per view).
    struct ViewState {
        std::uint64_t serial = 0;
        const RenderFrame* frame = nullptr;
        const CameraView* view = nullptr;
        bool fog = false;
        Lights lights;
        glm::ivec4 scissor{0};  // the view's pixels within this draw's (x0, y0, x1, y1)
        Reach reach;            // scratch
    } current_;
};

}  // namespace furrow::gl
