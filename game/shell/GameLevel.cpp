#include "GameLevel.h"

#include <string>

#include "GameApp.h"
#include "GameGlobals.h"
#include "GameHUD.h"
#include "GameInput.h"
#include "GameMgr.h"
#include "ItemManager.h"
#include "KX_MP3.h"
#include "MainMenu.h"
#include "MenuWinMgr.h"

std::vector<std::string> LeastLevelCalls;

namespace {

void Record(const std::string& call) { LeastLevelCalls.push_back(call); }

void DisableSave(MainMenu* menu) {
  if (!menu) return;
  if (Window* save = menu->FindChild("btnSave")) save->SetEnabled(false);
}

}  // namespace

bool GameMgr::StartLevel(int level, bool levelChange, float* frameTime) {
  (void)frameTime;
  Record("StartLevel " + std::to_string(level) + " " + std::to_string(levelChange));
  newGameRequested = false;
  return false;
}

bool GameMgr::FreeLevel() {
  if (levelFreed) return true;
  Record("FreeLevel");
  ResetItemManager();
  Router.IsWater = false;
  heroes.DisableAllHeroes();
  ShutdownMusic();
  musicTrack = -1;
  Router.PendingSoundtrack = -1;
  if (hud) hud->ClearWeaponIcons();
  levelFreed = true;
  return true;
}

void GameMgr::FreeLevelAndHeroes(bool keepHeroes) {
  (void)keepHeroes;
  FreeLevel();
}

void GameMgr::ResetGame() {
  Record("ResetGame");
  FreeLevelAndHeroes(false);
  ResetFlags();
  DisableSave(mainMenu);
  ShowMainMenu();
}

void GameMgr::BackToMainMenu() {
  Record("BackToMainMenu");
  BlackScreen();
  FreeLevelAndHeroes(false);
  ResetFlags();
  DisableSave(mainMenu);
  winMgr->SetShown(true);
  winMgr->OpenWindow(MainMenuName);
}

void GameMgr::EndOfGame() {
  Record("EndOfGame");
  BlackScreen();
  ResetGame();
  PlayClosingMovie();
}

void GameMgr::MorphHero(const std::string& form) { Record("MorphHero " + form); }

void GameMgr::PlayLevelSoundtrack(int index) {
  Record("PlayLevelSoundtrack " + std::to_string(index));
  const gb::LevelInfo* level = backend.Levels.GetCurrentLevel();
  if (!level || index < 0 || index >= static_cast<int>(level->Soundtracks.size())) return;
  const std::string path = SoundFolder + "\\" + level->Soundtracks[static_cast<size_t>(index)];
  StopMusic();
  if (!KXMP3_Globals.MediaSeeking) KX_InitializeMP3();
  KX_PlayMP3(path.c_str(), 0);
  musicTrack = index;
}

bool GameMgr::LoadGame(int slot, float* frameTime) {
  (void)frameTime;
  Record("LoadGame " + std::to_string(slot));
  return false;
}
