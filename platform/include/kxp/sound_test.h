// Looking inside the sound layer, for tests and benchmarks: the loopback
// device rendered into memory, a missing device, lost buffers, the threads
// events wake (the calls made to sndPlaySoundA: kxp/playsound_test.h).
#pragma once

#include <cstddef>
#include <vector>

#include "wintypes.h"

namespace kxp::soundtest {

// The output of the loopback device: 44,100 frames a second, two float
// samples a frame (left, right).
constexpr unsigned kRate = 44100;

// Makes the audio core open the loopback device instead of the default one
// (always so under test, kxp::UnderTest). Call before the first sound use.
void UseLoopbackDevice();

// With missing true no sound device can be opened: DirectSoundCreate fails
// and sndPlaySoundA plays nothing (sounds already made play on).
void SetSoundDeviceMissing(bool missing);

// Renders the next `frames` frames of everything playing (interleaved left,
// right). Sound time advances only here: the buffers' play cursors move,
// notification events fire, and before each step returns every thread an
// event woke has finished its work and waits again (or ended). Silence when
// the core is not on the loopback device.
std::vector<float> Render(size_t frames);

// Waits until no thread a signalled event woke is still running (each has
// waited again or ended), no thread made by CreateThread is still before its
// first wait, and no waiting thread has a signalled event; the caller is not
// counted. False when that took longer than `milliseconds`.
bool SettleWokenThreads(DWORD milliseconds);

// Marks every DirectSound buffer lost: Lock and Play fail with
// DSERR_BUFFERLOST until the buffer is restored.
void LoseAllBuffers();

// While refuse is true, SetAllParameters on a primary buffer's listener
// fails with DSERR_GENERIC and changes nothing.
void RefuseListenerParameters(bool refuse);

}  // namespace kxp::soundtest
