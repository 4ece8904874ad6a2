#pragma once
// Internal to the UI module: fast lookups of the UI components of one object for the layout and
// hit-test walks, which visit every object of a canvas each time. The UI's own final classes are
// told apart by their dynamic type in one pass; only unknown component types pay for a cast.

#include <vector>

#include "engine/core/object.h"

namespace furrow {

class Canvas;
class Graphic;
class RectTransform;

namespace ui_detail {

// The Graphic a component is, or nullptr.
Graphic* asGraphic(Component& c);

// What a walk needs from an object, in one pass over its components: its RectTransform, its
// Canvas, the combined effect of its enabled CanvasGroups, and its graphics in component order
// (the first few held here; with more, `graphicsOverflow` says to walk the components).
struct UiParts {
    static constexpr int kHeldGraphics = 4;
    RectTransform* rect = nullptr;
    Canvas* canvas = nullptr;
    float groupAlpha = 1.0f;
    bool groupBlocks = true;
    Graphic* graphics[kHeldGraphics] = {};
    int graphicCount = 0;
    bool graphicsOverflow = false;
};
UiParts partsOf(const SceneObject& object);
// The graphics of an object in component order (all of them, overflow or not).
std::vector<Graphic*> graphicsOf(const SceneObject& object, const UiParts& parts);

RectTransform* rectOf(const SceneObject& object);
Canvas* canvasOf(const SceneObject& object);

}  // namespace ui_detail
}  // namespace furrow
