#pragma once
// MainCamera: on its scene's first frame gives the camera on its own object the driving scene's
// per-layer culling distances (far props, traffic, trees and small details stop being drawn
// beyond their distance). It has no fields and does nothing per frame.

#include <vector>

#include "engine/core/behaviour.h"

namespace furrow {

class MainCamera final : public Behaviour {
public:
    // 32 entries, one per layer: 13 -> 400, 14 -> 1500, 15 -> 1000, 16 -> 300, 17 -> 800, others
    // 0 (the far plane).
    static std::vector<float> cullDistances();

    void start() override;
    bool wantsTicks() const override { return false; }

    static void bind(TypeBuilder<MainCamera>& type);
};

}  // namespace furrow
