// GamePlayHandler: the scene's wake and first frame, the camera rows, the objectives panel.
#include "game/driving/game_play_handler.h"

namespace furrow {

Handle<GamePlayHandler> GamePlayHandler::Instance;

void GamePlayHandler::awake() {}
void GamePlayHandler::start() {}
void GamePlayHandler::TPSCameraSetting() {}
void GamePlayHandler::MiniMapIndicators() {}
void GamePlayHandler::Objectives_Start() {}
void GamePlayHandler::Ok_Objectives() {}
Routine GamePlayHandler::JeepLevelStart() {
    co_return;
}

void GamePlayHandler::LevelComplete() {}
void GamePlayHandler::LevelFailed() {}
void GamePlayHandler::PauseButton() {}
void GamePlayHandler::ResumeButton() {}
void GamePlayHandler::RestartButton() {}
void GamePlayHandler::HomeButton() {}
void GamePlayHandler::homewait() {}
void GamePlayHandler::NextButton() {}
void GamePlayHandler::Restart_LvlComplete() {}
void GamePlayHandler::Home_LvlComplete() {}
Routine GamePlayHandler::nextlevel() {
    co_return;
}
Routine GamePlayHandler::homescen() {
    co_return;
}

void GamePlayHandler::Custom() {}
void GamePlayHandler::OnPointerDown() {}
void GamePlayHandler::OnPointerUp() {}
void GamePlayHandler::OnPointerDrag() {}
void GamePlayHandler::onEndDrag() {}
void GamePlayHandler::ChangeCamera() {}
void GamePlayHandler::PlayHorn1() {}
void GamePlayHandler::PlayHorn2() {}
void GamePlayHandler::Radio() {}
void GamePlayHandler::Music1() {}
void GamePlayHandler::Music2() {}
void GamePlayHandler::StopMusic() {}
void GamePlayHandler::WheelDriveButton() {}
void GamePlayHandler::DaynNightButton() {}
Routine GamePlayHandler::MusicType() {
    co_return;
}

void GamePlayHandler::miniOff() {}
void GamePlayHandler::adsshowonskip() {}
void GamePlayHandler::offCutSeen() {}
void GamePlayHandler::cutseentwo() {}
Routine GamePlayHandler::showads() {
    co_return;
}
Routine GamePlayHandler::skipwait() {
    co_return;
}
Routine GamePlayHandler::offcutscenewait() {
    co_return;
}

}  // namespace furrow
