#pragma once
// Internal to the GL renderer: the light that lamps which stay where they are (the yard's and the
// road's point lights) throw on a level floor, worked out once into a texture over their reach.
// A floor's pixel then reads its lamp light in one lookup instead of summing every lamp that
// reaches it, which on a software rasteriser is much of what a night scene costs. It is the same
// sum the lit shader works out per pixel, sampled every kFinestTexel metres or so, where the
// light changes smoothly.

#include <cstdint>
#include <map>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/render/gl/gl_api.h"

namespace furrow::gl {

// A point light as the lit shader takes it.
struct Lamp {
    glm::vec3 position{0.0f};
    glm::vec3 color{0.0f};  // colour times intensity
    float range = 0.0f;
    bool operator==(const Lamp&) const = default;
};

// Where the light of the lamps on an upward-facing floor at `height` is baked: their reach at that
// height with a dark texel all round, so a lookup past its edge (clamped to the edge) adds
// nothing. Texel (i, j) covers x from origin.x + i * texel, z from origin.y + j * texel. Width 0
// when no lamp reaches the floor.
struct FloorLightArea {
    glm::vec2 origin{0.0f};
    float texel = 0.0f;
    int width = 0;
    int height = 0;
};
inline constexpr float kFinestTexel = 0.3f;  // metres
inline constexpr int kMostTexels = 1024;     // along either side
// The brightest lamp light a texture holds (more than any floor needs to be drawn white).
inline constexpr float kFloorLightRange = 4.0f;
FloorLightArea floorLightArea(const std::vector<Lamp>& lamps, float height,
                              float finestTexel = kFinestTexel, int mostTexels = kMostTexels);
// Row `row` (texels of one z) of the lamps' light there, at the texel centres: width x rgb.
void bakeFloorLightRow(const std::vector<Lamp>& lamps, float height, const FloorLightArea& area,
                       int row, float* rgb);

// The lamp light of a frame's settled lamps (those that were the same in the frame before),
// one texture per floor height (to the nearest kHeightStep: a centimetre up or down changes the
// light by less than the last bit of a colour), baked when first asked for and again when the
// lamps change.
class FloorLights {
public:
    // At most this many floor heights get a texture; floors at others are lit lamp by lamp.
    static constexpr int kMostHeights = 8;
    static constexpr double kHeightStep = 0.02;  // metres

    FloorLights() = default;
    ~FloorLights();
    FloorLights(const FloorLights&) = delete;
    FloorLights& operator=(const FloorLights&) = delete;

    // This frame's point lights. A lamp the same as in the frame before is settled; when the
    // settled set changes, the textures are baked again as they are asked for.
    void update(const std::vector<Lamp>& lamps);
    bool settled(const Lamp& lamp) const;
    bool any() const { return !settled_.empty(); }

    struct Map {
        GLuint texture = 0;
        glm::vec4 area{0.0f};  // origin x, z; 1 / the width and depth covered, in metres
    };
    // The texture for a floor whose top is at `height`; null when no settled lamp reaches it or
    // too many heights have one already.
    const Map* at(float height);
    void clear();

private:
    std::vector<Lamp> last_, settled_;
    // By height in steps; a texture of 0 is a height no lamp reaches.
    std::map<std::int64_t, Map> maps_;
};

}  // namespace furrow::gl
