// Seeds for the navigation mesh target, built byte by byte in the format the
// level tools write (the game writes no mesh): squares of two cells each,
// linked where they share a side.
#include <cstring>
#include <vector>

#include <kxp/byte_order.h>

#include "fuzz_input.h"

using kxfuzz::Bytes;

namespace {

constexpr uint32_t kMagic = 0x46444D4E;  // "NMDF"

struct Cell {
  float v[3][3];
  int32_t neighbour[3];
};

void PutFloat(Bytes& out, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  out.resize(out.size() + 4);
  kxp::PutLE32(&out[out.size() - 4], bits);
}

void PutWord(Bytes& out, uint32_t v) {
  out.resize(out.size() + 4);
  kxp::PutLE32(&out[out.size() - 4], v);
}

// A row of n squares of side 10 along x, wound clockwise seen from above.
Bytes Row(int n) {
  std::vector<Cell> cells;
  for (int k = 0; k < n; ++k) {
    const float x = 10.0f * float(k);
    const int a = 2 * k, b = 2 * k + 1;
    // Cell a: (x,0)-(x,10)-(x+10,10); cell b: (x,0)-(x+10,10)-(x+10,0).
    cells.push_back({{{x, 0, 0}, {x, 0, 10}, {x + 10, 0, 10}}, {k > 0 ? a - 1 : -1, -1, b}});
    cells.push_back({{{x, 0, 0}, {x + 10, 0, 10}, {x + 10, 0, 0}}, {a, k + 1 < n ? a + 2 : -1, -1}});
  }
  Bytes out;
  PutWord(out, kMagic);
  PutWord(out, uint32_t(cells.size()));
  for (const Cell& c : cells)
    for (const auto& p : c.v)
      for (float f : p) PutFloat(out, f);
  for (const Cell& c : cells)
    for (int32_t n : c.neighbour) PutWord(out, uint32_t(n));
  return out;
}

}  // namespace

void KxFuzzMakeSeeds() {
  kxfuzz::SaveSeed("one_square.nmd", Row(1));
  kxfuzz::SaveSeed("corridor.nmd", Row(4));
}
