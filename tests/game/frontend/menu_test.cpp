// The menu against its real scene, where a scenario cannot reach: the effects slider still saves
// its setting after a source collected at the first frame has been destroyed.
#include "game/frontend/main_menu_handler.h"

#include <gtest/gtest.h>

#include "engine/audio/audio_source.h"
#include "engine/store/prefs.h"
#include "engine/ui/slider.h"
#include "tests/game/frontend/frontend_fixture.h"

namespace furrow::test {
namespace {

TEST_F(MenuGame, TheEffectsSliderSavesAfterACollectedSourceIsGone) {
    startMenu();
    MainMenuHandler& menu = *MainMenuHandler::Instance;
    ASSERT_EQ(menu.sounds.size(), 2u);
    world().destroy(find("Click"));
    frames(1);
    menu.Sound->setValue(0.3f);
    EXPECT_FLOAT_EQ(prefs().getFloat("Sound"), 0.3f);
    EXPECT_FLOAT_EQ(find("Music").requireComponent<AudioSource>().volume(), 0.3f);
    EXPECT_TRUE(errorCodes().empty());
    EXPECT_TRUE(logs.contains("0.3"));
}

}  // namespace
}  // namespace furrow::test
