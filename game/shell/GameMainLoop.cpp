// The game manager's main loop: one turn polls input, takes the frame time,
// handles Escape and the developer keys, serves the screens' requests and the
// router's states, and draws the menus or a play frame.
#include <windows.h>

#include <dinput.h>
#include <dshow.h>

#include <string>

#include "AudioMgr.h"
#include "BackendItem.h"
#include "BridgeItem.h"
#include "CFader.h"
#include "CameraCtrl.h"
#include "Cursor.h"
#include "GameApp.h"
#include "GameGlobals.h"
#include "GameHUD.h"
#include "GameInput.h"
#include "GameMgr.h"
#include "Hero.h"
#include "IOArchive.h"
#include "InputMgr.h"
#include "ItemManager.h"
#include "KXGFX.h"
#include "KX_Frame.h"
#include "KX_Globals.h"
#include "KX_Light.h"
#include "KX_MP3.h"
#include "KX_Screen.h"
#include "KX_Surface.h"
#include "KX_Terrain.h"
#include "KX_Timer.h"
#include "MenuWinMgr.h"
#include "OM_ObjectManager.h"
#include "SND_Sound.h"
#include "SpellMgr.h"
#include "TW_Engine.h"
#include "TW_World.h"

namespace {

constexpr int kTimerRate = 60;
// Turn cuts longer frames to this, so a stall of 30 ticks moves the game on by 5 instead of making
// it jump.
constexpr float kMaxFrameTicks = 5.0f;
constexpr uint32_t kOpaqueBlack = 255;
// The motion type of a dying character (the fade waits for its end).
constexpr int kMotionDie = 4;
// The developer keys.
constexpr int kArmKey = DIK_MULTIPLY;
struct LevelKey {
  int key;
  int level;
};
// The digit keys start levels 0 to 9 and the first numpad keys 10 to 14. An index without an entry
// makes StartLevel take its failure path.
constexpr LevelKey kLevelKeys[] = {{DIK_0, 0},       {DIK_1, 1},       {DIK_2, 2},       {DIK_3, 3},
                                   {DIK_4, 4},       {DIK_5, 5},       {DIK_6, 6},       {DIK_7, 7},
                                   {DIK_8, 8},       {DIK_9, 9},       {DIK_NUMPAD0, 10}, {DIK_NUMPAD1, 11},
                                   {DIK_NUMPAD2, 12}, {DIK_NUMPAD3, 13}, {DIK_NUMPAD4, 14}};
constexpr const char* kDebugDialog = "Level01_01";
constexpr const char* kDebugHealthBottle = "HEALTH_BOTTLE";
constexpr const char* kDebugChest = "CHEST";
// Where the counters and the debug message are printed.
constexpr int kCounterRightOffset = 140;
constexpr int kFpsY = 76;
constexpr int kRpsY = 96;
constexpr int kDebugX = 70;
constexpr int kDebugY = 76;

// The player's immortality flipped and shown; nothing without a player.
void ToggleGodMode() {
  BridgeItem* player = Router.GetPlayer();
  if (!player || !player->Item) return;
  player->Item->Immortal = !player->Item->Immortal;
  ShowDebugMessage("God mode: " + std::to_string(player->Item->Immortal ? 1 : 0));
}

// A death or level-end fade over the frame.
CFader* StartFadeOut(IDirect3DDevice8* device) {
  // The caller owns the fader. Turn keeps it in the manager's field, RenderFrame draws it over
  // each play frame, and Turn deletes it once its mode is idle.
  CFader* fader = new CFader(device);
  fader->Init();
  fader->Start(CFader::kFadeOut);
  return fader;
}

}  // namespace

void GameMgr::MainLoop() {
  app->InitTimer(kTimerRate);
  app->countFps = true;
  app->countByClock = true;
  app->clockStart = GetTickCount();
  // Passed on by pointer, so that StartLevel and ResetFrameTimer can replace the time which the
  // rest of the same turn draws with.
  float frameTime = 0.0f;
  while (!quitRequested) Turn(&frameTime);
  winMgr->SetShown(false);
  PollInput();
  BlackScreen();
}

// Requests are served between input and drawing, so the frame drawn at the end already shows their
// result.
void GameMgr::Turn(float* frameTime) {
  PollInput();
  *frameTime = KX_GetTicks();
  if (*frameTime > kMaxFrameTicks) *frameTime = kMaxFrameTicks;
  app->CountFrameByClock();

  // Escape is ignored during a fade or a dialog, and the window manager may use it up first
  // through OnCancel. Otherwise it opens the main menu over play, or closes the menus if a game is
  // running; without a game the menus stay.
  if (KeyWentDown(DIK_ESCAPE) && !fading && !Router.Dialogs.IsRunning() && !winMgr->OnCancel()) {
    if (!winMgr->IsShown()) {
      Pause();
      ShowMainMenu();
    } else if (inGame) {
      winMgr->SetShown(false);
      // Pause set the movement factor to 0; this asks RenderFrame to restore it after the first
      // frame back in play.
      ResetFrameTimer(frameTime);
    }
  }

  // Sampled once, after Escape is handled, so a menu opened or closed later in the turn does not
  // change which requests are served.
  menuShownAtFrameStart = winMgr->IsShown();
  if (menuShownAtFrameStart)
    MenuFrame(frameTime);
  else if (inGame)
    GameFrame(frameTime);

  // EnterPlay clears the flag at the end of a successful start, so one request starts one game.
  if (newGameRequested) StartLevel(0, false, frameTime);

  // A slot picked in a menu waits here until a turn begins with the menus hidden.
  if (!menuShownAtFrameStart) {
    if (loadSlot >= 0) {
      const int slot = loadSlot;
      // Set back before the call, so the request is served once.
      loadSlot = -1;
      LoadGame(slot, frameTime);
      ResetFrameTimer(frameTime);
    }
    if (saveSlot >= 0) {
      const int slot = saveSlot;
      saveSlot = -1;
      SaveGameAndIndex(slot);
      ResetFrameTimer(frameTime);
    }
    // At most one of these states is served a turn, in this order: death, level end, change of
    // form, soundtrack. A dead player therefore never goes on to the next level.
    if (Router.PlayerKilled) {
      // No player, or one without a current motion, is not dying.
      if (Router.GetPlayerMotionType() != kMotionDie) {
        // The fade spans many turns: the first makes the fader, later ones wait here until it is
        // idle. Meanwhile the fading flag blocks Escape and holds the router still.
        if (!fader) {
          fader = StartFadeOut(KX_Globals.Device);
          fading = true;
          ShutdownMusic();
          // Both track numbers get the same value, so the soundtrack test below sees no change to
          // act on.
          musicTrack = -1;
          Router.PendingSoundtrack = -1;
        } else if (fader->GetMode() == CFader::kIdle) {
          BackToMainMenu();
          delete fader;
          fader = nullptr;
          fading = false;
        }
      }
    } else if (Router.LevelEnded) {
      if (!fader) {
        fader = StartFadeOut(KX_Globals.Device);
        fading = true;
      } else if (fader->GetMode() == CFader::kIdle) {
        // Cleared before the next level starts, or that level would count as ended too.
        Router.LevelEnded = false;
        // Indexes start at 0: with 10 levels, finishing level 9 ends the game and finishing level
        // 8 starts level 9.
        if (currentLevel == backend.Levels.GetLevelCount() - 1)
          EndOfGame();
        else
          StartLevel(currentLevel + 1, true, frameTime);
        delete fader;
        fader = nullptr;
        fading = false;
      }
    } else if (!Router.PendingForm.empty()) {
      MorphHero(Router.PendingForm);
      Router.PendingForm.clear();
    } else if (Router.PendingSoundtrack != musicTrack) {
      PlayLevelSoundtrack(Router.PendingSoundtrack);
      // A track that could not be played is dropped.
      Router.PendingSoundtrack = musicTrack;
    }
  }

  // Asked again instead of using the sample above, because the requests just served may have shown
  // or hidden the menus.
  if (winMgr->IsShown()) {
    RenderMenus(*frameTime);
  } else {
    InputManager.Update();
    RenderFrame(*frameTime);
  }
}

void GameMgr::Pause() {
  // Drops a restart still waiting from ResetFrameTimer; otherwise the next play frame would set
  // the movement factor back and undo the pause.
  timerResetPending = false;
  MovementTimeFactor = 0.0f;
}

void GameMgr::ResetFrameTimer(float* frameTime) {
  // The result is thrown away: the call only makes the next measurement start here, leaving out
  // time spent in menus or loading.
  KX_GetTicks();
  *frameTime = 0.0f;
  timerResetPending = true;
}

void GameMgr::RenderMenus(float frameTime) {
  KX_OpenScreen(1);
  KXGFX_SetColor(kOpaqueBlack);
  KXGFX_ClearScreen();
  winMgr->Update(frameTime);
  winMgr->Render();
  // Update may have hidden the menus, so this is checked again before the cursor is drawn.
  if (winMgr->IsShown() && cursor) {
    cursor->Pulse();
    cursor->SetPosition(static_cast<float>(CurrentMouseX()), static_cast<float>(CurrentMouseY()), Cursor::kDepth);
    cursor->Draw();
  }
  KX_Flip(0);
}

void GameMgr::RenderFrame(float frameTime) {
  AudioManager.UpdateListener(camera);
  KX_TransformLights(&EngineLights);
  if (Terrain_Globals.Terrain) TW_DrawDynamicShadows();
  KX_OpenScreen(1);
  KXGFX_SetColor(kOpaqueBlack);
  KXGFX_ClearScreen();
  OM_UpdateEntities(Terrain_Globals.Entities, frameTime);
  if (Terrain_Globals.Terrain && Terrain_Globals.Outdoors == 1) KX_UpdateTerrain(Terrain_Globals.Terrain);
  // Taken before the router runs. A dialog that a message starts in this frame does not stop the
  // updates below, but is still drawn at the end.
  const bool dialog = Router.Dialogs.IsRunning();
  // A scene started by a message has no dialog to step it, and the router
  // holds every message (its Stop too) while it runs: the frame steps it.
  if (!dialog && Router.CutScenes.IsRunning()) Router.CutScenes.Update(frameTime);
  // During a dialog or a fade, messages, 3D sounds and the music check stand still while the world
  // goes on being drawn.
  if (!dialog && !fading) {
    Router.Update(frameTime);
    SND_Update3DSounds();
    UpdateMusic();
  }
  TW_DrawWorld(frameTime);
  SpellManager.RenderEffects(frameTime);
  UpdateHud();
  if (hud) hud->Draw();
  if (fader) fader->Render();
  app->CountFrame(frameTime);
  if (showFps) {
    KX_printf(app->screenWidth - kCounterRightOffset, kFpsY, "%d fps", app->fps);
    KX_printf(app->screenWidth - kCounterRightOffset, kRpsY, "%d rps", app->clockFps);
  }
  if (!DebugMessage.empty()) {
    KX_printf(kDebugX, kDebugY, "%s", DebugMessage.c_str());
    // With frames of 2 ticks, the 180 ticks set by ShowDebugMessage last 90 frames.
    DebugMessageTime -= frameTime;
    if (DebugMessageTime <= 0.0f) {
      DebugMessage.clear();
      DebugMessageTime = 0.0f;
    }
  }
  if (Router.Dialogs.IsRunning()) {
    if (KeyWentDown(DIK_SPACE)) Router.Dialogs.NextPage();
    KX_OpenScreen(1);
    KX_NewFrame();
    Router.Dialogs.Update(frameTime);
    KX_RenderFrame();
    // The dialog ended in this frame, by the key or by its own update, so the level's track is
    // started again.
    if (!Router.Dialogs.IsRunning()) PlayLevelSoundtrack(musicTrack);
  }
  KX_Flip(0);
  // Done after the flip: the first frame after a pause is drawn before movement resumes, and its
  // drawing time is not counted in the next turn.
  if (timerResetPending) {
    MovementTimeFactor = PlayMovementTimeFactor;
    timerResetPending = false;
    KX_GetTicks();
  }
}

void GameMgr::MenuFrame(float* frameTime) {
  if (KeyWentDown(kArmKey)) debugKeysArmed = true;
  if (!debugKeysArmed) return;
  int level = -1;
  // If several level keys go down in one turn, the last in the table wins.
  for (const LevelKey& k : kLevelKeys)
    if (KeyWentDown(k.key)) level = k.level;
  const bool chooseHero = KeyWentDown(DIK_S);
  if (chooseHero) {
    winMgr->SetShown(true);
    winMgr->OpenWindow(ChooseCharWinName);
  }
  // A level key takes precedence over the hero choice, and either one uses up the arming. Other
  // keys leave it armed.
  if (level >= 0) {
    StartLevel(level, false, frameTime);
    debugKeysArmed = false;
  } else if (chooseHero) {
    debugKeysArmed = false;
  }
}

void GameMgr::GameFrame(float* frameTime) {
  if (KeyWentDown(kArmKey)) debugKeysArmed = true;
  if (!debugKeysArmed) return;
  // Every developer key that went down this turn is served, then one disarm covers them all; with
  // none pressed the keys stay armed.
  bool used = false;
  if (KeyWentDown(DIK_B)) {
    SpawnNearPlayer(kDebugHealthBottle);
    used = true;
  }
  if (KeyWentDown(DIK_C)) {
    SpawnNearPlayer(kDebugChest);
    used = true;
  }
  if (KeyWentDown(DIK_D)) {
    Router.Dialogs.StartDialog(kDebugDialog);
    used = true;
  }
  if (KeyWentDown(DIK_F)) {
    showFps = !showFps;
    used = true;
  }
  if (KeyWentDown(DIK_I)) {
    ToggleGodMode();
    used = true;
  }
  if (KeyWentDown(DIK_N)) {
    // On the last level the key starts nothing but still uses up the arming.
    if (currentLevel != backend.Levels.GetLevelCount() - 1) StartLevel(currentLevel + 1, true, frameTime);
    used = true;
  }
  if (KeyWentDown(DIK_Q)) {
    EndOfGame();
    used = true;
  }
  if (used) debugKeysArmed = false;
}

void GameMgr::UpdateHud() {
  BridgeItem* player = Router.GetPlayer();
  if (!hud || !player || !player->GetFirstNode() || !player->Item) return;
  const gb::BackendItem* item = player->Item;
  hud->SetHealth(static_cast<int>(item->GetStatPercent("HITPOINTS")));
  hud->SetMana(static_cast<int>(item->GetStatPercent("MANA")));
  // The cast drops the fraction: 99.6 becomes 99, which is below 100 and brings up the bar.
  const int oxygen = static_cast<int>(item->GetStatPercent("OXYGEN"));
  hud->SetOxygen(oxygen);
  hud->SetHealthPotions(item->CountPowerUpsFor("HITPOINTS"));
  hud->SetManaPotions(item->CountPowerUpsFor("MANA"));
  // A player without air to lose (no OXYGEN stat) never shows the bar.
  hud->ShowOxygen(oxygen < 100 && item->GetStat("OXYGEN") != nullptr);
  if (const auto* hero = dynamic_cast<const gb::Hero*>(item)) hud->SetWeapon(hero->GetCurrentWeaponIndex());
}

void GameMgr::UpdateMusic() {
  // Without a seeking interface there is no track position to read, so there is nothing to repeat.
  if (!KXMP3_Globals.MediaSeeking) return;
  // Scales the setting to the player's range: 100 becomes 63 and 0 stays 0.
  KX_SetMP3Volume(app->config.MusicVolume * 63 / 100);
  LONGLONG current = 0, stop = 0;
  if (FAILED(KXMP3_Globals.MediaSeeking->GetCurrentPosition(&current)) ||
      FAILED(KXMP3_Globals.MediaSeeking->GetStopPosition(&stop)))
    return;
  // Loops the music: a track that has reached its stop position is played again.
  if (current >= stop) PlayLevelSoundtrack(musicTrack);
}
