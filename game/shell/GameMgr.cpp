/*
 * Builds, sets up and tears down the game manager, and shows its main menu, loading screen and
 * debug messages. CreateGame makes the manager with its app and window manager; Init relies on
 * both and adds the cameras, cursor, menu windows and HUD. Several windows receive the address of
 * a request field, such as loadSlot or quitRequested, which the main loop reads between frames.
 * Shutdown frees the level and the cursor, and the destructor deletes the objects the manager
 * still owns.
 */
#include "GameMgr.h"

#include <new>
#include <vector>

#include "BridgeItem.h"
#include "CCharacter.h"
#include "CFader.h"
#include "CameraCtrl.h"
#include "ChooseCharWindow.h"
#include "ConfirmCharWindow.h"
#include "ConfirmExitWindow.h"
#include "ConfirmNewWindow.h"
#include "CreditsWindow.h"
#include "ControlMgr.h"
#include "Cursor.h"
#include "CutSceneMgr.h"
#include "GameApp.h"
#include "GameGlobals.h"
#include "GameHUD.h"
#include "GameInput.h"
#include "IOArchive.h"
#include "InputMgr.h"
#include "ItemManager.h"
#include "KXGFX.h"
#include "KX_Camera.h"
#include "KX_Globals.h"
#include "KX_Input.h"
#include "KX_Screen.h"
#include "LoadWindow.h"
#include "LoadingScreen.h"
#include "MainMenu.h"
#include "MenuWinMgr.h"
#include "OptionsWindow.h"
#include "SaveWindow.h"
#include "SpellMgr.h"
#include "TW_Engine.h"

const char* const GameTitle = "Tale of Varn";
// Ticks the current debug message has left; RenderFrame counts it down and clears the text at 0.
float DebugMessageTime = 0.0f;

namespace {

constexpr UINT kTitleString = 102;
constexpr int kIconResource = 101;
constexpr int kTitleLength = 260;
constexpr float kDebugMessageTicks = 180.0f;
constexpr uint32_t kOpaqueBlack = 255;
// The cursor's pulse and hot spot.
constexpr float kCursorHotSpot = 1.0f;
constexpr int kCursorMinAlpha = 192;
constexpr int kCursorMaxAlpha = 255;
constexpr int kCursorAlphaStep = 1;
constexpr uint8_t kTargetCamera = 1;
// The follow camera's pitch that looks horizontally.
constexpr float kLevelPitch = 180.0f;

}  // namespace

// Gives the title with the program's version. A program file without version data gives the title
// alone; data that is there but cannot be read gives an empty string.
std::string FormatCaption(HINSTANCE instance) {
  char title[kTitleLength + 1] = {};
  LoadStringA(instance, kTitleString, title, kTitleLength);
  const std::string program = ProgramFilePath();
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeA(program.c_str(), &handle);
  if (size == 0) return title;
  std::vector<char> block(size);
  // VerQueryValueA points this into block, so it is valid only as long as block is.
  VS_FIXEDFILEINFO* info = nullptr;
  UINT length = 0;
  if (!GetFileVersionInfoA(program.c_str(), handle, size, block.data()) ||
      !VerQueryValueA(block.data(), "\\", reinterpret_cast<LPVOID*>(&info), &length) || !info ||
      length < sizeof(VS_FIXEDFILEINFO))
    return std::string();
  // The version part needs at most 29 characters: " ver. " and four numbers up to 65535 with three
  // dots. The extra 64 hold it after the longest title.
  char caption[kTitleLength + 64];
  std::snprintf(caption, sizeof(caption), "%s ver. %d.%d.%d.%d", title, static_cast<int>(HIWORD(info->dwFileVersionMS)),
                static_cast<int>(LOWORD(info->dwFileVersionMS)), static_cast<int>(HIWORD(info->dwFileVersionLS)),
                static_cast<int>(LOWORD(info->dwFileVersionLS)));
  return caption;
}

// The caller owns the result. If the app or window manager cannot be allocated, the part-built
// manager is deleted and null returned.
GameMgr* CreateGame(HINSTANCE instance) {
  GameMgr* game = new (std::nothrow) GameMgr;
  if (!game) return nullptr;
  const std::string caption = FormatCaption(instance);
  game->app = new (std::nothrow) GameApp(instance, caption, kIconResource);
  if (!game->app) {
    delete game;
    return nullptr;
  }
  game->winMgr = new (std::nothrow) MenuWinMgr;
  if (!game->winMgr) {
    delete game;
    return nullptr;
  }
  game->winMgr->SetShown(false);
  ShowCursor(FALSE);
  game->app->SetFolders(LevelsFolder, DataFolder);
  AddInputReceiver(game->winMgr);
  return game;
}

GameMgr::GameMgr() { ResetFlags(); }

GameMgr::~GameMgr() {
  delete fader;
  fader = nullptr;
  delete app;
  app = nullptr;
  // CreateGame registered the window manager for input; it must be taken off before it is deleted,
  // or the input side would keep a dangling pointer.
  if (winMgr) RemoveInputReceiver(winMgr);
  delete hud;
  hud = nullptr;
  delete winMgr;
  winMgr = nullptr;
  delete camera;
  camera = nullptr;
  loadedLibraries.clear();
  naviMesh.Clear();
}

// Does nothing until there is a camera and a player with a controller, so StartLevel calls it
// after the hero has been switched in.
void GameMgr::CameraFollowPlayer() {
  BridgeItem* player = Router.GetPlayer();
  CCharacter* controller = player && player->Control ? player->Control->GetPlayerController() : nullptr;
  if (!controller || !camera) return;
  camera->Pitch = kLevelPitch;
  camera->SetTarget(controller);
}

void GameMgr::ResetFlags() {
  newGameRequested = false;
  quitRequested = false;
  inGame = false;
  // -1 means no request, because 0 is a slot that Turn would serve.
  loadSlot = -1;
  saveSlot = -1;
  chosenHeroClass = 0;
  debugKeysArmed = false;
  // True means there is no level to free; LoadLevel sets it to false.
  levelFreed = true;
  timerResetPending = false;
  // Equal to the router's pending track below, so Turn does not take the reset for a request to
  // change the music.
  musicTrack = 0;
  Router.PendingSoundtrack = 0;
  fading = false;
}

void GameMgr::Init() {
  backend.LoadLevels(LevelsDescPath, UsePackedArchives);
  heroes.Load(HeroesDescPath, UsePackedArchives);
  SpellManager.InitParticles();
  SpellManager.SetEffectFolder(SpellsGfxFolder);
  ResetFlags();

  IDirect3DDevice8* device = KX_Globals.Device;
  camera = new CameraCtrl;
  camera->AttachCamera(EngineCamera);

  sceneCamera = KX_AllocCamera();
  if (sceneCamera) {
    KX_InitializeCamera(sceneCamera);
    KX_SetCameraMode(sceneCamera, kTargetCamera);
  }
  Router.CutScenes.Init(sceneCamera, &Router);
  Router.Dialogs.Init(&Router.CutScenes, device);

  // Without its picture the game goes on without a cursor: nothing draws it.
  cursor = Cursor::Create(device, CursorPath, kCursorHotSpot, kCursorHotSpot);
  if (cursor) {
    cursor->SetMinAlpha(kCursorMinAlpha);
    cursor->SetMaxAlpha(kCursorMaxAlpha);
    cursor->SetAlphaStep(kCursorAlphaStep);
  }

  HWND window = KX_Globals.GameWindow;
  SetForegroundWindow(window);
  KX_MouseSyncAcquire(window);
  // In a window the mouse may range over the desktop's full-screen client area; in full screen it
  // stops at the last pixel, 799 by 599 on an 800 by 600 screen.
  if (KX_Settings.Windowed)
    msetbounds(0, 0, GetSystemMetrics(SM_CXFULLSCREEN), GetSystemMetrics(SM_CYFULLSCREEN));
  else
    msetbounds(0, 0, app->screenWidth - 1, app->screenHeight - 1);
  msetxy(app->screenWidth / 2, app->screenHeight / 2);
  ShowCursor(FALSE);

  InputManager.ApplyConfig(&app->config);

  // Kept in a field because EnterPlay looks up its save button; the other windows are opened by
  // name through the window manager.
  mainMenu = new MainMenu(winMgr, device, MainMenuName, DesignScreenWidth, DesignScreenHeight);
  new OptionsWindow(winMgr, device, OptionsMenuName, DesignScreenWidth, DesignScreenHeight, &app->config);
  // The window gets the address of loadSlot, as the save and confirm windows get theirs, so these
  // fields must outlive the windows.
  new LoadWindow(winMgr, device, LoadMenuName, DesignScreenWidth, DesignScreenHeight, &loadSlot);
  new SaveWindow(winMgr, device, SaveMenuName, DesignScreenWidth, DesignScreenHeight, &saveSlot);
  new ConfirmNewWindow(winMgr, device, ConfirmNewWinName, 600, 400, &newGameRequested);
  new ConfirmExitWindow(winMgr, device, ConfirmExitWinName, 600, 400, &quitRequested);
  new ChooseCharWindow(winMgr, device, ChooseCharWinName, DesignScreenWidth, DesignScreenHeight, &heroes);
  new ConfirmCharWindow(winMgr, device, ConfirmCharWinName, 600, 400, &chosenHeroClass);
  new CreditsWindow(winMgr, device, CreditsWinName, DesignScreenWidth, DesignScreenHeight);
  new LoadingScreen(winMgr, device, LoadingScreenName, DesignScreenWidth, DesignScreenHeight);
  winMgr->SetLanguageIndex(app->config.UILanguage);

  hud = new GameHUD(device, GameHudName);
  ShowMainMenu();
  naviMesh.Clear();
}

void GameMgr::Shutdown() {
  // Must come before ResetFlags, which marks the level as freed.
  FreeLevelAndHeroes(false);
  ShutdownMusic();
  ResetFlags();
  ShowCursor(TRUE);
  if (cursor) cursor->Release();
  // RenderMenus tests this pointer before drawing the cursor.
  cursor = nullptr;
}

void GameMgr::ShowMainMenu() {
  winMgr->SetShown(true);
  winMgr->OpenWindow(MainMenuName);
}

void GameMgr::ShowLoadingScreen(bool show) {
  // Drawn and flipped at once, because the loading that follows keeps the main loop from drawing
  // frames.
  if (show) {
    KXGFX_SetColor(kOpaqueBlack);
    KX_OpenScreen(1);
    KXGFX_ClearScreen();
    winMgr->SetShown(true);
    winMgr->OpenWindow(LoadingScreenName);
    winMgr->Render();
    KX_Flip(0);
  } else {
    winMgr->CloseWindow(LoadingScreenName);
    // Hides the menus as a whole, not just the loading screen, so the next turn draws the play
    // frame.
    winMgr->SetShown(false);
  }
}

void ShowDebugMessage(const std::string& text) {
  // A new message replaces one still on screen and gets the full time again.
  DebugMessage = text;
  DebugMessageTime = kDebugMessageTicks;
}
