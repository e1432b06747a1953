// The game's application shell: reads Config.ini, opens the game window,
// starts the engine (and, on its destruction, shuts it down), answers the
// window's messages and counts frames.
#pragma once

#include <windows.h>

#include <set>
#include <string>

#include "GameConfig.h"

class MsgTarget;

// The receivers of the input messages made from mouse changes; built before
// WinMain (GameGlobals.cpp).
extern std::set<MsgTarget*> InputReceivers;

// The game window; null until GameApp made it.
extern HWND GameWindow;
// The Direct3D detection state kept between calls (0 at start, 6 after a
// successful detection).
extern int D3DDetectionState;

class GameApp {
 public:
  // Sets the fields, then Start: reads the settings, opens the window and
  // starts the engine.
  GameApp(HINSTANCE instance, const std::string& caption, int iconId);
  // Shuts the engine down.
  ~GameApp();
  GameApp(const GameApp&) = delete;
  GameApp& operator=(const GameApp&) = delete;

  void Start();
  // Reads the settings beside the program and hands the window and colour
  // switches to the engine.
  void ReadConfig();
  // False when the class, the window or the mouse cannot be made.
  bool CreateMainWindow();
  void EngineStart();
  // Stores both names and copies them into the world's state record.
  void SetFolders(const std::string& levels, const std::string& data);
  void InitTimer(int rate);
  // The "%d fps" counter: only while countFps.
  void CountFrame(float frameTime);
  // The "%d rps" counter: only while countByClock.
  void CountFrameByClock();

  int screenWidth = 800;
  int screenHeight = 600;
  int colourDepth = 32;
  std::string caption;
  std::string dataFolder = "Data";
  std::string levelsFolder = "Levels";
  std::string exeFolder;  // without a trailing backslash
  int fps = 0;
  int frameCount = 0;
  float fpsTicks = 0.0f;
  float ticksPerSecond = 60.0f;
  bool countFps = false;
  HINSTANCE instance;
  GameConfigIni config;
  int iconId;
  int clockFrameCount = 0;
  unsigned clockStart = 0;
  bool countByClock = false;
  int clockFps = 0;
};

// KX_DetectD3D when the state is 0 or 6, then KX_InitializeD3D when it is 6;
// the state otherwise.
int DetectAndInitD3D();

// The game window's procedure (class "KXClass").
LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
