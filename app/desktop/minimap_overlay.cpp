// Painting the minimap's markers over its camera's viewport.
#include "app/desktop/minimap_overlay.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/gl/painter.h"
#include "services/minimap/minimap.h"

namespace furrow {

namespace {

// Draws the frame and markers of each active minimap over its place on the screen. paintMinimaps
// gets the rectangle from minimapPlace, derives one scale from it and hands each visible marker to
// paintMarker in screen pixels. Whether a camera draws the map there decides if a backdrop goes
// down first. Nothing is kept between calls, so a moved or resized minimap is picked up at the
// next paint.
const glm::vec4 kBackdrop{0.16f, 0.27f, 0.15f, 0.85f};
const glm::vec4 kRim{1.0f, 1.0f, 1.0f, 0.85f};

bool coversPart(const Camera& c) {
    // A side within a thousandth of 1 counts as full, so rounding does not make a full-screen
    // camera pass for a minimap's.
    return c.rect.z < 0.999f || c.rect.w < 0.999f;
}

// The minimap's own camera: on its object or beneath it.
const Camera* ownCamera(const MinimapRenderer& minimap) {
    auto usable = [](const Camera* c) { return c && c->isActiveAndEnabled(); };
    // A usable camera on the object itself wins; a disabled one is passed over and the children
    // are tried.
    if (const Camera* c = minimap.getComponent<Camera>(); usable(c)) return c;
    for (Camera* c : minimap.object().getComponentsInChildren<Camera>())
        if (usable(c)) return c;
    return nullptr;
}

// The first camera drawing into part of the screen.
const Camera* partCamera(const MinimapRenderer& minimap) {
    for (Camera* c : Camera::allCameras(minimap.world()))
        if (c->isActiveAndEnabled() && coversPart(*c)) return c;
    return nullptr;
}

// The angle is negated because the formula turns counter-clockwise when y points up: {0, 1} turned
// by 90 degrees gives {1, 0}, from up to right.
glm::vec2 rotated(glm::vec2 v, float clockwiseDegrees) {
    float a = -glm::radians(clockwiseDegrees);
    return {v.x * std::cos(a) - v.y * std::sin(a), v.x * std::sin(a) + v.y * std::cos(a)};
}

void paintMarker(Painter2D& painter, const MinimapMarkerView& m, glm::vec2 at, float scale,
                 const std::string& assetsDir, double time) {
    // The minimum of 4 applies before scaling, so on a small map a marker can still come out under
    // 4 pixels. A highlighted marker of size 20 at scale 1 is 27 pixels across.
    float size = std::max(m.size, 4.0f) * scale * (m.highlighted ? 1.35f : 1.0f);
    float half = 0.5f * size;
    if (m.highlighted) {
        // A slow pulse draws the eye to the marker to drive to.
        float pulse = 0.5f + 0.5f * static_cast<float>(std::sin(time * 4.0));
        // The ring's radius swings between 1.25 and 1.5 times the marker's half size, about once
        // every 1.6 seconds.
        painter.strokeCircle(at, half * (1.25f + 0.25f * pulse), 2.5f * scale,
                             {1.0f, 0.95f, 0.4f, 0.9f});
    }
    std::error_code ec;
    std::string icon = m.icon.empty() ? "" : (std::filesystem::path(assetsDir) / m.icon).string();
    if (!icon.empty() && std::filesystem::is_regular_file(icon, ec)) {
        std::array<glm::vec2, 4> c;
        const glm::vec2 offsets[4] = {{-half, -half}, {-half, half}, {half, half}, {half, -half}};
        for (int i = 0; i < 4; ++i) c[i] = at + rotated(offsets[i], m.iconRotationDegrees);
        // An image that cannot be drawn falls through to the shapes below, so the marker still
        // shows.
        if (painter.image(icon, c, m.color)) return;
    }
    // The name "arrow" keeps the arrow shape when the rotation happens to be exactly 0, where the
    // marker would otherwise turn into a dot.
    if (m.iconRotationDegrees != 0.0f || m.icon == "arrow") {
        glm::vec2 tip = at + rotated({0.0f, half}, m.iconRotationDegrees);
        glm::vec2 left = at + rotated({-0.75f * half, -half}, m.iconRotationDegrees);
        glm::vec2 right = at + rotated({0.75f * half, -half}, m.iconRotationDegrees);
        // The notch lies above the two tail corners, so the outline is concave; it is filled as
        // two triangles sharing the edge from tip to notch.
        glm::vec2 notch = at + rotated({0.0f, -0.45f * half}, m.iconRotationDegrees);
        painter.fillTriangle(tip, left, notch, m.color);
        painter.fillTriangle(tip, notch, right, m.color);
        return;
    }
    // The slightly larger dark disc goes first and stays visible as an outline, fading with the
    // marker's own alpha.
    painter.fillCircle(at, half + 1.5f * scale, {0.0f, 0.0f, 0.0f, 0.6f * m.color.w});
    painter.fillCircle(at, half, m.color);
}

}  // namespace

// Tries the places from the most specific to the least and returns the first that fits. The
// part-screen camera comes after the canvas rectangle because it may belong to something other
// than this minimap.
MinimapPlace minimapPlace(const MinimapRenderer& minimap, glm::ivec2 screen) {
    auto onCamera = [&](const Camera& c) {
        glm::ivec4 r = c.pixelRect(screen.x, screen.y);
        return MinimapPlace{{static_cast<float>(r.x), static_cast<float>(r.y),
                             static_cast<float>(r.z), static_cast<float>(r.w)},
                            true};
    };
    if (const Camera* c = ownCamera(minimap)) return onCamera(*c);
    // A minimap on a canvas is drawn over its own rectangle there.
    if (const RectTransform* t = minimap.getComponent<RectTransform>(); t && t->placement()) {
        Rect r = t->screenRect();
        // A rectangle without area, in either direction, is no place to draw, so the search goes
        // on.
        if (r.width > 0.0f && r.height > 0.0f) return {r, false};
    }
    if (const Camera* c = partCamera(minimap)) return onCamera(*c);
    // On a 1280x720 screen the square is 216 pixels wide with a margin of 21.6, so its bottom-left
    // corner is at 1042.4, 482.4.
    float side = 0.3f * static_cast<float>(std::min(screen.x, screen.y));
    float margin = 0.03f * static_cast<float>(std::min(screen.x, screen.y));
    return {{static_cast<float>(screen.x) - side - margin,
             static_cast<float>(screen.y) - side - margin, side, side},
            false};
}

void paintMinimaps(World& world, Painter2D& painter, glm::ivec2 screen,
                   const std::string& assetsDir) {
    for (MinimapRenderer* minimap : world.findObjectsOfType<MinimapRenderer>()) {
        if (!minimap->isActiveAndEnabled()) continue;
        MinimapPlace place = minimapPlace(*minimap, screen);
        Rect r = place.rect;
        if (r.width <= 0 || r.height <= 0) continue;
        glm::vec2 centre = r.center();
        glm::vec2 half = 0.5f * r.size();
        float radius = std::min(half.x, half.y);
        // Marker sizes and line widths are meant for a map of radius 128 and grow or shrink with
        // it.
        float scale = radius / 128.0f;
        if (minimap->round) {
            // With a camera the backdrop is left out, since it would cover the map's picture.
            if (!place.hasCamera) painter.fillCircle(centre, radius, kBackdrop);
            painter.strokeCircle(centre, radius + 3.0f * scale, 4.0f * scale, kRim);
        } else {
            if (!place.hasCamera) painter.fillRect(r, kBackdrop);
            painter.strokeRect(
                {r.x - 3 * scale, r.y - 3 * scale, r.width + 6 * scale, r.height + 6 * scale},
                4.0f * scale, kRim);
        }
        for (const MinimapMarkerView& m : minimap->visibleMarkers()) {
            // Marker positions are shares of the half size from the centre. On a 200x100 rectangle
            // {1, 0} is 100 pixels to the right, on the edge; a round map uses the radius, 50, on
            // both axes.
            glm::vec2 at = centre + m.position * (minimap->round ? glm::vec2(radius) : half);
            paintMarker(painter, m, at, scale, assetsDir, world.time().unscaledTime);
        }
    }
}

}  // namespace furrow
