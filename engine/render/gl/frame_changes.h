#pragma once
// Internal to the GL renderer: what a frame shows, piece by piece (each 3D surface, each UI shape
// run), and where two frames differ, so that only the parts of the screen that changed are drawn
// again into the frame kept from last time. A change to what the whole picture depends on (its
// size, a camera, a light, the fog, the sky, the order of the UI) counts as a change everywhere.

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

namespace furrow {
class World;
class Painter2D;
struct RenderFrame;
}  // namespace furrow

namespace furrow::gl {

// Pixels x0 <= x < x1, y0 <= y < y1 of the frame (origin bottom-left).
struct PixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    long area() const { return empty() ? 0 : static_cast<long>(x1 - x0) * (y1 - y0); }
    PixelRect united(const PixelRect& o) const;
    PixelRect clipped(glm::ivec2 size) const;
};

struct FrameRecord {
    struct Piece {
        std::uint64_t key = 0;      // which surface or UI shape run, the same from frame to frame
        std::uint64_t content = 0;  // what it looks like
        PixelRect rect;             // where it can show, frame pixels
    };
    bool valid = false;
    std::uint64_t layout = 0;  // what the whole picture depends on
    std::vector<Piece> scene;  // the 3D view's surfaces and particles, by key
    std::vector<Piece> ui;     // the painter's runs, in drawing order
};

// Describes a frame of `size` pixels: the 3D view (`frame`, collected at `sceneSize`; null when
// none is drawn) and the painter's queue from vertex `from` on. `layout` seeds the layout digest
// with what else the picture depends on.
FrameRecord describeFrame(const RenderFrame* frame, World* world, glm::ivec2 size,
                          glm::ivec2 sceneSize, const Painter2D& painter, std::size_t from,
                          std::uint64_t layout);

struct FrameChanges {
    bool everything = false;
    std::vector<PixelRect> rects;  // a few rectangles covering every change
    bool none() const { return !everything && rects.empty(); }
    long area() const;
};

// Where `now` differs from `before`, in frame pixels of `size`.
FrameChanges compareFrames(const FrameRecord& before, const FrameRecord& now, glm::ivec2 size);

}  // namespace furrow::gl
