// Runs each sound test in a fresh temporary folder with the file layer
// started, fatal errors recorded, the sound layer open on the loopback device
// with a WAV list and a 3D sound list, and everything closed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KXLIB.h"
#include "KX_Globals.h"
#include "KX_Log.h"
#include "KX_Math.h"
#include "KX_Memory.h"
#include "SND_Sound.h"
#include "SND_SoundInternal.h"
#include "fatal_record.h"
#include "kxp/sound_test.h"
#include "temp_folder.h"
#include "wav_bytes.h"

class SoundTest : public kxtest::TempFolderTest {
 protected:
  SoundTest() : kxtest::TempFolderTest("kx_sound_") {}

  void SetUp() override {
    kxtest::TempFolderTest::SetUp();
    KX_InitMemoryTracking();
    KX_RegisterErrorHandler(kxtest::RecordFatal);
    kxtest::Fatals().clear();
    KXLIB_Initialize();
    KX_InitializeMath();
    window_ = KX_Globals.GameWindow;
    camera_ = KX_Globals.ActiveCamera;
    KX_Globals.GameWindow = reinterpret_cast<HWND>(this);
    ASSERT_EQ(SND_InitializeSound(), 1);
    SND_AllocateWAVList(kWavs);
    SND_Allocate3DSoundList(kSounds);
  }

  void TearDown() override {
    SND_StopStreamingSong();
    SND_Free3DSoundList();
    SND_FreeWAVList();
    SND_CloseSound();
    SND_Sound() = SND_SoundState{};
    Use3DSound = 1;
    SND_MaxChannels = 32;
    KX_Globals.GameWindow = window_;
    KX_Globals.ActiveCamera = camera_;
    KX_RegisterErrorHandler(nullptr);
    KXLIB_CloseLibrary();
    KX_EndMemoryTracking();
    kxtest::TempFolderTest::TearDown();
  }

  // Writes a WAV file of `samples` and loads it; the WAV index or -1.
  int32_t Load(const std::string& name, const kxtest::WavFormat& format, const std::vector<uint8_t>& samples) {
    kxtest::WriteBytes(dir_ / name, kxtest::WavBytes(format, samples));
    std::vector<char> text(name.begin(), name.end());
    text.push_back(0);
    return SND_LoadWAV(text.data());
  }

  // A second of a 441 Hz tone in 44.1 kHz mono, loaded.
  int32_t LoadTone() {
    kxtest::WavFormat format{1, 1, 44100, 16};
    return Load("tone.wav", format, kxtest::SineSamples(format, 441, 44100));
  }

  static std::vector<float> Render(double seconds) {
    return kxp::soundtest::Render(size_t(seconds * kxp::soundtest::kRate));
  }

  static constexpr int32_t kWavs = 16;
  static constexpr int32_t kSounds = 40;
  HWND window_ = nullptr;
  KX_Camera* camera_ = nullptr;
};
