// The type registry: fields, properties and operations by name; calling operations with checked
// arguments; reading and writing members; static instances; Value equality.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/core/core_fixture.h"

namespace furrow::test {
namespace {

using ::testing::HasSubstr;

class RegistryTest : public CoreTest {
protected:
    // The members below are initialised before this body runs, so the probe is already on the
    // tractor when it wakes.
    RegistryTest() { world.wake(tractor); }
    SceneObject& tractor = make("Tractor");
    Probe& probe = probeOn(tractor);
    // Dereferenced at once, so "TestProbe" must be registered before the fixture's members are
    // built.
    const TypeInfo& probeType = *registry().find("TestProbe");
};

TEST_F(RegistryTest, MembersAndOperationsAreFoundByNameWithTheirKinds) {
    EXPECT_EQ(registry().find(typeid(Probe)), &probeType);
    EXPECT_EQ(probe.type(), &probeType);
    // The registered name differs from the C++ class name Probe, so it cannot have been taken from
    // the class itself.
    EXPECT_EQ(probe.typeName(), "TestProbe");

    struct FieldCase {
        const char* name;
        Kind kind;
    };
    for (FieldCase c : {FieldCase{"speed", Kind::Float},
                        {"level", Kind::Int},
                        {"title", Kind::Text},
                        {"flag", Kind::Bool}}) {
        SCOPED_TRACE(c.name);
        // Stops the test on a missing field, since the next line reads through the pointer.
        ASSERT_NE(probeType.field(c.name), nullptr);
        EXPECT_EQ(probeType.field(c.name)->type.kind, c.kind);
    }
    struct OpCase {
        const char* name;
        Kind arg;
    };
    for (OpCase c : {OpCase{"Ping", Kind::None},
                     {"SetLevel", Kind::Int},
                     {"SetSpeed", Kind::Float},
                     {"Rename", Kind::Text},
                     {"SetFlag", Kind::Bool},
                     {"CountFrames", Kind::None}}) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(probeType.operation(c.name), nullptr);
        EXPECT_EQ(probeType.operation(c.name)->arg, c.arg);
    }
    ASSERT_NE(probeType.property("label"), nullptr);
    // A property without a setter is how the entry marks a member as read-only; writeMember must
    // refuse it, as a later test checks.
    EXPECT_FALSE(probeType.property("label")->set) << "label is read-only";
    EXPECT_EQ(probeType.field("Speed"), nullptr) << "names are exact";
    EXPECT_EQ(probeType.operation("ping"), nullptr);
    EXPECT_EQ(registry().find("NoSuchType"), nullptr);

    const TypeInfo& linksType = *registry().find("TestLinks");
    EXPECT_EQ(linksType.field("inside")->type.kind, Kind::Object);
    EXPECT_EQ(linksType.field("probe")->type.kind, Kind::Component);
    EXPECT_EQ(linksType.field("probe")->type.typeName(), "TestProbe");
    EXPECT_EQ(linksType.field("list")->type.kind, Kind::List);
    // A list has the kind List and describes its entries through a nested type, so checking a
    // handle inside a list means going one level down.
    EXPECT_EQ(linksType.field("list")->type.element->kind, Kind::Object);
    EXPECT_EQ(linksType.field("onClick")->type.kind, Kind::Event);
}

TEST_F(RegistryTest, CallOperationPassesTheArgumentToTheMethod) {
    callOperation(probe, "Ping");
    EXPECT_EQ(probe.pings, 1);
    callOperation(probe, "SetLevel", 7);
    EXPECT_EQ(probe.level, 7);
    // A float is accepted for an int when it has no fraction. Level stands at 7 from the call
    // before, so a call that did nothing would be seen.
    callOperation(probe, "SetLevel", 4.0);
    EXPECT_EQ(probe.level, 4) << "a whole number given as a float is an int";
    // The other direction widens the int 3 to 3.0f.
    callOperation(probe, "SetSpeed", 3);
    EXPECT_FLOAT_EQ(probe.speed, 3.0f);
    callOperation(probe, "SetSpeed", 2.5);
    EXPECT_FLOAT_EQ(probe.speed, 2.5f);
    callOperation(probe, "Rename", "Red");
    EXPECT_EQ(probe.title, "Red");
    callOperation(probe, "SetFlag", true);
    EXPECT_TRUE(probe.flag);
}

TEST_F(RegistryTest, CallOperationRefusesAWrongNameOrArgumentAndNamesTheObjectAndMethod) {
    struct Case {
        const char* method;
        Value arg;
        const char* code;
    };
    // The cases fall into unknown names, a missing or surplus argument, a wrong kind, and numbers
    // an int cannot hold. For the last, 7.5 has a fraction, 1e300 and 1 << 40 are too large, and
    // NaN is not a number at all. Cut to 32 bits, 1 << 40 would become 0, which equals the
    // starting level, so the error is the one sign that it was refused.
    const Case cases[] = {
        {"Pong", {}, errc::kUnknownMethod},
        {"ping", {}, errc::kUnknownMethod},
        {"speed", 1, errc::kUnknownMethod},  // a field is not an operation
        {"Ping", 3, errc::kBadArgument},
        {"SetLevel", {}, errc::kBadArgument},
        {"SetLevel", "seven", errc::kBadArgument},
        {"SetLevel", 7.5, errc::kBadArgument},
        {"SetLevel", true, errc::kBadArgument},
        {"SetLevel", 1e300, errc::kBadArgument},
        {"SetLevel", std::nan(""), errc::kBadArgument},
        {"SetLevel", std::int64_t{1} << 40, errc::kBadArgument},
        {"SetSpeed", "fast", errc::kBadArgument},
        {"Rename", 5, errc::kBadArgument},
        {"SetFlag", 1, errc::kBadArgument},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + "(" + c.arg.describe() + ")");
        try {
            callOperation(probe, c.method, c.arg);
            ADD_FAILURE() << "expected a SceneError";
        } catch (const SceneError& e) {
            EXPECT_EQ(e.code(), c.code);
            EXPECT_THAT(e.what(), HasSubstr("/Tractor"));
            // The method name is expected for unknown methods as well, so the message must repeat
            // the name as the caller gave it.
            EXPECT_THAT(e.what(), HasSubstr(c.method));
        }
    }
    // Checked once after all the cases: a refusal must come before the method runs, so the members
    // still hold their starting values.
    EXPECT_EQ(probe.pings, 0);
    EXPECT_EQ(probe.level, 0);
    EXPECT_EQ(probe.title, "");
    EXPECT_FALSE(probe.flag);
}

TEST_F(RegistryTest, MembersAreReadAndWrittenByName) {
    probe.speed = 1.5f;
    probe.title = "blue";
    // 1.5 is exact in binary, so reading the float back as a wider number loses nothing and
    // compares equal.
    EXPECT_TRUE(readMember(probe, "speed") == Value(1.5));
    // The text joins the object's name and the probe's title, so it is worked out on reading and
    // not stored under that name.
    EXPECT_TRUE(readMember(probe, "label") == Value("Tractor:blue")) << "a property";

    writeMember(probe, "level", 12);
    EXPECT_EQ(probe.level, 12);
    // The property is twice the level: 12 reads as 24, and writing 10 sets the level to 5. The
    // write has to go through the setter, because no member holds the doubled number.
    EXPECT_TRUE(readMember(probe, "doubleLevel") == Value(24));
    writeMember(probe, "doubleLevel", 10);
    EXPECT_EQ(probe.level, 5);
    writeMember(probe, "title", "green");
    EXPECT_EQ(probe.title, "green");
}

TEST_F(RegistryTest, AMemberThatDoesNotExistOrDoesNotFitIsRefused) {
    struct Case {
        const char* name;
        Value value;
    };
    // NaN compares false with any bound, so a range check that asks whether the value is below the
    // minimum or above the maximum would let it through. It needs its own case.
    const double huge = 1e300, nan = std::nan("");
    // An unknown name, the read-only label and values that do not fit share one error code. 3e9 is
    // a whole number, so the fraction check passes it and the limit of 2147483647 has to stop it.
    const Case cases[] = {
        {"nothing", 1},  {"label", "x"},    {"level", "many"},
        {"level", 2.5},  {"level", 3e9},    {"level", std::int64_t{1} << 40},
        {"level", huge}, {"level", -huge},  {"level", nan},
        {"flag", 1},     {"speed", "fast"}, {"title", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " = " + c.value.describe());
        try {
            writeMember(probe, c.name, c.value);
            ADD_FAILURE() << "expected a SceneError";
        } catch (const SceneError& e) {
            EXPECT_EQ(e.code(), errc::kBadValue);
        }
    }
    // The refused writes must leave the members as they were, with no clamped or truncated number
    // stored.
    EXPECT_EQ(probe.level, 0);
    EXPECT_EQ(probe.title, "");
    try {
        readMember(probe, "nothing");
        ADD_FAILURE() << "expected a SceneError";
    } catch (const SceneError& e) {
        EXPECT_EQ(e.code(), errc::kBadValue);
        EXPECT_THAT(e.what(), HasSubstr("/Tractor"));
    }
}

TEST_F(RegistryTest, ReferenceFieldsReadAsReferencesAndAcceptAnObjectCarryingTheComponent) {
    SceneObject& cart = make("Cart");
    // The cart gets Links but no probe, which makes it a valid entry for the object list and an
    // invalid target for the probe field.
    Links& links = cart.addComponent<Links>();
    links.inside = tractor.handle();

    EXPECT_TRUE(readMember(links, "inside") == Value(ObjectRef{tractor.id()}));
    // The value names an object while the field holds a component, so the write has to look up the
    // probe on that object. The tractor carries one, and the handle then reaches exactly that
    // instance.
    writeMember(links, "probe", Value(ObjectRef{tractor.id()}));
    EXPECT_EQ(links.probe.get(), &probe);
    // An empty value becomes a none entry and keeps its place, so the list has two entries and not
    // one.
    writeMember(links, "list", ValueList{ObjectRef{cart.id()}, Value()});
    ASSERT_EQ(links.list.size(), 2u);
    EXPECT_EQ(links.list[0].get(), &cart);
    EXPECT_TRUE(links.list[1] == none);
    try {
        writeMember(links, "probe", Value(ObjectRef{cart.id()}));
        ADD_FAILURE() << "the cart carries no probe";
    } catch (const SceneError& e) {
        EXPECT_EQ(e.code(), errc::kBadValue);
        EXPECT_THAT(e.what(), HasSubstr("/Cart"));
    }
}

TEST_F(RegistryTest, AStaticInstanceIsRegisteredOnlyWhileItsObjectLives) {
    const TypeInfo& keeperType = *registry().find("TestKeeper");
    // Makes sure that the type offers an instance function before it is called below.
    ASSERT_TRUE(keeperType.instance);
    SceneObject& o = make("Keeper");
    Keeper& keeper = o.addComponent<Keeper>();
    world.wake(o);
    // Read once the object has been woken; the test makes no claim about the time between adding
    // the component and waking it.
    EXPECT_EQ(keeperType.instance(), &keeper);

    world.destroy(o);
    run(1);
    // The function is called again here rather than its earlier result reused, and the reference
    // keeper is not touched after the object is destroyed. Both the registry's view and the static
    // handle must report that nothing is left.
    EXPECT_EQ(keeperType.instance(), nullptr);
    EXPECT_TRUE(Keeper::instance == none);
}

// ---- values ----

TEST_F(RegistryTest, ValuesCompareNumbersByValueAndReferencesByWhatTheyReach) {
    struct Case {
        const char* name;
        Value a, b;
        bool equal;
    };
    // Numbers compare across int and float, and lists and records carry that rule down to their
    // entries: 1 equals 1.0 inside them too. Bool, text and none stay apart from numbers, so true
    // is not 1 and none is not 0. 0.25 is exact as a float and as a double, which keeps that case
    // free of rounding.
    const Case cases[] = {
        {"int and float", 100, 100.0, true},
        {"int and fraction", 100, 100.5, false},
        {"float and float", 0.25, 0.25f, true},
        {"text is not a number", "100", 100, false},
        {"bool is not a number", true, 1, false},
        {"none and none", {}, {}, true},
        {"none and zero", {}, 0, false},
        {"none and empty text", {}, "", false},
        {"lists by element", ValueList{1, 2.0}, ValueList{1.0, 2}, true},
        {"lists of other length", ValueList{1}, ValueList{1, 1}, false},
        {"records by field", ValueRecord{{"a", 1}}, ValueRecord{{"a", 1.0}}, true},
        {"records by field name", ValueRecord{{"a", 1}}, ValueRecord{{"b", 1}}, false},
        {"vectors", glm::vec3(1, 2, 3), glm::vec3(1, 2, 3), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a == c.b, c.equal);
        // Both orders are tried because a comparison that branches on the left operand's kind
        // could answer differently when the sides are swapped.
        EXPECT_EQ(c.b == c.a, c.equal);
    }

    SceneObject& crate = make("Crate");
    Probe& crateProbe = probeOn(crate);
    // The ids are copied into the values while the crate exists, so nothing after destroy has to
    // read through the crate's references.
    Value objectRef = ObjectRef{crate.id()};
    Value componentRef = ComponentRef{crateProbe.id()};
    EXPECT_FALSE(objectRef == Value());
    EXPECT_FALSE(componentRef == Value());
    EXPECT_TRUE(objectRef == Value(ObjectRef{crate.id()}));
    EXPECT_FALSE(objectRef == Value(ObjectRef{tractor.id()}));

    world.destroy(crate);
    run(1);
    // The value itself has not changed since it compared unequal to none above; the crate has
    // gone. Equality therefore depends on what the id reaches at the moment of comparing, and a
    // result must not be kept across a destroy.
    EXPECT_TRUE(objectRef == Value()) << "a reference to a destroyed object equals none";
    EXPECT_TRUE(Value() == objectRef);
    EXPECT_TRUE(componentRef == Value());
    // The ids differ, yet neither reaches an object, so the two are equal in the same way that
    // both equal none.
    EXPECT_TRUE(objectRef == Value(ObjectRef{0}));
}

}  // namespace
}  // namespace furrow::test
