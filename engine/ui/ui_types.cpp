#include "engine/ui/ui_types.h"

#include "engine/ui/canvas.h"
#include "engine/ui/event_trigger.h"
#include "engine/ui/graphic.h"
#include "engine/ui/key_shortcut.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"

namespace furrow {

void registerUiTypes(Registry& reg) {
    FURROW_REGISTER(reg, Rect, RectTransform, Canvas, CanvasGroup)
    // Bases first: the widgets and graphics take their members from them.
    FURROW_REGISTER(reg, Graphic, Image, Text)
    FURROW_REGISTER(reg, Selectable, Button, Toggle, Slider, EventTrigger)
    FURROW_REGISTER(reg, KeyShortcut)
}

}  // namespace furrow
