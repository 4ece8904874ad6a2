#pragma once
// Light: a directional sun (shining along its object's forward), or a point or spot light at its
// object's position. The game dims the sun for night by changing `intensity`.

#include <string>

#include <glm/vec4.hpp>

#include "engine/core/object.h"

namespace furrow {

class Light final : public Component {
public:
    // "directional", "point" or "spot" (not "type": scene files name the component with that)
    std::string lightType = "directional";
    glm::vec4 color{1.0f, 0.96f, 0.88f, 1.0f};
    float intensity = 1.0f;
    bool shadows = false;     // casts shadows
    float range = 10.0f;      // point and spot lights
    float spotAngle = 30.0f;  // spot lights: full cone angle, degrees

    float getIntensity() const { return intensity; }
    void setIntensity(float value) { intensity = value < 0.0f ? 0.0f : value; }

    bool wantsTicks() const override { return false; }

    static void bind(TypeBuilder<Light>& type);
};

}  // namespace furrow
