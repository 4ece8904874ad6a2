/*
 * Caches a label's layout and mesh, rebuilding each only when a key of its inputs differs from the
 * stored one. mesh() builds on layout(), which bumps a serial number on each rebuild so the mesh
 * key notices. The caches are mutable members filled from const methods, and the returned
 * references show new contents after a later rebuild.
 */
#include "engine/ui/text.h"

#include "engine/core/world.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/ui_types.h"

namespace furrow {

void Text::bind(TypeBuilder<Text>& type) {
    type.base<Graphic>();
    type FURROW_FIELDS(Text, text, fontSize, alignment, font, lineSpacing, horizontalOverflow,
                       verticalOverflow);
    type.range("alignment", TextAnchor::UpperLeft, TextAnchor::LowerRight)
        .range("horizontalOverflow", HorizontalWrap::Wrap, HorizontalWrap::Overflow)
        .range("verticalOverflow", VerticalWrap::Truncate, VerticalWrap::Overflow);
    type.property("preferredWidth", [](const Text& t) { return t.preferredWidth(); })
        .property("preferredHeight", [](const Text& t) { return t.preferredHeight(); })
        .property("lineCount", [](const Text& t) { return t.layout().lineCount; });
}

namespace {
// Text's own default colour: a dark grey that reads on light panels.
constexpr glm::vec4 kDefaultTextColor{0.196f, 0.196f, 0.196f, 1.0f};
}  // namespace

// color is inherited, so it is assigned here rather than in an initializer list.
Text::Text() {
    color = kDefaultTextColor;
}

std::shared_ptr<const Font> Text::resolvedFont() const {
    return world().service<UiSystem>().font(font.path);
}

TextSettings Text::settings() const {
    TextSettings s;
    s.fontSize = static_cast<float>(fontSize);
    s.alignment = alignment;
    s.lineSpacing = lineSpacing;
    s.horizontalOverflow = horizontalOverflow;
    s.verticalOverflow = verticalOverflow;
    return s;
}

// Holds the inputs that layout() depends on. A new setting that affects layout must be added both
// here and in settings(), or a change to it would leave the old layout in use. Without a placement
// the rectangle stays at its default.
Text::LayoutKey Text::currentLayoutKey() const {
    LayoutKey k;
    k.text = text;
    k.fontSize = fontSize;
    k.alignment = alignment;
    k.font = font.path;
    k.lineSpacing = lineSpacing;
    k.horizontalOverflow = horizontalOverflow;
    k.verticalOverflow = verticalOverflow;
    if (auto p = placementOf(object())) k.rect = p->localRect;
    return k;
}

const TextLayout& Text::layout() const {
    LayoutKey key = currentLayoutKey();
    if (hasLayout_ && key == layoutKey_) return layout_;
    std::shared_ptr<const Font> f = resolvedFont();
    layout_ = f ? layoutText(*f, key.text, settings(), key.rect) : TextLayout{};
    layoutKey_ = std::move(key);
    hasLayout_ = true;
    ++layoutSerial_;
    return layout_;
}

const std::vector<UiVertex>& Text::mesh() const {
    // Must run before layoutSerial_ is read below, since it may rebuild and raise the serial.
    const TextLayout& laid = layout();
    std::vector<MeshModifier*> modifiers;
    MeshKey key;
    key.layoutSerial = layoutSerial_;
    key.color = drawColor();
    key.revision = revision_;
    for (const auto& c : object().components()) {
        auto* m = dynamic_cast<MeshModifier*>(c.get());
        if (!m) continue;
        bool on = c->isActiveAndEnabled();
        // Inactive modifiers are recorded too, so enabling, disabling, adding, removing or
        // reordering one changes the key.
        key.modifiers.emplace_back(c->id(), on);
        if (on) modifiers.push_back(m);
    }
    // A modifier may read settings of its own that the label cannot see: rebuild each frame.
    if (!modifiers.empty()) key.frame = world().time().frameCount;
    // With no active modifier, key.frame stays -1 and the mesh is reused across frames. With one,
    // the first call in frame 8 rebuilds what frame 7 stored, and further calls in frame 8 reuse
    // it.
    if (hasMesh_ && key == meshKey_) return mesh_;
    mesh_ = glyphTriangles(laid, key.color);
    for (MeshModifier* m : modifiers) {
        auto* owner = dynamic_cast<Component*>(m);
        // A modifier may fail with the list half changed, so a copy is kept; on failure the next
        // modifier starts from the last good mesh.
        std::vector<UiVertex> before = mesh_;
        if (!world().guard("mesh modifier", owner, [&] { m->modifyMesh(mesh_); }))
            mesh_ = std::move(before);
    }
    meshKey_ = std::move(key);
    hasMesh_ = true;
    return mesh_;
}

float Text::preferredWidth() const {
    std::shared_ptr<const Font> f = resolvedFont();
    return f ? preferredTextWidth(*f, text, settings()) : 0.0f;
}

float Text::preferredHeight() const {
    std::shared_ptr<const Font> f = resolvedFont();
    if (!f) return 0.0f;
    TextSettings s = settings();
    // Counts lines that truncation would hide, while still wrapping to the current width: three
    // lines of height 16 give 48 even in a rectangle 32 high.
    s.verticalOverflow = VerticalWrap::Overflow;
    Rect rect;
    if (auto p = placementOf(object())) rect = p->localRect;
    TextLayout l = layoutText(*f, text, s, rect);
    return l.lineHeight * static_cast<float>(l.lineCount);
}

}  // namespace furrow
