// Tile map files ("map1.wmp"): the material number of every terrain cell.
#pragma once

#include <cstdint>
#include <functional>

#include "levelmake/LevelFile.h"

namespace levelmake {

// The header word 0x230F, the two counts, then first x second 16-bit
// entries, all little-endian; entry(i, j) gives entry j of row i.
Bytes TileMapBytes(int first, int second, const std::function<int(int, int)>& entry);

}  // namespace levelmake
