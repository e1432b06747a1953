// Seeds for the settings target, written by our settings writer: the
// defaults, and a record with every value changed.
#include <filesystem>

#include "GameConfig.h"
#include "fuzz_input.h"

void KxFuzzMakeSeeds() {
  GameConfigIni defaults;
  defaults.SetFileName(std::filesystem::absolute("defaults.ini").string());
  defaults.Write();

  GameConfigIni changed;
  changed.SetFileName(std::filesystem::absolute("changed.ini").string());
  changed.XRes = 1024;
  changed.YRes = 768;
  changed.Depth = 16;
  changed.Windowed = 1;
  changed.UILanguage = 1;
  changed.MusicVolume = 35;
  changed.MouseSensitivity = 0.75f;
  changed.SwapYAxis = true;
  changed.keys[3] = GameConfig::RightMouseButton;
  changed.Write();
}
