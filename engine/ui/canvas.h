#pragma once
// Canvas: the root of a screen-space overlay UI. It covers the whole screen; its scale turns
// canvas units into pixels, either a constant factor or one that follows the screen size against a
// reference resolution. Canvases draw in sorting order (higher on top); hierarchy order decides
// within a canvas (later siblings on top). A canvas beneath another canvas is laid out and sorted
// as a plain part of the outer one.
//
// CanvasGroup: fades, disables or lets pointers through everything beneath its object.

#include <glm/vec2.hpp>

#include "engine/core/object.h"

namespace furrow {

enum class CanvasRenderMode { ScreenSpaceOverlay = 0 };
enum class CanvasScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };

class Canvas final : public Component {
public:
    CanvasRenderMode renderMode = CanvasRenderMode::ScreenSpaceOverlay;
    int sortingOrder = 0;
    CanvasScaleMode uiScaleMode = CanvasScaleMode::ScaleWithScreenSize;
    // Layout size of the screen at scale 1 (ScaleWithScreenSize).
    glm::vec2 referenceResolution{1920.0f, 1080.0f};
    // 0 follows the screen width, 1 the height, in between a blend (ScaleWithScreenSize).
    float matchWidthOrHeight = 0.0f;
    // Pixels per canvas unit (ConstantPixelSize).
    float scaleFactor = 1.0f;

    // Pixels per canvas unit for the current screen size (always > 0).
    float scale() const;
    // The canvas size in canvas units (the screen size divided by the scale).
    glm::vec2 size() const;
    // This canvas and its object are active and enabled.
    bool isShown() const { return isActiveAndEnabled(); }

    void onEnable() override;
    void onDisable() override;
    bool wantsTicks() const override { return false; }

    static void bind(TypeBuilder<Canvas>& type);
};

// Pixels per canvas unit for a screen of screenSize pixels, by the given settings.
float canvasScaleFor(glm::vec2 screenSize, CanvasScaleMode mode, glm::vec2 referenceResolution,
                     float matchWidthOrHeight, float scaleFactor);

class CanvasGroup final : public Component {
public:
    float alpha = 1.0f;          // multiplies the alpha of every graphic beneath
    bool interactable = true;    // false makes every widget beneath unusable
    bool blocksRaycasts = true;  // false lets pointers through every graphic beneath

    bool wantsTicks() const override { return false; }

    static void bind(TypeBuilder<CanvasGroup>& type);
};

// The product of the enabled CanvasGroup alphas on the object and its ancestors.
float groupAlphaOf(const SceneObject& object);
// False when an enabled CanvasGroup on the object or an ancestor is not interactable.
bool groupsAllowInteraction(const SceneObject& object);

}  // namespace furrow
