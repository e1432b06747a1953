// What the program holds of the C library's heap: the blocks handed out and
// not yet given back, and their bytes, counted at every call that hands out
// or takes back a block, from whichever thread.
#pragma once

#include <cstdint>

namespace kxtest {

struct HeapCount {
  int64_t blocks;  // handed out and not yet freed
  int64_t bytes;   // their sizes, as their callers asked for them
};

// The count now. Counting starts as the program loads (or, under a
// sanitizer, as this file's objects are constructed), so only differences
// between two counts mean anything. Programs that link tests/support/heap.
HeapCount LiveHeap();

}  // namespace kxtest
