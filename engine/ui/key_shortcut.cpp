// KeyShortcut: one key, one event.
#include "engine/ui/key_shortcut.h"

#include "engine/core/input.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace furrow {

void KeyShortcut::bind(TypeBuilder<KeyShortcut>& type) {
    type FURROW_FIELDS(KeyShortcut, key, onPressed) FURROW_REQUIRED(KeyShortcut, key);
    // Writes to this property go through setEnabled, as a call from code would.
    type.property(
        "enabled", [](const KeyShortcut& k) { return k.enabled(); },
        [](KeyShortcut& k, bool on) { k.setEnabled(on); });
}

void KeyShortcut::update() {
    // The empty test comes first, so a shortcut with no key never queries the input or fires.
    if (!key.empty() && world().input().keyPressedThisFrame(key)) onPressed.invoke();
}

}  // namespace furrow
