#pragma once
// AdOverlay: what the local ad service shows on the desktop, painted over the game. Banners are
// strips in their slot's place (0 top centre, 1 top left, 2 bottom centre); an interstitial is a
// full-screen card with its countdown and a close button; a rewarded video is a card with a
// progress bar and countdown that the player watches to the end or skips (a skip is a failure).
// While a card is up it takes every press.

#include <optional>
#include <string>

#include <glm/vec2.hpp>

#include "engine/ui/rect_transform.h"
#include "services/ads/ad_service.h"

namespace furrow {

class Font;
class Painter2D;

class AdOverlay {
public:
    // Where a card's parts go on a screen of that size (pixels, origin bottom-left).
    struct CardLayout {
        Rect panel;
        Rect title;
        Rect detail;
        Rect bar;     // the rewarded video's progress
        Rect button;  // "Skip" or "Close"
        std::string buttonLabel;
    };
    static CardLayout layout(const AdCard& card, glm::ivec2 screen);
    // The strip of a banner slot (0..2).
    static Rect bannerRect(int slot, glm::ivec2 screen);

    explicit AdOverlay(AdService& ads) : ads_(ads) {}

    // Paints the banners showing and the card, if any.
    void paint(Painter2D& painter, const Font& font, glm::ivec2 screen);
    // Whether a card is up (and takes the pointer).
    bool cardShowing() const { return ads_.card().has_value(); }
    // The pointer while a card is up: a press and release on its button skips the video or closes
    // the interstitial.
    void pointerDown(glm::vec2 point, glm::ivec2 screen);
    void pointerUp(glm::vec2 point, glm::ivec2 screen);
    // The card's button pressed another way (the Escape key): skip or close.
    void pressButton();

private:
    void paintBanner(Painter2D& painter, const Font& font, int slot, glm::ivec2 screen);
    void paintCard(Painter2D& painter, const Font& font, const AdCard& card, glm::ivec2 screen);
    void activate(const AdCard& card);

    AdService& ads_;
    bool armed_ = false;  // pressed on the card's button
};

}  // namespace furrow
