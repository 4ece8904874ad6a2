// Finding the button the Escape key presses.
#include "app/desktop/back_key.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include "engine/core/world.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_system.h"

namespace furrow {

namespace {

// Picks the button that stands for going back by the start of its object's lower-cased name,
// walking the UI draw list from the top down. Names of the first group win at once; a home or exit
// button is only the fallback, and null means no match.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Words must be lower case. Only the start counts: "backbutton" matches "back", "feedback" does
// not.
bool startsWithAny(const std::string& name, std::initializer_list<std::string_view> words) {
    for (std::string_view w : words)
        if (name.rfind(w, 0) == 0) return true;
    return false;
}

}  // namespace

Button* backButton(World& world) {
    std::vector<UiDrawItem> items = world.service<UiSystem>().drawList();
    Button* leaving = nullptr;
    // Back to front in the list: the last one drawn is on top.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (!it->graphic || !it->blocksRaycasts) continue;
        auto* button = dynamic_cast<Button*>(it->graphic->tintedBy());
        if (!button || !button->isUsable()) continue;
        std::string name = lower(button->object().name());
        if (startsWithAny(name, {"back", "pause", "close", "cancel", "no"})) return button;
        // Keeps the topmost one, but the walk goes on, since a "close" further down still wins.
        if (!leaving && startsWithAny(name, {"home", "exit"})) leaving = button;
    }
    return leaving;
}

}  // namespace furrow
