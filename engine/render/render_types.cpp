// Registration of the render components; each binds its fields, properties and operations in its
// own .cpp.
#include "engine/render/render_types.h"

#include "engine/core/registry.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_settings.h"

namespace furrow {

void registerRenderTypes(Registry& reg) {
    FURROW_REGISTER(reg, Camera, Light, MeshRenderer, RenderSettings, ParticleSystem)
}

}  // namespace furrow
