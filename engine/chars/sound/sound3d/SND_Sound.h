// Sound: sound-buffer wrappers, the WAV list, positional sounds and their
// channels, the 3D listener, EAX reverb and the streamed song.
#pragma once

#include <cstdint>

#include <dsound.h>
#include <eax.h>

#include "KX_Export.h"

struct KX_Entity;

// --- Records ---

// A sound loaded whole from a WAV file.
struct SND_WAVEntry {
  char* Name;                  // lower-cased copy of the file name as loaded; owned
  int32_t Loaded;              // 0 free, 1 loaded
  IDirectSoundBuffer* Buffer;  // static buffer with the whole sound; owned
};

struct SND_3DSound;

struct SND_Channel {
  int32_t InUse;        // 0 free, 1 taken
  SND_3DSound* Sound;   // the record playing on it; not owned
};

// A positional sound; callers hold it by pointer, it stays in the list.
struct SND_3DSound {
  int32_t InUse;
  int32_t Playing;                 // 1 from SND_Play3DSound until stopped or silenced
  int32_t Loop;
  int32_t Channel;                 // index into SND_ChannelList, -1 for none
  int32_t WAVIndex;
  IDirectSoundBuffer* Buffer;      // own duplicate of the WAV entry's buffer; owned
  IDirectSound3DBuffer* Buffer3D;  // its 3D interface, null with Use3DSound off; owned
  KX_Entity* Entity;               // followed entity, or null
  float Position[3];               // entity position at the last update
  float LastPosition[3];
  float Velocity[3];               // Position - LastPosition, world units per update
  float MaxDistanceSquared;        // for culling
};

// The 16-byte EAX preset record (environment, volume, decay time, damping).
typedef EAX_REVERBPROPERTIES SND_EAXPreset;

// --- Settings and lists ---

KX_API int32_t SND_MaxChannels;  // 32 at load; read when the channel list is made
KX_API int32_t SND_MaxWAV;
KX_API int32_t SND_Max3DSound;
// With it on, the listener, 3D interfaces, culling and restarts are used; 1 at load.
KX_API int32_t Use3DSound;
KX_API SND_WAVEntry* SND_WAVList;
KX_API SND_Channel* SND_ChannelList;
KX_API SND_3DSound* SND_3DSoundList;
KX_API const char* EnvironmentName[EAX_ENVIRONMENT_COUNT];
KX_API int32_t EnvironmentValue[EAX_ENVIRONMENT_COUNT];

KX_API int32_t* KX_GetUse3DSound(void);

// --- Buffer wrappers: each does nothing for a null buffer (getters give 0) ---

// Restores a lost buffer and locks once more; writes both pointer and length pairs.
KX_API void SND_BufferLock(IDirectSoundBuffer* buffer, uint32_t offset, uint32_t bytes, void** first,
                           uint32_t* firstLength, void** second, uint32_t* secondLength);
KX_API void SND_BufferUnlock(IDirectSoundBuffer* buffer, void* first, uint32_t firstLength, void* second,
                             uint32_t secondLength);
KX_API void SND_BufferSetPosition(IDirectSoundBuffer* buffer, uint32_t position);
KX_API uint32_t SND_BufferGetPosition(IDirectSoundBuffer* buffer);
// Plays from the current position; a lost buffer is restored and played once more.
KX_API void SND_BufferPlay(IDirectSoundBuffer* buffer, int32_t loop);
KX_API void SND_BufferStop(IDirectSoundBuffer* buffer);
KX_API void SND_BufferSetFrequency(IDirectSoundBuffer* buffer, uint32_t hertz);
KX_API uint32_t SND_BufferGetFrequency(IDirectSoundBuffer* buffer);
// level 0 (silent) to 63 (full), clamped.
KX_API void SND_BufferSetVolume(IDirectSoundBuffer* buffer, int32_t level);
// Hundredths of a decibel.
KX_API int32_t SND_BufferGetVolume(IDirectSoundBuffer* buffer);
KX_API void SND_BufferSetPan(IDirectSoundBuffer* buffer, int32_t pan);
KX_API int32_t SND_BufferIsPlaying(IDirectSoundBuffer* buffer);
// A new buffer sharing the sound data, or null.
KX_API IDirectSoundBuffer* SND_BufferDuplicate2D(IDirectSoundBuffer* buffer);
// Clears both outputs, duplicates into *out and, with Use3DSound on, gets its
// 3D interface into *out3D in normal mode (deferred).
KX_API void SND_BufferDuplicate3D(IDirectSoundBuffer* buffer, IDirectSound3DBuffer** out3D,
                                  IDirectSoundBuffer** out);

// --- Device and lists ---

// 1 on success; 0 when the DirectSound object or the primary buffer cannot be
// made. Without "dsound.dll" the process ends after the runtime box.
KX_API int32_t SND_InitializeSound(void);
KX_API void SND_CloseSound(void);
// Allocates SND_MaxChannels free channels; count is not used.
KX_API void SND_AllocateChannelList(int32_t count);
KX_API void SND_AllocateWAVList(int32_t count);
KX_API void SND_FlushWAVList(void);
KX_API void SND_FreeWAVList(void);
KX_API void SND_Allocate3DSoundList(int32_t count);
KX_API void SND_Flush3DSoundList(void);
KX_API void SND_Free3DSoundList(void);
// The first free index, or -1.
KX_API int32_t SND_FindFreeWAV(void);
KX_API int32_t SND_FindFreeChannel(void);
KX_API int32_t SND_FindFree3DSound(void);

// --- WAV sounds ---

// The new entry's index, or -1. Lower-cases fileName in place; a file that
// cannot be opened is a fatal error.
KX_API int32_t SND_LoadWAV(char* fileName);
// The first loaded entry of that name, or -1. Lower-cases name in place.
KX_API int32_t SND_FindSound(char* name);

// --- 3D sounds: each does nothing for a null record ---

// A new record playing a private copy of the WAV entry, or null.
KX_API SND_3DSound* SND_Initialize3DSound(int32_t wavIndex, int32_t loop);
KX_API void SND_AttachToEntity(SND_3DSound* sound, KX_Entity* entity);
KX_API void SND_Set3DSoundPosition(SND_3DSound* sound, float x, float y, float z);
KX_API void SND_Set3DSoundVelocity(SND_3DSound* sound, float x, float y, float z);
KX_API void SND_Set3DSoundDistance(SND_3DSound* sound, float minDistance, float maxDistance);
// volume 0.0 (silent) to 1.0 (full).
KX_API void SND_Set3DSoundVolume(SND_3DSound* sound, float volume);
KX_API void SND_Play3DSound(SND_3DSound* sound);
// Frees the record.
KX_API void SND_Stop3DSound(SND_3DSound* sound);
// Stops it and gives back its channel; the record keeps its buffers.
KX_API void SND_Silence3DSound(SND_3DSound* sound);
// Once a frame: listener, followed entities, restarts, culling, one commit.
KX_API void SND_Update3DSounds(void);

// --- Listener: nothing without it; deferred until the next update ---

KX_API void SND_SetListenerPosition(float x, float y, float z);
KX_API void SND_SetListenerVelocity(float x, float y, float z);
KX_API void SND_SetListenerOrientation(float frontX, float frontY, float frontZ, float topX, float topY, float topZ);
KX_API void SND_SetListenerDistanceFactor(float factor);
KX_API void SND_SetListenerDopplerFactor(float factor);
// Places the listener at the active camera.
KX_API void SND_ComputeListenerOrientation(void);

// --- EAX reverb: nothing until SND_TestEAXPresent finds it ---

// 1 when EAX reverb is usable.
KX_API int32_t SND_TestEAXPresent(void);
KX_API void SND_EAXMakePreset(SND_EAXPreset* out, uint32_t environment, float volume, float decayTime,
                              float damping);
KX_API void SND_EAXSetAllProperties(SND_EAXPreset* preset);
KX_API void SND_EAXSetEnvironment(uint32_t environment);
KX_API void SND_EAXSetReverbMix(uint32_t environment);  // the same as SND_EAXSetEnvironment
KX_API void SND_EAXSetVolume(float volume);
KX_API void SND_EAXSetDecayTime(float seconds);
KX_API void SND_EAXSetDamping(float damping);

// --- Streamed song ---

// 1 when the song plays (looping without end), else 0.
KX_API int32_t SND_LoadStreamingSong(const char* fileName);
// Refills the half of the buffer just played (notification 0 or 1); returns 1.
KX_API int32_t SND_StreamToBuffer(int32_t notification);
KX_API void SND_StopStreamingSong(void);
