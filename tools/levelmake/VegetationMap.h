// A level's vegetation: the settings chunk and the vegetation map picture
// "vegmap.tga" the engine reads beside it, written together so the map's
// colours and the layers' keys always agree.
#pragma once

#include <cstdint>

#include "datawriters/Canvas.h"
#include "levelmake/LevelChunks.h"
#include "levelmake/LevelFile.h"

namespace levelmake {

// The map pixel value the engine compares with a layer's key for a picture
// colour 0xAARRGGBB: its bytes red, green, blue, alpha read as one
// little-endian word.
uint32_t VegetationKey(uint32_t argb);

// Appends the vegetation chunk to the level and returns the map as the
// archive member "vegmap.tga" (a 32-bit TGA), whatever name the settings give.
Member AddVegetation(Level& level, const Vegetation& vegetation, const kxdata::Canvas& map);

}  // namespace levelmake
