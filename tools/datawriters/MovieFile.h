// Movies: AVI files of flat-coloured frames, each colour shown for its share
// of the running time, with a sine tone, written through libavformat and
// libavcodec in their bit-exact modes, so the same arguments give the same
// bytes on every run. The picture is PNG-coded (lossless) or VP9, the sound
// 16-bit PCM or MP3 (one channel).
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace kxdata {

enum class MoviePicture { Png, Vp9 };
enum class MovieSound { Pcm, Mp3 };

struct MovieShape {
  int width = 320;
  int height = 240;
  int framesPerSecond = 25;
  int frames = 50;
  // Colours (0xRRGGBB) in order, each shown for 1 / coloursPerSecond s: frame
  // i shows colours[i x coloursPerSecond / framesPerSecond] (the last one
  // when the list runs out).
  std::vector<uint32_t> colours;
  int coloursPerSecond = 2;
  int toneHz = 440;
  int sampleRate = 44100;
  double toneLevel = 0.25;  // of full scale
  MoviePicture picture = MoviePicture::Png;
  MovieSound sound = MovieSound::Pcm;
  // Samples of sound; negative: as long as the frames (frames x sampleRate /
  // framesPerSecond). The sound goes in whole chunks (one a picture for PCM,
  // the encoder's frame of 1,152 samples for MP3), the last padded with
  // silence.
  long soundSamples = -1;
};

// False (with a line on stderr) when the file cannot be made.
bool WriteMovie(const std::filesystem::path& path, const MovieShape& shape);

}  // namespace kxdata
