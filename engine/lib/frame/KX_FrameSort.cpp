// The orders the triangle store is drawn in: radix sorts over 16-bit and
// 32-bit keys and a diminishing-increment sort, each largest key first.
#include <cstdint>

#include "KX_Frame.h"
#include "KX_FrameInternal.h"
#include "KX_Globals.h"

namespace {

constexpr int kBuckets = 256;
constexpr int kDigitBits = 8;

// One stable pass over byte digit of the keys: from into to, bucket 255
// first and bucket 0 last.
void RadixPass(const int32_t* keys, const int32_t* from, int32_t* to, int32_t count, int digit) {
  int32_t start[kBuckets] = {};
  const int shift = digit * kDigitBits;
  for (int32_t i = 0; i < count; ++i) ++start[(uint32_t(keys[from[i]]) >> shift) & 0xFF];
  int32_t position = 0;
  for (int b = kBuckets - 1; b >= 0; --b) {
    const int32_t n = start[b];
    start[b] = position;
    position += n;
  }
  for (int32_t i = 0; i < count; ++i) to[start[(uint32_t(keys[from[i]]) >> shift) & 0xFF]++] = from[i];
}

void Radix(int32_t count, int digits) {
  int32_t** arrays = KX_Globals.SortArrays;
  const int32_t* keys = arrays[kKX_SortKeys];
  int32_t* scratch[2] = {arrays[kKX_RadixScratchA], arrays[kKX_RadixScratchB]};
  int32_t* sorted = arrays[kKX_SortedList];
  if (!keys || !sorted || !scratch[0] || !scratch[1] || count <= 0) return;
  for (int32_t i = 0; i < count; ++i) scratch[1][i] = i;
  const int32_t* from = scratch[1];
  for (int d = 0; d < digits; ++d) {
    int32_t* to = d == digits - 1 ? sorted : scratch[d % 2];
    RadixPass(keys, from, to, count, d);
    from = to;
  }
}

}  // namespace

void KX_RadixSort16(int32_t count) { Radix(count, 2); }

void KX_RadixSort(int32_t count) { Radix(count, 4); }

void KX_QuickSort(int32_t* keys, int32_t count) {
  int32_t* list = KX_Globals.SortArrays[kKX_SortedList];
  if (!list || !keys || count <= 0) return;
  for (int32_t i = 0; i < count; ++i) list[i] = i;
  int32_t h = 1;
  while (h < count) h = 3 * h + 1;
  while (h / 3 != 0) {
    h /= 3;
    for (int32_t i = h; i < count; ++i) {
      const int32_t entry = list[i];
      int32_t j = i;
      // Equal keys move too, so they are exchanged.
      while (j >= h && keys[entry] >= keys[list[j - h]]) {
        list[j] = list[j - h];
        j -= h;
      }
      list[j] = entry;
    }
  }
}
