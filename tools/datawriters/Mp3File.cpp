// Writing MP3 sounds through the lame encoder.
#include "Mp3File.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdint>

#include "WavFile.h"

extern char** environ;

namespace kxdata {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int16_t kFullScale = 32767;

// lame with the options (split at spaces), "--quiet", the WAV and the MP3
// (names in folder, which lame runs in when it is not empty): run without a
// shell, so no path is ever taken for a command.
bool RunLame(const std::string& options, const std::string& folder, const std::string& wav, const std::string& mp3) {
  std::vector<std::string> args = {"lame", "--quiet"};
  size_t at = 0;
  while (at < options.size()) {
    const size_t end = options.find(' ', at);
    const std::string word = options.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (!word.empty()) args.push_back(word);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  args.push_back(wav);
  args.push_back(mp3);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, "lame", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  if (waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

bool WriteToneMp3(const std::filesystem::path& path, const std::vector<Mp3Tone>& tones, const Mp3Shape& shape) {
  if (shape.channels < 1 || shape.rate <= 0) return false;
  Bytes data;
  for (const Mp3Tone& tone : tones) {
    const int64_t frames = std::llround(tone.seconds * shape.rate);
    for (int64_t i = 0; i < frames; ++i) {
      const double s = shape.level * std::sin(2.0 * kPi * tone.hertz * double(i) / shape.rate);
      const int16_t sample = int16_t(std::lround(s * kFullScale));
      for (int c = 0; c < shape.channels; ++c) Put16(data, uint16_t(sample));
    }
  }
  const WavFormat format{1, uint16_t(shape.channels), uint32_t(shape.rate), 16};
  std::filesystem::path wav = path;
  wav += ".wav";
  if (!WriteBytes(wav, WavBytes(format, data))) return false;
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  // lame reads the WAV through libsndfile, which takes a name of at most
  // 1,024 bytes: in a long folder it would complain of the whole path. The
  // names alone, in the folder, are short ("./" keeps a name that starts
  // with '-' from being taken for an option).
  const std::string here = "./";
  const bool ok = RunLame(shape.lameOptions, path.parent_path().string(), here + wav.filename().string(),
                          here + path.filename().string());
  std::filesystem::remove(wav, ignored);
  return ok && std::filesystem::exists(path, ignored);
}

}  // namespace kxdata
