// Ending a level: freeing it, returning to the main menu, the end of the
// game, the hero's pending morph and the level's soundtracks.
#include <windows.h>

#include <string>

#include "BoundingBox.h"
#include "BridgeItem.h"
#include "CCharacter.h"
#include "ControlMgr.h"
#include "GameGlobals.h"
#include "GameHUD.h"
#include "GameInput.h"
#include "GameMath.h"
#include "GameMgr.h"
#include "Hero.h"
#include "ItemManager.h"
#include "KX_Globals.h"
#include "KX_Light.h"
#include "KX_MP3.h"
#include "KX_Material.h"
#include "KX_RenderState.h"
#include "KX_Texture.h"
#include "KX_VertexBuffer.h"
#include "MainMenu.h"
#include "MenuWinMgr.h"
#include "Message.h"
#include "TW_Engine.h"
#include "TW_World.h"

namespace {

constexpr int kVertexStreams = 16;

// Does nothing when the menu or its button is missing; both ways back to the menu call it after
// FreeLevelAndHeroes.
void DisableSave(MainMenu* menu) {
  if (!menu) return;
  if (Window* save = menu->FindChild("btnSave")) save->SetEnabled(false);
}

}  // namespace

// True when the level is freed, by this call or an earlier one; levelFreed makes a repeated call
// do nothing. False, with nothing touched, when no level is current.
bool GameMgr::FreeLevel() {
  if (levelFreed) return true;
  if (!backend.Levels.GetCurrentLevel()) return false;
  for (std::int32_t id : loadedLibraries) backend.Patterns.UnloadLibrary(id, false);
  loadedLibraries.clear();
  naviMesh.Clear();
  Router.SetNaviMesh(nullptr);
  ResetItemManager();
  KX_FreeLights(&EngineLights);
  TW_FreeLevel();
  // The world's frames leave the level's fog switched on and its load the
  // mip-maps of the level's textures; the menus and the closing movie drawn
  // after the level take neither.
  KX_SetFogState(0);
  KX_Settings.MipMapLevels = mipMapLevelsBeforeLevel;
  TW_CloseCharacters();
  KX_DeleteAllTextures();
  KX_DeleteAllMaterials();
  for (int stream = 0; stream < kVertexStreams; ++stream) KX_SetStreamSource(stream, nullptr, 0);
  KX_Globals.Textures = nullptr;
  Router.IsWater = false;
  heroes.DisableAllHeroes();
  ShutdownMusic();
  musicTrack = -1;
  Router.PendingSoundtrack = -1;
  if (hud) hud->ClearWeaponIcons();
  levelFreed = true;
  return true;
}

// FreeLevel's result is not looked at: unless they are kept, the heroes are reset even when there
// was no level to free.
void GameMgr::FreeLevelAndHeroes(bool keepHeroes) {
  FreeLevel();
  if (!keepHeroes) heroes.ResetHeroes();
}

void GameMgr::ResetGame() {
  FreeLevelAndHeroes(false);
  ResetFlags();
  DisableSave(mainMenu);
  ShowMainMenu();
}

void GameMgr::BackToMainMenu() {
  BlackScreen();
  FreeLevelAndHeroes(false);
  ResetFlags();
  DisableSave(mainMenu);
  winMgr->SetShown(true);
  winMgr->OpenWindow(MainMenuName);
}

void GameMgr::EndOfGame() {
  BlackScreen();
  ResetGame();
  PlayClosingMovie();
}

// Place and yaw are read from the old form before MorphPlayer, because the router's player may be
// another item afterwards, which is why it is fetched again.
void GameMgr::MorphHero(const std::string& form) {
  BridgeItem* player = Router.GetPlayer();
  if (!player) return;
  float at[3] = {0.0f, 0.0f, 0.0f};
  double yaw = 0.0;
  if (OM_Entity* node = player->GetFirstNode()) {
    GetEntityPosition(node, at);
    yaw = GetEntityRotY(node);
  }
  // A form without a box stands on its node's height.
  float bottom = at[1];
  if (player->BBox) {
    float minX, minY, minZ, maxX, maxY, maxZ;
    player->BBox->GetMinMax(minX, minY, minZ, maxX, maxY, maxZ);
    bottom = minY;
  }

  if (hud) hud->ClearWeaponIcons();
  heroes.MorphPlayer(form);
  BridgeItem* morphed = Router.GetPlayer();
  if (!morphed) return;
  // Height of the new form's node above the bottom of its box, so both forms stand on the same
  // ground. With the old bottom at 100, Extents 40 and Offset 5, lift is 35 and the node goes to
  // 135; the new box then starts at 135 + 5 - 40 = 100.
  const float lift = morphed->BBox ? morphed->BBox->Extents[1] - morphed->BBox->Offset[1] : 0.0f;
  Router.PostMessage(MSG_TELEPORT, "", morphed->GetId(), "", morphed->GetId(), "",
                     new VectorMsgData(at[0], bottom + lift, at[2]), true, 0);
  if (CCharacter* controller = morphed->Control ? morphed->Control->GetPlayerController() : nullptr)
    controller->SetYaw(yaw);
  CameraFollowPlayer();
  RefreshHudWeapons();
  if (auto* hero = dynamic_cast<gb::Hero*>(morphed->Item)) hero->SelectWeapon(0);
  UpdateHud();
}

void GameMgr::PlayLevelSoundtrack(int index) {
  const gb::LevelInfo* level = backend.Levels.GetCurrentLevel();
  // Three soundtracks allow index 0 to 2; any other index, or no level, leaves the music as it is.
  if (!level || index < 0 || index >= static_cast<int>(level->Soundtracks.size())) return;
  const std::string path = SoundFolder + "\\" + level->Soundtracks[static_cast<size_t>(index)];
  StopMusic();
  // ShutdownMusic clears MediaSeeking when a level is freed, so the first track of the next level
  // starts the player again here; while it exists, a new track only stops and reuses it.
  if (!KXMP3_Globals.MediaSeeking) KX_InitializeMP3();
  KX_PlayMP3(path.c_str(), 0);
  musicTrack = index;
}
