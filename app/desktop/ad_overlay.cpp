// Painting the ad service's banners and cards, and their buttons.
#include "app/desktop/ad_overlay.h"

#include <algorithm>
#include <cmath>

#include "engine/render/gl/painter.h"
#include "engine/ui/font.h"

namespace furrow {

namespace {

// Draws the ad service's banners and card, and turns presses on the card's button into calls to
// that service. Painting and hit testing take the button's place from the same layout function,
// worked out from the screen size on each call, so the button answers where it is drawn. The card
// is asked for afresh each time; the overlay itself remembers only whether a press began on the
// button.
const glm::vec4 kCardColor{0.09f, 0.10f, 0.13f, 1.0f};
const glm::vec4 kBannerColor{0.96f, 0.80f, 0.25f, 1.0f};
const glm::vec4 kButtonColor{0.93f, 0.94f, 0.96f, 1.0f};
const glm::vec4 kAccent{0.36f, 0.74f, 0.38f, 1.0f};
const glm::vec4 kInk{0.12f, 0.12f, 0.14f, 1.0f};
const glm::vec4 kPaper{0.96f, 0.96f, 0.97f, 1.0f};

// The screen's short side over a phone's 720 pixels: sizes follow the screen.
float unit(glm::ivec2 screen) {
    // A 1080 x 1920 screen gives 1.5. The floor of 0.25 takes over when the short side is under
    // 180 pixels.
    return std::max(0.25f, static_cast<float>(std::min(screen.x, screen.y)) / 720.0f);
}

std::string wholeSeconds(double seconds) {
    // Rounds up, so 2.3 shows as 3 and 0 appears only when the time is up. The small slack keeps a
    // rounding error just above 3 from showing as 4.
    return std::to_string(static_cast<int>(std::ceil(std::max(seconds, 0.0) - 1e-6)));
}

}  // namespace

// The width cap matters only where unit() sits on its floor: 320 * 0.25 is 80 pixels, more than
// 0.9 of a screen narrower than 89.
Rect AdOverlay::bannerRect(int slot, glm::ivec2 screen) {
    float u = unit(screen);
    // The standard phone banner, 320 x 50 on a 720-pixel screen.
    float w = std::min(320.0f * u, 0.9f * static_cast<float>(screen.x)), h = 50.0f * u;
    float sw = static_cast<float>(screen.x), sh = static_cast<float>(screen.y);
    // With y growing upwards, sh - h puts a strip against the top edge. Slot 0 and any unknown
    // slot take the default.
    switch (slot) {
        case 1:
            return {8.0f * u, sh - h - 8.0f * u, w, h};
        case 2:
            return {0.5f * (sw - w), 0.0f, w, h};
        default:
            return {0.5f * (sw - w), sh - h, w, h};
    }
}

AdOverlay::CardLayout AdOverlay::layout(const AdCard& card, glm::ivec2 screen) {
    float u = unit(screen);
    float sw = static_cast<float>(screen.x), sh = static_cast<float>(screen.y);
    CardLayout l;
    l.panel = {0.0f, 0.0f, sw, sh};
    l.title = {0.05f * sw, 0.55f * sh, 0.9f * sw, 0.12f * sh};
    l.detail = {0.05f * sw, 0.42f * sh, 0.9f * sw, 0.1f * sh};
    l.bar = {0.2f * sw, 0.34f * sh, 0.6f * sw, 16.0f * u};
    float bw = 150.0f * u, bh = 56.0f * u;
    // On 720 x 1280, Skip sits centred low at x 285, while Close goes to the top right corner at
    // (546, 1200).
    if (card.kind == AdCardKind::Rewarded) {
        l.button = {0.5f * (sw - bw), 0.16f * sh, bw, bh};
        l.buttonLabel = "Skip";
    } else {
        l.button = {sw - bw - 24.0f * u, sh - bh - 24.0f * u, bw, bh};
        l.buttonLabel = "Close";
    }
    return l;
}

void AdOverlay::paint(Painter2D& painter, const Font& font, glm::ivec2 screen) {
    for (int slot : ads_.bannersShowing()) paintBanner(painter, font, slot, screen);
    // The card comes last because its opaque panel fills the screen and has to cover the banners.
    if (std::optional<AdCard> card = ads_.card()) paintCard(painter, font, *card, screen);
}

void AdOverlay::paintBanner(Painter2D& painter, const Font& font, int slot, glm::ivec2 screen) {
    Rect r = bannerRect(slot, screen);
    float u = unit(screen);
    painter.fillRect(r, kBannerColor);
    painter.strokeRect(r, 2.0f * u, {0.55f, 0.42f, 0.08f, 1.0f});
    Rect badge{r.x + 5.0f * u, r.y + r.height - 18.0f * u, 24.0f * u, 13.0f * u};
    painter.fillRect(badge, kInk);
    painter.text(font, "Ad", badge, 10.0f * u, kBannerColor);
    painter.text(font, "Banner ad, slot " + std::to_string(slot), r, 18.0f * u, kInk);
}

void AdOverlay::paintCard(Painter2D& painter, const Font& font, const AdCard& card,
                          glm::ivec2 screen) {
    CardLayout l = layout(card, screen);
    float u = unit(screen);
    painter.fillRect(l.panel, kCardColor);
    std::string title, detail;
    if (card.kind == AdCardKind::Rewarded) {
        title = "Rewarded video";
        detail = card.filled
                     ? "Watch to the end for your reward: " + wholeSeconds(card.secondsLeft) + " s"
                     : "No video to show right now";
        // With 12 of 30 seconds left this gives 0.6. A card of zero length would divide by zero,
        // so it counts as full when filled and empty when not.
        float done = card.seconds > 0.0 ? static_cast<float>(1.0 - card.secondsLeft / card.seconds)
                                        : (card.filled ? 1.0f : 0.0f);
        painter.fillRoundedRect(l.bar, 0.5f * l.bar.height, {1.0f, 1.0f, 1.0f, 0.18f});
        Rect fill = l.bar;
        fill.width = l.bar.width * std::clamp(done, 0.0f, 1.0f);
        if (fill.width > 0.0f) painter.fillRoundedRect(fill, 0.5f * fill.height, kAccent);
    } else {
        title = card.kind == AdCardKind::StaticInterstitial ? "Sponsored" : "Advertisement";
        detail = "Closes in " + wholeSeconds(card.secondsLeft) + " s";
    }
    painter.text(font, title, l.title, 54.0f * u, kPaper);
    painter.text(font, detail, l.detail, 26.0f * u, {0.8f, 0.82f, 0.86f, 1.0f});
    // Painted before the button and slightly lower, so only its bottom edge shows.
    Rect shadow = l.button;
    shadow.y -= 4.0f * u;
    painter.fillRoundedRect(shadow, 10.0f * u, {0.0f, 0.0f, 0.0f, 0.45f});
    painter.fillRoundedRect(l.button, 10.0f * u, kButtonColor);
    painter.text(font, l.buttonLabel, l.button, 26.0f * u, kInk);
}

void AdOverlay::pointerDown(glm::vec2 point, glm::ivec2 screen) {
    std::optional<AdCard> card = ads_.card();
    // A press outside the button also clears an earlier arming.
    armed_ = card && layout(*card, screen).button.contains(point);
}

void AdOverlay::pointerUp(glm::vec2 point, glm::ivec2 screen) {
    // The card may have gone since the press, so it is looked up again and the release must land
    // on the button too.
    std::optional<AdCard> card = ads_.card();
    bool hit = armed_ && card && layout(*card, screen).button.contains(point);
    armed_ = false;
    if (hit) activate(*card);
}

void AdOverlay::pressButton() {
    // Drops a pointer press still held, so its later release does not act a second time.
    armed_ = false;
    if (std::optional<AdCard> card = ads_.card()) activate(*card);
}

void AdOverlay::activate(const AdCard& card) {
    if (card.kind == AdCardKind::Rewarded)
        ads_.skipRewarded();
    else
        ads_.closeInterstitial();
}

}  // namespace furrow
