// Tile map files ("map1.wmp"): the material number of every terrain cell.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "levelmake/LevelFile.h"

namespace levelmake {

// The header word 0x230F, the two counts, then first x second 16-bit
// entries, all little-endian; entry(i, j) gives entry j of row i.
Bytes TileMapBytes(int first, int second, const std::function<int(int, int)>& entry);
// Any header, counts and entries as given (also files the reader must
// refuse: a wrong header, counts the entries do not fill).
Bytes TileMapBytes(uint16_t header, int16_t first, int16_t second, const std::vector<int16_t>& entries);

}  // namespace levelmake
