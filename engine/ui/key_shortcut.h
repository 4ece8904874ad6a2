#pragma once
// KeyShortcut: a keyboard key that works a screen's control, as scene data. On the frame the key
// goes down it invokes onPressed, while the component is enabled and its object active; a key
// already held when it becomes active does nothing until pressed again. Key names are the
// Input's ("C", "H", "Space", "Escape", "F1", ...), matched exactly. A desktop touch-up for a game
// made for touch screens: the driving scene binds C to the camera button's method, H to the horn.

#include <string>

#include "engine/core/event.h"
#include "engine/core/object.h"

namespace furrow {

class KeyShortcut final : public Component {
public:
    std::string key;
    Event onPressed;

    // Invokes onPressed when the key went down this frame.
    void update() override;

    static void bind(TypeBuilder<KeyShortcut>& type);
};

}  // namespace furrow
