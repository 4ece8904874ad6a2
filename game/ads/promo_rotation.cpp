// The shared step of the cross-promotion rotators.
#include "game/ads/promo_rotation.h"

#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/world.h"
#include "services/effects/ui_dissolve.h"

namespace furrow {

bool hasPromoImages(const Behaviour& owner, const std::vector<Handle<SceneObject>>& images) {
    if (!images.empty()) return true;
    owner.world().reportError(promo_errc::kNoImages, owner.describe() +
                                                         ": the image list crosspromo is empty, so "
                                                         "there is nothing to rotate");
    return false;
}

namespace {

void playDissolve(const Behaviour& owner, const std::vector<Handle<UiDissolve>>& dissolvers,
                  std::int32_t index) {
    auto at = static_cast<std::size_t>(index);
    if (at < dissolvers.size()) {
        if (UiDissolve* d = dissolvers[at].get()) {
            d->Play();
            return;
        }
    }
    owner.world().reportError(promo_errc::kMissingDissolver,
                              owner.describe() + ": image " + std::to_string(index) +
                                  " has no dissolve effect in getDissolver (it holds " +
                                  std::to_string(dissolvers.size()) +
                                  "); the image is shown without one");
}

}  // namespace

void showNextPromo(const Behaviour& owner, const std::vector<Handle<SceneObject>>& images,
                   std::int32_t& counter, const std::vector<Handle<UiDissolve>>* dissolvers) {
    if (images.empty()) return;
    const auto count = static_cast<std::int64_t>(images.size());
    std::int64_t next = static_cast<std::int64_t>(counter) + 1;
    if (next >= count || next < 0) next = 0;
    counter = static_cast<std::int32_t>(next);
    for (const Handle<SceneObject>& image : images)
        if (SceneObject* o = image.get()) o->setActive(false);
    if (dissolvers) playDissolve(owner, *dissolvers, counter);
    if (SceneObject* shown = images[static_cast<std::size_t>(counter)].get())
        shown->setActive(true);
}

}  // namespace furrow
