// The flat square model of a level's packages and its octree, as the
// engine's own writers write them: the KXO model and the ".oct" collision
// file of the same square, so that the octree fits the model it is loaded on.
#pragma once

#include <cstdint>
#include <filesystem>

#include "datawriters/DataFile.h"

namespace levelmake {

using kxdata::Bytes;

// A flat square of side 2 x half on the ground (y = 0), seen from both
// sides, in a material of the colour. work is a file the engine's writer
// writes and that is read back and removed; empty when it cannot be written.
Bytes SquareKXOBytes(float half, uint32_t rgb, const std::filesystem::path& work);

// The octree of that square as an octree file;
// empty when it cannot be made or written.
Bytes SquareOctreeBytes(float half, const std::filesystem::path& work);

}  // namespace levelmake
