// Registry entries of the minimap.
#include "services/minimap/minimap_types.h"

#include "engine/core/registry.h"
#include "services/minimap/minimap.h"

namespace furrow {

void registerMinimapTypes(Registry& reg) {
    reg.component<MinimapMarker>("MinimapMarker")
        .field("icon", &MinimapMarker::icon)
        .field("color", &MinimapMarker::color)
        .field("size", &MinimapMarker::size)
        .field("followRotation", &MinimapMarker::followRotation)
        .field("highlighted", &MinimapMarker::highlighted);
    reg.component<MinimapRenderer>("MinimapRenderer")
        .field("target", &MinimapRenderer::target)
        .field("viewRadius", &MinimapRenderer::viewRadius)
        .field("zoom", &MinimapRenderer::zoom)
        .field("rotateWithTarget", &MinimapRenderer::rotateWithTarget)
        .field("round", &MinimapRenderer::round)
        .property("visibleMarkers",
                  [](const MinimapRenderer& r) {
                      std::vector<Handle<SceneObject>> out;
                      for (const MinimapMarkerView& v : r.visibleMarkers()) out.push_back(v.object);
                      return out;
                  })
        .property("highlightedMarkers", [](const MinimapRenderer& r) {
            std::vector<Handle<SceneObject>> out;
            for (const MinimapMarkerView& v : r.visibleMarkers())
                if (v.highlighted) out.push_back(v.object);
            return out;
        });
}

}  // namespace furrow
