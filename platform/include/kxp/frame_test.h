// A running program's frames as a test or a script sees them: a hook called
// at every Present before the picture is shown, the clock step that moves the
// test clock one frame's time whenever the message pump runs dry, and the
// sound the loopback device mixed in between.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "wintypes.h"

struct IDirect3DDevice8;

namespace kxp::frametest {

// The clock step moves the test clock by this much per dry pump round.
constexpr uint64_t kStepRate = 60;  // steps a second (1/60 s each, the remainder kept)

// Called at each Present, before the picture reaches the window, with the
// presenting device (for kxp::d3dtest::ReadPixels), the frame's number (1 for
// the first Present of the run) and the loopback mix rendered since the
// previous call (interleaved left, right floats at kxp::soundtest::kRate).
using FrameHook = std::function<void(IDirect3DDevice8* device, uint64_t frame, const std::vector<float>& mix)>;
// An empty hook removes it.
void SetFrameHook(FrameHook hook);

// With the step on and the test clock in use, every round in which the
// message pump finds its queue empty (what kxp::inputtest::PumpRounds counts)
// moves the test clock 1/60 s, so loops that never present move too. Every
// advance of the test clock while the step is on (a step or a Sleep) then
// renders the loopback mix for the time passed (735 frames a step) and waits
// for the media graphs' streaming threads, so sound-clocked movies and music
// deliver what is due before the next pass draws. Off by default.
void UseClockStep(bool on);
bool ClockStepInUse();

// Pictures presented since the start of the run.
uint64_t FramesPresented();

// Restores the defaults: no hook, step off, the frame count and the pending
// mix cleared.
void ResetFrames();

}  // namespace kxp::frametest
