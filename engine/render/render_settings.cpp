// Finding the scene's RenderSettings.
#include "engine/render/render_settings.h"

#include "engine/core/errors.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/render/light.h"
#include "engine/render/render_errors.h"

namespace furrow {

void RenderSettings::bind(TypeBuilder<RenderSettings>& type) {
    type FURROW_FIELDS(RenderSettings, skybox, ambientColor, ambientIntensity, fog, fogColor,
                       fogMode, fogDensity, fogStartDistance, fogEndDistance, sun);
}

// Scans on each call and takes the first active one, so with several present the order of
// findObjectsOfType decides; disabled ones are passed over.
RenderSettings* RenderSettings::current(World& world) {
    for (RenderSettings* s : world.findObjectsOfType<RenderSettings>())
        if (s->isActiveAndEnabled()) return s;
    return nullptr;
}

// Built on current(), so a scene whose only RenderSettings is disabled throws too. Use current()
// where its absence is acceptable.
RenderSettings& RenderSettings::require(World& world) {
    if (RenderSettings* s = current(world)) return *s;
    throw SceneError(render_errc::kNoSettings,
                     "the scene has no RenderSettings component (for skybox, ambient light, fog)");
}

}  // namespace furrow
