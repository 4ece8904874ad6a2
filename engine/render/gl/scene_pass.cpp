// Drawing the cameras' views.
#include "engine/render/gl/scene_pass.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <vector>

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>

#include "engine/core/world.h"
#include "engine/render/gl/frame_hash.h"
#include "engine/render/gl/gl_renderer.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_assets.h"
#include "engine/render/render_errors.h"
#include "engine/render/render_frame.h"
#include "engine/render/render_settings.h"

namespace furrow::gl {

namespace {

// Draws a frame's camera views with OpenGL: opaque surfaces first, then the sky, then transparent
// surfaces and particles. Each view fills current_ with its lights, scissor and a new serial
// number, and the item methods read from there, so they work only inside drawView. A lit surface
// takes the lights that reach it, and from their count and its other features comes the shader
// variant, built on first use and kept. prepare hands the point lamps to the baked floor light
// that level floors then use. The hash methods feed drawing inputs to a FrameHash without drawing.
std::string assetPath(const std::string& dir, const std::string& path) {
    if (path.empty() || std::filesystem::path(path).is_absolute()) return path;
    return (std::filesystem::path(dir) / path).string();
}

// Any unknown mode counts as linear, 1, the one value litFor treats as having a start distance.
int fogModeOf(const FogData& fog) {
    if (!fog.enabled) return 0;
    if (fog.mode == "exponential") return 2;
    if (fog.mode == "exponentialSquared") return 3;
    return 1;
}

// Any type other than point and spot counts as directional.
int lightTypeOf(const std::string& type) {
    if (type == "point") return 1;
    if (type == "spot") return 2;
    return 0;
}

// A point light as the floors' baked light and the lit shader take it.
Lamp lampOf(const LightData& l) {
    return Lamp{l.position, glm::vec3(l.color) * l.intensity, l.range};
}

// The light counts lit shader variants are built for; a surface's lights are padded with dark
// ones up to the next of them, so a handful of programs serve every count.
constexpr int kLightCounts[] = {0, 1, 2, 3, 4, 6, 8};

// Rounds up to a count that has a variant: 5 lights use the variant for 6, and 7 the one for 8.
// Beyond the largest it stays at 8.
int variantLightCount(int lights) {
    for (int n : kLightCounts)
        if (n >= lights) return n;
    return kLightCounts[std::size(kLightCounts) - 1];
}

// The view volume's planes (inward normals, normalised) of a view-projection matrix.
std::array<glm::vec4, 6> frustumPlanes(const glm::mat4& viewProj) {
    // Transposed so that m[i] is row i of the matrix. A point is in view while each of x, y and z
    // lies between -w and w, and each of those six limits is a sum or difference of two rows.
    glm::mat4 m = glm::transpose(viewProj);
    std::array<glm::vec4, 6> planes = {m[3] + m[0], m[3] - m[0], m[3] + m[1],
                                       m[3] - m[1], m[3] + m[2], m[3] - m[2]};
    for (glm::vec4& p : planes) {
        float len = glm::length(glm::vec3(p));
        // Unit normals make the plane equation a distance in world units, which sphereInside
        // compares with a radius. A plane without a normal becomes one that excludes nothing.
        p = len > 0.0f ? p / len : glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
    }
    return planes;
}

// Rejects a sphere only when it lies wholly outside one plane. One just beyond a corner of the
// volume may pass, which costs work but loses nothing visible.
bool sphereInside(const std::array<glm::vec4, 6>& planes, glm::vec3 centre, float radius) {
    for (const glm::vec4& p : planes)
        if (glm::dot(glm::vec3(p), centre) + p.w < -radius) return false;
    return true;
}

}  // namespace

ScenePass::ScenePass() = default;

ScenePass::~ScenePass() = default;

bool ScenePass::create(const std::string& header, std::string* error) {
    // Kept because variants built later, during drawing, also start with it.
    header_ = header;
    // The two variants nearly every frame draws, built now so a broken driver shows at once.
    if (!variant(lit_, ShaderKind::Lit, kLit, error)) return false;
    if (!variant(sky_, ShaderKind::Sky, 0, error)) return false;
    // position (3), colour (4), uv (2)
    particleVertices_.create(9 * sizeof(float),
                             {{0, 3, 0}, {1, 4, 3 * sizeof(float)}, {2, 2, 7 * sizeof(float)}});
    GenVertexArrays(1, &emptyVao_);
    return true;
}

// Builds the combinations drawing can ask for, so a shader that fails to compile is found without
// a scene that needs it. It stops at the first failure.
bool ScenePass::buildAllVariants(std::string* error) {
    for (unsigned f = 0; f < 8; ++f)
        for (int lights : kLightCounts) {
            if (lights > 0 && !(f & kLit)) continue;  // unlit surfaces take no lights
            for (unsigned spots : {0u, unsigned(kSpots)})
                for (unsigned floor : {0u, unsigned(kFloorLight)}) {
                    // litFor never asks for these: it sets kSpots only for a light in the set, and
                    // drops the floor map for unlit materials.
                    if ((spots && lights == 0) || (floor && !(f & kLit))) continue;
                    unsigned flags = f | spots | floor | (unsigned(lights) << kLightShift);
                    if (!variant(lit_, ShaderKind::Lit, flags, error)) return false;
                }
        }
    for (unsigned f : {0u, unsigned(kTextured), unsigned(kStars), unsigned(kTextured | kStars)})
        if (!variant(sky_, ShaderKind::Sky, f, error)) return false;
    for (unsigned f : {0u, unsigned(kTextured)})
        if (!variant(particle_, ShaderKind::Particle, f, error)) return false;
    return true;
}

// The flags are both the map key and the list of defines, with the light count in the bits from
// kLightShift up. A failed build is stored as null, so `error` is filled only by the call that
// tried it; later calls just return null.
Program* ScenePass::variant(std::map<unsigned, std::unique_ptr<Variant>>& set, ShaderKind kind,
                            unsigned flags, std::string* error) {
    auto it = set.find(flags);
    if (it != set.end()) return it->second ? &it->second->program : nullptr;
    std::string defines;
    if (flags & kLit) defines += "#define LIT\n";
    if (flags & kTextured) defines += "#define TEXTURED\n";
    if (flags & kFog) defines += "#define FOG\n";
    if (unsigned lights = flags >> kLightShift)
        defines += "#define LIGHTS " + std::to_string(lights) + "\n";
    if (flags & kStars) defines += "#define STARS\n";
    if (flags & kSpots) defines += "#define SPOTS\n";
    if (flags & kFloorLight) defines += "#define FLOOR_LIGHT\n";
    auto v = std::make_unique<Variant>();
    std::string why;
    // Indexed by the ShaderKind value, so the order must match that enum.
    const char* names[] = {"lit", "sky", "particle", "painter"};
    bool ok = v->program.build(std::string(names[static_cast<int>(kind)]) + " [" + defines + "]",
                               header_ + defines, vertexSource(kind), fragmentSource(kind), &why);
    if (error && !ok) *error = why;
    Variant* out = ok ? v.get() : nullptr;
    set.emplace(flags, ok ? std::move(v) : nullptr);  // a failed variant is not tried again
    return out ? &out->program : nullptr;
}

// Null means the surface is drawn without a texture; callers then bind the white one. A problem is
// reported only when the cache gives a text for it.
const Texture* ScenePass::materialTexture(const Material& m, World& world, TextureCache& textures,
                                          bool repeat) {
    if (m.texture.empty()) return nullptr;
    std::string full = assetPath(world.service<RenderAssets>().assetsDir(), m.texture);
    std::string error;
    const Texture* t = textures.get(full, repeat, &error);
    if (!t && !error.empty())
        world.reportError(render_errc::kMissingFile,
                          (m.path.empty() ? std::string("material") : m.path) + ": texture " +
                              error + " (drawn untextured)");
    return t;
}

// The sun as the sky shows it. The sun that lights surfaces is chosen separately, in viewLights.
ScenePass::Sun ScenePass::sunOf(const RenderFrame& frame, World& world) {
    Sun sun;
    // The scene's chosen sun, else its first directional light.
    Light* chosen = nullptr;
    // A chosen sun that is inactive or disabled is passed over in favour of the first directional
    // light.
    if (RenderSettings* s = RenderSettings::current(world))
        if (Light* l = s->sun.get(); l && l->isActiveAndEnabled()) chosen = l;
    if (chosen) {
        sun.towards = -chosen->transform().forward();
        sun.color = glm::vec3(chosen->color) * chosen->intensity;
    } else {
        for (const LightData& l : frame.lights) {
            if (l.type != "directional") continue;
            sun.towards = -l.direction;
            sun.color = glm::vec3(l.color) * l.intensity;
            break;
        }
    }
    // With no sun at all the vector may have no length, and normalising that would give NaN.
    if (glm::length(sun.towards) > 0.0f) sun.towards = glm::normalize(sun.towards);
    return sun;
}

namespace {

// Covers the material fields that drawing reads. One that newly affects drawing has to be added
// here, or a change to it leaves the hash as it was. The leading flag tells a missing material
// from a present one.
void hashMaterial(const Material* m, FrameHash& h) {
    h.value(m != nullptr);
    if (!m) return;
    h.text(m->shader);
    h.value(m->color);
    h.value(m->horizonColor);
    h.text(m->texture);
    h.value(m->textureOffset);
    h.value(m->textureScale);
    h.value(m->transparent);
}

}  // namespace

void ScenePass::hashItem(const DrawItem& item, FrameHash& h) {
    h.value(item.mesh);
    h.value(item.subMesh);
    h.value(item.model);
    hashMaterial(item.material, h);
}

// Covers what the views share and how each is set up, but not their surfaces or particles. An
// input newly used for drawing belongs here too.
void ScenePass::hashLayout(const RenderFrame& frame, World& world, FrameHash& h) {
    Sun sun = sunOf(frame, world);
    h.value(sun.towards);
    h.value(sun.color);
    h.value(frame.ambient);
    h.value(frame.fog.enabled);
    h.value(frame.fog.color);
    h.text(frame.fog.mode);
    h.value(glm::vec3(frame.fog.density, frame.fog.start, frame.fog.end));
    hashMaterial(frame.skybox, h);
    // The count goes in before the entries, so that the end of one list cannot be taken for the
    // start of the next.
    h.value(frame.lights.size());
    for (const LightData& l : frame.lights) {
        h.text(l.type);
        h.value(l.position);
        h.value(l.direction);
        h.value(l.color);
        h.value(glm::vec3(l.intensity, l.range, l.spotAngle));
    }
    h.value(frame.views.size());
    for (const CameraView& v : frame.views) {
        h.value(v.viewport);
        h.value(v.view);
        h.value(v.projection);
        h.value(v.position);
        h.text(v.clearFlags);
        h.value(v.clearColor);
    }
}

// viewLights asks about settled lamps with values from the same lampOf, so both must keep building
// them the same way.
void ScenePass::prepare(const RenderFrame& frame) {
    std::vector<Lamp> lamps;
    for (const LightData& l : frame.lights)
        if (l.type == "point" && l.intensity > 0.0f) lamps.push_back(lampOf(l));
    floorLights_.update(lamps);
}

void ScenePass::draw(const RenderFrame& frame, World& world, int width, int height,
                     TextureCache& textures, MeshCache& meshes, RenderStats& stats,
                     const std::function<void()>& clear, glm::ivec4 clip) {
    // A clip without area means the whole target.
    clip_ = clip.z > 0 && clip.w > 0 ? clip : glm::ivec4(0, 0, width, height);
    // A first view that fills the target and clears colour itself makes the caller's clear
    // needless.
    bool coversAll =
        !frame.views.empty() && frame.views[0].viewport == glm::ivec4(0, 0, width, height) &&
        (frame.views[0].clearFlags == "skybox" || frame.views[0].clearFlags == "color");
    if (!coversAll) clear();
    Sun sun = sunOf(frame, world);
    Enable(GL_SCISSOR_TEST);
    for (const CameraView& view : frame.views) {
        drawView(frame, view, sun, world, textures, meshes, stats);
        ++stats.views;
    }
    // Puts back plain state for whatever is drawn next. The depth mask matters most, as a depth
    // clear does nothing while it is off.
    Disable(GL_SCISSOR_TEST);
    Disable(GL_DEPTH_TEST);
    Disable(GL_CULL_FACE);
    Disable(GL_BLEND);
    DepthMask(GL_TRUE);
    FrontFace(GL_CCW);
}

namespace {

// Where an opaque surface comes in the drawing order. Floors (the ground, roads, fields: flat and
// level) hide little but lie under everything else, so they come last, the highest first: what
// stands on them, or lies on them, is drawn already and the floor's pixels there fail the depth
// test before they are shaded. Everything else comes near to far.
struct Opaque {
    const DrawItem* item = nullptr;
    bool floor = false;
    // A large floor no thicker than a road's surface, whose top is all at `top` (the ground, a
    // road, a yard; not a pallet or a trailer's bed).
    bool level = false;
    float top = 0.0f;
};

// Works on the world box around the eight transformed corners, so a tilted slab counts as thick.
// The bits of `c` choose the low or high side on each axis.
Opaque opaqueOrder(const DrawItem& item) {
    Opaque o{&item};
    if (!item.mesh) return o;
    glm::vec3 lo(1e30f), hi(-1e30f);
    for (int c = 0; c < 8; ++c) {
        glm::vec3 corner(c & 1 ? item.mesh->boundsMax.x : item.mesh->boundsMin.x,
                         c & 2 ? item.mesh->boundsMax.y : item.mesh->boundsMin.y,
                         c & 4 ? item.mesh->boundsMax.z : item.mesh->boundsMin.z);
        glm::vec3 w = glm::vec3(item.model * glm::vec4(corner, 1.0f));
        lo = glm::min(lo, w);
        hi = glm::max(hi, w);
    }
    glm::vec3 size = hi - lo;
    // Broken bounds leave the item an ordinary surface; a NaN in `top` would also upset the sort.
    if (!std::isfinite(size.x) || !std::isfinite(size.y) || !std::isfinite(size.z)) return o;
    // A road 10 wide, 20 long and 0.05 high is a floor, since 0.05 < 0.05 * 10. It is level as
    // well, being at most 0.1 high, if its bounding radius is at least 8.
    o.floor = size.y < 0.05f * std::min(size.x, size.z);
    o.level = o.floor && size.y <= 0.1f && item.boundsRadius >= 8.0f;
    o.top = hi.y;
    return o;
}

}  // namespace

// Sets all state that the item, sky and particle methods rely on. The order inside matters: depth
// writes go on before the clear, current_ is filled before the first item, and opaque surfaces
// come before anything blended.
void ScenePass::drawView(const RenderFrame& frame, const CameraView& view, const Sun& sun,
                         World& world, TextureCache& textures, MeshCache& meshes,
                         RenderStats& stats) {
    const glm::ivec4& vp = view.viewport;
    if (vp.z <= 0 || vp.w <= 0) return;
    // The view's rectangle, within this draw's pixels.
    glm::ivec2 lo = glm::max(glm::ivec2(vp.x, vp.y), glm::ivec2(clip_.x, clip_.y));
    glm::ivec2 hi = glm::min(glm::ivec2(vp.x + vp.z, vp.y + vp.w),
                             glm::ivec2(clip_.x + clip_.z, clip_.y + clip_.w));
    if (hi.x <= lo.x || hi.y <= lo.y) return;
    // The viewport stays the view's full rectangle and only the scissor shrinks, so a clipped draw
    // puts each pixel exactly where a full one would.
    Viewport(vp.x, vp.y, vp.z, vp.w);
    Scissor(lo.x, lo.y, hi.x - lo.x, hi.y - lo.y);
    // Held as two corners, unlike the width and height Scissor takes; drawItem intersects boxes
    // with it.
    current_.scissor = {lo.x, lo.y, hi.x, hi.y};
    DepthMask(GL_TRUE);
    Disable(GL_BLEND);

    // A new number makes what each program remembers of its last view out of date, so litFor sends
    // the view's uniforms again.
    current_.serial++;
    current_.frame = &frame;
    current_.view = &view;
    current_.lights = viewLights(frame, view);
    current_.fog = frame.fog.enabled;

    bool sky = view.clearFlags == "skybox" && frame.skybox && frame.skybox->shader == "sky";
    if (view.clearFlags == "skybox" || view.clearFlags == "color") {
        glm::vec4 c = view.clearColor;
        ClearColor(c.x, c.y, c.z, 1.0f);
        Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else if (view.clearFlags == "depth") {
        Clear(GL_DEPTH_BUFFER_BIT);
    }

    Enable(GL_DEPTH_TEST);
    // Less-or-equal lets the sky, drawn at the far plane, pass against depth just cleared to the
    // same value.
    DepthFunc(GL_LEQUAL);
    Enable(GL_CULL_FACE);
    CullFace(GL_BACK);
    // Near to far, floors last, so hidden surfaces fail the depth test before they are shaded.
    std::vector<Opaque> opaque;
    opaque.reserve(view.opaque.size());
    for (const DrawItem& item : view.opaque) opaque.push_back(opaqueOrder(item));
    // Stable, so surfaces that tie keep the order of the view's list from frame to frame.
    std::stable_sort(opaque.begin(), opaque.end(), [](const Opaque& a, const Opaque& b) {
        if (a.floor != b.floor) return !a.floor;
        if (a.floor && a.top != b.top) return a.top > b.top;
        return a.item->distance < b.item->distance;
    });
    for (const Opaque& o : opaque) {
        const FloorLights::Map* floorLight = nullptr;
        // Only lit level floors ask for a baked map, looked up by the height of their top. Null
        // means that all their lamps are shaded directly.
        if (o.level && o.item->material && o.item->material->shader == "lit")
            floorLight = floorLights_.at(o.top);
        drawItem(*o.item, world, textures, meshes, stats, floorLight);
    }
    // The sky at the far plane, after the opaque surfaces: only what they left showing is shaded.
    if (sky) drawSky(view, *frame.skybox, sun, world, textures, stats);

    Enable(GL_BLEND);
    // Alpha has its own factors so that an opaque target stays opaque: a surface of alpha 0.5
    // gives 0.5 + 1 * (1 - 0.5) = 1.
    BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Blended surfaces are tested against the depth buffer but do not write to it, so one never
    // cuts away another drawn after it. They come in the order of the view's list.
    DepthMask(GL_FALSE);
    for (const DrawItem& item : view.transparent) drawItem(item, world, textures, meshes, stats);
    drawParticles(view, world, textures, stats);
    // Must be on again, or the next view's depth clear would have no effect.
    DepthMask(GL_TRUE);
    FrontFace(GL_CCW);
}

void ScenePass::drawSky(const CameraView& view, const Material& m, const Sun& sun, World& world,
                        TextureCache& textures, RenderStats& stats) {
    const Texture* t = materialTexture(m, world, textures, true);
    // A dark zenith is a night sky: it gets stars.
    float zenith = glm::dot(glm::vec3(m.color), glm::vec3(0.3f, 0.59f, 0.11f));
    // Stars fade in as the zenith darkens: full at a brightness of 0.04 or less, half at 0.13 and
    // none from 0.22. At zero the variant without stars is used.
    float stars = 1.0f - glm::smoothstep(0.04f, 0.22f, zenith);
    unsigned flags = (t ? unsigned(kTextured) : 0u) | (stars > 0.0f ? unsigned(kStars) : 0u);
    Program* p = variant(sky_, ShaderKind::Sky, flags);
    if (!p) return;
    Enable(GL_DEPTH_TEST);
    DepthFunc(GL_LEQUAL);
    DepthMask(GL_FALSE);
    Disable(GL_CULL_FACE);
    p->use();
    // Leads back from screen positions to the world, which gives the shader the direction seen
    // through each pixel.
    glm::mat4 inverse = glm::inverse(view.projection * view.view);
    UniformMatrix4fv(p->uniform("uInverseViewProj"), 1, GL_FALSE, glm::value_ptr(inverse));
    Uniform4f(p->uniform("uZenith"), m.color.x, m.color.y, m.color.z, m.color.w);
    Uniform4f(p->uniform("uHorizon"), m.horizonColor.x, m.horizonColor.y, m.horizonColor.z,
              m.horizonColor.w);
    Uniform3f(p->uniform("uSunDirection"), sun.towards.x, sun.towards.y, sun.towards.z);
    Uniform3f(p->uniform("uSunColor"), sun.color.x, sun.color.y, sun.color.z);
    Uniform1f(p->uniform("uStars"), stars);
    ActiveTexture(GL_TEXTURE0);
    BindTexture(GL_TEXTURE_2D, t ? t->id : textures.white());
    Uniform1i(p->uniform("uTexture"), 0);
    // One triangle without vertex data; core OpenGL still wants a vertex array bound, so an empty
    // one is.
    BindVertexArray(emptyVao_);
    DrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
    ++stats.triangles;
    DepthMask(GL_TRUE);
    Enable(GL_CULL_FACE);
}

// Slots past `count` are ignored. The count of -1 that litFor uses as a marker equals no real
// set's, so the comparison stops there.
bool ScenePass::LightSet::operator==(const LightSet& o) const {
    return count == o.count && std::equal(lights, lights + count, o.lights);
}

// Sorts out the frame's lights once per view: the first directional light becomes the sun, lamps
// out of sight are dropped and the rest go into `others`. Indices into that list stand for lights
// everywhere else, so it must not change while the view is drawn.
ScenePass::Lights ScenePass::viewLights(const RenderFrame& frame, const CameraView& view) const {
    std::array<glm::vec4, 6> planes = frustumPlanes(view.projection * view.view);
    glm::vec3 eye = view.position;
    // How far the eye is from a light's reach; directional lights reach everywhere.
    auto gap = [eye](const LightData& l) {
        // Negative while the eye is within the light's reach; the huge negative value puts
        // directional lights first.
        return l.type == "directional" ? -1e30f : glm::distance(eye, l.position) - l.range;
    };
    std::vector<const LightData*> order;
    order.reserve(frame.lights.size());
    for (const LightData& l : frame.lights) order.push_back(&l);
    std::stable_sort(order.begin(), order.end(),
                     [&](const LightData* a, const LightData* b) { return gap(*a) < gap(*b); });
    Lights out;
    bool sunTaken = false;
    for (const LightData* light : order) {
        const LightData& l = *light;
        if (l.intensity <= 0.0f) continue;
        glm::vec3 d =
            glm::length(l.direction) > 0.0f ? glm::normalize(l.direction) : glm::vec3(0, -1, 0);
        glm::vec3 c = glm::vec3(l.color) * l.intensity;
        int type = lightTypeOf(l.type);
        // Further directional lights do not end here but go into `others`, where they compete for
        // slots with the lamps.
        if (type == 0 && !sunTaken) {  // lit per vertex
            sunTaken = true;
            out.sunDirection = d;
            out.sunColor = c;
            continue;
        }
        ViewLight v;
        v.boundCentre = l.position;
        v.boundRadius = l.range;
        float half = glm::radians(std::clamp(l.spotAngle, 1.0f, 179.0f) * 0.5f);
        // A cosine above 0.5 is a half angle under 60 degrees. For range 10 and 30 degrees the
        // sphere has radius 10 / (2 * 0.866) = 5.77 and its centre that far down the axis. At 60
        // degrees the radius would equal the range, so wider cones keep the full sphere.
        if (type == 2 && std::cos(half) > 0.5f) {
            // A narrow cone lies inside the sphere through its tip and the rim of its far end.
            v.boundRadius = l.range / (2.0f * std::cos(half));
            v.boundCentre = l.position + d * v.boundRadius;
        }
        // A lamp whose whole reach is out of sight lights nothing the camera sees.
        if (type != 0 && !sphereInside(planes, v.boundCentre, v.boundRadius)) continue;
        v.type = type;
        v.position = l.position;
        v.direction = d;
        v.color = c;
        v.range = l.range;
        v.cosCone = std::cos(half);
        v.sinCone = std::sin(half);
        // Only point lamps can be settled, as they are the only ones prepare passes on.
        v.settled = type == 1 && floorLights_.settled(lampOf(l));
        out.others.push_back(v);
    }
    return out;
}

// Lists the view's lights that can touch the item, each with how far the item is from the edge of
// its reach; the more negative, the deeper inside. Cheap sphere tests come first, then the box,
// then the cone. Directional lights pass them all.
void ScenePass::lightsReaching(const DrawItem& item, Reach& out) const {
    out.clear();
    const std::vector<ViewLight>& lights = current_.lights.others;
    // The mesh's box in its own space: a long thin surface (a crop row, a fence) is reached by far
    // fewer lamps than its bounding sphere is.
    bool boxed = item.mesh != nullptr;
    glm::mat4 toLocal = boxed ? glm::inverse(item.model) : glm::mat4(1.0f);
    for (std::size_t i = 0; i < lights.size(); ++i) {
        const ViewLight& l = lights[i];
        float gap = -1e30f;
        if (l.type != 0) {
            glm::vec3 to = item.boundsCentre - l.position;
            float distance = glm::length(to);
            if (distance - item.boundsRadius >= l.range) continue;
            // For a narrow spot this sphere is smaller than its range, so it drops items beside or
            // behind the cone.
            if (glm::distance(item.boundsCentre, l.boundCentre) - item.boundsRadius >=
                l.boundRadius)
                continue;
            gap = distance - l.range;
            if (boxed) {
                glm::vec3 local = glm::vec3(toLocal * glm::vec4(l.position, 1.0f));
                // Clamping the lamp's position to the box gives the box's nearest point, however
                // the model is scaled, as long as its axes stay at right angles. The distance is
                // then taken in the world, where ranges are measured.
                glm::vec3 nearest = glm::clamp(local, item.mesh->boundsMin, item.mesh->boundsMax);
                glm::vec3 world = glm::vec3(item.model * glm::vec4(nearest, 1.0f));
                gap = glm::distance(world, l.position) - l.range;
                if (gap >= 0.0f) continue;
            }
            // A spot light: the sphere must also meet its cone.
            if (l.type == 2 && distance > item.boundsRadius) {
                float along = glm::dot(to, l.direction);
                float across = glm::length(to - along * l.direction);
                // The left side is the centre's distance inside the cone's edge. At a half angle
                // of 30 degrees, 10 along and 8 across give 5 - 6.93 = -1.93: an item of radius 1
                // is missed, one of radius 2 is met.
                if (along * l.sinCone - across * l.cosCone < -item.boundsRadius) continue;
            }
        }
        out.push_back({gap, static_cast<int>(i)});
    }
}

ScenePass::LightSet ScenePass::pickLights(const Reach& reaching) {
    // The kMaxLights the surface is deepest inside the reach of, in the view's order, so the
    // same lights give the same set.
    std::pair<float, int> chosen[kMaxLights];
    int n = 0;
    for (const auto& r : reaching) {
        if (n < kMaxLights) {
            chosen[n++] = r;
            continue;
        }
        auto worst = std::max_element(chosen, chosen + n);
        // Once the slots are full, a light gets in only by being deeper than the shallowest one
        // held, so the order of the list does not favour weak lights.
        if (r.first < worst->first) *worst = r;
    }
    // Sorted by light index, so that equal sets compare equal and litFor can skip sending them
    // again.
    for (int a = 1; a < n; ++a)
        for (int b = a; b > 0 && chosen[b].second < chosen[b - 1].second; --b)
            std::swap(chosen[b], chosen[b - 1]);
    LightSet set;
    // Five lights give a count of 6 with the last slot at -1. The padded count must stay within
    // kMaxLights, the size of the arrays in setLightUniforms.
    set.count = variantLightCount(n);
    for (int k = 0; k < set.count; ++k) set.lights[k] = k < n ? chosen[k].second : -1;
    return set;
}

// Sends what stays the same for the whole view. The program must be in use already, since uniforms
// go to the current one; litFor sees to that and calls this once per program and view.
void ScenePass::setViewUniforms(Program& p) {
    const RenderFrame& frame = *current_.frame;
    const CameraView& view = *current_.view;
    const Lights& l = current_.lights;
    glm::mat4 viewProj = view.projection * view.view;
    UniformMatrix4fv(p.uniform("uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
    Uniform3f(p.uniform("uEye"), view.position.x, view.position.y, view.position.z);
    Uniform3f(p.uniform("uAmbient"), frame.ambient.x, frame.ambient.y, frame.ambient.z);
    Uniform3f(p.uniform("uSunDirection"), l.sunDirection.x, l.sunDirection.y, l.sunDirection.z);
    Uniform3f(p.uniform("uSunColor"), l.sunColor.x, l.sunColor.y, l.sunColor.z);
    Uniform1i(p.uniform("uFogMode"), fogModeOf(frame.fog));
    Uniform3f(p.uniform("uFogColor"), frame.fog.color.x, frame.fog.color.y, frame.fog.color.z);
    Uniform3f(p.uniform("uFogParams"), frame.fog.start, frame.fog.end, frame.fog.density);
    Uniform1i(p.uniform("uTexture"), 0);
}

void ScenePass::setLightUniforms(Program& p, const LightSet& set) {
    float positions[kMaxLights * 3] = {}, directions[kMaxLights * 3] = {};
    float colors[kMaxLights * 3] = {}, invRanges[kMaxLights] = {};
    float cones[kMaxLights] = {}, soft[kMaxLights] = {};
    for (int k = 0; k < set.count; ++k) {
        cones[k] = -2.0f;  // dark padding: a point light with no colour adds nothing
        // No cosine is below -1, so both edges lie out of reach and a light that is not a spot is
        // never cut off by a cone.
        soft[k] = -1.4f;
        if (set.lights[k] < 0) continue;
        const ViewLight& l = current_.lights.others[static_cast<std::size_t>(set.lights[k])];
        // A further directional light: far out against its direction, never fading with distance.
        glm::vec3 at = l.type == 0 ? -l.direction * 1e7f : l.position;
        for (int c = 0; c < 3; ++c) {
            positions[k * 3 + c] = at[c];
            directions[k * 3 + c] = l.direction[c];
            colors[k * 3 + c] = l.color[c];
        }
        // The floor of 1e-4 prevents a division by zero for a lamp without range; zero here means
        // no fading at all.
        invRanges[k] = l.type == 0 ? 0.0f : 1.0f / std::max(l.range, 1e-4f);
        if (l.type == 2) {
            cones[k] = l.cosCone;
            // The edge softens over a fifth of the way to the axis: a cone cosine of 0.5 is at
            // full strength from 0.6.
            soft[k] = l.cosCone + (1.0f - l.cosCone) * 0.2f;
        }
    }
    Uniform3fv(p.uniform("uLightPosition"), set.count, positions);
    Uniform3fv(p.uniform("uLightDirection"), set.count, directions);
    Uniform3fv(p.uniform("uLightColor"), set.count, colors);
    Uniform1fv(p.uniform("uLightInvRange"), set.count, invRanges);
    Uniform1fv(p.uniform("uLightCosCone"), set.count, cones);
    Uniform1fv(p.uniform("uLightCosSoft"), set.count, soft);
}

// Chooses the variant, makes it current and sends only the uniforms it does not hold yet. Null
// means the variant failed to build and the surface is skipped.
Program* ScenePass::litFor(const Material& m, bool textured, const DrawItem& item,
                           const LightSet& lights, const FloorLights::Map* floorLight) {
    bool lit = m.shader == "lit";
    if (!lit) floorLight = nullptr;
    unsigned flags = (lit ? unsigned(kLit) : 0u) | (textured ? unsigned(kTextured) : 0u) |
                     (floorLight ? unsigned(kFloorLight) : 0u) |
                     (unsigned(lights.count) << kLightShift);
    // Linear fog starts at a distance: nearer surfaces are drawn without it, as they would look.
    const FogData& fog = current_.frame->fog;
    // The far side of the bounding sphere decides. With linear fog from 50, an item 40 away with
    // radius 5 reaches 45 and goes without; exponential fog has no start, so it is always kept.
    float farthest = glm::distance(current_.view->position, item.boundsCentre) + item.boundsRadius;
    if (current_.fog && (fogModeOf(fog) != 1 || farthest > fog.start)) flags |= kFog;
    // Only a set with a spot light works out the cone's edge.
    for (int k = 0; k < lights.count; ++k)
        if (lights.lights[k] >= 0 &&
            current_.lights.others[static_cast<std::size_t>(lights.lights[k])].type == 2)
            flags |= kSpots;
    Program* p = variant(lit_, ShaderKind::Lit, flags);
    if (!p) return nullptr;
    // The entry exists, because variant has just returned its program.
    Variant& v = *lit_.at(flags);
    p->use();
    // Uniforms stay with their program, so they go out once per view. The count of -1 then makes
    // the first set with lights differ from the remembered one.
    if (v.view != current_.serial) {
        setViewUniforms(*p);
        v.view = current_.serial;
        v.lights = LightSet{};
        v.lights.count = -1;  // none given in this view yet
    }
    if (lights.count > 0 && !(v.lights == lights)) {
        setLightUniforms(*p, lights);
        v.lights = lights;
    }
    if (floorLight) {
        // Unit 1 leaves unit 0 to the surface's own texture; drawWith selects unit 0 again before
        // binding that.
        ActiveTexture(GL_TEXTURE1);
        BindTexture(GL_TEXTURE_2D, floorLight->texture);
        Uniform1i(p->uniform("uFloorLight"), 1);
        const glm::vec4& a = floorLight->area;
        Uniform4f(p->uniform("uFloorLightArea"), a.x, a.y, a.z, a.w);
    }
    return p;
}

// Swaps a round built-in shape for a coarser one when it is small on the screen. Shapes are told
// apart by mesh name alone, so another mesh bearing one of these names would be replaced too.
const Mesh& ScenePass::detailFor(const DrawItem& item) {
    const Mesh& full = *item.mesh;
    const std::string& name = full.name;
    if (name != "sphere" && name != "cylinder" && name != "capsule") return full;
    const CameraView& view = *current_.view;
    // The surface's radius on the screen, in pixels.
    glm::mat3 basis(item.model);
    // The longest axis counts, so a stretched shape is judged by its largest extent and keeps
    // enough facets.
    float scale = std::max({glm::length(basis[0]), glm::length(basis[1]), glm::length(basis[2])});
    glm::vec3 half = (full.boundsMax - full.boundsMin) * 0.5f;
    float radius = scale * std::max({half.x, half.y, half.z});
    float depth = view.projection[3][3] != 0.0f ? 1.0f : item.distance;  // orthographic: 1
    // The eye is within the shape's radius or nearly so; no size on screen can be worked out, and
    // full detail is right.
    if (depth <= radius) return full;
    // A radius of 0.5 at depth 50, with projection[1][1] = 1.73 and a view 1080 high, covers about
    // 9.3 pixels and gets 12 facets. Each limit keeps the outline error near 0.42 pixels: 5.5 * (1
    // - cos(pi / 8)) is 0.42.
    float pixels =
        radius * view.projection[1][1] * 0.5f * static_cast<float>(view.viewport.w) / depth;
    // n facets round keep a circle of r pixels within r (1 - cos(pi / n)) of its outline.
    int facets = 24;
    if (pixels <= 5.5f)
        facets = 8;
    else if (pixels <= 12.0f)
        facets = 12;
    else if (pixels <= 22.0f)
        facets = 16;
    if (facets == 24) return full;
    // Built once for each shape and facet count and then kept, so the reference returned stays
    // good for the mesh cache and later frames.
    std::unique_ptr<Mesh>& mesh = coarse_[{name, facets}];
    if (!mesh) {
        int rings = facets * 2 / 3;  // as the full sphere's 24 by 16
        mesh = std::make_unique<Mesh>(name == "sphere"     ? makeSphere(facets, rings)
                                      : name == "cylinder" ? makeCylinder(facets)
                                                           : makeCapsule(facets, facets / 3));
    }
    return *mesh;
}

namespace {

// The pixels a box (mesh bounds under a model matrix) covers in a view, as x0, y0, x1, y1; the
// whole viewport when it reaches behind the eye.
glm::ivec4 boxOnScreen(const CameraView& view, const glm::mat4& model, glm::vec3 lo, glm::vec3 hi) {
    const glm::ivec4& vp = view.viewport;
    glm::mat4 m = view.projection * view.view * model;
    glm::vec2 a(1e30f), b(-1e30f);
    for (int c = 0; c < 8; ++c) {
        glm::vec4 clip =
            m * glm::vec4(c & 1 ? hi.x : lo.x, c & 2 ? hi.y : lo.y, c & 4 ? hi.z : lo.z, 1.0f);
        // Dividing by a w near or below zero would throw the corner to a wrong place, so the box
        // is taken to cover the whole view.
        if (clip.w <= 1e-4f) return {vp.x, vp.y, vp.x + vp.z, vp.y + vp.w};
        glm::vec2 ndc = glm::vec2(clip) / clip.w;
        // Maps -1..1 to the viewport: x = -0.25 in a view 800 wide starting at 0 gives 0.375 * 800
        // = 300.
        glm::vec2 px = glm::vec2(vp.x, vp.y) + (ndc * 0.5f + 0.5f) * glm::vec2(vp.z, vp.w);
        a = glm::min(a, px);
        b = glm::max(b, px);
    }
    // Rounded outwards, so that no partly covered pixel is left out of the scissor.
    return {static_cast<int>(std::floor(a.x)), static_cast<int>(std::floor(a.y)),
            static_cast<int>(std::ceil(b.x)), static_cast<int>(std::ceil(b.y))};
}

// The planes (inward, normalised) of the part of a view's volume behind pixels x0..x1, y0..y1.
std::array<glm::vec4, 6> cellPlanes(const CameraView& view, glm::ivec4 cell) {
    const glm::ivec4& vp = view.viewport;
    glm::mat4 t = glm::transpose(view.projection * view.view);  // t[i]: row i of the matrix
    auto ndc = [](int p, int origin, int size) {
        // Pixel 200 of 800 becomes -0.5.
        return static_cast<float>(p - origin) / static_cast<float>(size) * 2.0f - 1.0f;
    };
    float x0 = ndc(cell.x, vp.x, vp.z), x1 = ndc(cell.z, vp.x, vp.z);
    float y0 = ndc(cell.y, vp.y, vp.w), y1 = ndc(cell.w, vp.y, vp.w);
    // Being right of x0 means x >= x0 * w, that is row 0 minus x0 times row 3 is not negative; the
    // other sides follow the same way. For the whole viewport this gives the same planes as
    // frustumPlanes.
    std::array<glm::vec4, 6> planes = {t[0] - x0 * t[3], x1 * t[3] - t[0], t[1] - y0 * t[3],
                                       y1 * t[3] - t[1], t[3] + t[2],      t[3] - t[2]};
    for (glm::vec4& p : planes) {
        float len = glm::length(glm::vec3(p));
        p = len > 0.0f ? p / len : glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
    }
    return planes;
}

}  // namespace

// Draws one surface, in parts when different areas of the screen need different lights. Unlit
// materials go straight to drawWith. Lit ones collect their lights, find their box on the screen
// and are cut into parts only if that changes some part's light set.
void ScenePass::drawItem(const DrawItem& item, World& world, TextureCache& textures,
                         MeshCache& meshes, RenderStats& stats,
                         const FloorLights::Map* floorLight) {
    if (!item.mesh || !item.material) return;
    LightSet all;
    if (item.material->shader != "lit")
        return drawWith(item, all, world, textures, meshes, stats, nullptr);
    // Shared by the view's items to save allocations; lightsReaching empties it first.
    Reach& reach = current_.reach;
    lightsReaching(item, reach);
    // The settled lamps' light on a level floor is in its baked texture.
    if (floorLight)
        std::erase_if(reach, [&](const std::pair<float, int>& r) {
            // Left in, such a lamp would light the floor twice, once from the map and once in the
            // shader.
            return current_.lights.others[static_cast<std::size_t>(r.second)].settled;
        });
    all = pickLights(reach);
    const CameraView& view = *current_.view;
    glm::ivec4 box = boxOnScreen(view, item.model, item.mesh->boundsMin, item.mesh->boundsMax);
    glm::ivec4 sc = current_.scissor;
    box = {std::max(box.x, sc.x), std::max(box.y, sc.y), std::min(box.z, sc.z),
           std::min(box.w, sc.w)};
    int w = box.z - box.x, h = box.w - box.y;
    // Nothing of the surface falls inside the scissor, so it is not drawn at all.
    if (w <= 0 || h <= 0) return;
    // Up to 4 x 3 parts, each about a quarter of the view wide and a third high.
    int cols = std::clamp(static_cast<int>(std::lround(4.0f * w / view.viewport.z)), 1, 4);
    int rows = std::clamp(static_cast<int>(std::lround(3.0f * h / view.viewport.w)), 1, 3);
    bool worth = reach.size() >= 2 && cols * rows > 1;
    if (!worth) return drawWith(item, all, world, textures, meshes, stats, floorLight);
    // A lamp whose reach misses what a part shows adds nothing there: leaving it out of that
    // part changes no pixel.
    LightSet sets[12];
    bool same = true;
    Reach part;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            // Each part ends where the next begins, without gap or overlap, even when the division
            // leaves a remainder: width 10 in 3 columns cuts at 0, 3, 6 and 10.
            glm::ivec4 cell{box.x + w * c / cols, box.y + h * r / rows, box.x + w * (c + 1) / cols,
                            box.y + h * (r + 1) / rows};
            std::array<glm::vec4, 6> planes = cellPlanes(view, cell);
            part.clear();
            for (const auto& entry : reach) {
                const ViewLight& l = current_.lights.others[static_cast<std::size_t>(entry.second)];
                if (l.type == 0 || sphereInside(planes, l.boundCentre, l.boundRadius))
                    part.push_back(entry);
            }
            LightSet& set = sets[r * cols + c];
            set = pickLights(part);
            same = same && set == all;
        }
    // When no part differs, one draw gives the same picture for less.
    if (same) return drawWith(item, all, world, textures, meshes, stats, floorLight);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            int x0 = box.x + w * c / cols, x1 = box.x + w * (c + 1) / cols;
            int y0 = box.y + h * r / rows, y1 = box.y + h * (r + 1) / rows;
            if (x1 <= x0 || y1 <= y0) continue;
            // The whole mesh is drawn for every part and the scissor keeps the part's pixels. As
            // parts never overlap, a transparent surface is still blended once per pixel.
            Scissor(x0, y0, x1 - x0, y1 - y0);
            drawWith(item, sets[r * cols + c], world, textures, meshes, stats, floorLight);
        }
    // Back to the view's own scissor for the next item, turned from corners into a size.
    Scissor(sc.x, sc.y, sc.z - sc.x, sc.w - sc.y);
}

// Issues a single draw call with a given set of lights. litFor must come before the uniforms
// below, as it makes the program current that they are written to.
void ScenePass::drawWith(const DrawItem& item, const LightSet& lights, World& world,
                         TextureCache& textures, MeshCache& meshes, RenderStats& stats,
                         const FloorLights::Map* floorLight) {
    if (item.subMesh < 0 || item.subMesh >= static_cast<int>(item.mesh->subMeshes.size())) return;
    // The coarse shapes stand in only for meshes with a single part, so the sub-mesh index checked
    // above fits them too.
    const Mesh& mesh = item.mesh->subMeshes.size() == 1 ? detailFor(item) : *item.mesh;
    const SubMesh& sub = mesh.subMeshes[static_cast<std::size_t>(item.subMesh)];
    if (sub.indexCount == 0) return;
    const Material& m = *item.material;
    const Texture* t = materialTexture(m, world, textures, true);
    Program* p = litFor(m, t != nullptr, item, lights, floorLight);
    if (!p) return;
    const MeshBuffers& buffers = meshes.get(mesh);

    UniformMatrix4fv(p->uniform("uModel"), 1, GL_FALSE, glm::value_ptr(item.model));
    // Normals need the inverse transpose to stay at right angles to the surface when the axes are
    // scaled unevenly.
    glm::mat3 normal = glm::inverseTranspose(glm::mat3(item.model));
    UniformMatrix3fv(p->uniform("uNormalMatrix"), 1, GL_FALSE, glm::value_ptr(normal));
    Uniform4f(p->uniform("uColor"), m.color.x, m.color.y, m.color.z, m.color.w);
    Uniform1f(p->uniform("uOpaque"), m.transparent ? 0.0f : 1.0f);
    Uniform2f(p->uniform("uUvScale"), m.textureScale.x, m.textureScale.y);
    Uniform2f(p->uniform("uUvOffset"), m.textureOffset.x, m.textureOffset.y);
    ActiveTexture(GL_TEXTURE0);
    BindTexture(GL_TEXTURE_2D, t ? t->id : textures.white());
    // A mirroring model matrix turns the triangles' winding over.
    FrontFace(glm::determinant(glm::mat3(item.model)) < 0.0f ? GL_CW : GL_CCW);
    BindVertexArray(buffers.vao);
    // The last argument is an offset in bytes into the bound index buffer: first index 36 starts
    // at byte 144.
    DrawElements(GL_TRIANGLES, static_cast<GLsizei>(sub.indexCount), GL_UNSIGNED_INT,
                 reinterpret_cast<const void*>(sub.firstIndex * sizeof(std::uint32_t)));
    ++stats.drawCalls;
    stats.triangles += sub.indexCount / 3;
    if (floorLight && m.shader == "lit") ++stats.bakedFloorDraws;
}

// Builds a camera-facing square for every particle on the CPU and draws each system with one call.
// It runs inside the blended part of drawView, so particles do not write depth.
void ScenePass::drawParticles(const CameraView& view, World& world, TextureCache& textures,
                              RenderStats& stats) {
    if (view.particles.empty()) return;
    Disable(GL_CULL_FACE);
    glm::mat4 viewProj = view.projection * view.view;
    // The camera's right and up in the world: the first two rows of the view rotation.
    glm::vec3 right(view.view[0][0], view.view[1][0], view.view[2][0]);
    // The view matrix is stored by columns, so a row is gathered across the first index.
    glm::vec3 up(view.view[0][1], view.view[1][1], view.view[2][1]);
    std::vector<float> v;
    for (const ParticleDraw& draw : view.particles) {
        v.clear();
        for (const Particle& p : draw.system->particles()) {
            // `size` is the full edge length, so half of it goes to either side of the centre.
            glm::vec3 r = right * (p.size * 0.5f), u = up * (p.size * 0.5f);
            const glm::vec3 corners[4] = {p.position - r - u, p.position - r + u,
                                          p.position + r + u, p.position + r - u};
            const float uvs[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
            // Two triangles of nine floats per vertex, in the layout that create gave
            // particleVertices_: position, colour, uv. All three places must change together.
            for (int k : {0, 1, 2, 0, 2, 3})
                v.insert(v.end(), {corners[k].x, corners[k].y, corners[k].z, p.color.x, p.color.y,
                                   p.color.z, p.color.w, uvs[k][0], uvs[k][1]});
        }
        if (v.empty()) continue;
        const Material* m = draw.material;
        const Texture* t = m ? materialTexture(*m, world, textures, false) : nullptr;
        Program* p = variant(particle_, ShaderKind::Particle, t ? unsigned(kTextured) : 0u);
        if (!p) continue;
        p->use();
        UniformMatrix4fv(p->uniform("uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
        Uniform1i(p->uniform("uTexture"), 0);
        // A system without a material keeps its particles' own colours.
        glm::vec4 tint = m ? m->color : glm::vec4(1.0f);
        Uniform4f(p->uniform("uTint"), tint.x, tint.y, tint.z, tint.w);
        ActiveTexture(GL_TEXTURE0);
        BindTexture(GL_TEXTURE_2D, t ? t->id : textures.white());
        // Each system's vertices go into the same buffer, so they must be drawn before the next
        // upload.
        particleVertices_.upload(v.data(), v.size() * sizeof(float));
        // Nine floats a vertex and 27 a triangle: ten particles are 540 floats, 60 vertices and 20
        // triangles.
        DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(v.size() / 9));
        ++stats.drawCalls;
        stats.triangles += static_cast<long>(v.size() / 27);
    }
}

}  // namespace furrow::gl
