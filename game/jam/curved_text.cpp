// CurvedText: the arc-shaped caption of the jam scene.
#include "game/jam/curved_text.h"

#include <cmath>

#include <glm/trigonometric.hpp>

#include "engine/core/registry.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace furrow {

void CurvedText::bind(TypeBuilder<CurvedText>& type) {
    type FURROW_FIELDS(CurvedText, radius, wrapAngle, scaleFactor);
    // Worked out directly because the getter receives a const object, while circumference() writes
    // to its cache.
    type.property("circumference",
                  [](const CurvedText& c) { return 6.2831855f * c.radius * c.scaleFactor; })
        .needs([](const CurvedText& c, Needs& n) {
            n.component<Text>(c.object().handle(), "label");
            n.component<RectTransform>(c.object().handle(), "label");
        });
}

namespace {
constexpr float kTwoPi = 6.2831855f;
constexpr float kSmallest = 0.001f;
}  // namespace

float CurvedText::circumference() {
    if (radius != radiusCached_ || scaleFactor != scaleFactorCached_) {
        circumferenceCached_ = kTwoPi * radius * scaleFactor;
        radiusCached_ = radius;
        scaleFactorCached_ = scaleFactor;
    }
    return circumferenceCached_;
}

Text& CurvedText::label() const {
    return requireComponent<Text>();
}

void CurvedText::modifyMesh(std::vector<UiVertex>& triangles) {
    const float around = circumference();
    // Before the first frame tick has fixed a zero radius, the label stays straight.
    if (!(around > 0.0f) || !std::isfinite(around)) return;
    const float bend = radius * scaleFactor;
    for (UiVertex& v : triangles) {
        // The share of the circumference that x covers becomes the angle, negated to run
        // clockwise. With radius 0.5 and scaleFactor 100 the circumference is about 314.16, so x =
        // 78.54 gives -90 degrees.
        const float degrees = -(v.position.x / around) * 360.0f;
        const float a = glm::radians(degrees);
        // Up (0, 1, 0) turned by a about z.
        const glm::vec3 o{-std::sin(a), std::cos(a), 0.0f};
        // The vertex goes out along o by the radius plus its own height, then down by the radius
        // so that x = 0 stays in place. In the example above, o is (1, 0, 0) and a vertex at y =
        // 10 lands on (60, -50).
        v.position = o * bend + o * v.position.y + glm::vec3(0.0f, -1.0f, 0.0f) * bend;
    }
}

void CurvedText::update() {
    // The clamps write to the fields themselves and come before circumference() is called, so the
    // width below is computed from positive values.
    if (radius <= 0.0f) radius = kSmallest;
    if (scaleFactor <= 0.0f) scaleFactor = kSmallest;
    RectTransform* rect = getComponent<RectTransform>();
    if (!rect) return;
    // With a circumference of 314.16, a wrapAngle of 180 gives a width of 157.08; the height is
    // passed back unchanged.
    rect->setSize({circumference() * wrapAngle / 360.0f, rect->rect().height});
}

}  // namespace furrow
