#pragma once
// The minimap overlay: the markers of each active MinimapRenderer drawn over its place on the
// screen. That place is the viewport of the minimap's own camera (a Camera on the minimap's object
// or beneath it), else the minimap's own rectangle on its canvas, else the viewport of the first
// camera drawing into part of the screen, or else a square in the top-right corner; without a
// camera the map has a plain backdrop. Highlighted markers are larger with a ring and stay on the
// edge when out of range; markers that follow rotation are arrows.

#include <glm/vec2.hpp>

#include "engine/ui/rect_transform.h"

namespace furrow {

class World;
class Painter2D;
class MinimapRenderer;

// Where a minimap sits on a screen of that size (pixels, origin bottom-left), and whether a
// camera draws the map there.
struct MinimapPlace {
    Rect rect;
    bool hasCamera = false;
};
MinimapPlace minimapPlace(const MinimapRenderer& minimap, glm::ivec2 screen);

// Paints every active minimap's frame and markers. `assetsDir` is where icon images are found.
void paintMinimaps(World& world, Painter2D& painter, glm::ivec2 screen,
                   const std::string& assetsDir);

}  // namespace furrow
