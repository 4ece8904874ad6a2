#pragma once
// The game kit started on its real menu scene.

#include <gtest/gtest.h>

#include "game/state/scene_names.h"
#include "tests/game/game_test_kit.h"

namespace furrow::test {

class MenuGame : public GameTestKit {
protected:
    // Starts the menu scene and runs its wake and first frame.
    void startMenu() {
        startScene(scene_names::kMainMenu);
        ASSERT_TRUE(host().startupProblems().empty()) << host().startupProblems().front();
        frames(2);
    }
};

}  // namespace furrow::test
