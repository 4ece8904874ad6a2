/*
 * Places UI objects by composing one affine map per level, from the outermost canvas down to the
 * object. placementOf climbs the parents to find that canvas, then walks back down through
 * childPlacement, which calls layoutInParent for each RectTransform. The RectTransform queries for
 * screen geometry and hit tests go through that result. Nothing is cached here, so each query
 * repeats the climb and sees the current anchors and transforms.
 */
#include "engine/ui/rect_transform.h"

#include <cmath>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/matrix.hpp>

#include "engine/core/registry.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_parts.h"

namespace furrow {

void Rect::bind(TypeBuilder<Rect>& type) {
    type FURROW_FIELDS(Rect, x, y, width, height);
}

void RectTransform::bind(TypeBuilder<RectTransform>& type) {
    type FURROW_FIELDS(RectTransform, anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta);
    type.property("rect", [](const RectTransform& r) { return r.rect(); })
        .property("screenRect", [](const RectTransform& r) { return r.screenRect(); })
        .property("screenCenter", [](const RectTransform& r) { return r.screenCenter(); });
}

namespace {

constexpr float kSingularDeterminant = 1e-12f;

// Rotation about z and scale in x, y from the object's Transform: the turned x axis gives the
// angle, with no trigonometry on the common path of an unturned, unscaled element.
glm::mat2 rotationAndScale(const SceneObject& object) {
    const Transform& t = object.transform();
    glm::vec3 s = t.localScale();
    glm::quat q = t.localRotation();
    glm::mat2 scale(s.x, 0.0f, 0.0f, s.y);
    // The exact comparison is enough for a shortcut: a rotation that is only nearly the identity
    // takes the longer path and gives nearly the same matrix.
    if (q.w == 1.0f) return scale;
    // The x and y of the first column of the quaternion's rotation matrix. For a quarter turn
    // about z (w and z about 0.707) it is (0, 1), so the columns below become (0, 1) and (-1, 0).
    glm::vec2 right(1.0f - 2.0f * (q.y * q.y + q.z * q.z), 2.0f * (q.x * q.y + q.w * q.z));
    float length = glm::length(right);
    if (length < 1e-6f) return scale;  // turned edge-on about x or y: keep the layout flat
    right /= length;
    glm::mat2 rotation(right.x, right.y, -right.y, right.x);  // columns: the turned axes
    return rotation * scale;
}

UiPlacement canvasPlacement(Canvas& canvas) {
    UiPlacement p;
    p.canvas = &canvas;
    float s = canvas.scale();
    glm::vec2 size = canvas.size();
    p.localRect = {0.0f, 0.0f, size.x, size.y};
    // The translation stays zero, so the canvas's bottom-left corner is at pixel 0, 0 and only its
    // scale applies.
    p.localToScreen.m = glm::mat2(s, 0.0f, 0.0f, s);
    return p;
}

}  // namespace

bool Affine2::invertible() const {
    return std::fabs(glm::determinant(m)) > kSingularDeterminant;
}

Affine2 Affine2::inverse() const {
    if (!invertible()) return {};
    glm::mat2 mi = glm::inverse(m);
    // Solving q = m * p + t for p gives mi * q - mi * t, hence the negated translation.
    return {mi, -(mi * t)};
}

std::array<glm::vec2, 4> UiPlacement::screenCorners() const {
    glm::vec2 lo = localRect.min(), hi = localRect.max();
    return {localToScreen.apply({lo.x, lo.y}), localToScreen.apply({lo.x, hi.y}),
            localToScreen.apply({hi.x, hi.y}), localToScreen.apply({hi.x, lo.y})};
}

Rect UiPlacement::screenRect() const {
    // A rotated element can have its extremes at any corner, so all four are compared instead of
    // trusting the first and third.
    auto corners = screenCorners();
    glm::vec2 lo = corners[0], hi = corners[0];
    for (glm::vec2 c : corners) {
        lo = glm::min(lo, c);
        hi = glm::max(hi, c);
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

bool UiPlacement::containsScreenPoint(glm::vec2 pixel) const {
    std::optional<glm::vec2> local = screenToLocal(pixel);
    return local && localRect.contains(*local);
}

std::optional<glm::vec2> UiPlacement::screenToLocal(glm::vec2 pixel) const {
    // Affine2::inverse falls back to the identity, which would pass the pixel off as a local
    // point, so the squashed case is caught here.
    if (!localToScreen.invertible()) return std::nullopt;
    return localToScreen.inverse().apply(pixel);
}

void layoutInParent(const RectTransform& rt, const Rect& parentRect, Rect& localRect,
                    Affine2& toParent) {
    // In an 800 x 600 parent at 0, 0 with the default anchors, pivot and sizeDelta, both anchors
    // land on (400, 300), the size is 100 x 100, localRect starts at (-50, -50) and toParent.t is
    // (400, 300).
    glm::vec2 anchorLo = parentRect.min() + parentRect.size() * rt.anchorMin;
    glm::vec2 anchorHi = parentRect.min() + parentRect.size() * rt.anchorMax;
    glm::vec2 size = (anchorHi - anchorLo) + rt.sizeDelta;
    glm::vec2 pivotAt = anchorLo + (anchorHi - anchorLo) * rt.pivot + rt.anchoredPosition;
    // Puts the local origin at the pivot, so rotation and scale act about the pivot and not about
    // a corner.
    glm::vec2 lo = -rt.pivot * size;
    localRect = {lo.x, lo.y, size.x, size.y};
    toParent.m = rotationAndScale(rt.object());
    toParent.t = pivotAt;
}

UiPlacement childPlacement(const UiPlacement& parent, const SceneObject& child) {
    return childPlacement(parent, ui_detail::rectOf(child));
}

UiPlacement childPlacement(const UiPlacement& parent, const RectTransform* rt) {
    if (!rt) return parent;
    UiPlacement p;
    p.canvas = parent.canvas;
    Affine2 toParent;
    layoutInParent(*rt, parent.localRect, p.localRect, toParent);
    // The child's map is the inner one: a point goes to the parent's space first, then to the
    // screen.
    p.localToScreen = parent.localToScreen * toParent;
    return p;
}

Canvas* rootCanvasOf(const SceneObject& object) {
    Canvas* outermost = nullptr;
    // The loop does not stop at the first canvas; each later find replaces it, so the outermost
    // remains.
    for (const SceneObject* o = &object; o; o = o->parent())
        if (Canvas* c = ui_detail::canvasOf(*o)) outermost = c;
    return outermost && outermost->isShown() ? outermost : nullptr;
}

std::optional<UiPlacement> placementOf(const SceneObject& object) {
    // The outermost canvas lays out everything beneath it, nested canvases included.
    std::vector<const SceneObject*> chain;
    std::size_t canvasAt = 0;
    Canvas* canvas = nullptr;
    for (const SceneObject* o = &object; o; o = o->parent()) {
        chain.push_back(o);
        if (Canvas* c = ui_detail::canvasOf(*o)) {
            canvas = c;
            canvasAt = chain.size() - 1;
        }
    }
    if (!canvas || !canvas->isShown()) return std::nullopt;
    UiPlacement p = canvasPlacement(*canvas);
    // chain runs from the object upwards, so counting down from canvasAt visits the canvas's child
    // first and the object last. The canvas's own RectTransform is skipped, and an object that
    // holds the outermost canvas gets the canvas placement itself.
    for (std::size_t i = canvasAt; i-- > 0;) p = childPlacement(p, *chain[i]);
    return p;
}

Rect RectTransform::rect() const {
    if (auto p = placementOf(object())) return p->localRect;
    Rect local;
    Affine2 toParent;
    // With an empty parent the anchor box has no size, so the result's size is sizeDelta alone.
    layoutInParent(*this, Rect{}, local, toParent);
    return local;
}

std::optional<UiPlacement> RectTransform::placement() const {
    return placementOf(object());
}

Rect RectTransform::screenRect() const {
    auto p = placement();
    return p ? p->screenRect() : Rect{};
}

std::array<glm::vec2, 4> RectTransform::worldCorners() const {
    auto p = placement();
    if (!p) return {};
    return p->screenCorners();
}

glm::vec2 RectTransform::screenCenter() const {
    auto p = placement();
    return p ? p->screenCenter() : glm::vec2(0.0f);
}

bool RectTransform::containsScreenPoint(glm::vec2 pixel) const {
    auto p = placement();
    return p && p->containsScreenPoint(pixel);
}

void RectTransform::setSize(glm::vec2 size) {
    glm::vec2 parentSize(0.0f);
    if (const SceneObject* parent = object().parent())
        if (auto p = placementOf(*parent)) parentSize = p->localRect.size();
    // Inverts the size formula of layoutInParent for the parent's present size: width 300 in an
    // 800 wide parent with anchors 0 to 1 stores -500. With no placed parent the size is taken as
    // zero, and sizeDelta becomes the size itself.
    sizeDelta = size - parentSize * (anchorMax - anchorMin);
}

// The pivot can stay as it is: it lands on the same fraction of the parent as of this rectangle,
// so the edges still meet.
void RectTransform::stretchToParent() {
    anchorMin = {0.0f, 0.0f};
    anchorMax = {1.0f, 1.0f};
    anchoredPosition = {0.0f, 0.0f};
    sizeDelta = {0.0f, 0.0f};
}

}  // namespace furrow
