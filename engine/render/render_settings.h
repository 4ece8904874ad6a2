#pragma once
// RenderSettings: the scene's sky, ambient light and fog; one per scene. The game swaps the skybox
// material between day and night.

#include <string>

#include <glm/vec4.hpp>

#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/render/material.h"

namespace furrow {

class Light;

class RenderSettings final : public Component {
public:
    MaterialRef skybox;  // a "sky" material; none = the first camera's background colour
    glm::vec4 ambientColor{0.21f, 0.23f, 0.26f, 1.0f};
    float ambientIntensity = 1.0f;
    bool fog = false;
    glm::vec4 fogColor{0.5f, 0.5f, 0.5f, 1.0f};
    std::string fogMode = "linear";  // "linear", "exponential" or "exponentialSquared"
    float fogDensity = 0.01f;        // exponential modes
    float fogStartDistance = 0.0f;   // linear mode
    float fogEndDistance = 300.0f;
    Handle<Light> sun;  // the light the sky follows; none = the first directional light

    // The settings of the loaded scenes (the first active and enabled one), or null.
    static RenderSettings* current(World& world);
    // The same, but throws SceneError (render.no-settings) when the scene has none.
    static RenderSettings& require(World& world);

    bool wantsTicks() const override { return false; }

    static void bind(TypeBuilder<RenderSettings>& type);
};

}  // namespace furrow
