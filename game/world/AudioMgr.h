// The audio manager: sets up the engine's positional sound for the game,
// loads every sound a level may play from the audio folder, its language
// folder and the language's animation voices, plays a named sound at a
// place or on a character, and keeps the listener at the game camera.
#pragma once

#include <string>

class CameraCtrl;
struct CHR_CharacterEntity;
struct SND_3DSound;

class AudioMgr {
 public:
  AudioMgr() = default;
  AudioMgr(const AudioMgr&) = delete;
  AudioMgr& operator=(const AudioMgr&) = delete;
  // Releases only the language name: the engine's lists are freed by
  // Shutdown or by the engine's own close.
  virtual ~AudioMgr() = default;

  // Keeps the list sizes and starts.
  void Init(unsigned sounds3D, unsigned waves, unsigned channels);
  // Allocates the engine's sound lists (freeing any it holds first, whoever
  // made them) and sets up the listener.
  void Start();
  // Frees the lists this manager started: every playing sound stops.
  void Shutdown();
  void SetLanguage(const std::string& language) { language_ = language; }
  // Starts afresh and loads the "*.wav" files of the audio folder, then of
  // its language folder, then of that folder's "AnimVoices"; true when any
  // folder was searched. The current folder ends at the start folder.
  bool LoadSounds(const std::string& audioFolder);
  // Loads the "*.wav" files of the folder (entered from the current one,
  // where the search stays when it cannot be entered) that the engine does
  // not have yet; false when not started.
  bool LoadWaveFolder(const std::string& folder);
  // Starts the loaded sound of that name on the character's first entity
  // (it follows the character), else at the position, else at the origin.
  // Null when not started, not loaded, or no sound record is free.
  SND_3DSound* Play3DSound(CHR_CharacterEntity* character, const float* position, const std::string& name,
                           float volume, float minDistance, float maxDistance, bool loop);
  // The listener at the camera's source, facing its target, top up.
  void UpdateListener(CameraCtrl* camera);

  bool IsStarted() const { return started_; }
  const std::string& GetLanguage() const { return language_; }
  unsigned GetLoadedSounds() const { return loadedSounds_; }

 private:
  bool started_ = false;
  unsigned sounds3D_ = 0;
  unsigned waves_ = 0;
  unsigned channels_ = 0;
  std::string language_ = "English";
  unsigned loadedSounds_ = 0;  // found loaded by the last loading
  float front_[3] = {0.0f, 0.0f, 1.0f};  // the last listener front that had a length
};

// The program's audio manager, built before WinMain (GameGlobals.cpp).
extern AudioMgr AudioManager;
