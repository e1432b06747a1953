// A DirectSound object on the loopback device with its primary buffer and
// listener, and the buffers a test makes, released after each case.
#pragma once

#include <dsound.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kxp/sound_test.h"
#include "wav_bytes.h"

// MakeBuffer and Query put what they return in made_, which holds the reference that TearDown
// releases. A test must not release those objects itself, and must add to made_ whatever it
// obtains in another way.
class DirectSoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(DirectSoundCreate(nullptr, &ds_, nullptr), DS_OK);
    // There is no window here; the fixture's address merely serves as a handle that is not null.
    ASSERT_EQ(ds_->SetCooperativeLevel(reinterpret_cast<HWND>(this), DSSCL_EXCLUSIVE), DS_OK);
    // The listener is queried from the primary buffer, which needs the 3D flag for that.
    DSBUFFERDESC desc{sizeof(desc), DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D};
    ASSERT_EQ(ds_->CreateSoundBuffer(&desc, &primary_, nullptr), DS_OK);
    ASSERT_EQ(primary_->QueryInterface(IID_IDirectSound3DListener, reinterpret_cast<void**>(&listener_)), DS_OK);
  }

  void TearDown() override {
    for (IUnknown* u : made_) u->Release();
    listener_->Release();
    primary_->Release();
    ds_->Release();
  }

  // A secondary buffer of `samples` in `format`, or null.
  IDirectSoundBuffer* MakeBuffer(DWORD flags, const kxtest::WavFormat& format, const std::vector<uint8_t>& samples) {
    // One 16-bit mono frame is 2 bytes, so 44100 Hz gives 88200 bytes a second.
    WAVEFORMATEX f{format.formatTag, format.channels, format.rate, 0, uint16_t(format.channels * format.bits / 8),
                   format.bits, 0};
    f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
    DSBUFFERDESC desc{sizeof(desc), flags, DWORD(samples.size()), 0, &f};
    IDirectSoundBuffer* b = nullptr;
    if (ds_->CreateSoundBuffer(&desc, &b, nullptr) != DS_OK) return nullptr;
    void *p1, *p2;
    DWORD n1, n2;
    // A lock of the whole buffer from offset 0 does not wrap, so the first part covers all the
    // samples and one copy is enough.
    EXPECT_EQ(b->Lock(0, DWORD(samples.size()), &p1, &n1, &p2, &n2, 0), DS_OK);
    std::memcpy(p1, samples.data(), n1);
    EXPECT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
    made_.push_back(b);
    return b;
  }

  template <typename T>
  T* Query(IUnknown* from, REFIID iid) {
    T* out = nullptr;
    EXPECT_EQ(from->QueryInterface(iid, reinterpret_cast<void**>(&out)), S_OK);
    // A successful QueryInterface hands over a reference of its own, to be released like a buffer.
    if (out) made_.push_back(out);
    return out;
  }

  // Seconds of loopback output.
  static std::vector<float> Render(double seconds) {
    return kxp::soundtest::Render(size_t(seconds * kxp::soundtest::kRate));
  }

  IDirectSound* ds_ = nullptr;
  IDirectSoundBuffer* primary_ = nullptr;
  IDirectSound3DListener* listener_ = nullptr;
  std::vector<IUnknown*> made_;
};
