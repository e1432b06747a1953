// The files the generator writes: PNG through libpng, 32-bit uncompressed
// TGA, 16-bit PCM WAV. Each makes the folders it needs and says whether the
// file was written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Canvas.h"

bool WritePng(const std::string& path, const Canvas& canvas);
bool WriteTga(const std::string& path, const Canvas& canvas);
bool WriteWav(const std::string& path, const std::vector<int16_t>& samples, int rate);
