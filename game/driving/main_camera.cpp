// MainCamera: per-layer culling distances.
#include "game/driving/main_camera.h"

#include "engine/core/registry.h"
#include "engine/render/camera.h"

namespace furrow {

// Declares the Camera that start() fetches from this same object, so both places must name the
// same component.
void MainCamera::bind(TypeBuilder<MainCamera>& type) {
    type.needs([](const MainCamera& m, Needs& n) {
        n.component<Camera>(m.object().handle(), "(object)");
    });
}

std::vector<float> MainCamera::cullDistances() {
    std::vector<float> distances(kLayerCount, 0.0f);
    distances[13] = 400.0f;
    distances[14] = 1500.0f;
    distances[15] = 1000.0f;
    distances[16] = 300.0f;
    distances[17] = 800.0f;
    return distances;
}

void MainCamera::start() {
    // The distances are handed over once here, so one altered during play would need another
    // setLayerCullDistances call.
    requireComponent<Camera>().setLayerCullDistances(cullDistances());
}

}  // namespace furrow
