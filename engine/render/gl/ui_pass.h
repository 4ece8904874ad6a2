#pragma once
// Internal to the GL renderer: the UI of a World as 2D shapes. Canvases back to front (images,
// panels, text labels with their mesh modifiers' bent glyphs, widgets that look like what they
// are: raised buttons that sink when pressed and turn grey when unusable, round slider handles),
// then the GUI pass's labels.

namespace furrow {
class World;
class Painter2D;
}  // namespace furrow

namespace furrow::gl {

// Paints every shown canvas of the World, back to front.
void paintCanvases(World& world, Painter2D& painter);
// Paints the labels the GUI pass recorded in the World's latest frame.
void paintGuiLabels(World& world, Painter2D& painter);

}  // namespace furrow::gl
