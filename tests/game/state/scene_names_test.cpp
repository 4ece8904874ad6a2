// The game's scene names and build indices against the project's build list.
#include "game/state/scene_names.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/data/project.h"

namespace furrow::test {
namespace {

TEST(SceneNames, NameTheProjectsBuildListAtTheirIndices) {
    const Project project = loadProject(FURROW_ASSETS_DIR);
    struct Scene {
        const char* name;
        int index;
    };
    // Each name is paired with the index constant meant for it, so swapping two constants fails
    // even though all the names still exist.
    const Scene scenes[] = {{scene_names::kStart, scene_names::kStartIndex},
                            {scene_names::kMainMenu, scene_names::kMainMenuIndex},
                            {scene_names::kGameplay, scene_names::kGameplayIndex},
                            {scene_names::kTractorJamGame, scene_names::kTractorJamGameIndex}};
    for (const Scene& s : scenes) {
        // This must stop the test, because indexing the vector past its end on the next line would
        // be undefined behaviour.
        ASSERT_LT(s.index, static_cast<int>(project.scenes.size())) << s.name;
        // A scene's position in the project's list is its build index.
        EXPECT_EQ(project.scenes[static_cast<std::size_t>(s.index)].name, s.name)
            << "build index " << s.index;
    }
}

}  // namespace
}  // namespace furrow::test
