#pragma once
// Registers the behaviours and records of game/frontend with the registry, and the scene checks
// that several of its types share.

#include <string_view>

namespace furrow {
class Registry;
class Needs;
class Slider;
template <class T>
class Handle;

void registerFrontendTypes(Registry& registry);

// A bar or volume slider must be set and span exactly [low, high].
void sliderRange(const Handle<Slider>& slider, float low, float high, std::string_view field,
                 Needs& n);
}  // namespace furrow
