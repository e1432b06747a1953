/*
 * Builds a tile map in memory: the callback form collects its cells row by row and hands them to
 * the general form, which writes each value as two bytes.
 */
#include "levelmake/TileMap.h"

namespace levelmake {

Bytes TileMapBytes(uint16_t header, int16_t first, int16_t second, const std::vector<int16_t>& entries) {
  Bytes b;
  auto word = [&](uint16_t v) {
    // Low byte first: 0x230F goes out as 0F 23.
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
  };
  word(header);
  word(uint16_t(first));
  word(uint16_t(second));
  for (int16_t e : entries) word(uint16_t(e));
  return b;
}

Bytes TileMapBytes(int first, int second, const std::function<int(int, int)>& entry) {
  std::vector<int16_t> entries;
  for (int i = 0; i < first; ++i)
    for (int j = 0; j < second; ++j) entries.push_back(int16_t(entry(i, j)));
  return TileMapBytes(0x230F, int16_t(first), int16_t(second), entries);
}

}  // namespace levelmake
