// Types that bind themselves: FURROW_FIELDS and FURROW_OPS name each member once and the registry
// entry carries that name and reaches that member; an explicit .field keeps a scene name of its
// own; FURROW_REQUIRED reports each kind of unset field by its name and code; FURROW_REGISTER
// registers under the type's own name, a type with nothing to bind included.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace furrow::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// This type holds no data. AssetRef takes it as a parameter, and its kAssetKind string is what the
// registered field reports as assetKind.
struct AlarmAsset {
    static constexpr const char* kAssetKind = "audio";
};

// A record: a load of bales as a silo's last delivery.
struct BaleLoad {
    float weightKg = 0.0f;
    int bales = 0;
    std::string crop;

    static void bind(TypeBuilder<BaleLoad>& type) {
        // There is no dot after type because the macro's expansion supplies the rest of the
        // expression. The order of the names here is the order in which the entry lists its
        // fields.
        type FURROW_FIELDS(BaleLoad, weightKg, bales, crop);
    }
};

// The bound members cover the different kinds a field can have: numbers, text, an object handle, a
// component handle, a list of handles, an asset and a nested record. Each operation takes one
// argument or none, and the registered argument kind follows from the method's signature.
class Silo : public Behaviour {
public:
    float fillLevel = 0.0f;
    int capacity = 0;
    std::string label;
    Handle<SceneObject> hatch;
    Handle<Silo> neighbour;
    std::vector<Handle<SceneObject>> chutes;
    AssetRef<AlarmAsset> alarm;
    BaleLoad lastLoad;
    float door_ = 0.0f;  // scenes call it "doorAngle"

    // Counts calls to Open so that a test can see the operation arrive. It is left out of bind on
    // purpose of the lookup test, which expects no field of this name.
    int opened = 0;
    void Open() { ++opened; }
    void Fill(float level) { fillLevel = level; }
    void Rename(std::string name) { label = std::move(name); }

    static void bind(TypeBuilder<Silo>& type) {
        type FURROW_FIELDS(Silo, fillLevel, capacity, label, hatch, neighbour, chutes, alarm,
                           lastLoad);
        // Coming after FURROW_FIELDS, this entry is the last one in the field list; moving it
        // changes the order the tests compare.
        type.field("doorAngle", &Silo::door_);
        type FURROW_OPS(Silo, Open, Fill, Rename);
        // Listing a member here adds a check to the type's needs, apart from its registration as a
        // field. The five names cover an object, a component, a list, text and an asset, which are
        // the kinds the parameterised cases unset.
        type FURROW_REQUIRED(Silo, hatch, neighbour, chutes, label, alarm);
    }
};

// Nothing to bind: no fields, no operations.
class Scarecrow : public Behaviour {};

std::vector<std::string> fieldNames(const TypeInfo& type) {
    std::vector<std::string> names;
    for (const FieldInfo& f : type.fields) names.push_back(f.name);
    return names;
}

class RegistryBindTest : public ::testing::Test {
protected:
    // Runs before the first test of a suite, ahead of any fixture object, so the lookup that
    // initialises siloType finds its entry. RequiredFieldTest inherits this function and is a
    // suite of its own, so registration runs again there and has to stand being repeated.
    static void SetUpTestSuite(){FURROW_REGISTER(registry(), BaleLoad, Silo, Scarecrow)}

    // Fills in all five required members, so a test starts from a complete silo and can then open
    // a single gap. The second silo exists so that neighbour has a component to point at.
    RegistryBindTest() {
        SceneObject& other = world.createObject("OtherSilo");
        silo.hatch = world.createObject("Hatch").handle();
        silo.neighbour = &other.addComponent<Silo>();
        silo.chutes = {world.createObject("ChuteA").handle(),
                       world.createObject("ChuteB").handle()};
        silo.label = "North silo";
        silo.alarm.path = "sounds/alarm.wav";
    }

    // What the validator would report for the silo's scene needs.
    std::vector<NeedIssue> needsOf(const Component& c) const {
        Needs n;
        // The checks append to the same Needs object, so the result gathers the issues of all
        // required fields; a complete component leaves it empty.
        for (const auto& check : c.type()->needs) check(c, n);
        return n.issues;
    }

    // Must stay declared before silo, whose initialiser creates its object in this world.
    World world;
    Silo& silo = world.createObject("Silo").addComponent<Silo>();
    // The lookup result is dereferenced at once, so "Silo" must be registered before a fixture is
    // built.
    const TypeInfo& siloType = *registry().find("Silo");
};

TEST_F(RegistryBindTest, EachNamedMemberIsRegisteredUnderItsOwnNameInOrder) {
    // Looking up by C++ type and by name must give the same entry, not two equal ones, hence the
    // comparison of addresses.
    EXPECT_EQ(registry().find(typeid(Silo)), &siloType);
    EXPECT_THAT(fieldNames(siloType),
                ElementsAre("fillLevel", "capacity", "label", "hatch", "neighbour", "chutes",
                            "alarm", "lastLoad", "doorAngle"));
    // Name and argument kind are compared as pairs, so a right name joined to another method's
    // signature fails.
    std::vector<std::pair<std::string, Kind>> ops;
    for (const OperationInfo& o : siloType.operations) ops.emplace_back(o.name, o.arg);
    EXPECT_THAT(ops, ElementsAre(std::pair{std::string("Open"), Kind::None},
                                 std::pair{std::string("Fill"), Kind::Float},
                                 std::pair{std::string("Rename"), Kind::Text}));
    EXPECT_EQ(siloType.field("neighbour")->type.typeName(), "Silo");
    EXPECT_EQ(siloType.field("alarm")->type.assetKind, "audio");
    EXPECT_EQ(siloType.field("lastLoad")->type.typeName(), "BaleLoad");

    const TypeInfo* record = registry().find("BaleLoad");
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->isRecord);
    EXPECT_THAT(fieldNames(*record), ElementsAre("weightKg", "bales", "crop"));
}

TEST_F(RegistryBindTest, EachNameReachesTheMemberItNames) {
    // A name paired with the wrong member would write one member through another's name.
    struct Case {
        const char* name;
        Value value;
        std::function<bool(const Silo&)> landed;
    };
    // Each value differs from what the constructor or the member defaults left, so a write that
    // lands nowhere fails too. The numbers 0.75, 90 and 350 are exact in a float, which makes
    // plain == sound in the checks. The record for lastLoad gives two of its three fields and
    // leaves out crop.
    const std::vector<Case> cases{
        {"fillLevel", 0.75, [](const Silo& s) { return s.fillLevel == 0.75f; }},
        {"capacity", 40, [](const Silo& s) { return s.capacity == 40; }},
        {"label", "South silo", [](const Silo& s) { return s.label == "South silo"; }},
        {"alarm", "sounds/horn.wav",
         [](const Silo& s) { return s.alarm.path == "sounds/horn.wav"; }},
        {"doorAngle", 90.0, [](const Silo& s) { return s.door_ == 90.0f; }},
        {"lastLoad", ValueRecord{{"weightKg", Value(350.0)}, {"bales", Value(12)}},
         [](const Silo& s) { return s.lastLoad.weightKg == 350.0f && s.lastLoad.bales == 12; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeMember(silo, c.name, c.value);
        EXPECT_TRUE(c.landed(silo));
    }

    // The arguments differ from the values written by the loop: fillLevel goes from 0.75 to 0.5
    // and label from "South silo" to "East silo". The operations must therefore have run
    // themselves.
    callOperation(silo, "Open");
    callOperation(silo, "Fill", 0.5);
    callOperation(silo, "Rename", "East silo");
    EXPECT_EQ(silo.opened, 1);
    EXPECT_FLOAT_EQ(silo.fillLevel, 0.5f);
    EXPECT_EQ(silo.label, "East silo");
}

TEST_F(RegistryBindTest, AnExplicitSceneNameIsKeptAndTheMemberNameIsNotRegistered) {
    EXPECT_NE(siloType.field("doorAngle"), nullptr);
    EXPECT_EQ(siloType.field("door_"), nullptr);
    EXPECT_EQ(siloType.field("opened"), nullptr) << "only named members are fields";
}

TEST_F(RegistryBindTest, ATypeWithNothingToBindIsRegisteredUnderItsName) {
    const TypeInfo* type = registry().find("Scarecrow");
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->cppType, std::type_index(typeid(Scarecrow)));
    EXPECT_FALSE(type->isRecord);
    EXPECT_THAT(type->fields, IsEmpty());
    EXPECT_THAT(type->operations, IsEmpty());
    EXPECT_THAT(type->needs, IsEmpty());
    // The assertion stops the test before an empty create is called on the next line.
    ASSERT_TRUE(type->create);
    // The new component lives until the end of this statement, so the pointer is compared with
    // null and not kept. The cast proves that the factory builds a Scarecrow and not just some
    // component.
    EXPECT_NE(dynamic_cast<Scarecrow*>(type->create().get()), nullptr);
}

TEST_F(RegistryBindTest, AFullyWiredSiloNeedsNothing) {
    // This is the baseline for the parameterised cases below: they expect exactly one issue, which
    // means something only if the untouched silo has none.
    EXPECT_THAT(needsOf(silo), IsEmpty());
}

// One required field left unset at a time: the validator names that field with the code of its
// kind.
struct RequiredCase {
    // Also becomes the test's name suffix, so it must be unique among the cases and made of
    // letters, digits or underscores.
    const char* label;
    std::function<void(Silo&)> unset;
    const char* field;
    const char* code;
};

class RequiredFieldTest : public RegistryBindTest,
                          public ::testing::WithParamInterface<RequiredCase> {};

TEST_P(RequiredFieldTest, TheGapIsReportedByFieldNameAndCode) {
    // Each case gets a fresh fixture, so what one case unsets does not carry over to the next.
    GetParam().unset(silo);
    std::vector<NeedIssue> issues = needsOf(silo);
    // Asserted, not merely expected, because the lines below index the first issue. The exact
    // count also shows that the other four requirements stay quiet.
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(issues[0].field, GetParam().field);
    EXPECT_EQ(issues[0].code, GetParam().code);
    EXPECT_FALSE(issues[0].expected.empty());
}

// The two list cases differ in code and in name: an empty list is reported as "chutes" lacking
// entries, while a none at position 1 is reported as a missing reference named "chutes[1]". Text
// and assets count as unset when their string is empty.
INSTANTIATE_TEST_SUITE_P(
    EachKind, RequiredFieldTest,
    ::testing::Values(
        RequiredCase{"Object", [](Silo& s) { s.hatch = none; }, "hatch", "scene.need-reference"},
        RequiredCase{"Component", [](Silo& s) { s.neighbour = none; }, "neighbour",
                     "scene.need-reference"},
        RequiredCase{"EmptyList", [](Silo& s) { s.chutes.clear(); }, "chutes",
                     "scene.need-entries"},
        RequiredCase{"ListWithANoneEntry", [](Silo& s) { s.chutes[1] = none; }, "chutes[1]",
                     "scene.need-reference"},
        RequiredCase{"Text", [](Silo& s) { s.label.clear(); }, "label", "scene.need-value"},
        RequiredCase{"Asset", [](Silo& s) { s.alarm.path.clear(); }, "alarm", "scene.need-value"}),
    [](const ::testing::TestParamInfo<RequiredCase>& info) { return info.param.label; });

}  // namespace
}  // namespace furrow::test
