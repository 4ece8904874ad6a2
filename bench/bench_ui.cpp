// The per-frame cost of UI pointer routing on a menu-sized canvas: 20 panels of 7 labelled
// buttons each (300 graphics), with one finger dragging across it, tapping it, or resting.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_trigger.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/ui_types.h"

namespace furrow {
namespace {

constexpr int kPanels = 20;
constexpr int kButtonsPerPanel = 7;

RectTransform& placed(SceneObject& o, glm::vec2 center, glm::vec2 size) {
    RectTransform& rt = o.addComponent<RectTransform>();
    rt.anchoredPosition = center;
    rt.sizeDelta = size;
    return rt;
}

// Builds the canvas; returns the number of graphics on it.
int buildMenu(World& world) {
    world.screen().setLandscapeSize(1920, 1080);
    SceneObject& canvas = world.createObject("Canvas");
    canvas.addComponent<RectTransform>();
    canvas.addComponent<Canvas>();
    int graphics = 0;
    for (int p = 0; p < kPanels; ++p) {
        SceneObject& panel = world.createObject("Panel" + std::to_string(p), &canvas);
        placed(panel, {-800.0f + 400.0f * float(p % 5), -400.0f + 250.0f * float(p / 5)},
               {380, 240});
        panel.addComponent<Image>();
        EventTrigger& t = panel.addComponent<EventTrigger>();
        t.drag.addListener([](const Value&) {});
        ++graphics;
        for (int b = 0; b < kButtonsPerPanel; ++b) {
            SceneObject& button = world.createObject("Button" + std::to_string(b), &panel);
            placed(button, {0.0f, -90.0f + 30.0f * float(b)}, {340, 26});
            button.addComponent<Image>();
            button.addComponent<Button>().onClick.addListener([](const Value&) {});
            SceneObject& label = world.createObject("Label", &button);
            RectTransform& rt = placed(label, {0, 0}, {0, 0});
            rt.stretchToParent();
            label.addComponent<Text>().text = "Level " + std::to_string(b);
            graphics += 2;
        }
    }
    world.wake(canvas);
    return graphics;
}

struct Menu {
    Menu() {
        registerUiTypes(registry());
        graphics = buildMenu(world);
        ui = &world.service<UiSystem>();
    }
    void feed(std::vector<Touch> touches) {
        Input& in = world.input();
        in.beginFrame();
        in.setTouches(std::move(touches));
        ui->frameStart();
    }
    World world;
    UiSystem* ui = nullptr;
    int graphics = 0;
};

// A finger held down on a panel and moving every frame: one raycast and one drag event a frame.
void BM_UiRoutingDragAcrossCanvas(benchmark::State& state) {
    Menu menu;
    glm::vec2 start(160.0f, 140.0f);
    menu.feed({{0, TouchPhase::Began, start, {}}});
    float x = 0.0f;
    for (auto _ : state) {
        x = x > 300.0f ? 0.0f : x + 1.0f;
        menu.feed({{0, TouchPhase::Moved, start + glm::vec2(x, 0.0f), {}}});
    }
    state.counters["graphics"] = menu.graphics;
}
BENCHMARK(BM_UiRoutingDragAcrossCanvas);

// A tap on a button: press one frame, release (with the click) the next; per frame.
void BM_UiRoutingTapButton(benchmark::State& state) {
    Menu menu;
    glm::vec2 button(160.0f, 140.0f - 90.0f + 15.0f);
    bool down = false;
    for (auto _ : state) {
        down = !down;
        menu.feed({{0, down ? TouchPhase::Began : TouchPhase::Ended, button, {}}});
    }
    state.counters["graphics"] = menu.graphics;
}
BENCHMARK(BM_UiRoutingTapButton);

// No finger down: what every frame without input costs.
void BM_UiRoutingIdle(benchmark::State& state) {
    Menu menu;
    for (auto _ : state) menu.feed({});
    state.counters["graphics"] = menu.graphics;
}
BENCHMARK(BM_UiRoutingIdle);

// One hit test over the whole canvas (isPointerOverUi for the gesture and driving code).
void BM_UiIsPointerOverUi(benchmark::State& state) {
    Menu menu;
    for (auto _ : state) benchmark::DoNotOptimize(menu.ui->isPointerOverUi(glm::vec2(1900, 20)));
}
BENCHMARK(BM_UiIsPointerOverUi);

}  // namespace
}  // namespace furrow
