// Collecting the frame's render data from the World.
#include "engine/render/render_frame.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_assets.h"
#include "engine/render/render_settings.h"

namespace furrow {

namespace {

// What one renderer contributes, worked out once per frame and then tested against each camera.
struct Candidate {
    const MeshRenderer* renderer;
    const Mesh* mesh;
    BoundingSphere bounds;
    glm::mat4 model;
    int layer;
};

// Expects v.position to be set already, since the distances below are measured from it.
void fillView(CameraView& v, const Camera& cam, const std::vector<Candidate>& candidates,
              const std::vector<ParticleSystem*>& particles, RenderAssets& assets, int w, int h) {
    glm::vec3 forward = cam.transform().forward();
    CullVolume volume = cam.cullVolume(w, h);
    for (const Candidate& c : candidates) {
        // Culling is by the whole mesh: its sub-meshes are kept or dropped together and share one
        // distance.
        if (!volume.contains(c.bounds.centre, c.bounds.radius, c.layer)) continue;
        // Depth along the view direction, not straight-line distance; it is negative for a centre
        // that lies behind the camera.
        float distance = glm::dot(c.bounds.centre - v.position, forward);
        for (std::size_t s = 0; s < c.mesh->subMeshes.size(); ++s) {
            DrawItem item;
            item.mesh = c.mesh;
            item.subMesh = static_cast<int>(s);
            item.material = &c.renderer->drawnMaterial(static_cast<int>(s));
            item.model = c.model;
            item.layer = c.layer;
            item.castShadows = c.renderer->castShadows;
            item.receiveShadows = c.renderer->receiveShadows;
            item.distance = distance;
            item.boundsCentre = c.bounds.centre;
            item.boundsRadius = c.bounds.radius;
            item.rendererId = c.renderer->id();
            (item.material->transparent ? v.transparent : v.opaque).push_back(item);
        }
    }
    // Blending needs the farther surfaces drawn first. The stable sort keeps scene order at equal
    // distances, as for sub-meshes of one mesh, so their order does not flicker between frames.
    std::stable_sort(v.transparent.begin(), v.transparent.end(),
                     [](const DrawItem& a, const DrawItem& b) { return a.distance > b.distance; });
    for (ParticleSystem* p : particles) {
        if (p->particleCount() == 0) continue;
        // The layer's bit in the culling mask decides: layer 5 is drawn when bit 5 is set.
        // Particles are not tested against the view volume.
        if (!((volume.mask >> p->object().layer()) & 1u)) continue;
        v.particles.push_back({p, assets.material(p->material)});
    }
}

}  // namespace

RenderFrame collectRenderFrame(World& world, int w, int h) {
    RenderFrame frame;
    RenderAssets& assets = world.service<RenderAssets>();

    std::vector<Candidate> candidates;
    for (MeshRenderer* r : world.findObjectsOfType<MeshRenderer>()) {
        if (!r->isActiveAndEnabled()) continue;
        std::shared_ptr<const Mesh> mesh = r->meshData();  // the cache keeps it alive
        // A mesh that failed to load has no indices and drops out here, before its bounds are
        // asked for.
        if (mesh->indices.empty()) continue;
        candidates.push_back(
            {r, mesh.get(), r->worldBounds(), r->transform().localToWorld(), r->object().layer()});
    }
    std::vector<ParticleSystem*> particles;
    for (ParticleSystem* p : world.findObjectsOfType<ParticleSystem>())
        if (p->isActiveAndEnabled()) particles.push_back(p);

    for (Camera* cam : Camera::allCameras(world)) {
        // This reference holds only until the next emplace_back, which may move the views.
        CameraView& v = frame.views.emplace_back();
        v.camera = cam;
        v.viewport = cam->pixelRect(w, h);
        v.view = cam->viewMatrix();
        v.projection = cam->projectionMatrix(cam->aspect(w, h));
        v.position = cam->transform().position();
        v.clearFlags = cam->clearFlags;
        v.clearColor = cam->backgroundColor;
        fillView(v, *cam, candidates, particles, assets, w, h);
    }

    // Lights go to the frame unculled and are shared by all views.
    for (Light* l : world.findObjectsOfType<Light>()) {
        if (!l->isActiveAndEnabled()) continue;
        frame.lights.push_back({l->lightType, l->transform().position(), l->transform().forward(),
                                l->color, l->intensity, l->range, l->spotAngle, l->shadows});
    }

    // Without active settings the frame keeps its defaults: ambient 0.2 grey, fog off and no
    // skybox.
    if (RenderSettings* s = RenderSettings::current(world)) {
        // Intensity scales the colour alone; alpha stays 1.
        frame.ambient = glm::vec4(glm::vec3(s->ambientColor) * s->ambientIntensity, 1.0f);
        frame.fog = {s->fog,        s->fogColor,         s->fogMode,
                     s->fogDensity, s->fogStartDistance, s->fogEndDistance};
        frame.skybox = assets.material(s->skybox);
    }
    return frame;
}

}  // namespace furrow
