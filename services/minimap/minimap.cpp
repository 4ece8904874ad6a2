// The minimap: the markers' index in each World and the overlay projection.
#include "services/minimap/minimap.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace furrow {

// Projects world positions onto the map overlay and gathers the markers to draw. Markers enter a
// per-World MarkerIndex in onEnable and leave it in onDisable; visibleMarkers walks that index,
// sends each position through toOverlay, and drops or pins what falls past the edge. The centre
// and the map's turn are worked out anew on each call, so results follow the scene as it stands.
void MinimapMarker::bind(TypeBuilder<MinimapMarker>& type) {
    type FURROW_FIELDS(MinimapMarker, icon, color, size, followRotation, highlighted);
}

void MinimapRenderer::bind(TypeBuilder<MinimapRenderer>& type) {
    type FURROW_FIELDS(MinimapRenderer, targets, target, viewRadius, zoom, rotateWithTarget, round);
    type.property("visibleMarkers",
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

namespace {

// The enabled markers of one World, in the order they were enabled.
class MarkerIndex {
public:
    explicit MarkerIndex(World&) {}
    void add(MinimapMarker& m) { markers.push_back(Handle<MinimapMarker>(&m)); }
    // Sweeps out dead handles along with the given marker, so they do not pile up in the index.
    void remove(const MinimapMarker& m) {
        std::erase_if(markers, [&](const Handle<MinimapMarker>& h) {
            return h.id() == m.id() || !h.alive();
        });
    }
    std::vector<Handle<MinimapMarker>> markers;
};

}  // namespace

void MinimapMarker::onEnable() {
    world().service<MarkerIndex>().add(*this);
}

void MinimapMarker::onDisable() {
    world().service<MarkerIndex>().remove(*this);
}

float headingDegrees(glm::vec3 forward) {
    // A forward that points almost straight up or down has no steady heading, since tiny changes
    // in x and z would swing the angle, so it reads as 0.
    if (std::fabs(forward.x) < 1e-6f && std::fabs(forward.z) < 1e-6f) return 0.0f;
    // Passing x first puts 0 degrees at +z and 90 at +x; the result runs from -180 to 180.
    return glm::degrees(std::atan2(forward.x, forward.z));
}

const SceneObject& MinimapRenderer::centre() const {
    for (const Handle<SceneObject>& h : targets)
        if (const SceneObject* o = h.get(); o && o->activeInHierarchy()) return *o;
    // Unlike an entry of targets, target is accepted even while it is inactive.
    if (const SceneObject* o = target.get()) return *o;
    return object();
}

float MinimapRenderer::mapRotationDegrees() const {
    if (!rotateWithTarget) return 0.0f;
    return headingDegrees(centre().transform().forward());
}

glm::vec2 MinimapRenderer::toOverlay(glm::vec3 worldPoint) const {
    glm::vec3 c = centre().transform().position();
    // The two floors prevent division by zero when zoom or viewRadius is 0 or less. With
    // viewRadius 50 and zoom 2 the radius is 25, so a point 10 units along +x lies at 0.4 before
    // turning.
    float radius = viewRadius / std::max(zoom, 1e-3f);
    if (radius <= 0.0f) radius = 1e-3f;
    glm::vec2 rel{(worldPoint.x - c.x) / radius, (worldPoint.z - c.z) / radius};
    // Turning the map by the heading counter-clockwise brings the centre's forward to overlay up.
    float a = glm::radians(mapRotationDegrees());
    // With a heading of 90 (facing +x), a point straight ahead at rel (1, 0) becomes (cos 90, sin
    // 90) = (0, 1), the top of the overlay.
    float cs = std::cos(a), sn = std::sin(a);
    return {rel.x * cs - rel.y * sn, rel.x * sn + rel.y * cs};
}

void MinimapRenderer::clearHighlights() {
    for (const Handle<MinimapMarker>& h : world().service<MarkerIndex>().markers)
        if (MinimapMarker* m = h.get()) m->highlighted = false;
}

std::vector<MinimapMarkerView> MinimapRenderer::visibleMarkers() const {
    std::vector<MinimapMarkerView> out;
    float mapTurn = mapRotationDegrees();
    for (const Handle<MinimapMarker>& h : world().service<MarkerIndex>().markers) {
        MinimapMarker* m = h.get();
        if (!m || !m->isActiveAndEnabled()) continue;
        Transform& t = m->transform();
        glm::vec2 p = toOverlay(t.position());
        // Measures against the edge's shape, so that 1 is exactly on it: the length for a circle,
        // the larger coordinate for a square.
        float reach = round ? glm::length(p) : std::max(std::fabs(p.x), std::fabs(p.y));
        bool pinned = false;
        if (reach > 1.0f) {
            if (!m->highlighted) continue;
            // Scaling by reach keeps the direction and lands on the edge: (3, 4) on a round map
            // has reach 5 and becomes (0.6, 0.8); (2, 1) on a square one becomes (1, 0.5).
            p /= reach;
            pinned = true;
        }
        MinimapMarkerView v;
        v.marker = h;
        v.object = m->object().handle();
        v.position = p;
        if (m->followRotation) {
            // fmod keeps the sign of its input, so negative turns are lifted into 0..360: a
            // heading of -90 on an unturned map becomes 270.
            float r = std::fmod(headingDegrees(t.forward()) - mapTurn, 360.0f);
            v.iconRotationDegrees = r < 0 ? r + 360.0f : r;
        }
        v.size = m->size;
        v.color = m->color;
        v.icon = m->icon;
        v.highlighted = m->highlighted;
        v.pinned = pinned;
        out.push_back(std::move(v));
    }
    return out;
}

}  // namespace furrow
