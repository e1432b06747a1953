// Question: what does the engine's per-frame input step cost? UpdateMessages
// reading the keyboard, the mouse and two joysticks through the DirectInput
// layer (and dispatching the window messages the same events make), against
// the fair peer: a raw SDL loop (SDL_PollEvent into a key table and motion
// sums, then SDL_JoystickGetAxis/GetButton of both joysticks) on the same
// scripted events in the same run. The printed ratio is ours / peer in time
// per frame; the aim is at most 1.5.
#include <benchmark/benchmark.h>

#include "ratio_reporter.h"
#include <SDL.h>
#include <windows.h>

#include <dinput.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "KX_Globals.h"
#include "KX_Input.h"
#include "kxp/input_test.h"
#include "kxp/window_test.h"

namespace {

using namespace kxp::inputtest;

LRESULT CALLBACK GameLikeProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_ACTIVATE || m == WM_ACTIVATEAPP) return KX_EVENT_Activate(w, m, wp, lp);
  return DefWindowProcA(w, m, wp, lp);
}

// A shown window with the engine's mouse, keyboard and two joysticks.
struct Rig {
  int joysticks[2] = {-1, -1};
  SDL_Joystick* raw[2] = {};

  Rig() {
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    kxp::EnsureVideo();
    WNDCLASSA wc{};
    wc.lpfnWndProc = GameLikeProc;
    wc.lpszClassName = "KXInputBench";
    RegisterClassA(&wc);
    KX_Settings.Windowed = 1;
    KX_Globals.GameWindow = CreateWindowExA(0, "KXInputBench", "bench", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480,
                                            nullptr, nullptr, nullptr, nullptr);
    minit();
    installkbd();
    KX_MouseSyncAcquire();
    for (int& j : joysticks) j = AttachJoystick(2, 32);
    joyinit();
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
      for (int k = 0; k < 2; ++k)
        if (SDL_JoystickGetDeviceInstanceID(i) == joysticks[k]) raw[k] = SDL_JoystickOpen(i);
  }

  // One frame's scripted input: a key changes, the mouse moves, both sticks move.
  void Script(int64_t frame) {
    SetKey(DIK_UP, frame & 1);
    MoveMouse(1, -1);
    SetJoystickAxis(joysticks[0], 0, int(frame % 65536) - 32768);
    SetJoystickAxis(joysticks[1], 1, 32767 - int(frame % 65536));
  }
};

Rig& TheRig() {
  static Rig* rig = new Rig;  // lives for the whole run
  return *rig;
}

void BM_RawSdlLoop(benchmark::State& state) {
  Rig& rig = TheRig();
  uint8_t keys[SDL_NUM_SCANCODES] = {};
  int dx = 0, dy = 0;
  int32_t axes[2][2] = {}, buttons[2][32] = {};
  int64_t frame = 0;
  for (auto _ : state) {
    rig.Script(frame++);
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
          if (!e.key.repeat) keys[e.key.keysym.scancode] = e.type == SDL_KEYDOWN ? 0x80 : 0;
          break;
        case SDL_MOUSEMOTION:
          dx += e.motion.xrel;
          dy += e.motion.yrel;
          break;
        default:
          break;
      }
    }
    for (int j = 0; j < 2; ++j) {
      axes[j][0] = SDL_JoystickGetAxis(rig.raw[j], 0);
      axes[j][1] = SDL_JoystickGetAxis(rig.raw[j], 1);
      for (int b = 0; b < 32; ++b) buttons[j][b] = SDL_JoystickGetButton(rig.raw[j], b) ? 0x80 : 0;
    }
    benchmark::DoNotOptimize(keys);
    benchmark::DoNotOptimize(axes);
    benchmark::DoNotOptimize(buttons);
    benchmark::DoNotOptimize(dx + dy);
  }
}

void BM_UpdateMessages(benchmark::State& state) {
  Rig& rig = TheRig();
  int64_t frame = 0;
  for (auto _ : state) {
    rig.Script(frame++);
    UpdateMessages();
    benchmark::DoNotOptimize(kbdon);
    benchmark::DoNotOptimize(Joystick);
  }
  if (Joystick[1].Y == 0 && Joystick[0].X == 0) state.SkipWithError("joysticks were not read");
}

BENCHMARK(BM_RawSdlLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UpdateMessages)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double peer = reporter.times["BM_RawSdlLoop"], ours = reporter.times["BM_UpdateMessages"];
  if (peer > 0 && ours > 0) std::printf("ratio ours / peer (time per frame): %.2f\n", ours / peer);
  benchmark::Shutdown();
  return 0;
}
