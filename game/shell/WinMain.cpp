// The game program's entry point: creates the game manager (window and
// engine started), starts the game, shows the splash and the opening movie,
// runs the main loop and ends the game.
#include <windows.h>

#include "Exception.h"
#include "GameMgr.h"

namespace {

// The game manager of the run. A normal exit does not destroy it (the
// engine's shut-down belongs to a failed start), so it stays reachable here.
GameMgr* g_game = nullptr;

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  g_game = CreateGame(instance);
  if (!g_game) {
    MessageBoxA(nullptr, GameTitle, "Game initialization failed", MB_ICONSTOP);
    return 0;
  }
  try {
    g_game->Init();
  } catch (const Exception& e) {
    // A rule file that cannot be read: say which, shut the engine down.
    MessageBoxA(nullptr, e.message.c_str(), GameTitle, MB_ICONSTOP);
    delete g_game;
    g_game = nullptr;
    return 1;
  }
  g_game->ShowSplash();
  PlayOpeningMovie();
  g_game->MainLoop();
  g_game->Shutdown();
  return 0;
}
