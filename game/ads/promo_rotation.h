#pragma once
// One step of a cross-promotion rotator: move the class's shared counter on, hide every image,
// play the next image's dissolve (where the rotator has dissolves) and show that image.

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/handle.h"

namespace furrow {

class Behaviour;
class SceneObject;
class UiDissolve;

// Stable codes of the rotators' scene-data problems, reported through the World.
namespace promo_errc {
inline constexpr const char* kNoImages = "promo.no-images";                  // empty image list
inline constexpr const char* kMissingDissolver = "promo.missing-dissolver";  // image lacks one
}  // namespace promo_errc

// True when the rotator has images; an empty list is reported once and leaves the rotator idle.
bool hasPromoImages(const Behaviour& owner, const std::vector<Handle<SceneObject>>& images);

// Advances counter (wrapping to 0 at the list's end), hides every image, plays dissolvers[counter]
// from its start when dissolvers is given, and shows images[counter]. An image without its
// dissolve is shown plainly and the gap is reported. Does nothing for an empty list.
void showNextPromo(const Behaviour& owner, const std::vector<Handle<SceneObject>>& images,
                   std::int32_t& counter, const std::vector<Handle<UiDissolve>>* dissolvers);

}  // namespace furrow
