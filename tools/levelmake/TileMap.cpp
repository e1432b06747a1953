#include "levelmake/TileMap.h"

namespace levelmake {

Bytes TileMapBytes(int first, int second, const std::function<int(int, int)>& entry) {
  Bytes b;
  auto word = [&](int v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(unsigned(v) >> 8));
  };
  word(0x230F);
  word(first);
  word(second);
  for (int i = 0; i < first; ++i)
    for (int j = 0; j < second; ++j) word(entry(i, j));
  return b;
}

}  // namespace levelmake
