// Question: what does the game's main loop add to a menu turn? The whole
// game started in the benchmark's process on the demo data and the menu art
// (main menu open), one GameMgr::Turn per iteration, against the fair peer:
// the same screens drawn by calling UpdateMessages, WinMgr::Render and
// KX_Flip directly (with the same clear), in the same run, in alternating
// rounds of ten turns a side (paired_rounds.h). The printed ratio is the
// peer's time per turn over ours (our turns per second over the peer's); the
// aim is at least 0.95.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "GameMgr.h"
#include "KXGFX.h"
#include "KX_Input.h"
#include "KX_Screen.h"
#include "MenuWinMgr.h"
#include "kxp/program.h"
#include "kxp/program_test.h"
#include "paired_rounds.h"
#include "short_round.h"

namespace {

namespace fs = std::filesystem;

// A build folder's data: the variable the tests use, else the build's own.
fs::path BuildData(const char* variable, const char* folder) {
  if (const char* v = std::getenv(variable)) return v;
  return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / folder;
}

struct Game {
  GameMgr* game = nullptr;
  fs::path dir;

  Game() {
    const fs::path art = BuildData("KX_MENU_ART", "menuart"), demo = BuildData("KX_DEMO_DATA", "demodata");
    if (!fs::exists(art / "Gfx") || !fs::exists(demo / "Data")) return;
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    dir = fs::temp_directory_path() / ("kx_bench_game_loop_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::create_directory_symlink(art / "Gfx", dir / "Gfx");
    fs::create_directory_symlink(art / "Audio", dir / "Audio");
    for (const char* f : {"Data", "Video", "SavedGames", "Config.ini"})
      fs::copy(demo / f, dir / f, fs::copy_options::recursive);
    // The game reads its files from the folder it starts in.
    fs::current_path(dir);
    kxp::SetProgramPath((dir / "TaleOfVarn").c_str());
    game = CreateGame(kxp::ProgramInstance());
    if (!game) return;
    game->Init();
    // The first turns upload the menu pictures: warm up before timing.
    float frameTime = 0;
    for (int i = 0; i < 30; ++i) game->Turn(&frameTime);
  }
  ~Game() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

Game& TheGame() {
  static Game* g = new Game;  // lives for the whole run, as the game does
  return *g;
}

void PeerTurn(GameMgr* game) {
  UpdateMessages();
  KX_OpenScreen(1);
  KXGFX_SetColor(255);
  KXGFX_ClearScreen();
  game->winMgr->Render();
  KX_Flip(0);
}

void BM_MenuTurn(benchmark::State& state) {
  GameMgr* game = TheGame().game;
  if (!game) {
    state.SkipWithError("no demo data or menu art (build the demodata_files and menuart_data targets)");
    return;
  }
  constexpr int kTurnsARound = 10;
  float frameTime = 0;
  paired::RunUnitRounds(
      state, "menu turns, time per turn", paired::Direction::PeerOverOurs, paired::Units{kTurnsARound, kTurnsARound},
      [&] {
        for (int i = 0; i < kTurnsARound; ++i) game->Turn(&frameTime);
      },
      [&] {
        for (int i = 0; i < kTurnsARound; ++i) PeerTurn(game);
      });
}
BENCHMARK(BM_MenuTurn)->Iterations(kxbench::Rounds(21))->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return paired::Main(argc, argv); }
