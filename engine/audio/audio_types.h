#pragma once
// Registers the audio module's types (AudioSource) with the registry.

namespace furrow {
class Registry;
void registerAudioTypes(Registry& registry);
}  // namespace furrow
