// The lamp light on level floors, baked into textures.
#include "engine/render/gl/floor_light.h"

#include <algorithm>
#include <cmath>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

namespace furrow::gl {

namespace {

// Where a lamp reaches a floor's plane: a circle. A lamp at or below the floor lights no upward
// face, nor one out of its reach.
bool poolOf(const Lamp& l, float height, glm::vec2& centre, float& radius) {
    // Pythagoras on the lamp's sphere: a range of 5 at 3 above the floor gives 25 - 9 = 16, a
    // circle of radius 4.
    float above = l.position.y - height;
    float across = l.range * l.range - above * above;
    // Written as negated comparisons so that NaN is refused too. The outputs are left untouched on
    // failure.
    if (!(above > 0.0f) || !(across > 0.0f) || !std::isfinite(across)) return false;
    centre = glm::vec2(l.position.x, l.position.z);
    radius = std::sqrt(across);
    return true;
}

}  // namespace

FloorLightArea floorLightArea(const std::vector<Lamp>& lamps, float height, float finestTexel,
                              int mostTexels) {
    FloorLightArea area;
    // The bounds start inside out, so the first lamp found sets both.
    glm::vec2 lo(1e30f), hi(-1e30f), centre;
    float radius = 0.0f;
    bool any = false;
    for (const Lamp& l : lamps)
        if (poolOf(l, height, centre, radius)) {
            lo = glm::min(lo, centre - radius);
            hi = glm::max(hi, centre + radius);
            any = true;
        }
    if (!any) return area;
    // Keeps mostTexels - 2 positive for the divisions below, the 2 being the dark border.
    mostTexels = std::max(mostTexels, 4);
    // A dark texel beyond the reach on every side.
    glm::vec2 size = hi - lo;
    // The texel grows only when the finest one would need too many. With the defaults, a 60 m
    // reach keeps 0.3 m and takes 200 + 2 texels; a 600 m reach needs about 0.587 m to fit 1024.
    area.texel = std::max({finestTexel, size.x / static_cast<float>(mostTexels - 2),
                           size.y / static_cast<float>(mostTexels - 2)});
    area.origin = lo - area.texel;
    // The cap catches a quotient that rounding pushes just above a whole number, which ceil would
    // turn into one texel too many.
    area.width = std::min(static_cast<int>(std::ceil(size.x / area.texel)) + 2, mostTexels);
    area.height = std::min(static_cast<int>(std::ceil(size.y / area.texel)) + 2, mostTexels);
    return area;
}

void bakeFloorLightRow(const std::vector<Lamp>& lamps, float height, const FloorLightArea& area,
                       int row, float* rgb) {
    // Lamps are added up below, so the row has to start at zero.
    std::fill(rgb, rgb + static_cast<std::size_t>(area.width) * 3, 0.0f);
    float z = area.origin.y + (static_cast<float>(row) + 0.5f) * area.texel;
    glm::vec2 centre;
    float radius = 0.0f;
    for (const Lamp& l : lamps) {
        // Skips a lamp whose circle does not reach this row.
        if (!poolOf(l, height, centre, radius) || std::abs(z - centre.y) > radius) continue;
        float invRange = 1.0f / std::max(l.range, 1e-4f);
        // Only the columns under the lamp's circle are visited, clamped to the row so that rgb is
        // not written out of bounds.
        int i0 = std::max(
            static_cast<int>(std::floor((centre.x - radius - area.origin.x) / area.texel)), 0);
        int i1 =
            std::min(static_cast<int>(std::ceil((centre.x + radius - area.origin.x) / area.texel)),
                     area.width - 1);
        for (int i = i0; i <= i1; ++i) {
            // As the lit shader sums a lamp on a face looking straight up.
            glm::vec3 at(area.origin.x + (static_cast<float>(i) + 0.5f) * area.texel, height, z);
            glm::vec3 d = l.position - at;
            // Avoids a division by zero when the lamp sits on the sample point.
            float d2 = std::max(glm::dot(d, d), 1e-8f);
            float inv = 1.0f / std::sqrt(d2);
            // d2 * inv is the distance, so r falls from 1 at the lamp to 0 at its range. It is
            // squared and multiplied by the cosine to the upward normal. Straight below a lamp of
            // range 5 at height 3, r is 0.4 and the light 0.16 of its colour.
            float r = std::clamp(1.0f - d2 * inv * invRange, 0.0f, 1.0f);
            float lit = r * r * std::max(d.y * inv, 0.0f);
            if (lit <= 0.0f) continue;
            for (int c = 0; c < 3; ++c) rgb[i * 3 + c] += l.color[c] * lit;
        }
    }
}

// Deletes GL textures, so the GL context must still be current here.
FloorLights::~FloorLights() {
    clear();
}

void FloorLights::update(const std::vector<Lamp>& lamps) {
    std::vector<Lamp> settled;
    // Lamps are compared by value, so one that moves or flickers every frame never settles and
    // cannot force a bake each time.
    for (const Lamp& l : lamps)
        if (std::find(last_.begin(), last_.end(), l) != last_.end()) settled.push_back(l);
    last_ = lamps;
    // The comparison depends on order: the same lamps listed differently also drop the textures.
    if (settled == settled_) return;
    clear();
    settled_ = std::move(settled);
}

bool FloorLights::settled(const Lamp& lamp) const {
    return std::find(settled_.begin(), settled_.end(), lamp) != settled_.end();
}

// The pointer stays valid while other heights are added, since map nodes do not move, but not past
// clear() or an update() that changes the settled set.
const FloorLights::Map* FloorLights::at(float height) {
    if (settled_.empty() || !std::isfinite(height)) return nullptr;
    // Floors that round to the same step share a texture, baked at the rounded height: 1.013 m is
    // step 51, baked at 1.02 m.
    auto key = static_cast<std::int64_t>(std::llround(static_cast<double>(height) / kHeightStep));
    auto it = maps_.find(key);
    if (it == maps_.end()) {
        // Heights that no lamp reaches take up one of the places too.
        if (static_cast<int>(maps_.size()) >= kMostHeights) return nullptr;
        Map map;
        float at = static_cast<float>(static_cast<double>(key) * kHeightStep);
        FloorLightArea area = floorLightArea(settled_, at);
        if (area.width > 0) {
            // Ten bits a channel over 0 .. kFloorLightRange: steps of a quarter of the last bit
            // of the picture's colour. Baked a row at a time, so only the texture is held whole.
            std::size_t texels = static_cast<std::size_t>(area.width) * area.height;
            std::vector<std::uint32_t> packed(texels);
            std::vector<float> row(static_cast<std::size_t>(area.width) * 3);
            for (int j = 0; j < area.height; ++j) {
                bakeFloorLightRow(settled_, at, area, j, row.data());
                for (int i = 0; i < area.width; ++i) {
                    // The top two bits are alpha, set to full.
                    std::uint32_t texel = 3u << 30;
                    for (int c = 0; c < 3; ++c) {
                        float v =
                            std::clamp(row[static_cast<std::size_t>(i) * 3 + c] / kFloorLightRange,
                                       0.0f, 1.0f);
                        // Red goes in the lowest ten bits, then green and blue, as
                        // GL_UNSIGNED_INT_2_10_10_10_REV lays them out. A light of 2.0 is half the
                        // range and is stored as 512.
                        texel |= static_cast<std::uint32_t>(std::lround(v * 1023.0f)) << (10 * c);
                    }
                    packed[static_cast<std::size_t>(j) * area.width + i] = texel;
                }
            }
            GenTextures(1, &map.texture);
            // The new texture stays bound to the active texture unit after a bake.
            BindTexture(GL_TEXTURE_2D, map.texture);
            PixelStorei(GL_UNPACK_ALIGNMENT, 4);
            TexImage2D(GL_TEXTURE_2D, 0, GL_RGB10_A2, area.width, area.height, 0, GL_RGBA,
                       GL_UNSIGNED_INT_2_10_10_10_REV, packed.data());
            // Clamping repeats the dark border texel, so lookups beyond the area read no light.
            TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            float w = static_cast<float>(area.width) * area.texel;
            float h = static_cast<float>(area.height) * area.texel;
            // Subtracting the origin from a floor point's x and z and multiplying by the last two
            // gives texture coordinates 0..1.
            map.area = glm::vec4(area.origin.x, area.origin.y, 1.0f / w, 1.0f / h);
        }
        // An unlit height is stored as well, with texture 0, so its area is not worked out again
        // at each request.
        it = maps_.emplace(key, map).first;
    }
    return it->second.texture ? &it->second : nullptr;
}

// The settled lamps are kept, so a later at() bakes the textures anew.
void FloorLights::clear() {
    for (auto& [height, map] : maps_)
        if (map.texture) DeleteTextures(1, &map.texture);
    maps_.clear();
}

}  // namespace furrow::gl
