// Demo movies: AVI files of PNG-coded frames, each a flat colour for its
// share of the running time, with a 16-bit PCM sine tone throughout, written
// through libavformat and libavcodec in their bit-exact modes, so the same
// arguments give the same bytes on every run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace demodata {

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
};

// The sound lasts as long as the frames. False (with a line on stderr) when the file cannot be made.
bool WriteMovie(const std::filesystem::path& path, const MovieShape& shape);

}  // namespace demodata
