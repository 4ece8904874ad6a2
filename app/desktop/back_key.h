#pragma once
// The Escape key as a phone's back key: it presses the button on the screen that backs out of
// where the player is. That is the topmost usable button named for backing out ("Back...",
// "Pause...", "Close...", "Cancel...", "No..."), or else one that leaves ("Home...", "Exit..."):
// the game's scenes name their buttons so.

namespace furrow {

class World;
class Button;

// The button Escape presses now, or null when the screen has none.
Button* backButton(World& world);

}  // namespace furrow
