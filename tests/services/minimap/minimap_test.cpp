// The minimap: which markers show, where on the overlay, turned with the target, and pinned when
// highlighted.
#include "services/minimap/minimap.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/core_types.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "services/minimap/minimap_types.h"

namespace furrow {
namespace {

// Overlay fractions such as 0.2 have no exact float form, so positions are compared within a
// tolerance.
void expectNear(glm::vec2 a, glm::vec2 b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
}

class MinimapTest : public ::testing::Test {
protected:
    MinimapTest() {
        static bool registered = false;
        if (!registered) {
            registerCoreTypes(registry());
            registerMinimapTypes(registry());
            registered = true;
        }
        // The tractor is left at the origin, so with a view radius of 50 a marker's overlay
        // position is its x and z divided by 50 until a test moves the centre or zooms.
        SceneObject& tractor = world.createObject("Tractor");
        SceneObject& hud = world.createObject("Minimap");
        map = &hud.addComponent<MinimapRenderer>();
        map->target = tractor.handle();
        map->viewRadius = 50.0f;
        world.wake(tractor);
        world.wake(hud);
        // The local reference hides the member of the same name, hence this->.
        this->tractor = &tractor;
    }
    // The position is set before the object wakes, so the marker is in place from the start.
    MinimapMarker& marker(const char* name, glm::vec3 at) {
        SceneObject& o = world.createObject(name);
        o.transform().setPosition(at);
        MinimapMarker& m = o.addComponent<MinimapMarker>();
        world.wake(o);
        return m;
    }
    // Asks the map afresh on each call, so it reflects changes made since the last one without a
    // world step.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const MinimapMarkerView& v : map->visibleMarkers()) out.push_back(v.object->name());
        return out;
    }
    const MinimapMarkerView* view(const char* name) const {
        // Static so that the pointer returned stays valid after the call. The next view() call
        // replaces the contents, so a pointer must not be kept across it.
        static std::vector<MinimapMarkerView> last;
        last = map->visibleMarkers();
        for (const MinimapMarkerView& v : last)
            if (v.object->name() == name) return &v;
        // Null means the marker isn't shown; callers that dereference the result directly rely on
        // it being visible.
        return nullptr;
    }

    World world;
    MinimapRenderer* map = nullptr;
    SceneObject* tractor = nullptr;
};

TEST_F(MinimapTest, MarkersInsideTheViewAreListedInOverlayCoordinates) {
    marker("Trailer", {10, 0, 0});
    // World x maps to overlay x and world z to overlay y, while height is ignored: z = -25 gives
    // -0.5 and the 5 units up change nothing. FarAway would lie at 2, past the edge at 1.
    marker("Unload", {0, 5, -25});
    marker("FarAway", {100, 0, 0});
    EXPECT_THAT(names(), ::testing::ElementsAre("Trailer", "Unload"));
    expectNear(view("Trailer")->position, {0.2f, 0});
    expectNear(view("Unload")->position, {0, -0.5f});
}

// Of several vehicles only the one driven is active: the map centres on it, and on the fallback
// target while none is.
TEST_F(MinimapTest, TheFirstActiveOfTheTargetsIsTheCentre) {
    SceneObject& parked = world.createObject("Parked");
    SceneObject& driven = world.createObject("Driven");
    parked.transform().setPosition({-10, 0, 0});
    driven.transform().setPosition({10, 0, 0});
    world.wake(parked);
    world.wake(driven);
    map->targets = {parked.handle(), driven.handle()};
    parked.setActive(false);
    marker("Trailer", {30, 0, 0});
    // Parked is first but inactive, so the centre is x = 10 and (30 - 10) / 50 = 0.4. The tractor
    // at 0 then gives 0.6, and parked at -10 gives 0.8.
    expectNear(view("Trailer")->position, {0.4f, 0});
    driven.setActive(false);  // none active: the tractor, the plain target
    expectNear(view("Trailer")->position, {0.6f, 0});
    parked.setActive(true);
    expectNear(view("Trailer")->position, {0.8f, 0});
}

TEST_F(MinimapTest, TheOverlayFollowsTheTargetAndZoomShowsLess) {
    marker("Trailer", {30, 0, 0});
    tractor->transform().setPosition({20, 0, 0});
    expectNear(view("Trailer")->position, {0.2f, 0});
    // Zoom divides the radius shown: 50 / 2 = 25, so the same 10 units now read 0.4.
    map->zoom = 2.0f;
    expectNear(view("Trailer")->position, {0.4f, 0});
}

TEST_F(MinimapTest, DisabledMarkersAndInactiveObjectsAreNotShown) {
    MinimapMarker& a = marker("Broken", {1, 0, 0});
    MinimapMarker& b = marker("Hidden", {2, 0, 0});
    marker("Shown", {3, 0, 0});
    // The two ways to hide a marker: its own enable flag, and the active flag of the object it
    // sits on.
    a.setEnabled(false);
    b.object().setActive(false);
    EXPECT_THAT(names(), ::testing::ElementsAre("Shown"));
    a.setEnabled(true);
    // Broken is back beside Shown, and Hidden stays out, which makes two.
    EXPECT_EQ(readMember(*map, "visibleMarkers").as<ValueList>().size(), 2u);
}

TEST_F(MinimapTest, ADestroyedMarkerLeavesTheList) {
    MinimapMarker& m = marker("Trailer", {1, 0, 0});
    world.destroy(m.object());
    world.step(0.02);
    EXPECT_TRUE(names().empty());
}

TEST_F(MinimapTest, AHighlightedMarkerOutsideTheEdgeIsPinnedToItInItsDirection) {
    MinimapMarker& far = marker("Unload", {0, 0, 200});
    EXPECT_TRUE(names().empty());
    // At 200 / 50 = 4 the marker is far outside. Highlighting brings it in at length 1 in the same
    // direction, and clearing the highlights hides it again.
    map->highlight(far);
    const MinimapMarkerView* v = view("Unload");
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->pinned);
    EXPECT_TRUE(v->highlighted);
    expectNear(v->position, {0, 1});
    // The member lists the ids of the objects, not of the marker components.
    EXPECT_EQ(readMember(*map, "highlightedMarkers"),
              Value(ValueList{ObjectRef{far.object().id()}}));
    map->clearHighlights();
    EXPECT_TRUE(names().empty());
}

TEST_F(MinimapTest, ARoundOverlayHidesTheCornersASquareOneShows) {
    marker("Corner", {40, 0, 40});
    // (0.8, 0.8) has length 1.13, outside the unit circle, yet each coordinate is below 1, so the
    // square overlay shows it.
    EXPECT_TRUE(names().empty());
    map->round = false;
    expectNear(view("Corner")->position, {0.8f, 0.8f});
}

TEST_F(MinimapTest, RotatingWithTheTargetPutsItsHeadingUp) {
    marker("AheadOfTractor", {10, 0, 0});
    tractor->transform().setEulerAngles({0, 90, 0});  // facing +x
    expectNear(view("AheadOfTractor")->position, {0.2f, 0});
    map->rotateWithTarget = true;
    EXPECT_NEAR(map->mapRotationDegrees(), 90.0f, 1e-3f);
    // The tractor faces +x, so a marker ahead of it moves from the right of the overlay to the top
    // once the map turns by its 90 degrees.
    expectNear(view("AheadOfTractor")->position, {0, 0.2f});
}

TEST_F(MinimapTest, AFollowRotationIconTurnsWithItsObjectRelativeToTheMap) {
    MinimapMarker& m = marker("Trailer", {0, 0, 10});
    m.object().transform().setEulerAngles({0, 135, 0});
    // The object is already turned by 135 degrees, but the icon stays upright until followRotation
    // is set.
    EXPECT_EQ(view("Trailer")->iconRotationDegrees, 0.0f);
    m.followRotation = true;
    EXPECT_NEAR(view("Trailer")->iconRotationDegrees, 135.0f, 1e-3f);
    tractor->transform().setEulerAngles({0, 90, 0});
    map->rotateWithTarget = true;
    // The map's own turn is taken off the object's heading: 135 - 90 = 45.
    EXPECT_NEAR(view("Trailer")->iconRotationDegrees, 45.0f, 1e-3f);
}

}  // namespace
}  // namespace furrow
