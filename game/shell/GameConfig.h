// The user's settings: the record shared by the game and the configurator, and
// its reading from and writing to Config.ini.
#pragma once

#include <string>

// The settings file's name beside the program; the game and the configurator
// both take it from here, so they meet in one file on a case-sensitive system.
extern const std::string ConfigFileName;

// The running program's full path, Windows-shaped, however long it is;
// empty when the system cannot tell it. Both programs find the folder that
// holds the settings file from it.
std::string ProgramFilePath();

class GameConfig {
 public:
  GameConfig() { SetDefaults(); }
  virtual ~GameConfig() = default;

  // Copies every setting (not the file name of a derived record).
  virtual void CopyFrom(const GameConfig& other);
  virtual bool Read() = 0;
  virtual bool Write() = 0;

  // The record's defaults (also what construction gives), key bindings included.
  void SetDefaults();
  // The sixteen default key bindings.
  void SetDefaultKeys();

  static constexpr int KeyCount = 16;
  // Binding values that are not DirectInput key codes.
  static constexpr int LeftMouseButton = -1;
  static constexpr int RightMouseButton = -2;

  int Adapter;             // Direct3D adapter ordinal (configurator only)
  int UseHAL;              // 1 hardware device, 0 reference device (configurator only)
  int XRes;
  int YRes;
  int Depth;               // bits per pixel
  int Windowed;
  int StencilShadows;
  int UILanguage;          // 0 English, 1 German
  // key00 to key15: forward, backward, left, right, run/walk, jump, heal
  // potion, mana potion, attack, weapon 1 to 7.
  int keys[KeyCount];
  int SoundVolume;
  int MusicVolume;         // 0 to 100
  float MouseSensitivity;
  bool SwapYAxis;           // inverts the vertical mouse axis
};

// The record kept in a private-profile file, sections "Video", "Control" and
// "Sound".
class GameConfigIni : public GameConfig {
 public:
  GameConfigIni();

  void SetFileName(const std::string& name) { fileName = name; }
  const std::string& GetFileName() const { return fileName; }

  // Reads every key; a missing file or key gives its default. Always true.
  bool Read() override;
  // Writes every key; true only when every write succeeded.
  bool Write() override;

  std::string fileName;
};
