// The game's tags against its data: every tag the game names is declared by the project, and every
// tag a scene or prefab file writes is one the game names, so that a misspelt tag in the code or
// in a file fails here instead of quietly never matching in play.
#include "game/state/tags.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/data/project.h"
#include "engine/data/raw_value.h"

namespace furrow::test {
namespace {

namespace fs = std::filesystem;

// A "tag" a data file writes, and where.
struct WrittenTag {
    std::string where;  // file and JSON pointer
    std::string tag;
};

void collectTags(const RawValue& v, const std::string& where, std::vector<WrittenTag>& out) {
    if (v.isArray())
        for (std::size_t i = 0; i < v.items.size(); ++i)
            collectTags(v.items[i], childPointer(where, i), out);
    if (!v.isObject()) return;
    for (const auto& [key, member] : v.members) {
        if (key == "tag" && member.isString()) out.push_back({where + "/tag", member.text});
        collectTags(member, childPointer(where, key), out);
    }
}

// Every tag written by the scene and prefab files under assets/.
std::vector<WrittenTag> tagsWrittenInAssets(std::vector<std::string>& problems) {
    std::vector<WrittenTag> out;
    const fs::path root(FURROW_ASSETS_DIR);
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
        const std::string name = fs::relative(entry.path(), root).string();
        RawValue file;
        Diagnostic error;
        Diagnostics warnings;
        if (!readJsonFile(entry.path().string(), name, file, error, warnings)) {
            problems.push_back(error.text());
            continue;
        }
        const RawValue* format = file.member("format");
        if (!format || (format->text != "furrow-scene/1" && format->text != "furrow-prefab/1"))
            continue;
        collectTags(file, "assets/" + name + ": ", out);
    }
    return out;
}

bool isGameTag(std::string_view tag) {
    return std::find(tags::kAll.begin(), tags::kAll.end(), tag) != tags::kAll.end();
}

TEST(Tags, EveryTagTheGameNamesIsDeclaredByTheProject) {
    const Project project = loadProject(FURROW_ASSETS_DIR);
    for (std::string_view tag : tags::kAll)
        EXPECT_THAT(project.tags, ::testing::Contains(std::string(tag)))
            << "\"" << tag << "\" is not in the tag list of assets/project.json";
}

TEST(Tags, EveryTagTheScenesAndPrefabsWriteIsOneTheGameNames) {
    std::vector<std::string> problems;
    const std::vector<WrittenTag> written = tagsWrittenInAssets(problems);
    EXPECT_THAT(problems, ::testing::IsEmpty());
    ASSERT_FALSE(written.empty()) << "no scene or prefab file under " << FURROW_ASSETS_DIR
                                  << " writes a tag";
    for (const WrittenTag& w : written)
        EXPECT_TRUE(isGameTag(w.tag))
            << w.where << "\"" << w.tag << "\" is no tag of game/state/tags.h";
}

}  // namespace
}  // namespace furrow::test
