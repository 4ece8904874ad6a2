// The validator and the loader against small broken files: each problem has its stable code, the
// JSON pointer of the broken piece and the object it belongs to; the loader reports the same code
// to the World and goes on.
#include "engine/data/validator.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/world.h"
#include "engine/data/scene_loader.h"
#include "tests/engine/data/data_test_support.h"

namespace furrow::test {
namespace {

// One row of the table behind both parameterized tests: the files to put on disk, and the single
// diagnostic they must produce. The validator test compares code, file, pointer and object path;
// the loader test looks only at the code.
struct BrokenCase {
    // Serves as the last part of the test's name and as the printed form of the case, so it has to
    // be a legal gtest name.
    const char* name;
    // Each pair is a path relative to the assets folder and the whole text of the file. The path
    // may climb out: PrefabClimbingOut uses "../outside.json" to place a real file beside the
    // folder, so its absence cannot be what gets reported.
    std::vector<std::pair<std::string, std::string>> files;  // extra files: prefabs, ...
    // The complete file text. Cases about the outer shape (NotJson, WrongFormat, UnknownTopKey)
    // spell it out by hand; the others wrap their objects with sceneText.
    std::string scene;                                       // scenes/broken.json
    std::string code;
    // Shown paths begin with "assets/", unlike the keys in files: SceneFileAsPrefab writes
    // "scenes/other.json" and expects "assets/scenes/other.json".
    std::string file;  // as shown; "" = the scene
    // Counted inside the file that holds the mistake, so it starts with /objects in a scene and
    // /root in a prefab. A key that is absent has no place of its own: the pointer then names the
    // JSON object that lacks it, as in ComponentWithoutType with "/objects/0/components/0".
    std::string pointer;
    // The object's path by names in the built scene, not its place in the JSON. It is empty where
    // no object can be named, as when the file does not parse, the name is missing or the prefab
    // cannot be found.
    std::string objectPath;
};

// gtest prints the parameter of a failing case through this operator and would otherwise dump the
// raw bytes of the struct. It is found by argument-dependent lookup, so it has to stay in the
// namespace of BrokenCase.
std::ostream& operator<<(std::ostream& os, const BrokenCase& c) {
    return os << c.name;
}

// n copies of an item, comma-separated.
std::string repeated(const std::string& item, int n) {
    std::string out;
    // The separator goes before every item but the first. A comma at the end would make the text
    // invalid JSON, and the size case would then meet a parse error instead of the limit it is
    // about.
    for (int i = 0; i < n; ++i) out += (i ? ", " : "") + item;
    return out;
}

// A prefab without mistakes, shared by the override cases: since they demand exactly one
// diagnostic, a flaw in here would fail them all. Its own reference starts at the prefab's root,
// "/Truck/Body". It must be defined above kBrokenCases, which copies it during static
// initialization, and that runs in order of definition within a file.
const std::string kTruck = prefabText(
    R"({"name": "Truck", "components": [{"type": "Switchboard", "target": "/Truck/Body"}],
        "children": [{"name": "Body", "components": [{"type": "Gauge"}],
                      "children": [{"name": "Wheel"}]}]})");

// Each row may cause one diagnostic only, so everything around the mistake has to be valid. Limits
// are probed right past their edge: 65 Gauges on one object are reported at "/components/64", the
// zero-based index of the 65th, so 64 still pass. MoreOfAKindThanItsBudget places Beacons on A
// (one), B (two), C and D: the fourth, on C, is reported, and the fifth on D adds nothing. When
// adding a row, use types known to registerTestTypes and a name not yet taken.
const std::vector<BrokenCase> kBrokenCases = {
    {"NotJson", {}, R"({"format": "furrow-scene/1", "objects": [})", "data.parse", "", "", ""},
    {"WrongFormat",
     {},
     R"({"format": "furrow-scene/9", "objects": []})",
     "data.bad-format",
     "",
     "/format",
     ""},
    {"UnknownTopKey",
     {},
     R"({"format": "furrow-scene/1", "objects": [], "extra": 1})",
     "data.unknown-field",
     "",
     "/extra",
     ""},
    {"ObjectWithoutName",
     {},
     sceneText(R"({"tag": "Player"})"),
     "data.missing-field",
     "",
     "/objects/0",
     ""},
    {"ObjectNotAnObject", {}, sceneText(R"(3)"), "data.bad-kind", "", "/objects/0", ""},
    {"MisspelledObjectKey",
     {},
     sceneText(R"({"name": "A", "postion": [0, 0, 0]})"),
     "data.unknown-field",
     "",
     "/objects/0/postion",
     "/A"},
    {"RepeatedKey",
     {},
     sceneText(R"({"name": "A", "name": "B"})"),
     "data.duplicate-key",
     "",
     "/objects/0/name",
     ""},
    {"PositionOfTwoNumbers",
     {},
     sceneText(R"({"name": "A", "position": [0, 0]})"),
     "data.bad-kind",
     "",
     "/objects/0/position",
     "/A"},
    {"ActiveAsText",
     {},
     sceneText(R"({"name": "A", "active": "yes"})"),
     "data.bad-kind",
     "",
     "/objects/0/active",
     "/A"},
    {"UndeclaredTag",
     {},
     sceneText(R"({"name": "A", "children": [{"name": "B", "tag": "Enemy"}]})"),
     "data.unknown-tag",
     "",
     "/objects/0/children/0/tag",
     "/A/B"},
    {"LayerAbove31",
     {},
     sceneText(R"({"name": "A", "layer": 32})"),
     "data.bad-layer",
     "",
     "/objects/0/layer",
     "/A"},
    {"NegativeLayer",
     {},
     sceneText(R"({"name": "A", "layer": -1})"),
     "data.bad-layer",
     "",
     "/objects/0/layer",
     "/A"},
    {"FractionalLayer",
     {},
     sceneText(R"({"name": "A", "layer": 1.5})"),
     "data.bad-kind",
     "",
     "/objects/0/layer",
     "/A"},
    {"ComponentsNotAList",
     {},
     sceneText(R"({"name": "A", "components": {"type": "Gauge"}})"),
     "data.bad-kind",
     "",
     "/objects/0/components",
     "/A"},
    {"ComponentWithoutType",
     {},
     sceneText(R"({"name": "A", "components": [{"level": 1}]})"),
     "data.missing-field",
     "",
     "/objects/0/components/0",
     "/A"},
    {"UnknownType",
     {},
     sceneText(R"({"name": "A", "components": [{"type": "Gaueg"}]})"),
     "data.unknown-type",
     "",
     "/objects/0/components/0",
     "/A"},
    {"RecordAsComponent",
     {},
     sceneText(R"({"name": "A", "components": [{"type": "Wave"}]})"),
     "data.not-a-component",
     "",
     "/objects/0/components/0",
     "/A"},
    {"TransformAsComponent",
     {},
     sceneText(R"({"name": "A", "components": [{"type": "Transform"}]})"),
     "data.not-a-component",
     "",
     "/objects/0/components/0",
     "/A"},
    {"UnknownField",
     {},
     sceneText(R"({"name": "A", "components": [{"type": "Gauge", "lvl": 1}]})"),
     "data.unknown-field",
     "",
     "/objects/0/components/0/lvl",
     "/A"},
    {"PropertyIsNoField",
     {},
     sceneText(R"({"name": "A", "components": [{"type": "Switchboard", "presses": 1}]})"),
     "data.unknown-field",
     "",
     "/objects/0/components/0/presses",
     "/A"},
    {"NumberGivenText",
     {},
     sceneText(R"({"name": "A", "components": [{"type": "Gauge", "level": "heavy"}]})"),
     "data.bad-kind",
     "",
     "/objects/0/components/0/level",
     "/A"},
    {"IntGivenFraction",
     {},
     sceneText(R"({"name": "A", "components": [{"type": "Switchboard", "count": 1.5}]})"),
     "data.bad-kind",
     "",
     "/objects/0/components/0/count",
     "/A"},
    {"IntOutOfRange",
     {},
     sceneText(R"({"name": "A", "components": [{"type": "Switchboard", "count": 3000000000}]})"),
     "data.bad-kind",
     "",
     "/objects/0/components/0/count",
     "/A"},
    {"BoolGivenNumber",
     {},
     sceneText(R"({"name": "A", "components": [{"type": "Switchboard", "flag": 1}]})"),
     "data.bad-kind",
     "",
     "/objects/0/components/0/flag",
     "/A"},
    {"Vec3OfTwo",
     {},
     sceneText(R"({"name": "A", "components": [{"type": "Switchboard", "offset": [1, 2]}]})"),
     "data.bad-kind",
     "",
     "/objects/0/components/0/offset",
     "/A"},
    {"ColorOutOfRange",
     {},
     sceneText(R"({"name": "A", "components": [{"type": "Switchboard", "tint": [1, 2, 0, 1]}]})"),
     "data.bad-kind",
     "",
     "/objects/0/components/0/tint",
     "/A"},
    {"ColorBadHex",
     {},
     sceneText(R"({"name": "A", "components": [{"type": "Switchboard", "tint": "#GG0000"}]})"),
     "data.bad-kind",
     "",
     "/objects/0/components/0/tint",
     "/A"},
    {"ListWithBadEntry",
     {},
     sceneText(R"({"name": "A", "components": [{"type": "Switchboard", "steps": [1, "two"]}]})"),
     "data.bad-kind",
     "",
     "/objects/0/components/0/steps/1",
     "/A"},
    {"RecordWithUnknownField",
     {},
     sceneText(R"({"name": "A", "components": [{"type": "Switchboard", "wave": {"cont": 3}}]})"),
     "data.unknown-field",
     "",
     "/objects/0/components/0/wave/cont",
     "/A"},
    {"RecordInListWithBadKind",
     {},
     sceneText(
         R"({"name": "A", "components": [{"type": "Switchboard",
                                          "waves": [{}, {"count": "x"}]}]})"),
     "data.bad-kind",
     "",
     "/objects/0/components/0/waves/1/count",
     "/A"},
    {"EnabledAsText",
     {},
     sceneText(R"({"name": "A", "components": [{"type": "Gauge", "enabled": "no"}]})"),
     "data.bad-kind",
     "",
     "/objects/0/components/0/enabled",
     "/A"},
    {"ReferenceToNoRoot",
     {},
     sceneText(R"({"name": "A", "components": [{"type": "Switchboard", "target": "/Nope"}]})"),
     "data.dangling-ref",
     "",
     "/objects/0/components/0/target",
     "/A"},
    {"ReferenceToNoChild",
     {},
     sceneText(R"({"name": "A", "components": [{"type": "Switchboard", "target": "/A/Kid"}]})"),
     "data.dangling-ref",
     "",
     "/objects/0/components/0/target",
     "/A"},
    {"ReferenceIndexPastEnd",
     {},
     sceneText(R"({"name": "A", "children": [{"name": "K"}],
                   "components": [{"type": "Switchboard", "target": "/A/[1]"}]})"),
     "data.dangling-ref",
     "",
     "/objects/0/components/0/target",
     "/A"},
    {"ReferenceNotAPath",
     {},
     sceneText(R"({"name": "A", "components": [{"type": "Switchboard", "target": "A"}]})"),
     "data.bad-kind",
     "",
     "/objects/0/components/0/target",
     "/A"},
    {"ReferenceThroughTwins",
     {},
     sceneText(R"({"name": "A", "children": [{"name": "Kid"}, {"name": "Kid"}],
                   "components": [{"type": "Switchboard", "target": "/A/Kid"}]})"),
     "data.ambiguous-ref",
     "",
     "/objects/0/components/0/target",
     "/A"},
    {"ReferenceToTwinRoots",
     {},
     sceneText(R"({"name": "T"}, {"name": "T"},
                  {"name": "A", "components": [{"type": "Switchboard", "points": ["/T"]}]})"),
     "data.ambiguous-ref",
     "",
     "/objects/2/components/0/points/0",
     "/A"},
    {"ComponentRefToObjectWithout",
     {},
     sceneText(R"({"name": "A", "components": [{"type": "Switchboard", "gauge": "/B"}]},
                  {"name": "B"})"),
     "data.wrong-component",
     "",
     "/objects/0/components/0/gauge",
     "/A"},
    {"ComponentRefNamingOtherType",
     {},
     sceneText(R"({"name": "A", "components": [{"type": "Switchboard", "gauge": "/B:Switchboard"}]},
                  {"name": "B", "components": [{"type": "Gauge"}, {"type": "Switchboard"}]})"),
     "data.wrong-component",
     "",
     "/objects/0/components/0/gauge",
     "/A"},
    {"ComponentRefNamingAbsentType",
     {},
     sceneText(R"({"name": "A", "components": [{"type": "Switchboard", "gauge": "/B:Gauge"}]},
                  {"name": "B"})"),
     "data.wrong-component",
     "",
     "/objects/0/components/0/gauge",
     "/A"},
    {"ComponentRefNamingUnknownType",
     {},
     sceneText(R"({"name": "A", "components": [{"type": "Switchboard", "gauge": "/A:Gauje"}]})"),
     "data.unknown-type",
     "",
     "/objects/0/components/0/gauge",
     "/A"},
    {"MissingAsset",
     {},
     sceneText(
         R"({"name": "A", "components": [{"type": "Switchboard", "horn": "sounds/no.wav"}]})"),
     "data.missing-asset",
     "",
     "/objects/0/components/0/horn",
     "/A"},
    {"EventMethodUnknown",
     {},
     sceneText(R"({"name": "A", "components": [{"type": "Switchboard", "onPress": [
                   {"target": "/A", "component": "Switchboard", "method": "Explode"}]}]})"),
     "data.unknown-method",
     "",
     "/objects/0/components/0/onPress/0/method",
     "/A"},
    {"EventArgOfWrongKind",
     {},
     sceneText(R"({"name": "A", "components": [{"type": "Switchboard", "onPress": [
                   {"target": "/A", "component": "Switchboard", "method": "SetLevel",
                    "arg": "high"}]}]})"),
     "data.bad-arg",
     "",
     "/objects/0/components/0/onPress/0/arg",
     "/A"},
    {"EventIntArgFraction",
     {},
     sceneText(R"({"name": "A", "components": [{"type": "Switchboard", "onPress": [
                   {"target": "/A", "component": "Switchboard", "method": "SetLevel",
                    "arg": 1.5}]}]})"),
     "data.bad-arg",
     "",
     "/objects/0/components/0/onPress/0/arg",
     "/A"},
    {"EventArgForNoArgMethod",
     {},
     sceneText(R"({"name": "A", "components": [{"type": "Switchboard", "onPress": [
                   {"target": "/A", "component": "Switchboard", "method": "Press", "arg": 3}]}]})"),
     "data.bad-arg",
     "",
     "/objects/0/components/0/onPress/0/arg",
     "/A"},
    {"EventComponentAbsent",
     {},
     sceneText(R"({"name": "A", "components": [{"type": "Switchboard", "onPress": [
                   {"target": "/A", "component": "Gauge", "method": "Reset"}]}]})"),
     "data.wrong-component",
     "",
     "/objects/0/components/0/onPress/0/component",
     "/A"},
    {"EventWithoutMethod",
     {},
     sceneText(R"({"name": "A", "components": [{"type": "Switchboard", "onPress": [
                   {"target": "/A", "component": "Switchboard"}]}]})"),
     "data.missing-field",
     "",
     "/objects/0/components/0/onPress/0",
     "/A"},
    {"EventTargetDangling",
     {},
     sceneText(R"({"name": "A", "components": [{"type": "Switchboard", "onPress": [
                   {"target": "/Menu", "component": "Switchboard", "method": "Press"}]}]})"),
     "data.dangling-ref",
     "",
     "/objects/0/components/0/onPress/0/target",
     "/A"},
    {"MissingPrefab",
     {},
     sceneText(R"({"prefab": "prefabs/none.json"})"),
     "data.missing-prefab",
     "",
     "/objects/0/prefab",
     ""},
    {"SceneFileAsPrefab",
     {{"scenes/other.json", sceneText("")}},
     sceneText(R"({"prefab": "scenes/other.json"})"),
     "data.bad-format",
     "assets/scenes/other.json",
     "/format",
     ""},
    {"PrefabCycle",
     {{"prefabs/a.json",
       prefabText(R"({"name": "A", "children": [{"prefab": "prefabs/b.json"}]})")},
      {"prefabs/b.json",
       prefabText(R"({"name": "B", "children": [{"prefab": "prefabs/a.json"}]})")}},
     sceneText(R"({"prefab": "prefabs/a.json"})"),
     "data.prefab-cycle",
     "assets/prefabs/b.json",
     "/root/children/0/prefab",
     "/A/B"},
    {"BrokenFieldInsidePrefab",
     {{"prefabs/crate.json",
       prefabText(R"({"name": "Crate", "components": [{"type": "Gauge", "level": [1]}]})")}},
     sceneText(R"({"prefab": "prefabs/crate.json", "name": "Big Crate"})"),
     "data.bad-kind",
     "assets/prefabs/crate.json",
     "/root/components/0/level",
     "/Big Crate"},
    {"PrefabPathMissesItsRoot",
     {{"prefabs/crate.json", prefabText(R"({"name": "Crate", "children": [{"name": "Lid"}],
                      "components": [{"type": "Switchboard", "target": "/Box/Lid"}]})")}},
     sceneText(R"({"prefab": "prefabs/crate.json"})"),
     "data.dangling-ref",
     "assets/prefabs/crate.json",
     "/root/components/0/target",
     "/Crate"},
    {"OverridePathDangling",
     {{"prefabs/truck.json", kTruck}},
     sceneText(
         R"({"prefab": "prefabs/truck.json",
             "overrides": [{"path": "Body/Nope", "active": false}]})"),
     "data.dangling-ref",
     "",
     "/objects/0/overrides/0/path",
     "/Truck"},
    {"OverrideWithoutPath",
     {{"prefabs/truck.json", kTruck}},
     sceneText(R"({"prefab": "prefabs/truck.json", "overrides": [{"active": false}]})"),
     "data.missing-field",
     "",
     "/objects/0/overrides/0",
     "/Truck"},
    {"OverrideOfAbsentComponent",
     {{"prefabs/truck.json", kTruck}},
     sceneText(R"({"prefab": "prefabs/truck.json", "overrides": [
                   {"path": "Body", "component": "Switchboard", "fields": {"count": 2}}]})"),
     "data.wrong-component",
     "",
     "/objects/0/overrides/0/component",
     "/Truck/Body"},
    {"OverrideFieldOfWrongKind",
     {{"prefabs/truck.json", kTruck}},
     sceneText(R"({"prefab": "prefabs/truck.json", "overrides": [
                   {"path": "Body", "component": "Gauge", "fields": {"level": "full"}}]})"),
     "data.bad-kind",
     "",
     "/objects/0/overrides/0/fields/level",
     "/Truck/Body"},
    {"InstanceWithComponents",
     {{"prefabs/truck.json", kTruck}},
     sceneText(R"({"prefab": "prefabs/truck.json", "components": []})"),
     "data.unknown-field",
     "",
     "/objects/0/components",
     "/Truck"},
    {"NeedsAChild",
     {},
     sceneText(R"({"name": "A", "components": [{"type": "Panel", "content": "/A/Box"}],
                   "children": [{"name": "Box", "children": [{"name": "Row"}]}]})"),
     "scene.need-child",
     "",
     "/objects/0/components/0/content",
     "/A/Box/Row"},
    {"NeedsAReference",
     {},
     sceneText(R"({"name": "A", "components": [{"type": "Panel"}]})"),
     "scene.need-reference",
     "",
     "/objects/0/components/0",
     "/A"},
    // Values the game cannot use.
    {"PositionTooFarOut",
     {},
     sceneText(R"({"name": "A", "position": [1e39, 0, 0]})"),
     "data.out-of-range",
     "",
     "/objects/0/position",
     "/A"},
    {"ScaleTooLarge",
     {},
     sceneText(R"({"name": "A", "scale": [1, 2e6, 1]})"),
     "data.out-of-range",
     "",
     "/objects/0/scale",
     "/A"},
    {"FloatFieldBeyondAnyFloat",
     {},
     sceneText(R"({"name": "A", "components": [{"type": "Switchboard", "speed": 1e39}]})"),
     "data.out-of-range",
     "",
     "/objects/0/components/0/speed",
     "/A"},
    {"VectorFieldBeyondAnyFloat",
     {},
     sceneText(
         R"({"name": "A", "components": [{"type": "Switchboard", "offset": [0, -1e300, 0]}]})"),
     "data.out-of-range",
     "",
     "/objects/0/components/0/offset",
     "/A"},
    {"EnumOutsideItsEnumerators",
     {},
     sceneText(R"({"name": "A", "components": [{"type": "Beacon", "beam": 99}]})"),
     "data.out-of-range",
     "",
     "/objects/0/components/0/beam",
     "/A"},
    {"EnumListWithAnEntryOutside",
     {},
     sceneText(R"({"name": "A", "components": [{"type": "Beacon", "pattern": [0, 2, -1]}]})"),
     "data.out-of-range",
     "",
     "/objects/0/components/0/pattern",
     "/A"},
    {"CountOutsideItsRange",
     {},
     sceneText(R"({"name": "A", "components": [{"type": "Beacon", "flashes": 101}]})"),
     "data.out-of-range",
     "",
     "/objects/0/components/0/flashes",
     "/A"},
    {"RecordFieldOutsideItsRange",
     {},
     sceneText(
         R"({"name": "A", "components": [{"type": "Switchboard", "waves": [{"count": 5000}]}]})"),
     "data.out-of-range",
     "",
     "/objects/0/components/0/waves/0/count",
     "/A"},
    // Limits that keep a file from eating the machine.
    {"MoreComponentsOnAnObjectThanAnyNeeds",
     {},
     sceneText(R"({"name": "A", "components": [)" + repeated(R"({"type": "Gauge"})", 65) + "]}"),
     "data.too-large",
     "",
     "/objects/0/components/64",
     "/A"},
    {"MoreOfAKindThanItsBudget",
     {},
     sceneText(R"({"name": "A", "components": [{"type": "Beacon"}]},
                  {"name": "B", "components": [{"type": "Beacon"}, {"type": "Beacon"}]},
                  {"name": "C", "components": [{"type": "Beacon"}]},
                  {"name": "D", "components": [{"type": "Beacon"}]})"),
     "data.too-large",
     "",
     "/objects/2/components/0",
     "/C"},
    // Asset and prefab paths stay inside the assets folder.
    {"AbsoluteAssetPath",
     {},
     sceneText(R"({"name": "A", "components": [{"type": "Switchboard", "horn": "/dev/zero"}]})"),
     "data.asset-outside",
     "",
     "/objects/0/components/0/horn",
     "/A"},
    {"AssetPathClimbingOut",
     {},
     sceneText(R"({"name": "A", "components": [{"type": "Switchboard",
                   "horn": "sounds/../../../../../../etc/passwd"}]})"),
     "data.asset-outside",
     "",
     "/objects/0/components/0/horn",
     "/A"},
    {"AssetPathToAFolder",
     {},
     sceneText(R"({"name": "A", "components": [{"type": "Switchboard", "horn": "sounds"}]})"),
     "data.missing-asset",
     "",
     "/objects/0/components/0/horn",
     "/A"},
    {"PrefabOutsideTheAssets",
     {},
     sceneText(R"({"prefab": "/dev/stdin"})"),
     "data.asset-outside",
     "",
     "/objects/0/prefab",
     ""},
    {"PrefabClimbingOut",
     {{"../outside.json", prefabText(R"({"name": "Out"})")}},
     sceneText(R"({"prefab": "../outside.json"})"),
     "data.asset-outside",
     "",
     "/objects/0/prefab",
     ""},
};

// gtest builds a new fixture for each pairing of a test with a case, so the validator test and the
// loader test of the same row each write their own files and share nothing on disk through this
// class.
class BrokenFileTest : public ::testing::TestWithParam<BrokenCase> {
protected:
    // Runs before each test, so the types are registered many times in one process;
    // registerTestTypes has to put up with being called again. The files must all be written here,
    // because the test bodies start reading at once.
    void SetUp() override {
        registerTestTypes();
        // The path is used as given, including one that starts with "../".
        for (const auto& [path, text] : GetParam().files) assets.write(path, text);
        // The returned path is what validateFile and SceneEntry open. It is not the form that
        // diagnostics show, for which see expectedFile.
        scenePath = assets.write("scenes/broken.json", GetParam().scene);
    }
    // Turns the empty default into the shown name of the scene that SetUp writes. The literal has
    // to change along with the path given to assets.write there.
    std::string expectedFile() const {
        return GetParam().file.empty() ? "assets/scenes/broken.json" : GetParam().file;
    }

    TempAssets assets;
    std::string scenePath;
};

// Holds the validator to one exact diagnostic per case. A mistake that set off follow-up reports
// would fail here even if the right one were among them.
TEST_P(BrokenFileTest, ValidatorNamesTheCodeThePlaceAndTheObject) {
    const BrokenCase& c = GetParam();
    // The assets folder is passed besides the file because prefab and asset paths in the scene are
    // relative to that folder, not to the scene file.
    Diagnostics found = validateFile(scenePath, assets.dir());
    // Has to be an ASSERT: the lines below read found[0], which does not exist when nothing was
    // found. The listing shows what came instead.
    ASSERT_EQ(found.size(), 1u) << listed(found);
    const Diagnostic& d = found[0];
    EXPECT_EQ(d.code, c.code) << d.text();
    // The file is the one with the mistake, not the one being validated. In PrefabCycle the scene
    // instances a.json, a.json instances b.json, and b.json asks for a.json again; the report
    // names b.json, where the loop closes.
    EXPECT_EQ(d.file, expectedFile()) << d.text();
    // Lists count from zero and nested records add their keys: in "waves": [{}, {"count": "x"}]
    // the bad value sits at ".../waves/1/count". For an override the pointer stays in the scene
    // that wrote it, as in "/objects/0/overrides/0/fields/level".
    EXPECT_EQ(d.pointer, c.pointer) << d.text();
    // Pointer and object path may name different things. In NeedsAChild the pointer leads to the
    // Panel's content field on A, while the path is "/A/Box/Row", the object that falls short. In
    // BrokenFieldInsidePrefab the path uses the instance's name, "/Big Crate", though the file
    // calls its root "Crate".
    EXPECT_EQ(d.objectPath, c.objectPath) << d.text();
    // The wording is left open here so that messages can be improved without touching the table;
    // LineReadsFileLocationObjectMessageAndCode pins one line in full.
    EXPECT_FALSE(d.message.empty());
    // The brackets are part of the search, so a longer code that merely contains this one does not
    // match.
    EXPECT_NE(d.text().find("[" + c.code + "]"), std::string::npos) << d.text();
}

// Feeds the same files through the loader. Reaching the end of instantiate is half of the test: a
// broken file must end up in the World's error list, not stop the load. Other errors beside the
// expected one are tolerated, and neither place nor object is compared.
TEST_P(BrokenFileTest, LoaderReportsTheSameCodeToTheWorldAndGoesOn) {
    const BrokenCase& c = GetParam();
    World world;
    // "Player" is declared because a case uses it rightly. "Enemy" must stay out of this list, or
    // UndeclaredTag would have nothing to report.
    world.declareTags({"Untagged", "Player", "Crate"});
    JsonSceneSource source(assets.dir());
    // NeedsAChild and NeedsAReference expect scene.need-child and scene.need-reference from the
    // loader as well, so the check of needs is switched on. The other loader tests below leave the
    // setting alone.
    source.setCheckNeeds(true);
    SceneEntry entry{"Broken", scenePath};
    // Loading has two steps, and prepare is not given the World, so errors can reach the World no
    // earlier than instantiate. The result is dereferenced next, which means prepare has to return
    // something usable even for a file that is not JSON.
    auto prepared = source.prepare(entry);
    source.instantiate(world, entry, *prepared);
    bool reported = false;
    // Looks for the code anywhere in the list, since its position among the caught errors is not
    // part of the promise.
    for (const CaughtError& e : world.caughtErrors()) reported = reported || e.code == c.code;
    EXPECT_TRUE(reported) << "no " << c.code << " among " << world.caughtErrors().size()
                          << " errors";
}

// The last argument names each test after its case instead of its index, so a single row can be
// picked with a gtest filter. gtest accepts only letters, digits and underscores there, and no
// name twice.
INSTANTIATE_TEST_SUITE_P(Cases, BrokenFileTest, ::testing::ValuesIn(kBrokenCases),
                         [](const auto& info) { return std::string(info.param.name); });

// For the checks that do not fit the table: several diagnostics or none, exact text, whole
// projects, links on disk. Each test writes its own files.
class ValidatorTest : public ::testing::Test {
protected:
    void SetUp() override { registerTestTypes(); }
    TempAssets assets;
};

// A parse error has no JSON pointer to give, so it is located by line and column, both counted
// from one. The third line is four spaces, then {"name": }, which puts the opening brace at column
// 5, the colon at 12 and the stray closing brace at 14. The text uses explicit \n so that
// reindenting the source cannot move that position.
TEST_F(ValidatorTest, BadJsonGivesLineAndColumn) {
    std::string path =
        assets.write("scenes/s.json",
                     "{\"format\": \"furrow-scene/1\",\n  \"objects\": [\n    {\"name\": }\n]}");
    Diagnostics found = validateFile(path, assets.dir());
    ASSERT_EQ(found.size(), 1u) << listed(found);
    EXPECT_EQ(found[0].code, "data.parse");
    EXPECT_EQ(found[0].line, 3);
    EXPECT_EQ(found[0].column, 14);
    // rfind with start position 0 can match only at the beginning, so this tests for a prefix;
    // what the parser adds after it is left open.
    EXPECT_EQ(found[0].text().rfind("assets/scenes/s.json:3:14: not valid JSON", 0), 0u)
        << found[0].text();
}

// Pins the whole line, in order: file, pointer, object path in quotes, message, code in brackets.
// Anything that reads these lines depends on this layout, so a change of format has to be made
// here on purpose.
TEST_F(ValidatorTest, LineReadsFileLocationObjectMessageAndCode) {
    std::string path = assets.write("scenes/gameplay.json",
                                    sceneText(R"({"name": "Farm", "children": [{"name": "Trailer",
                      "components": [{"type": "Gauge", "level": "heavy"}]}]})"));
    Diagnostics found = validateFile(path, assets.dir());
    ASSERT_EQ(found.size(), 1u) << listed(found);
    EXPECT_EQ(found[0].text(),
              "assets/scenes/gameplay.json: /objects/0/children/0/components/0/level "
              "(\"/Farm/Trailer\"): component \"Gauge\": field \"level\" expects a number, got "
              "\"heavy\" [data.bad-kind]");
    // The two halves of the message are also kept as separate fields. The found value keeps its
    // JSON quotes, which tells the text "heavy" from a bare word.
    EXPECT_EQ(found[0].expected, "a number");
    EXPECT_EQ(found[0].found, "\"heavy\"");
}

// Six mistakes on two objects, each with a code of its own: the tag, layer 40, the type Nope, the
// text for level, the key lvl and the reference to /C. An unknown component type must not end the
// check of the component after it, nor of the next object.
TEST_F(ValidatorTest, EveryProblemOfAFileIsListedNotOnlyTheFirst) {
    std::string path =
        assets.write("scenes/s.json", sceneText(R"({"name": "A", "tag": "Enemy", "layer": 40,
                      "components": [{"type": "Nope"}, {"type": "Gauge", "level": "x", "lvl": 2}]},
                     {"name": "B", "components": [{"type": "Switchboard", "target": "/C"}]})"));
    Diagnostics found = validateFile(path, assets.dir());
    std::vector<std::string> codes;
    for (const Diagnostic& d : found) codes.push_back(d.code);
    // Sorted because the order of the reports within a file is not part of this test; the expected
    // list is alphabetical to match.
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, (std::vector<std::string>{"data.bad-kind", "data.bad-layer",
                                               "data.dangling-ref", "data.unknown-field",
                                               "data.unknown-tag", "data.unknown-type"}))
        << listed(found);
}

// The mistake is in one place of crate.json and is reached through three instances. Someone who
// fixes it once is done, so it is to be listed once, not once per instance.
TEST_F(ValidatorTest, APrefabInstancedManyTimesListsItsProblemOnce) {
    assets.write(
        "prefabs/crate.json",
        prefabText(R"({"name": "Crate", "components": [{"type": "Gauge", "level": "x"}]})"));
    std::string path = assets.write("scenes/s.json", sceneText(R"({"prefab": "prefabs/crate.json"},
        {"prefab": "prefabs/crate.json"}, {"prefab": "prefabs/crate.json"})"));
    Diagnostics found = validateFile(path, assets.dir());
    EXPECT_EQ(found.size(), 1u) << listed(found);
}

// Unlike validateFile, a project run finds its files itself: the scenes from the project's list,
// the prefabs from the folder. unused.json is instanced by no scene and lies in a subfolder, which
// shows that the search goes by folder and descends.
TEST_F(ValidatorTest, ProjectRunChecksProjectScenesAndEveryPrefab) {
    assets.write("scenes/good.json", sceneText(R"({"name": "A", "tag": "Player"})"));
    assets.write("scenes/bad.json", sceneText(R"({"name": "A", "tag": "Enemy"})"));
    assets.write("prefabs/sub/unused.json",
                 prefabText(R"({"name": "U", "components": [{"type": "Gauge", "level": true}]})"));
    // gone.json is listed but never written, to see how a scene that does not exist is reported.
    assets.writeProject(
        {{"Good", "scenes/good.json"}, {"Bad", "scenes/bad.json"}, {"Gone", "scenes/gone.json"}});
    ValidationReport report = validateProject(assets.dir());
    // The order is fixed: the project, then its scenes as listed, then prefabs. gone.json does not
    // appear, because only files that exist count as checked.
    EXPECT_EQ(report.files, (std::vector<std::string>{
                                "assets/project.json", "assets/scenes/good.json",
                                "assets/scenes/bad.json", "assets/prefabs/sub/unused.json"}));
    std::vector<std::pair<std::string, std::string>> got;
    for (const Diagnostic& d : report.diagnostics) got.emplace_back(d.code, d.file);
    // Not sorted, so the diagnostics have to follow the order of the files. The absent scene is
    // charged to project.json, the file that names it.
    EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{
                       {"data.missing-asset", "assets/project.json"},
                       {"data.unknown-tag", "assets/scenes/bad.json"},
                       {"data.bad-kind", "assets/prefabs/sub/unused.json"}}))
        << listed(report.diagnostics);
}

// validateFile takes project files too and applies the project's rules to them. The number in tags
// gives data.bad-kind and a required key that the text leaves out gives data.missing-field; the
// empty scenes list adds no third report. The codes are compared in the order found.
TEST_F(ValidatorTest, AProjectFileIsCheckedAsAProject) {
    assets.write("project.json", R"({"format": "furrow-project/1", "scenes": [], "tags": [3]})");
    Diagnostics found = validateFile(assets.path("project.json"), assets.dir());
    std::vector<std::string> codes;
    for (const Diagnostic& d : found) codes.push_back(d.code);
    EXPECT_EQ(codes, (std::vector<std::string>{"data.bad-kind", "data.missing-field"}))
        << listed(found);
}

// A reader that calls itself for each level could run out of stack on such a file, which would end
// the whole process. The depth has to be refused with an ordinary diagnostic instead.
TEST_F(ValidatorTest, HostileNestingIsRefusedNotACrash) {
    // Opening and closing brackets match, so the text is well-formed JSON and only its depth is
    // wrong; the expected code is therefore data.too-large, not data.parse.
    std::string deep = std::string(100000, '[') + std::string(100000, ']');
    std::string path = assets.write("scenes/deep.json",
                                    R"({"format": "furrow-scene/1", "objects": )" + deep + "}");
    Diagnostics found = validateFile(path, assets.dir());
    ASSERT_EQ(found.size(), 1u) << listed(found);
    EXPECT_EQ(found[0].code, "data.too-large");
}

// Prefab files chain0.json .. chain<files-1>.json, each `levels` objects deep; the deepest object
// of each instances the next file.
void writePrefabChain(const TempAssets& assets, int files, int levels) {
    // Files are linked by name only, so they can be written in any order before the first read.
    for (int f = 0; f < files; ++f) {
        // The last file ends in a plain object, which ends the chain; without it the final link
        // would lead to a prefab that does not exist.
        std::string deepest =
            f + 1 < files ? R"({"prefab": "prefabs/chain)" + std::to_string(f + 1) + R"(.json"})"
                          : R"({"name": "Bottom"})";
        std::string text = deepest;
        // Wraps from the inside out, so the outermost object ends up as L0. With 16 levels l runs
        // from 14 down to 0: 15 wrappers plus the deepest object make 16. With one level the loop
        // does not run and the file's root is itself the deepest object.
        for (int l = levels - 2; l >= 0; --l)
            text = R"({"name": "L)" + std::to_string(l) + R"(", "children": [)" + text + "]}";
        assets.write("prefabs/chain" + std::to_string(f) + ".json", prefabText(text));
    }
}

TEST_F(ValidatorTest, NestingThroughPrefabsIsCappedInAllLevelsNotPerFile) {
    // 60 files of 120 levels: each file alone is within the JSON nesting limit.
    writePrefabChain(assets, 60, 120);
    // An instance takes the place of the next file's root, so each of the 59 links between files
    // saves a level: 60 * 120 - 59 = 7141 levels, far above the cap.
    std::string path =
        assets.write("scenes/s.json", sceneText(R"({"prefab": "prefabs/chain0.json"})"));
    Diagnostics found = validateFile(path, assets.dir());
    // The descent has to stop at the first object past the cap; going on would add reports for the
    // levels below it.
    ASSERT_EQ(found.size(), 1u) << listed(found);
    EXPECT_EQ(found[0].code, "data.too-large");
    // The message has to state the limit itself, so raising the cap means changing this text and
    // the sums in the next test.
    EXPECT_NE(found[0].message.find("64 levels"), std::string::npos) << found[0].text();

    // The loader has to hold the same cap, because a scene may reach it without having been
    // validated. Here exactly one error is demanded, stricter than in the table's loader test.
    World world;
    JsonSceneSource source(assets.dir());
    SceneEntry entry{"Deep", path};
    auto prepared = source.prepare(entry);
    source.instantiate(world, entry, *prepared);
    ASSERT_EQ(world.caughtErrors().size(), 1u);
    EXPECT_EQ(world.caughtErrors()[0].code, "data.too-large");
}

// The counterpart of the test above: a chain just under the cap of 64 must pass without a report.
TEST_F(ValidatorTest, NestingOfTheGamesDepthPassesThroughPrefabs) {
    // The sum is 4 * 16 = 64 objects, less one for each of the three links, where the instance and
    // the root it brings in are the same object.
    writePrefabChain(assets, 4, 16);  // 61 levels in all
    std::string path =
        assets.write("scenes/s.json", sceneText(R"({"prefab": "prefabs/chain0.json"})"));
    Diagnostics found = validateFile(path, assets.dir());
    EXPECT_TRUE(found.empty()) << listed(found);
}

// The path "sounds/out.wav" looks harmless as text, so the check has to follow the link and judge
// where the file really is. Links as such are allowed: the one that stays inside must pass.
TEST_F(ValidatorTest, AnAssetReachedThroughALinkMustStayInsideTheAssets) {
    std::filesystem::path outside = std::filesystem::path(assets.dir()).parent_path() / "out.wav";
    // Creates the file that outside names. It has to exist, so that the report is about its place
    // and not about a missing asset.
    assets.write("../out.wav", "");
    // The first argument is the target and the second the link to create. On failure this overload
    // throws, which fails the test rather than letting it go on without the link.
    std::filesystem::create_symlink(outside, assets.path("sounds/out.wav"));
    // horn.wav is not written by this test; it comes with the fixture's assets.
    std::filesystem::create_symlink(assets.path("sounds/horn.wav"), assets.path("sounds/in.wav"));
    std::string path = assets.write(
        "scenes/s.json",
        sceneText(
            R"({"name": "A", "components": [{"type": "Switchboard", "horn": "sounds/out.wav"}]},
                     {"name": "B", "components": [{"type": "Switchboard", "horn": "sounds/in.wav"}]})"));
    Diagnostics found = validateFile(path, assets.dir());
    ASSERT_EQ(found.size(), 1u) << listed(found);
    EXPECT_EQ(found[0].code, "data.asset-outside");
    // Both objects use the same field in the same way, so the object path is what shows that the
    // report concerns the outward link and not the inner one.
    EXPECT_EQ(found[0].objectPath, "/A");
}

TEST_F(ValidatorTest, EachAssetFileIsOpenedThroughItsModulesCheck) {
    assets.write("sounds/bad.wav", "not a sound");
    std::string path = assets.write(
        "scenes/s.json",
        sceneText(
            R"({"name": "A", "components": [{"type": "Switchboard", "horn": "sounds/bad.wav"}]},
                     {"name": "B", "components": [{"type": "Switchboard", "horn": "sounds/horn.wav"}]})"));
    Diagnostics found = validateFile(path, assets.dir());
    ASSERT_EQ(found.size(), 1u) << listed(found);
    EXPECT_EQ(found[0].code, "data.broken-asset");
    EXPECT_EQ(found[0].pointer, "/objects/0/components/0/horn");
    EXPECT_NE(found[0].message.find("not a sound file"), std::string::npos) << found[0].text();

    // The game itself loads the path and leaves the file to its module.
    World world;
    JsonSceneSource source(assets.dir());
    SceneEntry entry{"S", path};
    auto prepared = source.prepare(entry);
    source.instantiate(world, entry, *prepared);
    // The same scene loads without a single error, so data.broken-asset is a finding of the
    // validator alone. This is a wanted difference from the table's cases, where both sides report
    // the same code.
    EXPECT_TRUE(world.caughtErrors().empty());
}

// Names come from files and are printed in one-line reports. Printed raw, this newline would start
// a second line reading like the validator's own success message, and the control characters could
// erase or reorder what a terminal shows. The unknown tag is there only to get the name into a
// diagnostic. In the raw string the escapes stay as typed, and the JSON parser turns them into the
// real characters.
TEST_F(ValidatorTest, NamesAreEscapedSoNoLineCanBeForged) {
    // The name holds a newline, an escape sequence, a C1 control and a right-to-left override.
    std::string path = assets.write(
        "scenes/s.json",
        sceneText(R"({"name": "A\nvalidate: 1 file checked, no problems\u001b[2K\u009b\u202e",)"
                  R"( "tag": "Nope"})"));
    Diagnostics found = validateFile(path, assets.dir());
    ASSERT_EQ(found.size(), 1u) << listed(found);
    std::string line = found[0].text();
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
    EXPECT_NE(line.find("(\"/A\\nvalidate: 1 file checked, no problems\\x1b[2K\\u009b\\u202e\")"),
              std::string::npos)
        << line;
}

}  // namespace
}  // namespace furrow::test
