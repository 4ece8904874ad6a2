#pragma once
// UiSystem: the per-World UI service. At the start of every frame it routes the pointers (each
// finger separately; the mouse when no finger is down) to the UI: it finds the topmost raycast
// target under each point (canvas sorting order, then hierarchy order: later siblings on top) and
// sends down, up, click (up over the same click handler that took the down), begin drag, drag
// (moved past the drag threshold while held) and end of drag. It keeps the canvases, the selected
// object, the GUI pass's labels and the fonts, and can list every graphic in drawing order with
// its place on the screen for the renderer.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/handle.h"
#include "engine/core/world.h"
#include "engine/ui/gui.h"
#include "engine/ui/pointer_events.h"
#include "engine/ui/rect_transform.h"

namespace furrow {

class Canvas;
class Font;
class Graphic;
class Slider;

// Stable codes of the UI's own errors (reported through World::reportError).
namespace ui_errc {
inline constexpr const char* kFontMissing = "ui.font-missing";
inline constexpr const char* kNotifyLoop = "ui.notify-loop";
}  // namespace ui_errc

// One graphic as drawn: back to front in UiSystem::drawList().
struct UiDrawItem {
    Graphic* graphic = nullptr;  // valid until the tree changes
    UiPlacement placement;
    float groupAlpha = 1.0f;     // CanvasGroup alphas above it
    bool blocksRaycasts = true;  // no CanvasGroup above lets pointers through
};

// What the router knows of one pointer that is down.
struct PointerState {
    int pointerId = 0;
    glm::vec2 position{0.0f};
    glm::vec2 pressPosition{0.0f};
    glm::vec2 delta{0.0f};
    Handle<SceneObject> pressHit;     // the element under it at the press
    Handle<SceneObject> pressTarget;  // got the down (and gets the up)
    Handle<SceneObject> clickTarget;  // the click handler under it at the press
    Handle<SceneObject> dragTarget;   // the drag handler under it at the press
    bool pressedOnUi = false;         // a raycast target was under it at the press
    bool dragging = false;
    bool useDragThreshold = true;
    bool eligibleForClick = true;
};

class UiSystem final : public WorldSystem {
public:
    explicit UiSystem(World& world);
    ~UiSystem() override;
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    // ---- canvases (they announce themselves while enabled) ----
    void addCanvas(Canvas& canvas);
    void removeCanvas(Canvas& canvas);
    // Shown root canvases, back to front (sorting order, then creation order).
    std::vector<Canvas*> canvases() const;

    // ---- geometry ----
    // Every active, enabled graphic under a shown canvas, back to front, with its placement.
    // Rebuilt on each call.
    std::vector<UiDrawItem> drawList();
    // The topmost raycast target graphic under a screen point (pixels, origin bottom-left).
    Graphic* raycast(glm::vec2 point);
    // Whether a raycast target graphic is under the point: gesture and driving code leave such
    // touches to the UI.
    bool isPointerOverUi(glm::vec2 point);
    // Whether the pointer with this id is down now and its press landed on the UI.
    bool isPointerOverUi(int pointerId) const;

    // ---- pointers ----
    // Movement (pixels from the press point) before a drag begins; 10 by default.
    void setDragThreshold(float pixels) { dragThreshold_ = pixels; }
    float dragThreshold() const { return dragThreshold_; }
    // The pointers down now, by id.
    const std::map<int, PointerState>& pointers() const { return pointers_; }

    // ---- selection ----
    SceneObject* selected() const { return selected_.get(); }
    void setSelected(SceneObject* object) { selected_ = object; }

    // ---- sliders keep their fill and handle in step with their values ----
    void addSlider(Slider& slider);
    void removeSlider(Slider& slider);
    // Moves every enabled slider's fill and handle to its value (done at frame start and end).
    void refreshDrivenRects();

    // ---- the GUI pass ----
    void recordGuiLabel(GuiLabel label) { guiLabels_.push_back(std::move(label)); }
    const std::vector<GuiLabel>& guiLabels() const { return guiLabels_; }

    // ---- fonts ----
    // Font files are looked up under this folder (the build's assets folder by default).
    void setAssetsDir(std::string dir) { assetsDir_ = std::move(dir); }
    const std::string& assetsDir() const { return assetsDir_; }
    // The font of an asset path ("" = the default font). A file that cannot be read is reported
    // once (ui.font-missing) and the default font stands in; null only when that fails too.
    std::shared_ptr<const Font> font(const std::string& assetPath);

    void frameStart() override;
    void frameEnd() override;

private:
    struct Sample {
        int pointerId = 0;
        TouchPhase phase = TouchPhase::Began;
        glm::vec2 position{0.0f};
    };
    void collectDrawList(std::vector<UiDrawItem>& out);
    std::vector<Sample> samplesFromInput() const;
    void routePointers();
    void sendUpdateSelected();
    void press(const Sample& s);
    void move(PointerState& p, glm::vec2 position);
    void release(PointerState& p, bool cancelled);
    PointerEvent eventFor(const PointerState& p, Handle<SceneObject> hit) const;
    SceneObject* hitObject(glm::vec2 point);

    World& world_;
    std::vector<Handle<Canvas>> canvases_;
    std::vector<Handle<Slider>> sliders_;
    std::map<int, PointerState> pointers_;
    Handle<SceneObject> selected_;
    float dragThreshold_ = 10.0f;
    std::vector<GuiLabel> guiLabels_;
    std::string assetsDir_;
    std::map<std::string, std::shared_ptr<const Font>> fonts_;
    std::set<std::string> fontsReported_;
};

// Whether a component on the object handles this kind of pointer event now (active, enabled,
// implementing the handler, and not declining it).
bool handlesPointerEvent(const Component& component, PointerEventKind kind);
// The nearest object from `from` up through its parents with a component handling the kind.
SceneObject* pointerHandlerObject(SceneObject* from, PointerEventKind kind);

}  // namespace furrow
