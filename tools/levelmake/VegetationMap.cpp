// A level's vegetation chunk and its map picture.
#include "levelmake/VegetationMap.h"

#include "datawriters/TgaFile.h"

namespace levelmake {

uint32_t VegetationKey(uint32_t argb) {
  const uint32_t a = argb >> 24 & 0xFF, r = argb >> 16 & 0xFF, g = argb >> 8 & 0xFF, b = argb & 0xFF;
  return r | g << 8 | b << 16 | a << 24;
}

Member AddVegetation(Level& level, const Vegetation& vegetation, const kxdata::Canvas& map) {
  level.Chunks.push_back(VegetationChunk(vegetation));
  return Member{"vegmap.tga", kxdata::TgaBytes(map)};
}

}  // namespace levelmake
