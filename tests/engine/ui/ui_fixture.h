#pragma once
// The fixture the UI tests share: a World with a 1920x1080 screen, builders for canvases and
// widgets, a behaviour that records what reaches it, and scripted pointer input fed the way the
// runners feed it (touches and the pointer, one frame at a time).

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/core_types.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_trigger.h"
#include "engine/ui/graphic.h"
#include "engine/ui/pointer_events.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/ui_types.h"
#include "tests/engine/core/error_codes.h"

namespace furrow {
// Values print as their text in test failures.
inline void PrintTo(const Value& v, std::ostream* os) {
    *os << v.describe();
}
}  // namespace furrow

namespace furrow::test {

// Records every operation and pointer callback that reaches it, in order.
class UiRecorder : public Behaviour, public PointerDownHandler, public PointerUpHandler {
public:
    std::vector<std::string> calls;
    std::vector<float> volumes;
    std::vector<glm::vec2> downs;
    bool pressing = false;

    void Hit() { calls.push_back("Hit"); }
    void SetLevel(int level) { calls.push_back("SetLevel " + std::to_string(level)); }
    void SetVolume(float v) {
        calls.push_back("SetVolume");
        volumes.push_back(v);
    }
    void OnPointerDrag() {
        calls.push_back("OnPointerDrag");
        pressing = true;
    }
    void onEndDrag() {
        calls.push_back("onEndDrag");
        pressing = false;
    }
    void onPointerDown(const PointerEvent& e) override {
        calls.push_back("down");
        downs.push_back(e.position);
        pressing = true;
    }
    void onPointerUp(const PointerEvent&) override {
        calls.push_back("up");
        pressing = false;
    }
    int count(const std::string& call) const {
        return static_cast<int>(std::count(calls.begin(), calls.end(), call));
    }
};

inline void registerUiTestTypes() {
    Registry& reg = registry();
    registerCoreTypes(reg);
    registerUiTypes(reg);
    reg.component<UiRecorder>("UiRecorder")
        .op("Hit", &UiRecorder::Hit)
        .op("SetLevel", &UiRecorder::SetLevel)
        .op("SetVolume", &UiRecorder::SetVolume)
        .op("OnPointerDrag", &UiRecorder::OnPointerDrag)
        .op("onEndDrag", &UiRecorder::onEndDrag);
}

class UiTest : public ::testing::Test {
protected:
    UiTest() {
        registerUiTestTypes();
        world.screen().setLandscapeSize(1920, 1080);
    }

    // A root canvas laid out 1:1 on the 1920x1080 screen.
    SceneObject& makeCanvas(const std::string& name = "Canvas", int sortingOrder = 0) {
        SceneObject& o = world.createObject(name);
        o.addComponent<RectTransform>();
        Canvas& c = o.addComponent<Canvas>();
        c.sortingOrder = sortingOrder;
        return o;
    }

    // An object with a RectTransform centred on its parent at `center` (canvas units from the
    // parent's centre), `size` wide and high.
    SceneObject& makeElement(SceneObject& parent, const std::string& name, glm::vec2 center,
                             glm::vec2 size) {
        SceneObject& o = world.createObject(name, &parent);
        RectTransform& rt = o.addComponent<RectTransform>();
        rt.anchoredPosition = center;
        rt.sizeDelta = size;
        return o;
    }

    Image& makeImage(SceneObject& parent, const std::string& name, glm::vec2 center,
                     glm::vec2 size) {
        return makeElement(parent, name, center, size).addComponent<Image>();
    }

    Button& makeButton(SceneObject& parent, const std::string& name, glm::vec2 center,
                       glm::vec2 size = {200.0f, 80.0f}) {
        SceneObject& o = makeElement(parent, name, center, size);
        o.addComponent<Image>();
        return o.addComponent<Button>();
    }

    UiRecorder& makeRecorder(const std::string& name = "Logic") {
        return world.createObject(name).addComponent<UiRecorder>();
    }

    // Wakes every root built so far.
    void wakeAll() {
        for (SceneObject* r : world.roots()) world.wake(*r);
    }

    // The pixel at a canvas point given from the screen centre (the canvases here are 1:1).
    static glm::vec2 at(glm::vec2 fromCenter) { return glm::vec2(960.0f, 540.0f) + fromCenter; }

    // ---- input, fed as the runners feed it ----

    // One frame with the given touches; the pointer follows finger 0 (or stays up).
    void touchFrame(std::vector<Touch> touches) {
        Input& in = world.input();
        in.beginFrame();
        bool held = false;
        for (const Touch& t : touches) {
            if (t.fingerId != 0) continue;
            pointer_ = t.position;
            held = t.phase != TouchPhase::Ended && t.phase != TouchPhase::Cancelled;
        }
        in.setTouches(std::move(touches));
        in.setPointer(pointer_, held);
        world.step(1.0 / 60.0);
    }
    void frame() { touchFrame({}); }
    void fingerFrame(int finger, TouchPhase phase, glm::vec2 position) {
        touchFrame({Touch{finger, phase, position, {}}});
    }
    void press(glm::vec2 p, int finger = 0) { fingerFrame(finger, TouchPhase::Began, p); }
    void moveTo(glm::vec2 p, int finger = 0) { fingerFrame(finger, TouchPhase::Moved, p); }
    void release(glm::vec2 p, int finger = 0) { fingerFrame(finger, TouchPhase::Ended, p); }
    void click(glm::vec2 p) {
        press(p);
        release(p);
    }
    // Presses at from, moves there in `steps` frames, releases at to.
    void drag(glm::vec2 from, glm::vec2 to, int steps = 5) {
        press(from);
        for (int i = 1; i <= steps; ++i) moveTo(from + (to - from) * (float(i) / float(steps)));
        release(to);
    }

    // The mouse alone, as the desktop player feeds it with no touch screen.
    void mouseFrame(glm::vec2 p, bool held) {
        Input& in = world.input();
        in.beginFrame();
        in.setTouches({});
        in.setPointer(p, held);
        world.step(1.0 / 60.0);
    }

    UiSystem& ui() { return world.service<UiSystem>(); }

    std::vector<std::string> errorCodes() const { return errorCodesOf(world); }

    World world;

private:
    glm::vec2 pointer_{0.0f};
};

// Binds an event to an operation of a behaviour, as a scene file does.
inline void bind(Event& event, Component& target, const std::string& method, Value arg = {}) {
    event.bindings.push_back({Handle<Component>(&target), method, std::move(arg)});
}

}  // namespace furrow::test
