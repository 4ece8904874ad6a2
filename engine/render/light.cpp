// Light: its scene fields.
#include "engine/render/light.h"

#include "engine/core/registry.h"

namespace furrow {

void Light::bind(TypeBuilder<Light>& type) {
    type FURROW_FIELDS(Light, lightType, color, intensity, shadows, range, spotAngle);
}

}  // namespace furrow
