#pragma once
// RectTransform: the layout rectangle of a UI object, placed by anchors, pivot, anchored position
// and size delta inside its parent's rectangle, up to the canvas. Geometry is in canvas units
// locally and in screen pixels (origin bottom-left, like touches) once placed.
//
// An object under a canvas without a RectTransform passes its parent's rectangle on unchanged.
// The object's Transform contributes its local scale (x, y) and its rotation about z; its local
// position is not used by UI layout.

#include <array>
#include <optional>

#include <glm/mat2x2.hpp>
#include <glm/vec2.hpp>

#include "engine/core/object.h"

namespace furrow {

class Canvas;

// An axis-aligned rectangle: x, y is the bottom-left corner.
struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    glm::vec2 min() const { return {x, y}; }
    glm::vec2 max() const { return {x + width, y + height}; }
    glm::vec2 size() const { return {width, height}; }
    glm::vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    // Half-open: the left and bottom edges are inside, the right and top edges are not.
    bool contains(glm::vec2 p) const {
        return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height;
    }
    friend bool operator==(const Rect&, const Rect&) = default;

    static void bind(TypeBuilder<Rect>& type);
};

// A 2D affine map p -> m * p + t.
struct Affine2 {
    glm::mat2 m{1.0f};
    glm::vec2 t{0.0f};

    glm::vec2 apply(glm::vec2 p) const { return m * p + t; }
    Affine2 operator*(const Affine2& inner) const { return {m * inner.m, m * inner.t + t}; }
    // False when the map squashes to a line or a point (a zero scale): nothing can be hit then.
    bool invertible() const;
    // The inverse map; identity when not invertible.
    Affine2 inverse() const;
};

// Where a UI object sits: its canvas, its rectangle in its own local space (canvas units, origin
// at the pivot) and the map from that space to screen pixels.
struct UiPlacement {
    Canvas* canvas = nullptr;
    Rect localRect;
    Affine2 localToScreen;

    // Corners in pixels: bottom-left, top-left, top-right, bottom-right.
    std::array<glm::vec2, 4> screenCorners() const;
    // The smallest screen rectangle holding the corners (exact when nothing is rotated).
    Rect screenRect() const;
    glm::vec2 screenCenter() const { return localToScreen.apply(localRect.center()); }
    bool containsScreenPoint(glm::vec2 pixel) const;
    // A screen point in the object's local space; nullopt when the map is not invertible.
    std::optional<glm::vec2> screenToLocal(glm::vec2 pixel) const;
};

class RectTransform final : public Component {
public:
    // Anchors: the corners of the anchor box as fractions of the parent's rectangle.
    glm::vec2 anchorMin{0.5f, 0.5f};
    glm::vec2 anchorMax{0.5f, 0.5f};
    // The point of this rectangle (fractions of its size) that anchoredPosition places.
    glm::vec2 pivot{0.5f, 0.5f};
    // The pivot's offset from its place in the anchor box, canvas units.
    glm::vec2 anchoredPosition{0.0f, 0.0f};
    // The rectangle's size minus the anchor box's size, canvas units.
    glm::vec2 sizeDelta{100.0f, 100.0f};

    // The rectangle in local space (origin at the pivot), canvas units; as if under a canvas of
    // zero size when the object is under no canvas.
    Rect rect() const;
    // The placement through the parents up to the outermost canvas; nullopt under no canvas.
    std::optional<UiPlacement> placement() const;
    // Screen rectangle in pixels (origin bottom-left); an empty rect at 0, 0 under no canvas.
    Rect screenRect() const;
    // Corners in pixels: bottom-left, top-left, top-right, bottom-right.
    std::array<glm::vec2, 4> worldCorners() const;
    // The centre of the rectangle in pixels.
    glm::vec2 screenCenter() const;
    bool containsScreenPoint(glm::vec2 pixel) const;

    // The rectangle's width and height in canvas units, keeping the anchors (sets sizeDelta).
    void setSize(glm::vec2 size);
    // Stretches flush across the whole parent rectangle.
    void stretchToParent();

    bool wantsTicks() const override { return false; }

    static void bind(TypeBuilder<RectTransform>& type);
};

// The outermost active, enabled canvas above (or on) the object; nullptr when none.
Canvas* rootCanvasOf(const SceneObject& object);

// Where an object under a canvas sits; nullopt when it is under no active, enabled canvas.
std::optional<UiPlacement> placementOf(const SceneObject& object);

// The placement of a child from its parent's placement (for walks down the tree); rt is the
// child's RectTransform (nullptr: the child passes the parent's rectangle on).
UiPlacement childPlacement(const UiPlacement& parent, const SceneObject& child);
UiPlacement childPlacement(const UiPlacement& parent, const RectTransform* rt);

// The local rectangle and the map to the parent's local space of a RectTransform inside a parent
// rectangle (parent local units).
void layoutInParent(const RectTransform& rt, const Rect& parentRect, Rect& localRect,
                    Affine2& toParent);

}  // namespace furrow
