// Registration of the render components: scene fields, properties and operations.
#include "engine/render/render_types.h"

#include "engine/core/registry.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_settings.h"

namespace furrow {

namespace {

struct ParticleOps {
    static void stop(ParticleSystem& p) { p.stop(); }
};

}  // namespace

void registerRenderTypes(Registry& reg) {
    reg.component<Camera>("Camera")
        .field("fieldOfView", &Camera::fieldOfView)
        .field("nearClipPlane", &Camera::nearClipPlane)
        .field("farClipPlane", &Camera::farClipPlane)
        .field("layerCullDistances", &Camera::layerCullDistances)
        .field("layerCullSpherical", &Camera::layerCullSpherical)
        .field("depth", &Camera::depth)
        .field("clearFlags", &Camera::clearFlags)
        .field("backgroundColor", &Camera::backgroundColor)
        .field("rect", &Camera::rect)
        .field("orthographic", &Camera::orthographic)
        .field("orthographicSize", &Camera::orthographicSize)
        .field("cullingMask", &Camera::cullingMask);

    reg.component<Light>("Light")
        .field("lightType", &Light::lightType)
        .field("color", &Light::color)
        .field("intensity", &Light::intensity)
        .field("shadows", &Light::shadows)
        .field("range", &Light::range)
        .field("spotAngle", &Light::spotAngle);

    reg.component<MeshRenderer>("MeshRenderer")
        .field("mesh", &MeshRenderer::mesh)
        .field("model", &MeshRenderer::model)
        .field("materials", &MeshRenderer::materials)
        .field("castShadows", &MeshRenderer::castShadows)
        .field("receiveShadows", &MeshRenderer::receiveShadows);

    reg.component<RenderSettings>("RenderSettings")
        .field("skybox", &RenderSettings::skybox)
        .field("ambientColor", &RenderSettings::ambientColor)
        .field("ambientIntensity", &RenderSettings::ambientIntensity)
        .field("fog", &RenderSettings::fog)
        .field("fogColor", &RenderSettings::fogColor)
        .field("fogMode", &RenderSettings::fogMode)
        .field("fogDensity", &RenderSettings::fogDensity)
        .field("fogStartDistance", &RenderSettings::fogStartDistance)
        .field("fogEndDistance", &RenderSettings::fogEndDistance)
        .field("sun", &RenderSettings::sun);

    auto ps = reg.component<ParticleSystem>("ParticleSystem");
    ps.field("playOnAwake", &ParticleSystem::playOnAwake)
        .field("looping", &ParticleSystem::looping)
        .field("duration", &ParticleSystem::duration)
        .field("emissionRate", &ParticleSystem::emissionRate)
        .field("burstCount", &ParticleSystem::burstCount)
        .field("startLifetime", &ParticleSystem::startLifetime)
        .field("startSpeed", &ParticleSystem::startSpeed)
        .field("startSize", &ParticleSystem::startSize)
        .field("endSize", &ParticleSystem::endSize)
        .field("startColor", &ParticleSystem::startColor)
        .field("endColor", &ParticleSystem::endColor)
        .field("gravityModifier", &ParticleSystem::gravityModifier)
        .field("coneAngle", &ParticleSystem::coneAngle)
        .field("radius", &ParticleSystem::radius)
        .field("maxParticles", &ParticleSystem::maxParticles)
        .field("seed", &ParticleSystem::seed)
        .field("material", &ParticleSystem::material)
        .property("isPlaying", [](const ParticleSystem& p) { return p.isPlaying(); })
        .property("isEmitting", [](const ParticleSystem& p) { return p.isEmitting(); })
        .property("particleCount", [](const ParticleSystem& p) { return p.particleCount(); })
        .op("Play", &ParticleSystem::play)
        .op("Clear", &ParticleSystem::clear);
    ps.info().operations.push_back({"Stop", Kind::None, [](Component& c, const Value&) {
                                        ParticleOps::stop(static_cast<ParticleSystem&>(c));
                                    }});
}

}  // namespace furrow
