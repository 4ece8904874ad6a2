#pragma once
// Registers the render module's types (Camera, Light, MeshRenderer, RenderSettings,
// ParticleSystem) with the registry.

namespace furrow {
class Registry;
void registerRenderTypes(Registry& registry);
}  // namespace furrow
