// The lamp light on level floors, baked into textures.
#include "engine/render/gl/floor_light.h"

#include <algorithm>
#include <cmath>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

namespace furrow::gl {

FloorLightBake bakeFloorLight(const std::vector<Lamp>& lamps, float height, float finestTexel,
                              int mostTexels) {
    FloorLightBake bake;
    // Where each lamp reaches the floor's plane: a circle. A lamp at or below the floor lights
    // no upward face.
    struct Pool {
        const Lamp* lamp;
        glm::vec2 centre;
        float radius;
    };
    std::vector<Pool> pools;
    glm::vec2 lo(1e30f), hi(-1e30f);
    for (const Lamp& l : lamps) {
        float above = l.position.y - height;
        float across = l.range * l.range - above * above;
        if (!(above > 0.0f) || !(across > 0.0f) || !std::isfinite(across)) continue;
        Pool p{&l, glm::vec2(l.position.x, l.position.z), std::sqrt(across)};
        lo = glm::min(lo, p.centre - p.radius);
        hi = glm::max(hi, p.centre + p.radius);
        pools.push_back(p);
    }
    if (pools.empty()) return bake;
    mostTexels = std::max(mostTexels, 4);
    // A dark texel beyond the reach on every side.
    glm::vec2 size = hi - lo;
    bake.texel = std::max({finestTexel, size.x / static_cast<float>(mostTexels - 2),
                           size.y / static_cast<float>(mostTexels - 2)});
    bake.origin = lo - bake.texel;
    bake.width = std::min(static_cast<int>(std::ceil(size.x / bake.texel)) + 2, mostTexels);
    bake.height = std::min(static_cast<int>(std::ceil(size.y / bake.texel)) + 2, mostTexels);
    bake.rgb.assign(static_cast<std::size_t>(bake.width) * bake.height * 3, 0.0f);
    for (const Pool& p : pools) {
        const Lamp& l = *p.lamp;
        float invRange = 1.0f / std::max(l.range, 1e-4f);
        auto first = [&](float at, float origin) {
            return std::max(static_cast<int>(std::floor((at - origin) / bake.texel - 0.5f)), 0);
        };
        int i0 = first(p.centre.x - p.radius, bake.origin.x);
        int j0 = first(p.centre.y - p.radius, bake.origin.y);
        int i1 = std::min(first(p.centre.x + p.radius, bake.origin.x) + 1, bake.width - 1);
        int j1 = std::min(first(p.centre.y + p.radius, bake.origin.y) + 1, bake.height - 1);
        for (int j = j0; j <= j1; ++j)
            for (int i = i0; i <= i1; ++i) {
                // As the lit shader sums a lamp on a face looking straight up.
                glm::vec3 at(bake.origin.x + (static_cast<float>(i) + 0.5f) * bake.texel, height,
                             bake.origin.y + (static_cast<float>(j) + 0.5f) * bake.texel);
                glm::vec3 d = l.position - at;
                float d2 = std::max(glm::dot(d, d), 1e-8f);
                float inv = 1.0f / std::sqrt(d2);
                float r = std::clamp(1.0f - d2 * inv * invRange, 0.0f, 1.0f);
                float lit = r * r * std::max(d.y * inv, 0.0f);
                if (lit <= 0.0f) continue;
                float* texel = &bake.rgb[(static_cast<std::size_t>(j) * bake.width + i) * 3];
                for (int c = 0; c < 3; ++c) texel[c] += l.color[c] * lit;
            }
    }
    return bake;
}

FloorLights::~FloorLights() {
    clear();
}

void FloorLights::update(const std::vector<Lamp>& lamps) {
    std::vector<Lamp> settled;
    for (const Lamp& l : lamps)
        if (std::find(last_.begin(), last_.end(), l) != last_.end()) settled.push_back(l);
    last_ = lamps;
    if (settled == settled_) return;
    clear();
    settled_ = std::move(settled);
}

bool FloorLights::settled(const Lamp& lamp) const {
    return std::find(settled_.begin(), settled_.end(), lamp) != settled_.end();
}

const FloorLights::Map* FloorLights::at(float height) {
    if (settled_.empty() || !std::isfinite(height)) return nullptr;
    auto key = static_cast<std::int64_t>(std::llround(static_cast<double>(height) * 1000.0));
    auto it = maps_.find(key);
    if (it == maps_.end()) {
        if (static_cast<int>(maps_.size()) >= kMostHeights) return nullptr;
        Map map;
        FloorLightBake bake = bakeFloorLight(settled_, static_cast<float>(key) / 1000.0f);
        if (bake.width > 0) {
            GenTextures(1, &map.texture);
            BindTexture(GL_TEXTURE_2D, map.texture);
            PixelStorei(GL_UNPACK_ALIGNMENT, 4);
            TexImage2D(GL_TEXTURE_2D, 0, GL_RGB16F, bake.width, bake.height, 0, GL_RGB, GL_FLOAT,
                       bake.rgb.data());
            TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            float w = static_cast<float>(bake.width) * bake.texel;
            float h = static_cast<float>(bake.height) * bake.texel;
            map.area = glm::vec4(bake.origin.x, bake.origin.y, 1.0f / w, 1.0f / h);
            bytes_ += static_cast<std::size_t>(bake.width) * bake.height * 6;
        }
        it = maps_.emplace(key, map).first;
    }
    return it->second.texture ? &it->second : nullptr;
}

std::size_t FloorLights::bytes() const {
    return bytes_;
}

void FloorLights::clear() {
    for (auto& [height, map] : maps_)
        if (map.texture) DeleteTextures(1, &map.texture);
    maps_.clear();
    bytes_ = 0;
}

}  // namespace furrow::gl
