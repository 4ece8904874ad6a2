/*
 * Turns each label call into a record held by the current World's UiSystem, and reads those
 * records back from there.
 */
#include "engine/ui/gui.h"

#include "engine/core/world.h"
#include "engine/ui/ui_system.h"

namespace furrow {

void Gui::label(const Rect& rect, std::string text) {
    label(rect, std::move(text), GuiStyle{});
}

void Gui::label(const Rect& rect, std::string text, const GuiStyle& style) {
    World* world = World::current();
    if (!world) return;
    GuiLabel l;
    l.rect = rect;
    float screenHeight = static_cast<float>(world->screen().height());
    // Flips y from top-down to bottom-up: on a 600 pixel screen, y 10 with height 20 gives a
    // bottom edge at 570.
    l.screenRect = {rect.x, screenHeight - rect.y - rect.height, rect.width, rect.height};
    l.text = std::move(text);
    l.style = style;
    world->service<UiSystem>().recordGuiLabel(std::move(l));
}

const std::vector<GuiLabel>& Gui::labels(World& world) {
    return world.service<UiSystem>().guiLabels();
}

}  // namespace furrow
