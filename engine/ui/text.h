#pragma once
// Text: a label drawn in a font inside its rectangle. Its mesh is the laid-out glyph quads as a
// triangle list in the label's local space (canvas units, origin at the pivot); behaviours on the
// same object that implement MeshModifier reshape it (a caption bent along an arc) each time it
// is rebuilt.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/font.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text_layout.h"

namespace furrow {

// Implemented by a behaviour on a label's object to reshape the label's mesh: it gets the laid-out
// triangle list (six vertices per glyph) and may replace it with any triangle list of its own.
// Modifiers run in component order, only while active and enabled. Call Text::setVerticesDirty()
// when a setting of the modifier changes the result.
class MeshModifier {
public:
    virtual ~MeshModifier() = default;
    virtual void modifyMesh(std::vector<UiVertex>& triangles) = 0;
};

class Text final : public Graphic {
public:
    Text();

    std::string text;
    int fontSize = 14;  // em height, canvas units
    TextAnchor alignment = TextAnchor::UpperLeft;
    FontRef font;  // empty: the default font (DejaVu Sans)
    float lineSpacing = 1.0f;
    HorizontalWrap horizontalOverflow = HorizontalWrap::Wrap;
    VerticalWrap verticalOverflow = VerticalWrap::Overflow;

    // The laid-out glyph quads in local space (rebuilt when the text, its settings or the
    // rectangle changed).
    const TextLayout& layout() const;
    // The triangle list to draw, after the mesh modifiers (rebuilt as layout() is, and at most once
    // a frame while a modifier is active).
    const std::vector<UiVertex>& mesh() const;
    // Forces the next mesh() to rebuild.
    void setVerticesDirty() { ++revision_; }

    // Width of the widest line unwrapped, and the height of all lines, canvas units.
    float preferredWidth() const;
    float preferredHeight() const;
    // The font the label draws with (the default when its own cannot be read); may be null when
    // no font at all can be read.
    std::shared_ptr<const Font> resolvedFont() const;

    static void bind(TypeBuilder<Text>& type);

private:
    struct LayoutKey {
        std::string text;
        int fontSize = 0;
        TextAnchor alignment{};
        std::string font;
        float lineSpacing = 0.0f;
        HorizontalWrap horizontalOverflow{};
        VerticalWrap verticalOverflow{};
        Rect rect;
        bool operator==(const LayoutKey&) const = default;
    };
    struct MeshKey {
        std::uint64_t layoutSerial = 0;
        glm::vec4 color{0.0f};
        std::vector<std::pair<std::uint64_t, bool>> modifiers;
        std::uint64_t revision = 0;
        std::int64_t frame = -1;  // only compared while a modifier is active
        bool operator==(const MeshKey&) const = default;
    };
    LayoutKey currentLayoutKey() const;
    TextSettings settings() const;

    mutable bool hasLayout_ = false;
    mutable LayoutKey layoutKey_;
    mutable TextLayout layout_;
    mutable std::uint64_t layoutSerial_ = 0;
    mutable bool hasMesh_ = false;
    mutable MeshKey meshKey_;
    mutable std::vector<UiVertex> mesh_;
    std::uint64_t revision_ = 0;
};

}  // namespace furrow
