/*
 * Wraps the engine's global sound lists: it allocates them, fills them from wave files, starts
 * sounds by name and moves the listener with the camera. Init stores the list sizes and calls
 * Start; LoadSounds tears the lists down and calls Start again with those sizes, so Init has to
 * come first. Loading and playing both look names up through FindSound, and both do nothing until
 * started_ is set. Loading changes the process's current folder as it goes.
 */
#include "AudioMgr.h"

#include <direct.h>
#include <windows.h>

#include <cmath>
#include <cstdint>

#include "CHR_Character.h"
#include "CameraCtrl.h"
#include "KX_Camera.h"
#include "KX_Init.h"
#include "SND_Sound.h"

namespace {

constexpr float kDistanceFactor = 100.0f;
constexpr float kDopplerFactor = 0.0f;
constexpr const char* kWavePattern = "*.wav";
constexpr const char* kAnimVoicesFolder = "AnimVoices";

// The engine lower-cases a name it is asked for in place.
int32_t FindSound(const std::string& name) {
  std::string copy = name;
  return SND_FindSound(copy.data());
}

}  // namespace

void AudioMgr::Init(unsigned sounds3D, unsigned waves, unsigned channels) {
  sounds3D_ = sounds3D;
  waves_ = waves;
  channels_ = channels;
  Start();
}

void AudioMgr::Start() {
  // The engine's start-up makes lists of its own, and a list allocated over
  // another loses it with its playing sounds.
  if (SND_3DSoundList) SND_Free3DSoundList();
  if (SND_WAVList) SND_FreeWAVList();
  Use3DSound = 1;
  SND_Allocate3DSoundList(static_cast<int32_t>(sounds3D_));
  SND_AllocateWAVList(static_cast<int32_t>(waves_));
  SND_AllocateChannelList(static_cast<int32_t>(channels_));
  SND_SetListenerPosition(0.0f, 0.0f, 0.0f);
  SND_SetListenerDopplerFactor(kDopplerFactor);
  SND_SetListenerDistanceFactor(kDistanceFactor);
  started_ = true;
}

void AudioMgr::Shutdown() {
  // Lists this manager did not start are left alone, and a second call does nothing.
  if (!started_) return;
  SND_Free3DSoundList();
  SND_FreeWAVList();
  loadedSounds_ = 0;
  started_ = false;
}

bool AudioMgr::LoadSounds(const std::string& audioFolder) {
  Shutdown();
  Start();
  KX_GoStartPath();
  bool any = LoadWaveFolder(audioFolder);
  // Each folder is entered from the one before, so the order of the three calls forms the path.
  // The call stands left of the || so that an earlier success cannot skip it.
  any = LoadWaveFolder(language_) || any;
  any = LoadWaveFolder(kAnimVoicesFolder) || any;
  KX_GoStartPath();
  return any;
}

bool AudioMgr::LoadWaveFolder(const std::string& folder) {
  if (!started_) return false;
  _chdir(folder.c_str());
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(kWavePattern, &found);
  // A folder without wave files still counts as searched.
  if (search == INVALID_HANDLE_VALUE) return true;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    const std::string name = found.cFileName;
    if (FindSound(name) == -1) {
      std::string copy = name;
      SND_LoadWAV(copy.data());
    }
    // Asking again leaves out files that failed to load. A name found in two folders is loaded
    // once but counted twice.
    if (FindSound(name) != -1) ++loadedSounds_;
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return true;
}

SND_3DSound* AudioMgr::Play3DSound(CHR_CharacterEntity* character, const float* position, const std::string& name,
                                   float volume, float minDistance, float maxDistance, bool loop) {
  if (!started_) return nullptr;
  const int32_t wave = FindSound(name);
  if (wave == -1) return nullptr;
  SND_3DSound* sound = SND_Initialize3DSound(wave, loop ? 1 : 0);
  if (!sound) return nullptr;
  // A character without a first entity falls through to the position, so callers can pass both.
  if (character && character->LayerEntities && character->LayerEntities[0])
    SND_AttachToEntity(sound, character->LayerEntities[0]);
  else if (position)
    SND_Set3DSoundPosition(sound, position[0], position[1], position[2]);
  else
    SND_Set3DSoundPosition(sound, 0.0f, 0.0f, 0.0f);
  // Distances and volume are set before the sound starts, so it does not begin with other values.
  SND_Set3DSoundDistance(sound, minDistance, maxDistance);
  SND_Set3DSoundVolume(sound, volume);
  SND_Play3DSound(sound);
  return sound;
}

void AudioMgr::UpdateListener(CameraCtrl* camera) {
  KX_Camera* view = camera ? camera->GetCamera() : nullptr;
  if (!view) return;
  SND_SetListenerPosition(view->Source[0], view->Source[1], view->Source[2]);
  float front[3];
  for (int i = 0; i < 3; ++i) front[i] = view->Target[i] - view->Source[i];
  // Dividing by the length gives a unit vector: a target at (0, 3, 4) from the source has length 5
  // and front (0, 0.6, 0.8).
  const float length = std::sqrt(front[0] * front[0] + front[1] * front[1] + front[2] * front[2]);
  // A camera whose source sits on its target has no direction: it keeps
  // facing the way it faced.
  if (length > 0.0f && std::isfinite(length))
    for (int i = 0; i < 3; ++i) front_[i] = front[i] / length;
  SND_SetListenerOrientation(front_[0], front_[1], front_[2], 0.0f, 1.0f, 0.0f);
}
