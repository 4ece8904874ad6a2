// Painting canvases and GUI labels.
#include "engine/render/gl/ui_pass.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include "engine/core/world.h"
#include "engine/render/gl/painter.h"
#include "engine/render/render_errors.h"
#include "engine/ui/font.h"
#include "engine/ui/graphic.h"
#include "engine/ui/gui.h"
#include "engine/ui/selectable.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"

namespace furrow::gl {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr std::uint64_t kGuiLabelsMark = 0x6775692d6c61626cull;  // the GUI pass's labels

// Pixels per local unit along the placement (its average scale).
float scaleOf(const Affine2& a) {
    // The determinant is the factor by which areas grow, so its root is a length factor: a
    // placement that stretches 2 times across and 8 times up gives 4. The absolute value keeps a
    // mirrored placement, whose determinant is negative, from yielding NaN.
    return std::sqrt(std::fabs(glm::determinant(a.m)));
}

// Works on its own copy of the points, so a caller can still use its local outline afterwards, as
// paintSprite does for the texture coordinates.
std::vector<glm::vec2> toScreen(const Affine2& a, std::vector<glm::vec2> points) {
    for (glm::vec2& p : points) p = a.apply(p);
    return points;
}

// Bottom-left, top-left, top-right, bottom-right in local terms, with y upwards. Each corner is
// transformed by itself, so a turned or skewed placement keeps its shape.
std::array<glm::vec2, 4> corners(const Affine2& a, const Rect& r) {
    return {a.apply(r.min()), a.apply({r.x, r.y + r.height}), a.apply(r.max()),
            a.apply({r.x + r.width, r.y})};
}

// Moves the colour 80% of the way to its own brightness and leaves alpha alone: pure red has grey
// 0.3 and becomes (0.44, 0.24, 0.24).
glm::vec4 greyed(glm::vec4 c) {
    float grey = glm::dot(glm::vec3(c), glm::vec3(0.3f, 0.59f, 0.11f));
    return {glm::mix(glm::vec3(c), glm::vec3(grey), 0.8f), c.w};
}

// The point where a ray from the rect's centre at `angle` (radians, 0 = +x, counter-clockwise)
// leaves the rectangle.
glm::vec2 edgePoint(const Rect& r, float angle) {
    glm::vec2 c = r.center(), d(std::cos(angle), std::sin(angle));
    // Distance along the ray to the left or right side, and below to the top or bottom; the nearer
    // one is where the ray leaves. A ray parallel to a pair of sides never meets them, hence the
    // huge value instead of a division by almost zero. In a 4 by 2 rect, 45 degrees gives about
    // 2.83 and 1.41, so the point lies (1, 1) from the centre.
    float tx = std::fabs(d.x) > 1e-6f ? 0.5f * r.width / std::fabs(d.x) : 1e9f;
    float ty = std::fabs(d.y) > 1e-6f ? 0.5f * r.height / std::fabs(d.y) : 1e9f;
    return c + d * std::min(tx, ty);
}

// The outline a radial fill shows: the centre (or corner) and the swept edge, in local units.
std::vector<glm::vec2> radialOutline(const Image& image, const Rect& r) {
    float amount = std::clamp(image.fillAmount, 0.0f, 1.0f);
    float sweep = amount * 2.0f * kPi;
    float start = -0.5f * kPi;  // origin 0 bottom, 1 right, 2 top, 3 left
    glm::vec2 centre = r.center();
    Rect box = r;
    if (image.fillMethod == FillMethod::Radial180) {
        sweep = amount * kPi;
        start = kPi;  // from the left, over the top (origin at the bottom centre)
        centre = {r.center().x, r.y};
        // edgePoint casts from the centre of its box, so the box is doubled downwards to put that
        // centre on the pivot: a 100 by 50 rect at (0, 0) becomes (0, -50, 100, 100), centred on
        // (50, 0). Radial90 doubles it to the left as well.
        box = {r.x, r.y - r.height, r.width, 2.0f * r.height};
    } else if (image.fillMethod == FillMethod::Radial90) {
        sweep = amount * 0.5f * kPi;
        start = 0.5f * kPi;  // from the top (origin at the bottom-left corner)
        centre = r.min();
        box = {r.x - r.width, r.y - r.height, 2.0f * r.width, 2.0f * r.height};
    } else {
        start += 0.5f * kPi * static_cast<float>(std::clamp(image.fillOrigin, 0, 3));
    }
    // Radial 90 and 180 fills sweep from their first origin only.
    float direction = image.fillClockwise ? -1.0f : 1.0f;
    std::vector<glm::vec2> out = {centre};
    // One step for about every 5.6 degrees of sweep, plus the closing point. At least two points
    // keep the division by steps - 1 valid when the fill amount is 0; both then coincide and the
    // outline has no area.
    int steps = std::max(2, static_cast<int>(std::ceil(sweep / (kPi / 32.0f))) + 1);
    for (int i = 0; i < steps; ++i) {
        float a = start + direction * sweep * static_cast<float>(i) / static_cast<float>(steps - 1);
        glm::vec2 p = edgePoint(box, a);
        out.push_back(glm::clamp(p, r.min(), r.max()));
    }
    return out;
}

// Gives each point's place in the rect as a 0 to 1 fraction, in the order of the points, so the
// two lists can be paired by index. A rect without width or height gives 0 there.
std::vector<glm::vec2> uvsIn(const Rect& r, const std::vector<glm::vec2>& points) {
    std::vector<glm::vec2> uvs;
    for (glm::vec2 p : points)
        uvs.push_back({r.width > 0 ? (p.x - r.x) / r.width : 0.0f,
                       r.height > 0 ? (p.y - r.y) / r.height : 0.0f});
    return uvs;
}

class CanvasPainter {
public:
    CanvasPainter(World& world, Painter2D& painter)
        : world_(world), painter_(painter), ui_(world.service<UiSystem>()) {}

    // Graphics that are neither Text nor Image draw nothing here.
    void paint(const UiDrawItem& item) {
        if (auto* text = dynamic_cast<Text*>(item.graphic)) return paintText(*text, item);
        if (auto* image = dynamic_cast<Image*>(item.graphic)) return paintImage(*image, item);
    }

private:
    std::string spritePath(const std::string& path) const {
        if (std::filesystem::path(path).is_absolute()) return path;
        return (std::filesystem::path(ui_.assetsDir()) / path).string();
    }

    void reportSprite(const Image& image, const std::string& error) {
        if (error.empty()) return;
        world_.reportError(render_errc::kMissingFile, image.object().path() + ": Image sprite " +
                                                          error + " (drawn as a plain rectangle)");
    }

    void paintText(const Text& text, const UiDrawItem& item) {
        std::shared_ptr<const Font> font = text.resolvedFont();
        if (!font) return;
        std::vector<UiVertex> mesh = text.mesh();
        if (mesh.empty()) return;
        // The group's fade goes into the local mesh only, through the vertices' alpha.
        if (item.groupAlpha < 1.0f)
            for (UiVertex& v : mesh) v.color.w *= item.groupAlpha;
        const Affine2& a = item.placement.localToScreen;
        painter_.glyphs(*font, mesh, a, static_cast<float>(text.fontSize) * scaleOf(a));
    }

    // The shape of a plain image: the rectangle, or rounded for widgets.
    void fillShape(const Affine2& a, const Rect& r, float radius, glm::vec4 color) {
        painter_.fillPolygon(toScreen(a, roundedRectOutline(r, radius)), color);
    }

    void paintImage(const Image& image, const UiDrawItem& item) {
        const Affine2& a = item.placement.localToScreen;
        Rect rect = item.placement.localRect;
        glm::vec4 color = image.drawColor();
        color.w *= item.groupAlpha;
        Selectable* widget = image.tintedBy();
        if (widget && widget->transition != SelectableTransition::None && !widget->isUsable())
            color = greyed(color);

        // Both casts give null when no widget tints the image, so a plain image gets no radius,
        // shadow or gloss.
        auto* button = dynamic_cast<Button*>(widget);
        auto* slider = dynamic_cast<Slider*>(widget);
        bool handle = slider && slider->handleRect.get() &&
                      &slider->handleRect.get()->object() == &image.object();
        float radius = 0.0f;
        // A 100 by 40 button gets a radius of 8.8; at 200 by 80 the 17.6 is cut to 12. A handle
        // takes half its shorter side, which makes a square one round.
        if (button) radius = std::min(12.0f, 0.22f * std::min(rect.width, rect.height));
        if (handle) radius = 0.5f * std::min(rect.width, rect.height);

        // Raised widgets: a shadow below; pressed, the face sinks onto it.
        if ((button || handle) && widget->isUsable()) {
            float depth = std::clamp(0.08f * rect.height, 2.0f, 6.0f);
            if (widget->isPressed()) {
                // Moves the local rect, so whatever is drawn below, sprite or plain shape, sinks
                // with it: a face 50 high has a depth of 4 and drops by 2.8.
                rect.y -= depth * 0.7f;
            } else {
                Rect shadow{rect.x, rect.y - depth, rect.width, rect.height};
                // Must come before the face, which then covers all but the strip below it. Its
                // alpha follows the face's, so a faded widget casts a fainter shadow.
                fillShape(a, shadow, radius, {0.0f, 0.0f, 0.0f, 0.35f * color.w});
            }
        }

        // A sprite that could not be drawn returns false and falls through to the plain shapes
        // below.
        if (!image.sprite.path.empty() && paintSprite(image, a, rect, color)) return;
        if (image.type == ImageType::Filled && image.fillMethod != FillMethod::Horizontal &&
            image.fillMethod != FillMethod::Vertical) {
            painter_.fillPolygon(toScreen(a, radialOutline(image, rect)), color);
            return;
        }
        Rect shown = image.filledRect(rect);
        fillShape(a, shown, radius, color);
        if (button) paintGloss(a, shown, radius, color);
    }

    // A button face without a sprite: a light upper half and a darker lower lip.
    void paintGloss(const Affine2& a, const Rect& r, float radius, glm::vec4 color) {
        Rect top{r.x + 0.04f * r.width, r.y + 0.5f * r.height, 0.92f * r.width, 0.42f * r.height};
        fillShape(a, top, std::min(radius, 0.5f * top.height), {1.0f, 1.0f, 1.0f, 0.16f * color.w});
        // Inset by half the radius at each end to keep the square-cornered strip away from the
        // rounded corners.
        Rect lip{r.x + radius * 0.5f, r.y, r.width - radius, std::max(2.0f, 0.07f * r.height)};
        fillShape(a, lip, 0.0f, {0.0f, 0.0f, 0.0f, 0.14f * color.w});
    }

    bool paintSprite(const Image& image, const Affine2& a, const Rect& rect, glm::vec4 color) {
        std::string path = spritePath(image.sprite.path);
        std::string error;
        glm::ivec2 size = painter_.imageSize(path, &error);
        // Also keeps the aspect ratio below from dividing by zero.
        if (size.x <= 0 || size.y <= 0) {
            reportSprite(image, error);
            return false;
        }
        Rect r = image.drawRect(rect, static_cast<float>(size.x) / static_cast<float>(size.y));
        if (image.type == ImageType::Filled && image.fillMethod != FillMethod::Horizontal &&
            image.fillMethod != FillMethod::Vertical) {
            std::vector<glm::vec2> outline = radialOutline(image, r);
            return painter_.imagePolygon(path, toScreen(a, outline), uvsIn(r, outline), color);
        }
        Rect shown = image.filledRect(r);
        // Measured against the whole picture's rect, not the filled part, so a partial fill crops
        // the sprite instead of squeezing it: the left half shown runs from 0 to 0.5.
        glm::vec2 uvMin = {r.width > 0 ? (shown.x - r.x) / r.width : 0.0f,
                           r.height > 0 ? (shown.y - r.y) / r.height : 0.0f};
        glm::vec2 uvMax = {r.width > 0 ? (shown.x + shown.width - r.x) / r.width : 1.0f,
                           r.height > 0 ? (shown.y + shown.height - r.y) / r.height : 1.0f};
        if (image.type == ImageType::Tiled) {
            // One tile per sprite pixel's worth of screen pixels.
            float s = scaleOf(a);
            // Coordinates above 1 count repeats: 200 local units at scale 1.5 are 300 pixels,
            // three tiles of a sprite 100 wide.
            uvMax = {shown.width * s / static_cast<float>(size.x),
                     shown.height * s / static_cast<float>(size.y)};
            uvMin = {0.0f, 0.0f};
        }
        return painter_.image(path, corners(a, shown), color, uvMin, uvMax);
    }

    World& world_;
    Painter2D& painter_;
    UiSystem& ui_;
};

}  // namespace

// Paints in the order of the UI system's draw list, so later items land over earlier ones. Each
// item is marked with its graphic's id before anything of it is painted.
void paintCanvases(World& world, Painter2D& painter) {
    UiSystem& ui = world.service<UiSystem>();
    CanvasPainter canvas(world, painter);
    for (const UiDrawItem& item : ui.drawList()) {
        if (!item.graphic) continue;
        painter.mark(item.graphic->id());
        world.guard("ui drawing", item.graphic, [&] { canvas.paint(item); });
    }
}

// Labels carry their own screen rect, so no placement or scale is applied, unlike canvas text.
// They share one font and one mark, and without that font none is drawn.
void paintGuiLabels(World& world, Painter2D& painter) {
    UiSystem& ui = world.service<UiSystem>();
    if (ui.guiLabels().empty()) return;
    std::shared_ptr<const Font> font = ui.font("");
    if (!font) return;
    painter.mark(kGuiLabelsMark);
    for (const GuiLabel& label : ui.guiLabels())
        painter.text(*font, label.text, label.screenRect, static_cast<float>(label.style.fontSize),
                     label.style.color, label.style.alignment, label.style.wordWrap);
}

}  // namespace furrow::gl
