/*
 * Holds the game's settings and moves them to and from an INI file through the Windows profile
 * functions. The constructor fills the record with defaults, Read then overwrites it from the
 * file, and Write stores it key by key. The file name must be set before either call, with its
 * full path, as Windows looks for a bare name in its own directory. A setting lives in several
 * places here, so a new one has to be added to CopyFrom, SetDefaults, Read and Write alike.
 */
#include "GameConfig.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

const std::string ConfigFileName = "Config.ini";

// Tries buffers of 261, 522, 1044 and so on until the path fits with room to spare. A failed call
// reports 0 characters and gives an empty string.
std::string ProgramFilePath() {
  std::vector<char> buf(MAX_PATH + 1);
  for (;;) {
    const DWORD n = GetModuleFileNameA(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    // A path cut to the buffer (the whole buffer used) would name a folder
    // above the program's own.
    if (n < buf.size()) return std::string(buf.data(), n);
    buf.resize(buf.size() * 2);
  }
}

namespace {

const char* const kVideo = "Video";
const char* const kControl = "Control";
const char* const kSound = "Sound";

// Read and Write both take their key names from here, so the two agree: 0 gives "key00" and 12
// gives "key12".
std::string KeyName(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "key%02d", i);
  return name;
}

bool WriteInt(const char* section, const char* key, int value, const char* file) {
  // Room enough for the longest int, "-2147483648", with its end mark: 12 characters.
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  return WritePrivateProfileStringA(section, key, text, file) != FALSE;
}

}  // namespace

// Copies the settings alone; the name of the file they came from is not carried over.
void GameConfig::CopyFrom(const GameConfig& other) {
  Adapter = other.Adapter;
  UseHAL = other.UseHAL;
  XRes = other.XRes;
  YRes = other.YRes;
  Depth = other.Depth;
  Windowed = other.Windowed;
  StencilShadows = other.StencilShadows;
  UILanguage = other.UILanguage;
  for (int i = 0; i < KeyCount; ++i) keys[i] = other.keys[i];
  SoundVolume = other.SoundVolume;
  MusicVolume = other.MusicVolume;
  MouseSensitivity = other.MouseSensitivity;
  SwapYAxis = other.SwapYAxis;
}

void GameConfig::SetDefaults() {
  Adapter = 0;
  UseHAL = 1;
  XRes = 640;
  YRes = 480;
  Depth = 16;
  Windowed = 1;
  StencilShadows = 1;
  UILanguage = 0;
  SoundVolume = 50;
  MusicVolume = 50;
  MouseSensitivity = 0.5f;
  SwapYAxis = false;
  SetDefaultKeys();
}

// Can be called by itself to reset the bindings and leave the other settings as they are.
void GameConfig::SetDefaultKeys() {
  static const int kDefaults[KeyCount] = {0xC8, 0xD0, 0xCB, 0xCD, 0x2A, 0x39, 0x3B, 0x3C,
                                          LeftMouseButton, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
  for (int i = 0; i < KeyCount; ++i) keys[i] = kDefaults[i];
}

GameConfigIni::GameConfigIni() { SetDefaults(); }

bool GameConfigIni::Read() {
  const char* f = fileName.c_str();
  auto readInt = [f](const char* section, const char* key, int def) {
    return static_cast<int>(GetPrivateProfileIntA(section, key, def, f));
  };
  Adapter = readInt(kVideo, "Adapter", 0);
  // Only an exact 1 switches this on, so 2 in the file reads as 0. SwapYAxis below differs: there,
  // anything but 0 is on.
  UseHAL = readInt(kVideo, "UseHAL", 1) == 1 ? 1 : 0;
  XRes = readInt(kVideo, "XRes", 640);
  YRes = readInt(kVideo, "YRes", 480);
  Depth = readInt(kVideo, "Depth", 16);
  // A missing key reads as 0 here, although the record's own default is 1.
  Windowed = readInt(kVideo, "Windowed", 0) == 1 ? 1 : 0;
  StencilShadows = readInt(kVideo, "StencilShadows", 1) == 1 ? 1 : 0;
  UILanguage = readInt(kControl, "UILanguage", 0);
  for (int i = 0; i < KeyCount; ++i) {
    // 0 (also what a missing key reads as) keeps the binding already held.
    const int key = readInt(kControl, KeyName(i).c_str(), 0);
    if (key != 0) keys[i] = key;
  }
  char text[32];
  // The fallback is text, and atof stops at the "f", so a missing key gives 0.5. Text that does
  // not start with a number gives 0.
  GetPrivateProfileStringA(kControl, "MouseSensitivity", "0.5f", text, sizeof text, f);
  MouseSensitivity = static_cast<float>(std::atof(text));
  SwapYAxis = readInt(kControl, "SwapYAxis", 0) != 0;
  SoundVolume = readInt(kSound, "SoundVolume", 50);
  MusicVolume = readInt(kSound, "MusicVolume", 50);
  // A missing file is no failure: its keys simply take their fallbacks, so the result is true in
  // either case.
  return true;
}

bool GameConfigIni::Write() {
  const char* f = fileName.c_str();
  // Every key is written even after a failure, so as much as possible is kept.
  bool ok = true;
  // Unlike &&, &= still evaluates its right side when ok is already false, so one failed write
  // does not stop those after it.
  ok &= WriteInt(kVideo, "Adapter", Adapter, f);
  ok &= WriteInt(kVideo, "UseHAL", UseHAL, f);
  ok &= WriteInt(kVideo, "XRes", XRes, f);
  ok &= WriteInt(kVideo, "YRes", YRes, f);
  ok &= WriteInt(kVideo, "Depth", Depth, f);
  ok &= WriteInt(kVideo, "Windowed", Windowed, f);
  ok &= WriteInt(kVideo, "StencilShadows", StencilShadows, f);
  ok &= WriteInt(kControl, "UILanguage", UILanguage, f);
  for (int i = 0; i < KeyCount; ++i) ok &= WriteInt(kControl, KeyName(i).c_str(), keys[i], f);
  char text[64];
  // Written with six decimals, so 0.5 is stored as "0.500000", which Read turns back with atof.
  // Even the largest float needs only 46 characters here.
  std::snprintf(text, sizeof text, "%f", static_cast<double>(MouseSensitivity));
  ok &= WritePrivateProfileStringA(kControl, "MouseSensitivity", text, f) != FALSE;
  ok &= WriteInt(kControl, "SwapYAxis", SwapYAxis ? 1 : 0, f);
  ok &= WriteInt(kSound, "SoundVolume", SoundVolume, f);
  ok &= WriteInt(kSound, "MusicVolume", MusicVolume, f);
  return ok;
}
