#pragma once
// Graphics: what a canvas draws and what pointers hit. Graphic is the base (colour, raycast
// target, the tint of the widget that uses it); Image draws a sprite, plain or filled. A panel is
// an Image. The render module draws them from the geometry here.

#include <glm/vec4.hpp>

#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/core/registry.h"
#include "engine/ui/rect_transform.h"

namespace furrow {

class Selectable;

// Image files under assets/ (PNG), by path.
struct SpriteAsset {
    static constexpr const char* kAssetKind = "sprite";
};
using SpriteRef = AssetRef<SpriteAsset>;

class Graphic : public Component {
public:
    glm::vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
    // Pointers stop at this graphic (and reach the widgets above it in the hierarchy).
    bool raycastTarget = true;

    // color times the tint of the widget that uses this graphic (pressed, disabled, ...).
    glm::vec4 drawColor() const;
    // The widget tinting this graphic, or nullptr. Widgets set it when enabled.
    Selectable* tintedBy() const;
    void setTintedBy(Selectable* selectable);

    bool wantsTicks() const override { return false; }

    static void bind(TypeBuilder<Graphic>& type);

protected:
    Graphic() = default;

private:
    Handle<Selectable> tintedBy_;
};

enum class ImageType { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
enum class FillMethod { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };

class Image final : public Graphic {
public:
    SpriteRef sprite;  // empty: a plain coloured rectangle
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;           // 0 left/bottom, 1 right/top (for the linear fills)
    float fillAmount = 1.0f;      // 0..1 of the image shown (Filled)
    bool fillClockwise = true;    // radial fills
    bool preserveAspect = false;  // letterbox the sprite inside the rectangle

    // The part of rect the sprite covers: letterboxed to spriteAspect (width / height) when
    // preserveAspect is set, else the whole rect.
    Rect drawRect(const Rect& rect, float spriteAspect) const;
    // The part of rect a linear fill shows (Filled with Horizontal or Vertical), else rect.
    Rect filledRect(const Rect& rect) const;

    static void bind(TypeBuilder<Image>& type);
};

}  // namespace furrow
