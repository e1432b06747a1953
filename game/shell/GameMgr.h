// The game's central object: it owns the application shell, the backend,
// the heroes, the navigation mesh, the menus, the HUD, the cursor and the
// game camera, starts the game, runs the main loop and ends it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <list>
#include <string>

#include "Backend.h"
#include "HeroesManager.h"
#include "NaviMesh.h"

class CFader;
class CameraCtrl;
class Cursor;
class GameApp;
class GameHUD;
class MainMenu;
class MenuWinMgr;
struct IDirect3DDevice8;
struct KX_Camera;

class GameMgr {
 public:
  GameMgr();
  // Runs only when creating the game fails: shuts the engine down with the
  // application shell.
  virtual ~GameMgr();
  GameMgr(const GameMgr&) = delete;
  GameMgr& operator=(const GameMgr&) = delete;

  // Loads the rule files and builds cameras, cursor, screens and HUD; the
  // main menu is open. A rule file that cannot be read throws.
  void Init();
  // Frees the level, the music and the cursor. A normal exit destroys
  // nothing else.
  void Shutdown();
  void ResetFlags();
  void ShowMainMenu();
  void ShowLoadingScreen(bool show);
  // Links the game camera, looking level, to the player's controller; nothing
  // without a camera or a player steered by the keys.
  void CameraFollowPlayer();

  // --- Main loop (GameMainLoop.cpp) ---
  void MainLoop();
  // One turn of the main loop.
  void Turn(float* frameTime);
  void Pause();
  void ResetFrameTimer(float* frameTime);
  void RenderMenus(float frameTime);
  void RenderFrame(float frameTime);
  void MenuFrame(float* frameTime);
  void GameFrame(float* frameTime);
  void UpdateHud();
  void UpdateMusic();

  // --- Splash (Splash.cpp) ---
  void ShowSplash();

  // --- Level objects (GameLevelObjects.cpp) ---
  // A game object for every entity of the loaded level whose object type an
  // item pattern names, in the entity list's order (not for a loaded game).
  static void CreateItemsForObjects();
  // A game object of the pattern at the player's position + (50, 20, 50),
  // one entity for each object type of its components that the world holds.
  // Nothing without a player with a node or when the pattern makes no item.
  static void SpawnNearPlayer(const std::string& patternName);

  // --- Level start and end (GameLevelStart.cpp, GameLevelEnd.cpp) ---
  // Starts the level at the index: the story file read and its pre-level
  // dialog played (space turns the pages), loading, the hero
  // (chosen when several are offered) placed at the level's start. False,
  // with the game reset and the main menu open, when the level has no entry,
  // does not load or offers no hero. `levelChange` keeps the heroes' state.
  bool StartLevel(int level, bool levelChange, float* frameTime);
  // Loads the current level entry into the engine and the game, its scenes
  // and its own story file included (files of these that cannot be read are
  // logged and left out). False when
  // there is no entry, the program folder does not fit its buffer or a
  // pattern library cannot be read (logged; what was loaded stays for
  // FreeLevel).
  bool LoadLevel();
  // Frees what LoadLevel made; true at once when nothing is loaded, false
  // without a current level entry.
  bool FreeLevel();
  void FreeLevelAndHeroes(bool keepHeroes);
  void ResetGame();
  void BackToMainMenu();
  void EndOfGame();
  // The pending morph: the new form stands where the old one stood.
  void MorphHero(const std::string& form);
  // Plays the current level's soundtrack at the index; any other index
  // changes nothing.
  void PlayLevelSoundtrack(int index);
  // The library's id, from the file `name` in `folder`; throws what the
  // pattern reader throws.
  std::int32_t LoadPatternLibrary(const std::string& folder, const std::string& name);
  // False without a level entry or a player with an engine node.
  bool PlacePlayerAtStart();
  // The HUD's weapon icons from the hero's weapons; false unless the player
  // is a hero with an engine node.
  bool RefreshHudWeapons();
  // The player placed, a started or loaded level goes into play: the player
  // told it stands above water, the HUD filled, "btnSave" enabled, the frame
  // timer reset and the loading screen closed.
  void EnterPlay(float* frameTime);
  // EngineLights from a light file: a light for each record the file holds,
  // at most 512 and at most its count + 1. A file that cannot be opened
  // leaves the lights as they are.
  static void ReadLightsFile(const std::string& path);
  // One white light far along the world's light direction.
  static void SetDefaultLight();

  // --- Saves (GameSave.cpp) ---
  // Frees the running level and loads the slot's file: its level, then the
  // router's game objects and the heroes as saved (no level-start dialog,
  // hero choice or placing). False, with the game reset and the main menu
  // open, when the file cannot be read, names no level of the list, or its
  // level, router or heroes cannot be loaded.
  bool LoadGame(int slot, float* frameTime);
  // Writes the slot's file: the level, the router and the heroes. False,
  // reported in the log and on the play screen, when it cannot be written
  // or a part of the game cannot be saved; the slot's old file then stays.
  bool SaveGame(int slot);
  // SaveGame, then, only when it succeeded, the slot's index entry.
  bool SaveGameAndIndex(int slot);

  GameApp* app = nullptr;
  gb::Backend backend;
  int currentLevel = 0;
  MenuWinMgr* winMgr = nullptr;
  CFader* fader = nullptr;
  CameraCtrl* camera = nullptr;
  GameHUD* hud = nullptr;
  HeroesManager heroes;
  NaviMesh naviMesh;
  std::list<int> loadedLibraries;
  bool newGameRequested = false;
  bool quitRequested = false;
  bool inGame = false;
  int loadSlot = -1;
  int saveSlot = -1;
  int chosenHeroClass = 0;
  bool menuShownAtFrameStart = false;
  Cursor* cursor = nullptr;
  bool levelFreed = true;
  bool timerResetPending = false;
  MainMenu* mainMenu = nullptr;
  int musicTrack = -1;
  bool showFps = false;
  bool fading = false;
  bool debugKeysArmed = false;
  // The engine's mip-map setting before the level's load changed it; the
  // level's free puts it back.
  int mipMapLevelsBeforeLevel = 1;

  // The cut-scene camera made at start-up.
  KX_Camera* sceneCamera = nullptr;
};

// Makes the game manager with its application shell (window and engine
// started) and menu window manager; null when either cannot be allocated.
GameMgr* CreateGame(HINSTANCE instance);

// The window caption: the title, then " ver. a.b.c.d" from the program
// file's version block; the bare title without one; empty when the block
// exists but cannot be read.
std::string FormatCaption(HINSTANCE instance);

// Stores the text for the play frame to show for 180 ticks.
void ShowDebugMessage(const std::string& text);
// Ticks the debug message still shows.
extern float DebugMessageTime;

// Splash and movies (Splash.cpp).
void PlayMovie(const std::string& path);
void PlayOpeningMovie();
void PlayClosingMovie();
void BlackScreen();

// The text the program shows in its box when the game cannot start.
extern const char* const GameTitle;
