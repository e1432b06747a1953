// Settings files (Config.ini): read into the settings record; one input in
// four is also written back and read again, which must give the same record.
// Every key read or written loads (and every write saves) the whole file, as
// the profile functions do: the round trip costs twice the read, so it is
// taken only now and then.
#include <filesystem>
#include <string>

#include "GameConfig.h"
#include "fuzz_input.h"

namespace {

bool Same(const GameConfig& a, const GameConfig& b) {
  bool same = a.XRes == b.XRes && a.YRes == b.YRes && a.Depth == b.Depth && a.Windowed == b.Windowed &&
              a.StencilShadows == b.StencilShadows && a.UILanguage == b.UILanguage &&
              a.SoundVolume == b.SoundVolume && a.MusicVolume == b.MusicVolume && a.SwapYAxis == b.SwapYAxis;
  for (int i = 0; i < GameConfig::KeyCount; ++i) same = same && a.keys[i] == b.keys[i];
  return same;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file = std::filesystem::absolute(kxfuzz::InputFile(data, size, "Config.ini")).string();
  GameConfigIni config;
  config.SetFileName(file);
  config.Read();
  if (size % 4 != 0) return 0;
  std::filesystem::remove(file);  // written afresh from the record
  if (!config.Write()) return 0;
  GameConfigIni again;
  again.SetFileName(file);
  again.Read();
  if (!Same(config, again)) std::abort();
  return 0;
}
