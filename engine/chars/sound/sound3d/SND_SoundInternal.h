// Inside the sound layer: its DirectSound objects, the listener's culling
// position, the volume table and the streamed song's WAV reader.
#pragma once

#include <cstdint>

#include <dsound.h>
#include <windows.h>

#include "SND_Sound.h"

// The layer's device state, beside the exported lists.
struct SND_SoundState {
  IDirectSound* DirectSound;         // null before SND_InitializeSound succeeds
  IDirectSoundBuffer* Primary;
  IDirectSound3DListener* Listener;  // null with Use3DSound off
  IKsPropertySet* EAX;               // null until SND_TestEAXPresent finds EAX
  float ListenerPosition[3];         // as last set; the culling position
  float CameraPosition[3];           // camera source of the last orientation update
  float PreviousCameraPosition[3];
};

SND_SoundState& SND_Sound();

// The attenuation of a volume level 0..63 in hundredths of a decibel:
// -10000 for 0, else 1000 ln(level / 63) truncated toward zero.
int32_t SND_VolumeOfLevel(int32_t level);

// --- The song's WAV reader (multimedia file functions) ---

// Its errors, kept inside the layer.
enum SND_WaveError : int32_t {
  SND_WAVE_OK = 0,
  SND_WAVE_OUT_OF_MEMORY = 57344,
  SND_WAVE_CANNOT_OPEN = 57600,
  SND_WAVE_NOT_WAVE = 57601,
  SND_WAVE_CANNOT_READ = 57602,
  SND_WAVE_CORRUPT = 57603,
};

// Opens the file and reads its format (18 bytes plus the extra bytes,
// allocated with KX_malloc); on failure nothing stays open or allocated.
int32_t SND_OpenWaveFile(const char* fileName, HMMIO* file, WAVEFORMATEX** format, MMCKINFO* riff);
// Finds the "data" chunk inside riff; data->cksize is cut to what the file holds.
int32_t SND_FindWaveData(HMMIO file, MMCKINFO* data, const MMCKINFO* riff);
// Reads up to count bytes of the data chunk (its cksize counts down);
// *read is 0 when the file ended early (SND_WAVE_CORRUPT).
int32_t SND_ReadWaveData(HMMIO file, uint32_t count, uint8_t* destination, MMCKINFO* data, uint32_t* read);
