#pragma once
// The immediate-mode GUI pass: labels a behaviour draws from onGui. Each call is recorded for the
// frame (cleared when the next frame starts); the renderer draws the records after the frame and
// tests read them. GUI rectangles are in pixels with the origin at the top-left of the screen, as
// immediate-mode GUIs measure; each record also carries the same rectangle in screen pixels with
// the origin bottom-left.

#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/ui/rect_transform.h"
#include "engine/ui/text_layout.h"

namespace furrow {

class World;

struct GuiStyle {
    int fontSize = 14;  // pixels
    glm::vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wordWrap = false;
};

struct GuiLabel {
    Rect rect;        // as given: pixels, origin top-left, y down
    Rect screenRect;  // pixels, origin bottom-left
    std::string text;
    GuiStyle style;
};

class Gui {
public:
    // Records a label in the current World's frame (nothing when no World exists).
    static void label(const Rect& rect, std::string text);
    static void label(const Rect& rect, std::string text, const GuiStyle& style);
    // The labels recorded in the World's latest frame, in call order.
    static const std::vector<GuiLabel>& labels(World& world);
};

}  // namespace furrow
