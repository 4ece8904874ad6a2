// TractorTemplate: its fields as the garage list holds them.
#include "game/state/tractor_template.h"

#include "engine/core/registry.h"

namespace furrow {

void TractorTemplate::bind(TypeBuilder<TractorTemplate>& type) {
    type FURROW_FIELDS(TractorTemplate, name, index, price, isUnlocked);
}

}  // namespace furrow
