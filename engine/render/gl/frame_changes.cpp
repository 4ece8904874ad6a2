// Describing frames piece by piece and finding where two of them differ.
#include "engine/render/gl/frame_changes.h"

#include <algorithm>
#include <cmath>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "engine/render/gl/frame_hash.h"
#include "engine/render/gl/painter.h"
#include "engine/render/gl/scene_pass.h"
#include "engine/render/mesh.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_frame.h"

namespace furrow::gl {

namespace {

// Boils a frame down to a record of pieces, each with a key saying which piece it is, a digest of
// its content and the rectangle it covers, then compares two records to find the pixels that
// differ. describeFrame gathers scene pieces, sorted by key, and UI runs, in drawing order, and
// digests what concerns the whole picture into `layout`. compareFrames depends on both orders: it
// walks the scene lists side by side and pairs UI runs by index once the layouts agree.
// Differences pass through addRect, which clips them and merges them down to at most kMaxRects
// rectangles.
constexpr std::size_t kMaxRects = 4;

// The parts are hashed in sequence, so their order counts. They should name a piece, not describe
// it: a key that varied with the content would make a changed piece look like one gone and another
// come.
std::uint64_t keyOf(std::initializer_list<std::uint64_t> parts) {
    FrameHash h;
    for (std::uint64_t p : parts) h.value(p);
    return h.digest();
}

// The screen rectangle (frame pixels) a sphere can cover in a view, rounded out, with a pixel to
// spare for the smoothing of a scaled-up 3D view. The whole viewport when it reaches behind the
// eye.
PixelRect sphereRect(const CameraView& view, const glm::mat4& viewProj, glm::vec3 centre,
                     float radius, glm::vec2 toFrame) {
    const glm::ivec4& vp = view.viewport;
    PixelRect whole{static_cast<int>(std::floor(vp.x * toFrame.x)) - 1,
                    static_cast<int>(std::floor(vp.y * toFrame.y)) - 1,
                    static_cast<int>(std::ceil((vp.x + vp.z) * toFrame.x)) + 1,
                    static_cast<int>(std::ceil((vp.y + vp.w) * toFrame.y)) + 1};
    glm::vec2 lo(1e30f), hi(-1e30f);
    // The three bits of c pick a corner of the cube around the sphere. The cube holds the sphere,
    // so the bounds of its projected corners cover it, with some excess.
    for (int c = 0; c < 8; ++c) {
        glm::vec3 corner = centre + radius * glm::vec3(c & 1 ? 1.0f : -1.0f, c & 2 ? 1.0f : -1.0f,
                                                       c & 4 ? 1.0f : -1.0f);
        glm::vec4 clip = viewProj * glm::vec4(corner, 1.0f);
        // With w at or below zero the division would mirror the corner or blow it up, and the
        // bounds would mean nothing.
        if (clip.w <= 1e-4f) return whole;
        glm::vec2 ndc = glm::vec2(clip) / clip.w;
        glm::vec2 px = glm::vec2(vp.x, vp.y) + (ndc * 0.5f + 0.5f) * glm::vec2(vp.z, vp.w);
        lo = glm::min(lo, px);
        hi = glm::max(hi, px);
    }
    // Cut to the viewport, since nothing is drawn outside it; a sphere wholly beyond its edge ends
    // with hi at or below lo.
    lo = glm::max(lo, glm::vec2(vp.x, vp.y));
    hi = glm::min(hi, glm::vec2(vp.x + vp.z, vp.y + vp.w));
    if (hi.x <= lo.x || hi.y <= lo.y) return {};
    // Scaled to frame pixels and rounded outwards: a left edge at 10.4 with a scale of 2 becomes
    // floor(20.8) - 2 = 18.
    return {static_cast<int>(std::floor(lo.x * toFrame.x)) - 2,
            static_cast<int>(std::floor(lo.y * toFrame.y)) - 2,
            static_cast<int>(std::ceil(hi.x * toFrame.x)) + 2,
            static_cast<int>(std::ceil(hi.y * toFrame.y)) + 2};
}

void describeScene(const RenderFrame& frame, glm::vec2 toFrame, FrameRecord& out) {
    for (std::size_t v = 0; v < frame.views.size(); ++v) {
        const CameraView& view = frame.views[v];
        glm::mat4 viewProj = view.projection * view.view;
        // The view index and list number are part of the key, so the same renderer seen in two
        // views, or in both lists, gives separate pieces.
        auto surfaces = [&](const std::vector<DrawItem>& items, std::uint64_t list) {
            for (const DrawItem& item : items) {
                FrameHash content;
                ScenePass::hashItem(item, content);
                out.scene.push_back(
                    {keyOf({v, list, item.rendererId, static_cast<std::uint64_t>(item.subMesh)}),
                     content.digest(),
                     sphereRect(view, viewProj, item.boundsCentre, item.boundsRadius, toFrame)});
            }
        };
        surfaces(view.opaque, 1);
        surfaces(view.transparent, 2);
        for (const ParticleDraw& p : view.particles) {
            FrameHash content;
            content.value(p.material);
            glm::vec3 lo(1e30f), hi(-1e30f);
            for (const Particle& q : p.system->particles()) {
                content.value(q.position);
                content.value(q.color);
                content.value(q.size);
                // Each particle is taken to reach its full size in every direction from its
                // position.
                lo = glm::min(lo, q.position - glm::vec3(q.size));
                hi = glm::max(hi, q.position + glm::vec3(q.size));
            }
            PixelRect rect;
            // A system without particles leaves the bounds inside out, from which no sphere can be
            // made, so its rectangle stays at the default.
            if (lo.x <= hi.x)
                rect = sphereRect(view, viewProj, (lo + hi) * 0.5f, glm::length(hi - lo) * 0.5f,
                                  toFrame);
            // The system's address identifies it from frame to frame; 3 keeps its key apart from
            // those of the two surface lists.
            out.scene.push_back({keyOf({v, 3, reinterpret_cast<std::uintptr_t>(p.system)}),
                                 content.digest(), rect});
        }
    }
    // compareFrames steps through two such lists by comparing keys, which works only when both are
    // sorted.
    std::sort(
        out.scene.begin(), out.scene.end(),
        [](const FrameRecord::Piece& a, const FrameRecord::Piece& b) { return a.key < b.key; });
}

// The painter's runs from vertex `from` on: each mark's vertices, with the textures they use.
void describePainter(const Painter2D& painter, std::size_t from, FrameRecord& out) {
    const auto& vertices = painter.vertices();
    const auto& marks = painter.marks();
    const auto& batches = painter.batches();
    std::size_t next = 0;  // the first batch that may reach into the run
    for (std::size_t m = 0; m <= marks.size(); ++m) {
        // Run 0 is whatever was painted before the first mark, under key 0; run m begins at mark m
        // - 1 and ends at the next mark or the last vertex.
        std::size_t first = m == 0 ? 0 : marks[m - 1].first;
        std::size_t end = m < marks.size() ? marks[m].first : vertices.size();
        std::uint64_t key = m == 0 ? 0 : marks[m - 1].key;
        // Vertices before `from` are left out, and a run that straddles it is cut short.
        first = std::max(first, from);
        if (end <= first) continue;
        FrameHash content;
        content.bytes(&vertices[first], (end - first) * sizeof(Painter2D::Vertex));
        while (next < batches.size() && batches[next].first + batches[next].count <= first) ++next;
        // Walks with its own index and leaves `next` alone, because a batch that reaches past this
        // run belongs to the following one as well.
        for (std::size_t b = next; b < batches.size() && batches[b].first < end; ++b) {
            content.value(batches[b].texture);
            content.value(batches[b].atlasPage);
            // The batch's start is taken relative to the run, so a run merely pushed along by more
            // vertices before it keeps its digest. For a run at 100, a batch at 120 counts as 20
            // and one at 90 as 0.
            content.value(std::max(batches[b].first, first) - first);
        }
        glm::vec2 lo(1e30f), hi(-1e30f);
        for (std::size_t i = first; i < end; ++i) {
            lo = glm::min(lo, vertices[i].position);
            hi = glm::max(hi, vertices[i].position);
        }
        // The run's position in the list is hashed in, which keeps runs with the same mark key
        // apart.
        out.ui.push_back(
            {keyOf({key, out.ui.size()}),
             content.digest(),
             {static_cast<int>(std::floor(lo.x)) - 1, static_cast<int>(std::floor(lo.y)) - 1,
              static_cast<int>(std::ceil(hi.x)) + 1, static_cast<int>(std::ceil(hi.y)) + 1}});
    }
}

// Adds a rectangle, then merges until only a few are left: always those that overlap, else the
// pair whose union grows least.
void addRect(std::vector<PixelRect>& rects, PixelRect r, glm::ivec2 size) {
    // Clipping comes first, so pieces off the frame neither add a rectangle nor stretch a union.
    r = r.clipped(size);
    if (r.empty()) return;
    rects.push_back(r);
    // The scan restarts after each merge, since the larger rectangle may now overlap one already
    // passed and the erase has shifted the indices.
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < rects.size() && !merged; ++i)
            for (std::size_t j = i + 1; j < rects.size() && !merged; ++j) {
                const PixelRect &a = rects[i], &b = rects[j];
                // Strict comparisons: rectangles that only share an edge do not count as
                // overlapping.
                bool overlap = a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
                if (!overlap) continue;
                rects[i] = a.united(b);
                rects.erase(rects.begin() + static_cast<long>(j));
                merged = true;
            }
    }
    while (rects.size() > kMaxRects) {
        std::size_t bi = 0, bj = 1;
        long best = -1;
        for (std::size_t i = 0; i < rects.size(); ++i)
            for (std::size_t j = i + 1; j < rects.size(); ++j) {
                // The growth is the area the union covers beyond its two parts. Two 10 x 10
                // rectangles side by side with a gap of 5 make 25 x 10, a growth of 50.
                long growth = rects[i].united(rects[j]).area() - rects[i].area() - rects[j].area();
                if (best < 0 || growth < best) {
                    best = growth;
                    bi = i;
                    bj = j;
                }
            }
        rects[bi] = rects[bi].united(rects[bj]);
        rects.erase(rects.begin() + static_cast<long>(bj));
    }
}

}  // namespace

// An empty rectangle adds nothing; without these checks its coordinates would still stretch the
// result.
PixelRect PixelRect::united(const PixelRect& o) const {
    if (empty()) return o;
    if (o.empty()) return *this;
    return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
}

// A rectangle outside the frame comes back with its edges crossed, so callers have to test empty()
// before using it.
PixelRect PixelRect::clipped(glm::ivec2 size) const {
    return {std::max(x0, 0), std::max(y0, 0), std::min(x1, size.x), std::min(y1, size.y)};
}

long FrameChanges::area() const {
    long sum = 0;
    for (const PixelRect& r : rects) sum += r.area();
    return sum;
}

FrameRecord describeFrame(const RenderFrame* frame, World* world, glm::ivec2 size,
                          glm::ivec2 sceneSize, const Painter2D& painter, std::size_t from,
                          std::uint64_t layout) {
    FrameRecord out;
    out.valid = true;
    FrameHash h;
    // What goes into this digest affects the whole picture, so a difference in it makes
    // compareFrames give up on pieces and report everything as changed.
    h.value(layout);
    h.value(glm::ivec4(size, sceneSize));
    h.value(frame != nullptr);
    h.value(from);
    // Without a frame or a world only the UI is described.
    if (frame && world) {
        ScenePass::hashLayout(*frame, *world, h);
        // The scene may be drawn at another size than the frame: 960 x 540 shown at 1920 x 1080
        // scales by 2. The lower bound of 1 avoids a division by zero for an empty scene size.
        describeScene(*frame, glm::vec2(size) / glm::max(glm::vec2(sceneSize), glm::vec2(1.0f)),
                      out);
    }
    describePainter(painter, from, out);
    // The order of the UI's runs is part of the picture: a shape drawn later covers one before.
    for (const FrameRecord::Piece& p : out.ui) h.value(p.key);
    out.layout = h.digest();
    return out;
}

FrameChanges compareFrames(const FrameRecord& before, const FrameRecord& now, glm::ivec2 size) {
    FrameChanges changes;
    // A record that was never filled in has nothing to compare with. The size check also guards
    // the UI loop below, which indexes both lists with one counter.
    if (!before.valid || !now.valid || before.layout != now.layout ||
        before.ui.size() != now.ui.size()) {
        changes.everything = true;
        return changes;
    }
    // Surfaces by key: changed, come or gone.
    std::size_t i = 0, j = 0;
    // Merges the two sorted lists: with keys 3, 5 before and 5, 8 now, 3 is gone, 5 is compared
    // and 8 is new.
    while (i < before.scene.size() || j < now.scene.size()) {
        const FrameRecord::Piece* a = i < before.scene.size() ? &before.scene[i] : nullptr;
        const FrameRecord::Piece* b = j < now.scene.size() ? &now.scene[j] : nullptr;
        if (a && b && a->key == b->key) {
            // The rectangle is compared as well, since a surface with unchanged content may cover
            // other pixels than before.
            if (a->content != b->content || a->rect.x0 != b->rect.x0 || a->rect.y0 != b->rect.y0 ||
                a->rect.x1 != b->rect.x1 || a->rect.y1 != b->rect.y1) {
                // Both places count: the old one to show what was hidden there, the new one to
                // draw the surface.
                addRect(changes.rects, a->rect, size);
                addRect(changes.rects, b->rect, size);
            }
            ++i;
            ++j;
        } else if (a && (!b || a->key < b->key)) {
            addRect(changes.rects, a->rect, size);
            ++i;
        } else {
            addRect(changes.rects, b->rect, size);
            ++j;
        }
    }
    // The UI's runs, in the same order (the layout says so).
    for (std::size_t k = 0; k < now.ui.size(); ++k) {
        // No rectangle test is needed here, because the digest includes the vertex positions the
        // rectangle comes from.
        if (before.ui[k].content == now.ui[k].content) continue;
        addRect(changes.rects, before.ui[k].rect, size);
        addRect(changes.rects, now.ui[k].rect, size);
    }
    return changes;
}

}  // namespace furrow::gl
