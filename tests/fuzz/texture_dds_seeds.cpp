// Seeds for the DDS target, built byte by byte (we write no DDS): block
// compressed with mip levels, uncompressed formats, and a cube map.
#include <cstring>

#include <kxp/byte_order.h>

#include "fuzz_input.h"

using kxfuzz::Bytes;

namespace {

// Builds each file as a 128-byte header followed by patterned data. A Form supplies the pixel
// format fields, Dds places them with the size, level count and cube bits at fixed offsets, and
// KxFuzzMakeSeeds works out how many data bytes each texture needs.
constexpr uint32_t kRGB = 0x40, kRGBWithAlpha = 0x41, kFourCCFlag = 0x4, kCubeAllFaces = 0xFE00;

struct Form {
  uint32_t flags, fourCC, bits, red, green, blue, alpha;
};

// Copies the four characters in memory order, so on a little-endian machine PutLE32 puts them into
// the file in reading order.
uint32_t FourCC(const char* code) {
  uint32_t v = 0;
  std::memcpy(&v, code, 4);
  return v;
}

Bytes Dds(const Form& f, uint32_t width, uint32_t height, uint32_t mips, uint32_t caps2, size_t dataBytes) {
  Bytes v(128, 0);
  std::memcpy(v.data(), "DDS ", 4);
  const uint32_t fields[][2] = {{4, 124},        {8, 0x1007},     {12, height},    {16, width},
                                {28, mips},      {76, 32},        {80, f.flags},   {84, f.fourCC},
                                {88, f.bits},    {92, f.red},     {96, f.green},   {100, f.blue},
                                {104, f.alpha},  {112, caps2}};
  // Header bytes outside this table stay zero from the vector's fill.
  for (const auto& field : fields) kxp::PutLE32(&v[field[0]], field[1]);  // file offset, value
  for (size_t i = 0; i < dataBytes; ++i) v.push_back(uint8_t(i * 29 + 3));
  return v;
}

}  // namespace

void KxFuzzMakeSeeds() {
  const Form dxt1{kFourCCFlag, FourCC("DXT1"), 0, 0, 0, 0, 0};
  const Form dxt5{kFourCCFlag, FourCC("DXT5"), 0, 0, 0, 0, 0};
  const Form argb{kRGBWithAlpha, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u};
  const Form rgb565{kRGB, 0, 16, 0xF800, 0x7E0, 0x1F, 0};
  const Form rgb888{kRGB, 0, 24, 0xFF0000, 0xFF00, 0xFF, 0};
  // 8x8 takes four 8-byte blocks; 4x4, 2x2 and 1x1 still take a whole block each, giving 56 bytes.
  kxfuzz::SaveSeed("dxt1_8x8_mips.dds", Dds(dxt1, 8, 8, 4, 0, 4 * 8 + 8 + 8 + 8));
  kxfuzz::SaveSeed("dxt5_4x8.dds", Dds(dxt5, 4, 8, 0, 0, 2 * 16));
  kxfuzz::SaveSeed("argb_4x4.dds", Dds(argb, 4, 4, 0, 0, 4 * 4 * 4));
  kxfuzz::SaveSeed("rgb565_5x3.dds", Dds(rgb565, 5, 3, 0, 0, 5 * 3 * 2));
  // Nine pixels for 3x3 and one for the halved 1x1 level, three bytes each without row padding: 30
  // bytes.
  kxfuzz::SaveSeed("rgb888_3x3_mips.dds", Dds(rgb888, 3, 3, 2, 0, (9 + 1) * 3));
  kxfuzz::SaveSeed("cube_dxt1_4x4.dds", Dds(dxt1, 4, 4, 0, kCubeAllFaces, 6 * 8));
  // A texture of a level's size: 128 x 128 DXT1 with every level, and 64 x 64 ARGB.
  size_t mipBytes = 0;
  // Sides round up to whole blocks, so side 2 gives (2 + 3) / 4 = 1; halving 1 gives 0 and ends
  // the loop after eight levels.
  for (uint32_t side = 128; side >= 1; side /= 2) mipBytes += size_t((side + 3) / 4) * ((side + 3) / 4) * 8;
  kxfuzz::SaveSeed("dxt1_128_mips.dds", Dds(dxt1, 128, 128, 8, 0, mipBytes));
  kxfuzz::SaveSeed("argb_64.dds", Dds(argb, 64, 64, 0, 0, 64 * 64 * 4));
}
