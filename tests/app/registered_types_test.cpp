// The types the game registers, as the scene loader and the validator rely on them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/host.h"
#include "engine/core/registry.h"
#include "engine/data/validator.h"
#include "engine/ui/font.h"

namespace furrow {
namespace {

// Gathers the name of each enum field without a range and checks once at the end, so a failure
// lists them all together.
TEST(RegisteredTypes, EveryEnumFieldKnowsItsEnumerators) {
    registerAllTypes();
    std::vector<std::string> withoutRange;
    for (const TypeInfo* t : registry().types()) {
        for (const FieldInfo& f : t->fields) {
            const FieldType* type = &f.type;
            // For a list the enum flag sits on the element type while the range stays on the
            // field, so the list is unwrapped before the test.
            if (type->kind == Kind::List && type->element) type = type->element.get();
            if (type->isEnum && !f.range) withoutRange.push_back(t->name + "." + f.name);
        }
    }
    // An enum field without its range takes any integer from a scene file ("direction": 99).
    EXPECT_THAT(withoutRange, ::testing::IsEmpty());
}

// Each object carries one value that has the right JSON type but lies outside what its field
// allows. 2147483647, for example, still fits a 32-bit integer, so only the field's range can
// refuse it.
TEST(RegisteredTypes, TheGamesOwnTypesRefuseValuesTheyCannotUse) {
    registerAllTypes();
    std::filesystem::path file = std::filesystem::temp_directory_path() /
                                 ("furrow-absurd-" + std::to_string(getpid()) + ".json");
    std::ofstream(file) << R"({"format": "furrow-scene/1", "objects": [
        {"name": "Box", "components": [{"type": "BoxCollider", "size": [3e38, 1, 1]}]},
        {"name": "Ball", "components": [{"type": "SphereCollider", "radius": -1}]},
        {"name": "Sparks", "components": [{"type": "ParticleSystem", "burstCount": 2147483647}]},
        {"name": "Label", "components": [{"type": "Text", "alignment": 99}]},
        {"name": "Pedal", "components": [{"type": "PedalControl", "kind": 6}]}]})";
    Diagnostics found = validateFile(file.string(), FURROW_ASSETS_DIR);
    // Removed before the checks, so that a failing one leaves no file behind.
    std::filesystem::remove(file);
    std::vector<std::string> where;
    // Code and pointer are joined so that one matcher compares both; the order of the findings
    // does not matter.
    for (const Diagnostic& d : found) where.push_back(d.code + " " + d.pointer);
    EXPECT_THAT(where, ::testing::UnorderedElementsAre(
                           "data.out-of-range /objects/0/components/0/size",
                           "data.out-of-range /objects/1/components/0/radius",
                           "data.out-of-range /objects/2/components/0/burstCount",
                           "data.out-of-range /objects/3/components/0/alignment",
                           "data.out-of-range /objects/4/components/0/kind"));
}

// 4097 objects with one collider each are one more than the 4096 allowed. Even numbers get a
// sphere and odd ones a box, so the limit has to count both kinds together. Numbering starts at 0,
// so the one reported, Crate4096, is the first past the limit.
TEST(RegisteredTypes, ASceneHoldsNoMoreCollidersThanThePhysicsCanStep) {
    registerAllTypes();
    std::filesystem::path file = std::filesystem::temp_directory_path() /
                                 ("furrow-colliders-" + std::to_string(getpid()) + ".json");
    {
        // The inner scope closes the stream, so the whole text is on disk when the validator reads
        // it.
        std::ofstream out(file);
        out << R"({"format": "furrow-scene/1", "objects": [)";
        for (int i = 0; i < 4097; ++i)
            out << (i ? ", " : "") << R"({"name": "Crate)" << i << R"(", "components": [{"type": )"
                << (i % 2 ? R"("BoxCollider"})" : R"("SphereCollider"})") << "]}";
        out << "]}";
    }
    Diagnostics found = validateFile(file.string(), FURROW_ASSETS_DIR);
    std::filesystem::remove(file);
    // Stops the test if the list is empty, because the next lines read found[0].
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].code, "data.too-large");
    EXPECT_EQ(found[0].objectPath, "/Crate4096");
}

// A check's verdict on a file holding these bytes.
std::string checkBytes(const std::string& kind, const std::string& bytes) {
    // The process id and the kind in the name keep parallel runs and different kinds from sharing
    // a file.
    std::filesystem::path file = std::filesystem::temp_directory_path() /
                                 ("furrow-asset-check-" + std::to_string(getpid()) + "-" + kind);
    std::ofstream(file, std::ios::binary) << bytes;
    const Registry::AssetCheck* check = registry().assetCheck(kind);
    // Gives the check's own words, which are empty when it accepts the file.
    std::string problem =
        check ? (*check)(file.string(), file.string(), FURROW_ASSETS_DIR) : "no check registered";
    std::filesystem::remove(file);
    return problem;
}

// One asset kind and a file its check must accept. An empty path means that only the refusal is
// tried, as for "model".
struct KindCase {
    const char* kind;
    std::string good;  // a file the game plays
};

TEST(RegisteredTypes, EveryAssetKindIsOpenedByItsModulesLoaderForTheValidator) {
    registerAllTypes();
    const std::string assets = FURROW_ASSETS_DIR;
    const KindCase kinds[] = {
        {"audio", assets + "/sounds/click.wav"},
        {"material", assets + "/materials/default.json"},
        {"anim", assets + "/anim/farmer_idle.json"},
        {"font", defaultFontPath()},
        {"sprite", assets + "/textures/water.png"},
        {"model", ""},
    };
    for (const KindCase& k : kinds) {
        SCOPED_TRACE(k.kind);
        // The bytes are JSON cut off in the middle with a foreign format name, so neither a binary
        // loader nor a JSON reader may accept them.
        EXPECT_NE(checkBytes(k.kind, "{\"format\": \"nothing of the kind\", \"x\": [1, 2"), "");
        if (k.good.empty()) continue;
        const Registry::AssetCheck* check = registry().assetCheck(k.kind);
        // Stops here if the kind has no check, because the next line calls through the pointer.
        ASSERT_NE(check, nullptr);
        EXPECT_EQ((*check)(k.good, k.good, assets), "");
    }
}

}  // namespace
}  // namespace furrow
