#pragma once
// CurvedText: bends the text label on its object along a circle, so that the jam level's caption
// runs on an arc. The baseline follows a circle of radius * scaleFactor canvas units whose top
// touches the label's origin; glyphs keep their height outward; text right of the origin runs
// clockwise. Each frame the label's rectangle is made as wide as wrapAngle degrees of that circle.

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/ui/text.h"

namespace furrow {

class CurvedText : public Behaviour, public MeshModifier {
public:
    // ---- scene fields ----
    float radius = 0.5f;
    float wrapAngle = 360.0f;  // degrees of the circle the label's rectangle spans
    float scaleFactor = 100.0f;

    // The circle's circumference, 2 pi * radius * scaleFactor, recomputed only when radius or
    // scaleFactor changed since the last call.
    float circumference();
    // The label this bends: the Text on the same object (throws SceneError when there is none).
    Text& label() const;

    void modifyMesh(std::vector<UiVertex>& triangles) override;
    void update() override;

    static void bind(TypeBuilder<CurvedText>& type);

private:
    float radiusCached_ = -1.0f;
    float scaleFactorCached_ = -1.0f;
    float circumferenceCached_ = -1.0f;
};

}  // namespace furrow
