// Deferred destruction and handles: a destroyed object lives to the end of the frame, then every
// handle to it and to anything beneath it is none; handles never reach a different object.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/engine/core/core_fixture.h"

namespace furrow::test {
namespace {

// Builds a small scene for each test, asks the world to destroy part of it, runs a frame so the
// request takes effect, then checks handles, object counts and the journal. The scene is a tractor
// with a trailer beneath it and a separate barn, which mostly serves as the control that must
// survive. Member initialisers create the objects in declaration order, parent before child, and
// the constructor body then wakes the two roots. Handles are taken before the frame that destroys
// their target, because the plain references dangle afterwards.
class DestroyTest : public CoreTest {
protected:
    DestroyTest() {
        world.wake(tractor);
        world.wake(barn);
    }
    SceneObject& tractor = make("Tractor");
    Probe& tractorProbe = probeOn(tractor);
    SceneObject& trailer = make("Trailer", &tractor);
    Probe& trailerProbe = probeOn(trailer);
    SceneObject& barn = make("Barn");
    Probe& barnProbe = probeOn(barn);
};

TEST_F(DestroyTest, ADestroyedObjectLivesToTheEndOfTheFrame) {
    Handle<SceneObject> seenDuringFrame;
    bool aliveAfterDestroyCall = false;
    barnProbe.whenUpdate = [&](Probe& self) {
        // The counter is already raised when the hook runs, so 2 means the second frame; the first
        // run(1) passes with nothing destroyed.
        if (self.updates != 2) return;
        Handle<SceneObject> h = tractor.handle();
        self.world().destroy(tractor);
        aliveAfterDestroyCall = h.alive() && tractor.destroyPending();
        seenDuringFrame = h;
    };
    run(1);
    EXPECT_EQ(tractorProbe.destroys, 0);

    run(1);

    EXPECT_TRUE(aliveAfterDestroyCall) << "the object stays usable for the rest of the frame";
    EXPECT_TRUE(seenDuringFrame == none);
    EXPECT_EQ(world.find("Tractor"), nullptr);
}

TEST_F(DestroyTest, EveryHandleBeneathTheDestroyedObjectBecomesNone) {
    Handle<SceneObject> tractorH = tractor.handle();
    Handle<SceneObject> trailerH = trailer.handle();
    Handle<Probe> trailerProbeH = trailerProbe;
    Handle<Component> trailerTransformH = trailer.transform();
    Handle<Probe> barnProbeH = barnProbe;
    std::size_t before = world.objectCount();

    world.destroy(tractor);
    // Requesting destruction leaves even the child's handle alive; the frame run next is what
    // clears it.
    EXPECT_TRUE(trailerH.alive()) << "nothing goes before the end of the frame";
    run(1);

    EXPECT_TRUE(tractorH == none);
    EXPECT_TRUE(trailerH == none);
    EXPECT_TRUE(trailerProbeH == none);
    EXPECT_TRUE(trailerTransformH == none);
    EXPECT_EQ(trailerH.get(), nullptr);
    EXPECT_FALSE(trailerProbeH);
    EXPECT_TRUE(barnProbeH.alive());
    // Two objects go, tractor and trailer; their probes and transforms are components and do not
    // count.
    EXPECT_EQ(world.objectCount(), before - 2);
}

TEST_F(DestroyTest, DestructionDisablesThenDestroysEveryBehaviourBeneath) {
    world.destroy(tractor);
    run(1);
    // Probes journal under their object's name, so the order can be checked per object, for the
    // root and for its child alike.
    EXPECT_LT(journalIndex("Tractor.disable"), journalIndex("Tractor.destroy"));
    EXPECT_LT(journalIndex("Trailer.disable"), journalIndex("Trailer.destroy"));
    EXPECT_EQ(journalCount("Trailer.destroy"), 1);
    EXPECT_EQ(journalCount("Barn.destroy"), 0);
}

TEST_F(DestroyTest, AnInactiveObjectIsDestroyedWithoutASecondDisable) {
    // Deactivating journals the one disable at once, so destruction has to add a destroy entry and
    // nothing more.
    tractor.setActive(false);
    world.destroy(tractor);
    run(1);
    EXPECT_EQ(journalCount("Tractor.disable"), 1);
    EXPECT_EQ(journalCount("Tractor.destroy"), 1);
}

TEST_F(DestroyTest, DestroyingAComponentKeepsItsObject) {
    Handle<Probe> h = trailerProbe;
    world.destroy(trailerProbe);
    // Lookup drops the component as soon as destruction is requested, before the frame has run.
    EXPECT_EQ(trailer.getComponent<Probe>(), nullptr) << "a component being destroyed is not found";
    run(1);
    EXPECT_TRUE(h == none);
    EXPECT_TRUE(trailer.handle().alive());
    EXPECT_EQ(journalCount("Trailer.destroy"), 1);
}

TEST_F(DestroyTest, ATransformCannotBeDestroyedAlone) {
    // The request is refused and reported as a tree edit error, and the transform outlives the
    // frame.
    world.destroy(trailer.transform());
    run(1);
    EXPECT_TRUE(Handle<Component>(trailer.transform()).alive());
    EXPECT_EQ(errorsWithCode(errc::kTreeEdit), 1);
}

TEST_F(DestroyTest, HandlesCompareByTheLiveTargetTheyReach) {
    Handle<SceneObject> a = tractor.handle(), sameA = tractor.handle();
    Handle<SceneObject> b = barn.handle();
    Handle<SceneObject> unset;
    // Converting to a handle of the base type must still reach the same probe.
    Handle<Component> asBase = Handle<Probe>(tractorProbe);
    EXPECT_TRUE(a == sameA);
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(unset == none);
    EXPECT_TRUE(unset == nullptr);
    EXPECT_EQ(asBase.get(), &tractorProbe);

    world.destroy(tractor);
    world.destroy(barn);
    run(1);
    // Before destruction a and b differed; equality follows what the handles reach now, not what
    // they were made from.
    EXPECT_TRUE(a == b) << "two handles to destroyed objects are both none";
    EXPECT_TRUE(a == unset);
}

TEST_F(DestroyTest, UsingANoneHandleThrowsInsteadOfCrashing) {
    Handle<SceneObject> h = trailer.handle();
    world.destroy(trailer);
    run(1);
    // A try block is used so that the error's code can be checked as well as its type.
    try {
        h->name();
        ADD_FAILURE() << "expected a SceneError";
    } catch (const SceneError& e) {
        EXPECT_EQ(e.code(), errc::kNoneReference);
    }
}

TEST_F(DestroyTest, AStaleHandleNeverReachesAnObjectMadeLater) {
    Handle<SceneObject> old = trailer.handle();
    Handle<Probe> oldProbe = trailerProbe;
    world.destroy(trailer);
    run(1);
    // Fifty new probed objects give any storage the trailer left behind a chance to be taken
    // again; the old handles must still reach nothing.
    for (int i = 0; i < 50; ++i) probeOn(make("Crate" + std::to_string(i)));
    EXPECT_EQ(old.get(), nullptr);
    EXPECT_EQ(oldProbe.get(), nullptr);
}

TEST_F(DestroyTest, OnDestroyMayDestroyWhatLiesBeneathOrBeside) {
    SceneObject& hitch = make("Hitch", &trailer);
    Probe& hitchProbe = probeOn(hitch);
    // The trailer is already awake, but an object built in code still needs its own wake; the
    // probe added to the trailer below does not.
    world.wake(hitch);
    Probe& spare = probeOn(trailer);
    // The trailer's first behaviour tears down its child and a sibling behaviour as it goes.
    trailerProbe.whenDestroy = [&](Probe& self) {
        self.world().destroy(hitch);
        self.world().destroy(spare);
    };
    // The hitch is now requested three ways: beneath the tractor, by the trailer's hook and by its
    // own. One destroy entry shows the repeats are absorbed.
    hitchProbe.whenDestroy = [&](Probe& self) { self.world().destroy(self.object()); };
    Handle<SceneObject> hitchH = hitch.handle();

    world.destroy(tractor);
    // The second frame gives requests made during the teardown another frame end to be handled in.
    run(2);

    EXPECT_TRUE(hitchH == none);
    EXPECT_EQ(journalCount("Hitch.destroy"), 1);
    // Two entries are expected because trailerProbe and spare both journal under the trailer's
    // name.
    EXPECT_EQ(journalCount("Trailer.destroy"), 2);
    EXPECT_TRUE(barn.handle().alive());
}

}  // namespace
}  // namespace furrow::test
