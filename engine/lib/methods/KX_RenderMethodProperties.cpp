// The property table of the built-in method ids and the query over it.
#include <array>
#include <cstdint>

#include "KX_RenderMethodsInternal.h"

namespace {

// Eleven signed 16-bit words per id: words 0-8 are yes/no properties
// (wireframe, textured, W, X, L, P, translucent, lit colour, Gouraud), words
// 9 and 10 are always 0.
constexpr int kPropertyWords = 11;
constexpr int kPropertyFlags = 9;
typedef std::array<int16_t, kPropertyWords> MethodProperties;

// The property code of each id, bit i standing for word i; ids 71-133 have
// none.
constexpr int32_t kCodes[kKX_BuiltInMethodIds] = {
    0,   1,   0,   128, 256, 384, 18,  26,  2,   6,   10,  14,  18,  26,  2,   6,   10,  14,
    130, 134, 138, 142, 146, 154, 274, 282, 258, 262, 266, 270, 402, 410, 386, 390, 394, 398,
    82,  90,  66,  70,  74,  78,  258, 386, 34,  38,  42,  46,  34,  38,  42,  46,  162, 166,
    170, 174, 290, 294, 298, 302, 418, 422, 426, 430, 98,  102, 106, 110, 64,  102, 102,
};

constexpr std::array<MethodProperties, kKX_BuiltInMethodIds> MakeProperties() {
  std::array<MethodProperties, kKX_BuiltInMethodIds> table{};
  for (int id = 0; id < kKX_BuiltInMethodIds; ++id)
    for (int bit = 0; bit < kPropertyFlags; ++bit) table[id][bit] = int16_t((kCodes[id] >> bit) & 1);
  return table;
}

constexpr std::array<MethodProperties, kKX_BuiltInMethodIds> KX_MethodProperties = MakeProperties();

}  // namespace

int32_t KX_FindMethod(int32_t code) {
  for (const MethodProperties& record : KX_MethodProperties) {
    int32_t recordCode = 0;
    for (int bit = 0; bit < kPropertyFlags; ++bit) recordCode += int32_t(record[bit]) << bit;
    if (recordCode == code) return code;
  }
  return 0;
}
