// Question: what does the engine's per-frame input step cost? UpdateMessages
// reading the keyboard, the mouse and two joysticks through the DirectInput
// layer (and dispatching the window messages the same events make), against
// the fair peer: a raw SDL loop (SDL_PollEvent into a key table and motion
// sums, then SDL_JoystickGetAxis/GetButton of both joysticks) on the same
// scripted events in the same run. The printed ratio is ours / peer in time
// per frame (the aim is at most 1.5), from alternating rounds of 200 frames
// a side (paired_rounds.h).
#include <benchmark/benchmark.h>

#include "paired_rounds.h"
#include <SDL.h>
#include <windows.h>

#include <dinput.h>

#include <cstdlib>

#include "KX_Globals.h"
#include "KX_Input.h"
#include "kxp/input_test.h"
#include "kxp/window_test.h"
#include "short_round.h"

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

// The peer's state across frames: a key table, motion sums, both sticks.
struct RawState {
  uint8_t keys[SDL_NUM_SCANCODES] = {};
  int dx = 0, dy = 0;
  int32_t axes[2][2] = {}, buttons[2][32] = {};
};

void RawSdlFrame(Rig& rig, RawState& s) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        if (!e.key.repeat) s.keys[e.key.keysym.scancode] = e.type == SDL_KEYDOWN ? 0x80 : 0;
        break;
      case SDL_MOUSEMOTION:
        s.dx += e.motion.xrel;
        s.dy += e.motion.yrel;
        break;
      default:
        break;
    }
  }
  for (int j = 0; j < 2; ++j) {
    s.axes[j][0] = SDL_JoystickGetAxis(rig.raw[j], 0);
    s.axes[j][1] = SDL_JoystickGetAxis(rig.raw[j], 1);
    for (int b = 0; b < 32; ++b) s.buttons[j][b] = SDL_JoystickGetButton(rig.raw[j], b) ? 0x80 : 0;
  }
  benchmark::DoNotOptimize(s);
}

void BM_InputFrame(benchmark::State& state) {
  Rig& rig = TheRig();
  RawState raw;
  int64_t frame = 0;
  constexpr int kFramesARound = 200;
  paired::RunRounds(
      state, "keyboard, mouse and two joysticks, time per frame", paired::Direction::OursOverPeer,
      [&] {
        for (int k = 0; k < kFramesARound; ++k) {
          rig.Script(frame++);
          UpdateMessages();
          benchmark::DoNotOptimize(kbdon);
          benchmark::DoNotOptimize(Joystick);
        }
      },
      [&] {
        for (int k = 0; k < kFramesARound; ++k) {
          rig.Script(frame++);
          RawSdlFrame(rig, raw);
        }
      });
  if (Joystick[1].Y == 0 && Joystick[0].X == 0) state.SkipWithError("joysticks were not read");
}
BENCHMARK(BM_InputFrame)->Iterations(kxbench::Rounds(31))->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return paired::Main(argc, argv); }
