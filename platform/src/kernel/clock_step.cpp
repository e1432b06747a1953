// A running program's frames under the test clock: the clock step on dry
// pump rounds, the loopback mix rendered for every advance, and the hook
// called at each Present (kxp/frame_test.h).
#include <cstdio>
#include <thread>
#include <utility>

#include "kernel/kernel_internal.h"
#include "kxp/clock_test.h"
#include "kxp/frame_test.h"
#include "kxp/sound_test.h"

namespace kxp::frames {
namespace {

// How long the step waits for the media graphs' streaming threads to reach
// a time not yet come; a graph still busy after this is left to the next step.
// Generous: the wait ends as soon as they are idle, which takes milliseconds,
// but a sanitized game beside other such programs on a loaded machine has
// taken seconds, and a step that goes on without them mixes other sound.
constexpr DWORD kSettleWaitMs = 60000;

struct FrameState {
  frametest::FrameHook hook;
  bool step = false;
  std::thread::id stepThread;  // advances from other threads never render
  uint64_t steps = 0;          // the remainder of 1/60 s is kept through this count
  uint64_t advancedMicros = 0;  // clock time moved while the step was on
  uint64_t renderedFrames = 0;  // loopback frames rendered for that time
  uint64_t presented = 0;
  std::vector<float> mix;  // rendered since the last hook call
  bool (*settle)(DWORD) = nullptr;
  bool inHook = false;  // a hook that presents does not call itself again
};

FrameState& Frames() {
  static FrameState* s = new FrameState;
  return *s;
}

// The clock moved by `micros` while the step is on: the sound of that time is
// mixed, then the streaming threads catch up with it.
void Advanced(uint64_t micros) {
  FrameState& s = Frames();
  s.advancedMicros += micros;
  // To the nearest frame, so each 1/60 s step mixes 735 frames although the
  // clock moves by 16,666 or 16,667 microseconds.
  const uint64_t due = (s.advancedMicros * soundtest::kRate + 500000) / 1000000;
  if (due > s.renderedFrames) {
    std::vector<float> part = soundtest::Render(static_cast<size_t>(due - s.renderedFrames));
    s.renderedFrames = due;
    if (s.hook) s.mix.insert(s.mix.end(), part.begin(), part.end());
  }
  if (s.settle && !s.settle(kSettleWaitMs))
    std::fprintf(stderr, "kxp: streaming threads still busy after %u ms; the step goes on without them\n",
                 unsigned(kSettleWaitMs));
}

bool Stepping() {
  FrameState& s = Frames();
  return s.step && TestClockInUse() && std::this_thread::get_id() == s.stepThread;
}

}  // namespace

void EmptyPumpRound() {
  if (!Stepping()) return;
  FrameState& s = Frames();
  const uint64_t before = s.steps * 1000000 / frametest::kStepRate;
  ++s.steps;
  const uint64_t micros = s.steps * 1000000 / frametest::kStepRate - before;
  AdvanceTestClockMicros(micros);
  Advanced(micros);
}

void TestClockSlept(uint64_t micros) {
  if (Stepping()) Advanced(micros);
}

void Presenting(IDirect3DDevice8* device) {
  FrameState& s = Frames();
  ++s.presented;
  if (!s.hook || s.inHook) return;
  std::vector<float> mix;
  mix.swap(s.mix);
  s.inHook = true;
  frametest::FrameHook hook = s.hook;  // the hook may replace itself
  hook(device, s.presented, mix);
  s.inHook = false;
}

void SetStreamingSettle(bool (*settle)(DWORD)) { Frames().settle = settle; }

}  // namespace kxp::frames

namespace kxp::frametest {

void SetFrameHook(FrameHook hook) {
  frames::FrameState& s = frames::Frames();
  s.hook = std::move(hook);
  if (!s.hook) s.mix.clear();
}

void UseClockStep(bool on) {
  frames::FrameState& s = frames::Frames();
  s.step = on;
  s.stepThread = std::this_thread::get_id();
}

bool ClockStepInUse() { return frames::Frames().step; }

uint64_t FramesPresented() { return frames::Frames().presented; }

void ResetFrames() {
  frames::FrameState& s = frames::Frames();
  bool (*settle)(DWORD) = s.settle;
  s = frames::FrameState{};
  s.settle = settle;
}

}  // namespace kxp::frametest
