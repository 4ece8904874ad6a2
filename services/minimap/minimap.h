#pragma once
// The minimap: a top-down overlay centred on a followed object, and the markers it shows.
//
// Overlay coordinates: (0, 0) is the overlay's centre, x to the right, y up, and the edge is at 1
// (a circle of radius 1 when round, else the square |x|, |y| <= 1). Without rotateWithTarget world
// +x is overlay right and world +z overlay up; with it the map turns so the target's heading
// points up. A marker is visible while it is enabled and its object active, inside the edge;
// a highlighted marker outside the edge is pinned to it, so the player sees which way it lies.

#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/core/handle.h"
#include "engine/core/object.h"

namespace furrow {

class MinimapMarker : public Component {
public:
    // ---- scene fields (the enabled flag is the component's) ----
    std::string icon;  // sprite name the renderer draws
    glm::vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
    float size = 24.0f;           // icon size in overlay pixels
    bool followRotation = false;  // the icon turns with its object's heading
    bool highlighted = false;     // drawn emphasised and pinned to the edge

    void onEnable() override;
    void onDisable() override;
    bool wantsTicks() const override { return false; }

    static void bind(TypeBuilder<MinimapMarker>& type);
};

// One marker as the renderer draws it.
struct MinimapMarkerView {
    Handle<MinimapMarker> marker;
    Handle<SceneObject> object;
    glm::vec2 position{0.0f};       // overlay coordinates
    float iconRotationDegrees = 0;  // clockwise from overlay up; 0 unless followRotation
    float size = 0;
    glm::vec4 color{1.0f};
    std::string icon;
    bool highlighted = false;
    bool pinned = false;  // outside the edge, drawn on it
};

class MinimapRenderer : public Component {
public:
    // ---- scene fields ----
    // The overlay's centre: the first of `targets` that is active (the vehicle driven, of those
    // the scene holds), else `target`, else this object.
    std::vector<Handle<SceneObject>> targets;
    Handle<SceneObject> target;
    float viewRadius = 50.0f;  // world units from the centre to the edge at zoom 1
    float zoom = 1.0f;         // larger shows less (viewRadius / zoom)
    bool rotateWithTarget = false;
    bool round = true;

    // Highlights a marker (it stays highlighted until unhighlighted).
    void highlight(MinimapMarker& marker) { marker.highlighted = true; }
    void unhighlight(MinimapMarker& marker) { marker.highlighted = false; }
    // Clears the highlight of every marker of this World.
    void clearHighlights();

    // The markers to draw now, in the order they were enabled.
    std::vector<MinimapMarkerView> visibleMarkers() const;
    // Where a world point falls in overlay coordinates (unclamped).
    glm::vec2 toOverlay(glm::vec3 worldPoint) const;
    // The map's own turn: the centre's heading in degrees when rotateWithTarget, else 0.
    float mapRotationDegrees() const;
    // The object the overlay is centred on.
    const SceneObject& centre() const;

    bool wantsTicks() const override { return false; }

    static void bind(TypeBuilder<MinimapRenderer>& type);
};

// Heading of a forward vector in degrees, clockwise from world +z seen from above.
float headingDegrees(glm::vec3 forward);

}  // namespace furrow
