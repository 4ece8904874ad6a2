// Drawing the cameras' views.
#include "engine/render/gl/scene_pass.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>

#include "engine/core/world.h"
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

std::string assetPath(const std::string& dir, const std::string& path) {
    if (path.empty() || std::filesystem::path(path).is_absolute()) return path;
    return (std::filesystem::path(dir) / path).string();
}

int fogModeOf(const FogData& fog) {
    if (!fog.enabled) return 0;
    if (fog.mode == "exponential") return 2;
    if (fog.mode == "exponentialSquared") return 3;
    return 1;
}

int lightTypeOf(const std::string& type) {
    if (type == "point") return 1;
    if (type == "spot") return 2;
    return 0;
}

}  // namespace

bool ScenePass::create(const std::string& header, std::string* error) {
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

bool ScenePass::buildAllVariants(std::string* error) {
    for (unsigned f = 0; f < 8; ++f)
        for (unsigned lights : {0u, 1u, unsigned(kMaxLights)})
            if (!variant(lit_, ShaderKind::Lit, f | (lights << kLightShift), error)) return false;
    for (unsigned f : {0u, unsigned(kTextured), unsigned(kStars), unsigned(kTextured | kStars)})
        if (!variant(sky_, ShaderKind::Sky, f, error)) return false;
    for (unsigned f : {0u, unsigned(kTextured)})
        if (!variant(particle_, ShaderKind::Particle, f, error)) return false;
    return true;
}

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
    auto v = std::make_unique<Variant>();
    std::string why;
    const char* names[] = {"lit", "sky", "particle", "painter"};
    bool ok = v->program.build(std::string(names[static_cast<int>(kind)]) + " [" + defines + "]",
                               header_ + defines, vertexSource(kind), fragmentSource(kind), &why);
    if (error && !ok) *error = why;
    Variant* out = ok ? v.get() : nullptr;
    set.emplace(flags, ok ? std::move(v) : nullptr);  // a failed variant is not tried again
    return out ? &out->program : nullptr;
}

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

ScenePass::Sun ScenePass::sunOf(const RenderFrame& frame, World& world) {
    Sun sun;
    // The scene's chosen sun, else its first directional light.
    Light* chosen = nullptr;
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
    if (glm::length(sun.towards) > 0.0f) sun.towards = glm::normalize(sun.towards);
    return sun;
}

void ScenePass::draw(World& world, int width, int height, TextureCache& textures, MeshCache& meshes,
                     RenderStats& stats, const std::function<void()>& clear) {
    RenderFrame frame = collectRenderFrame(world, width, height);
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
    Disable(GL_SCISSOR_TEST);
    Disable(GL_DEPTH_TEST);
    Disable(GL_CULL_FACE);
    Disable(GL_BLEND);
    DepthMask(GL_TRUE);
    FrontFace(GL_CCW);
}

void ScenePass::drawView(const RenderFrame& frame, const CameraView& view, const Sun& sun,
                         World& world, TextureCache& textures, MeshCache& meshes,
                         RenderStats& stats) {
    const glm::ivec4& vp = view.viewport;
    if (vp.z <= 0 || vp.w <= 0) return;
    Viewport(vp.x, vp.y, vp.z, vp.w);
    Scissor(vp.x, vp.y, vp.z, vp.w);
    DepthMask(GL_TRUE);
    Disable(GL_BLEND);

    current_.serial++;
    current_.frame = &frame;
    current_.view = &view;
    current_.lights = packLights(frame, view.position);
    current_.frameFlags = frame.fog.enabled ? unsigned(kFog) : 0u;
    current_.frameFlags |= static_cast<unsigned>(current_.lights.count) << kLightShift;

    bool sky = view.clearFlags == "skybox" && frame.skybox && frame.skybox->shader == "sky";
    if (view.clearFlags == "skybox" || view.clearFlags == "color") {
        glm::vec4 c = view.clearColor;
        ClearColor(c.x, c.y, c.z, 1.0f);
        Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else if (view.clearFlags == "depth") {
        Clear(GL_DEPTH_BUFFER_BIT);
    }
    if (sky) drawSky(view, *frame.skybox, sun, world, textures, stats);

    Enable(GL_DEPTH_TEST);
    DepthFunc(GL_LEQUAL);
    Enable(GL_CULL_FACE);
    CullFace(GL_BACK);
    // Near to far, so hidden surfaces fail the depth test before they are shaded.
    std::vector<const DrawItem*> opaque;
    opaque.reserve(view.opaque.size());
    for (const DrawItem& item : view.opaque) opaque.push_back(&item);
    std::stable_sort(opaque.begin(), opaque.end(), [](const DrawItem* a, const DrawItem* b) {
        return a->distance < b->distance;
    });
    for (const DrawItem* item : opaque) drawItem(*item, world, textures, meshes, stats);

    Enable(GL_BLEND);
    BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    DepthMask(GL_FALSE);
    for (const DrawItem& item : view.transparent) drawItem(item, world, textures, meshes, stats);
    drawParticles(view, world, textures, stats);
    DepthMask(GL_TRUE);
    FrontFace(GL_CCW);
}

void ScenePass::drawSky(const CameraView& view, const Material& m, const Sun& sun, World& world,
                        TextureCache& textures, RenderStats& stats) {
    const Texture* t = materialTexture(m, world, textures, true);
    // A dark zenith is a night sky: it gets stars.
    float zenith = glm::dot(glm::vec3(m.color), glm::vec3(0.3f, 0.59f, 0.11f));
    float stars = 1.0f - glm::smoothstep(0.04f, 0.22f, zenith);
    unsigned flags = (t ? unsigned(kTextured) : 0u) | (stars > 0.0f ? unsigned(kStars) : 0u);
    Program* p = variant(sky_, ShaderKind::Sky, flags);
    if (!p) return;
    Disable(GL_DEPTH_TEST);
    Disable(GL_CULL_FACE);
    p->use();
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
    BindVertexArray(emptyVao_);
    DrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
    ++stats.triangles;
}

ScenePass::Lights ScenePass::packLights(const RenderFrame& frame, glm::vec3 eye) {
    // How far the eye is from a light's reach; directional lights reach everywhere.
    auto gap = [eye](const LightData& l) {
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
        if (type == 0 && !sunTaken) {  // lit per vertex
            sunTaken = true;
            out.sunDirection = d;
            out.sunColor = c;
            continue;
        }
        if (out.count == kMaxLights) continue;
        int i = out.count++;
        out.types[i] = type;
        for (int k = 0; k < 3; ++k) {
            out.positions[i * 3 + k] = l.position[k];
            out.directions[i * 3 + k] = d[k];
            out.colors[i * 3 + k] = c[k];
        }
        out.ranges[i] = l.range;
        out.cones[i] = std::cos(glm::radians(std::clamp(l.spotAngle, 1.0f, 179.0f) * 0.5f));
    }
    return out;
}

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
    Uniform1iv(p.uniform("uLightType"), kMaxLights, l.types);
    Uniform3fv(p.uniform("uLightPosition"), kMaxLights, l.positions);
    Uniform3fv(p.uniform("uLightDirection"), kMaxLights, l.directions);
    Uniform3fv(p.uniform("uLightColor"), kMaxLights, l.colors);
    Uniform1fv(p.uniform("uLightRange"), kMaxLights, l.ranges);
    Uniform1fv(p.uniform("uLightCosCone"), kMaxLights, l.cones);
    Uniform1i(p.uniform("uFogMode"), fogModeOf(frame.fog));
    Uniform3f(p.uniform("uFogColor"), frame.fog.color.x, frame.fog.color.y, frame.fog.color.z);
    Uniform3f(p.uniform("uFogParams"), frame.fog.start, frame.fog.end, frame.fog.density);
    Uniform1i(p.uniform("uTexture"), 0);
}

Program* ScenePass::litFor(const Material& m, bool textured) {
    unsigned flags = current_.frameFlags;
    if (m.shader == "lit")
        flags |= kLit;
    else
        flags &= (1u << kLightShift) - 1;  // unlit surfaces take no light at all
    if (textured) flags |= kTextured;
    Program* p = variant(lit_, ShaderKind::Lit, flags);
    if (!p) return nullptr;
    Variant& v = *lit_.at(flags);
    p->use();
    if (v.view != current_.serial) {
        setViewUniforms(*p);
        v.view = current_.serial;
    }
    return p;
}

void ScenePass::drawItem(const DrawItem& item, World& world, TextureCache& textures,
                         MeshCache& meshes, RenderStats& stats) {
    if (!item.mesh || !item.material) return;
    const Mesh& mesh = *item.mesh;
    if (item.subMesh < 0 || item.subMesh >= static_cast<int>(mesh.subMeshes.size())) return;
    const SubMesh& sub = mesh.subMeshes[static_cast<std::size_t>(item.subMesh)];
    if (sub.indexCount == 0) return;
    const Material& m = *item.material;
    const Texture* t = materialTexture(m, world, textures, true);
    Program* p = litFor(m, t != nullptr);
    if (!p) return;
    const MeshBuffers& buffers = meshes.get(mesh);

    UniformMatrix4fv(p->uniform("uModel"), 1, GL_FALSE, glm::value_ptr(item.model));
    glm::mat3 normal = glm::inverseTranspose(glm::mat3(item.model));
    UniformMatrix3fv(p->uniform("uNormalMatrix"), 1, GL_FALSE, glm::value_ptr(normal));
    Uniform4f(p->uniform("uColor"), m.color.x, m.color.y, m.color.z, m.color.w);
    Uniform2f(p->uniform("uUvScale"), m.textureScale.x, m.textureScale.y);
    Uniform2f(p->uniform("uUvOffset"), m.textureOffset.x, m.textureOffset.y);
    ActiveTexture(GL_TEXTURE0);
    BindTexture(GL_TEXTURE_2D, t ? t->id : textures.white());
    // A mirroring model matrix turns the triangles' winding over.
    FrontFace(glm::determinant(glm::mat3(item.model)) < 0.0f ? GL_CW : GL_CCW);
    BindVertexArray(buffers.vao);
    DrawElements(GL_TRIANGLES, static_cast<GLsizei>(sub.indexCount), GL_UNSIGNED_INT,
                 reinterpret_cast<const void*>(sub.firstIndex * sizeof(std::uint32_t)));
    ++stats.drawCalls;
    stats.triangles += sub.indexCount / 3;
}

void ScenePass::drawParticles(const CameraView& view, World& world, TextureCache& textures,
                              RenderStats& stats) {
    if (view.particles.empty()) return;
    Disable(GL_CULL_FACE);
    glm::mat4 viewProj = view.projection * view.view;
    // The camera's right and up in the world: the first two rows of the view rotation.
    glm::vec3 right(view.view[0][0], view.view[1][0], view.view[2][0]);
    glm::vec3 up(view.view[0][1], view.view[1][1], view.view[2][1]);
    std::vector<float> v;
    for (const ParticleDraw& draw : view.particles) {
        v.clear();
        for (const Particle& p : draw.system->particles()) {
            glm::vec3 r = right * (p.size * 0.5f), u = up * (p.size * 0.5f);
            const glm::vec3 corners[4] = {p.position - r - u, p.position - r + u,
                                          p.position + r + u, p.position + r - u};
            const float uvs[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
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
        glm::vec4 tint = m ? m->color : glm::vec4(1.0f);
        Uniform4f(p->uniform("uTint"), tint.x, tint.y, tint.z, tint.w);
        ActiveTexture(GL_TEXTURE0);
        BindTexture(GL_TEXTURE_2D, t ? t->id : textures.white());
        particleVertices_.upload(v.data(), v.size() * sizeof(float));
        DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(v.size() / 9));
        ++stats.drawCalls;
        stats.triangles += static_cast<long>(v.size() / 27);
    }
}

}  // namespace furrow::gl
