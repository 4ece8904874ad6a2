// Registration of the audio module's types.
#include "engine/audio/audio_types.h"

#include "engine/audio/audio_source.h"
#include "engine/core/registry.h"

namespace furrow {

void registerAudioTypes(Registry& reg) {
    FURROW_REGISTER(reg, AudioSource)
}

}  // namespace furrow
