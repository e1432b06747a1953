// Starting a level: the pre-level dialog, loading the level's files into the
// engine and the game, the hero's choice and the player placed at the start.
#include <windows.h>

#include <d3d8.h>
#include <direct.h>

#include <cstdio>
#include <list>
#include <string>
#include <vector>

#include "AudioMgr.h"
#include "BridgeItem.h"
#include "CCharacter.h"
#include "ControlMgr.h"
#include "CutSceneMgr.h"
#include "DialogMgr.h"
#include "Exception.h"
#include "GameApp.h"
#include "GameGlobals.h"
#include "GameHUD.h"
#include "GameInput.h"
#include "GameMgr.h"
#include "Hero.h"
#include "IOArchive.h"
#include "InputMgr.h"
#include "ItemManager.h"
#include "KX_Globals.h"
#include "KX_Init.h"
#include "KX_Input.h"
#include "KX_Log.h"
#include "KX_MP3.h"
#include "KX_Material.h"
#include "KX_Texture.h"
#include "KX_Timer.h"
#include "KX_TnL.h"
#include "MainMenu.h"
#include "MenuWinMgr.h"
#include "Message.h"
#include "SpellMgr.h"
#include "TW_Engine.h"
#include "TW_GameFunctions.h"
#include "TW_Level.h"
#include "TW_Package.h"
#include "Weapon.h"

namespace {

constexpr int kSpaceKey = 57;
constexpr DWORD kOpaqueBlack = 0xFF000000;
// The audio manager's lists and channels for a level.
constexpr unsigned kLevelSounds3D = 256;
constexpr unsigned kLevelWaves = 256;
constexpr unsigned kLevelChannels = 8;

void Log(const std::string& text) {
  if (KX_Settings.LogEnabled) KX_LogMessage("%s", text.c_str());
}

const std::string& LanguageOf(int index) {
  return index >= 0 && index < LanguageCount ? LanguageNames[index] : LanguageNames[0];
}

}  // namespace

std::int32_t GameMgr::LoadPatternLibrary(const std::string& folder, const std::string& name) {
  return backend.LoadPatterns(folder + "\\" + name, UsePackedArchives);
}

bool GameMgr::LoadLevel() {
  if (!KX_Globals.Textures) {
    KX_AllocMaterials(Terrain_Globals.MaterialTableSize);
    KX_AllocTextures(Terrain_Globals.TextureTableSize);
  }
  // The first level start finds the start-up's set still open (nothing was
  // freed before it): it is closed before a new one is opened over it.
  TW_CloseCharacters();
  TW_InitializeCharacters();
  KX_SetD3DPipeline(1);
  KX_Globals.UseVertexShaders = 1;
  KX_Globals.UsePixelShaders = 1;

  const gb::LevelInfo* level = backend.Levels.GetCurrentLevel();
  if (!level) return false;
  // The pattern libraries lie below the program's folder, read whole at
  // start-up.
  const std::string& folder = app->exeFolder;

  if (!level->NaviMeshPath.empty()) {
    KX_GoStartPath();
    if (naviMesh.Load(level->NaviMeshPath.c_str())) Router.SetNaviMesh(&naviMesh);
  }

  for (const std::string& name : level->BackendLibs) {
    const std::int32_t id = backend.Patterns.NextLibraryId();
    try {
      loadedLibraries.push_back(LoadPatternLibrary(folder, name));
    } catch (const Exception& e) {
      Log("Level start: pattern library " + name + ": " + e.message);
      // A library whose record was made before its reader threw holds
      // patterns too: it goes with the others.
      if (backend.Patterns.NextLibraryId() != id) loadedLibraries.push_back(id);
      // Marked loaded, so the failure path's FreeLevel frees what is here.
      levelFreed = false;
      return false;
    }
  }
  Router.SetItemPatterns(&backend.Patterns);

  if (!level->LGTPath.empty()) {
    KX_GoStartPath();
    ReadLightsFile(level->LGTPath);
  } else {
    SetDefaultLight();
  }

  mipMapLevelsBeforeLevel = KX_Settings.MipMapLevels;
  TW_LoadLevel(level->TwlFileName.c_str());
  KX_GoStartPath();
  _chdir(Terrain_Globals.PackageFolder);
  for (const std::string& package : level->AdditionalPackages) TW_LoadPackage(package.c_str());
  TW_InitializeGameFunctions();
  KX_GoStartPath();

  for (const std::string& name : level->EnabledChars) heroes.EnableHero(name, true);
  // Scene and story files that cannot be read leave their player without
  // them; the level plays on.
  const std::vector<std::string> sceneFiles(level->AnimFiles.begin(), level->AnimFiles.end());
  if (!Router.CutScenes.LoadScenes(sceneFiles, UsePackedArchives))
    Log("Level start: a cut-scene file of " + level->LevelName + " cannot be read");
  // The level's own story file replaces the story's dialogs; a level
  // without one has none.
  if (!Router.Dialogs.Load(level->DialogFile, UsePackedArchives) && !level->DialogFile.empty())
    Log("Level start: the story file " + level->DialogFile + " cannot be read");
  Router.IsWater = level->IsWater;

  KX_GoStartPath();
  musicTrack = 0;
  PlayLevelSoundtrack(0);
  Router.PendingSoundtrack = musicTrack;
  levelFreed = false;

  AudioManager.Shutdown();
  KX_GoStartPath();
  AudioManager.Init(kLevelSounds3D, kLevelWaves, kLevelChannels);
  AudioManager.SetLanguage(LanguageOf(app->config.UILanguage));
  AudioManager.LoadSounds(AudioFolder);
  KX_GoStartPath();

  SpellManager.InitParticles();
  SpellManager.Load(SpellsDescPath, UsePackedArchives);
  fading = false;
  return true;
}

bool GameMgr::StartLevel(int level, bool levelChange, float* frameTime) {
  Pause();
  ShutdownMusic();
  KX_InitializeMP3();
  // An index without an entry leaves the loaded level's entry current, so
  // the failure path below can still free that level.
  const gb::LevelInfo* entry = backend.Levels.GetLevel(level);
  if (entry) backend.Levels.CurrentLevel = level;

  // The story's pre-level dialog runs on a black screen until its last page.
  if (!Router.Dialogs.Load(StoryDialogPath, UsePackedArchives)) Log("Level start: the story file cannot be read");
  Router.Dialogs.SetLanguage(LanguageOf(app->config.UILanguage));
  if (entry && Router.Dialogs.StartDialog("pre" + entry->LevelName)) {
    KX_GetTicks();
    PollInput();
    *frameTime = KX_GetTicks();
    IDirect3DDevice8* device = KX_Globals.Device;
    while (Router.Dialogs.IsRunning()) {
      if (KeyWentDown(kSpaceKey)) Router.Dialogs.NextPage();
      if (device) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kOpaqueBlack, 1.0f, 0);
        if (SUCCEEDED(device->BeginScene())) {
          Router.Dialogs.Update(*frameTime, true);
          device->EndScene();
        }
        device->Present(nullptr, nullptr, nullptr, nullptr);
      }
      PollInput();
      *frameTime = KX_GetTicks();
    }
  }

  ShowLoadingScreen(true);
  currentLevel = level;
  const auto fail = [this]() {
    ShowLoadingScreen(false);
    ResetGame();
    return false;
  };
  if (level == -1 || !entry) return fail();
  if (levelChange) heroes.StoreCurrentForm();
  FreeLevelAndHeroes(levelChange);
  if (!LoadLevel()) return fail();
  CreateItemsForObjects();

  std::list<std::string> enabled;
  heroes.GetEnabledHeroes(enabled);
  if (enabled.empty()) return fail();
  std::string hero = enabled.front();
  if (enabled.size() > 1) {
    chosenHeroClass = 0;
    winMgr->CloseWindow(LoadingScreenName);
    winMgr->OpenWindow(ChooseCharWinName);
    winMgr->SetShown(true);
    // The hero screens hide the menus once a hero is confirmed.
    while (winMgr->IsShown()) {
      PollInput();
      *frameTime = KX_GetTicks();
      RenderMenus(*frameTime);
    }
    if (chosenHeroClass >= 0 && chosenHeroClass < HeroClassCount) hero = HeroClassNames[chosenHeroClass];
    ShowLoadingScreen(true);
  }
  heroes.SwitchHero(hero);

  CameraFollowPlayer();
  PlacePlayerAtStart();
  EnterPlay(frameTime);
  ClearKeyState();
  return true;
}

bool GameMgr::PlacePlayerAtStart() {
  const gb::LevelInfo* level = backend.Levels.GetCurrentLevel();
  BridgeItem* player = Router.GetPlayer();
  if (!level || !player || !player->GetFirstNode()) return false;
  Router.PostMessage(MSG_TELEPORT, "", player->GetId(), "", player->GetId(), "",
                     new VectorMsgData(level->StartPosX, level->StartPosY, level->StartPosZ), true, 0);
  if (CCharacter* controller = player->Control ? player->Control->GetPlayerController() : nullptr)
    controller->SetYaw(level->StartYaw);
  return true;
}

bool GameMgr::RefreshHudWeapons() {
  BridgeItem* player = Router.GetPlayer();
  if (!player || !player->Item || !player->GetFirstNode()) return false;
  auto* hero = dynamic_cast<gb::Hero*>(player->Item);
  if (!hero) return false;
  for (const std::string& name : hero->WeaponsList) {
    if (name.empty()) continue;
    const auto* weapon = dynamic_cast<const gb::Weapon*>(backend.Patterns.FindItemPattern(name));
    if (weapon && hud) hud->AddWeaponIcon(HudWeaponFolder + "\\" + weapon->GetIconFile(), 0.0f, 0.0f);
  }
  if (hero->GetCurrentWeaponId().empty() && !hero->UseBaseAttack) {
    hero->UseBaseAttack = true;
    hero->SetCurrentWeaponId("");
  }
  player->UpdateWeaponChildren();
  return true;
}

void GameMgr::EnterPlay(float* frameTime) {
  Router.PostMessage(MSG_ABOVE_WATER, "", 0, "", Router.PlayerId, "", nullptr, true, 0);
  RefreshHudWeapons();
  UpdateHud();
  newGameRequested = false;
  if (mainMenu)
    if (Window* save = mainMenu->FindChild("btnSave")) save->SetEnabled(true);
  inGame = true;
  // The mouse's travel over the menus, the hero choice and the loading is
  // no turn of the camera: the first frame in play measures from the rest.
  msetxy(InputMgr::RestX, InputMgr::RestY);
  ResetFrameTimer(frameTime);
  ShowLoadingScreen(false);
}
