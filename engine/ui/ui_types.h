#pragma once
// Registers the UI module's types (Canvas, CanvasGroup, RectTransform, Image, Text, Button,
// Toggle, Slider, EventTrigger, the Rect record) with the registry.

namespace furrow {
class Registry;
void registerUiTypes(Registry& registry);
}  // namespace furrow
