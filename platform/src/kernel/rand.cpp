// The process's one random generator. Defining rand and srand here, in the
// platform library that every program links before the C library, makes
// every caller in the process (engine, game, tests) share it: results are
// 0..32767 in the sequence the Windows runtime produces for a seed.
#include <atomic>
#include <cstdint>
#include <cstdlib>

namespace {
std::atomic<uint32_t> g_seed{1};
}

extern "C" {

int rand(void) noexcept {
  uint32_t old = g_seed.load(std::memory_order_relaxed);
  uint32_t next;
  do {
    next = old * 214013u + 2531011u;
  } while (!g_seed.compare_exchange_weak(old, next, std::memory_order_relaxed));
  return static_cast<int>((next >> 16) & 0x7FFF);
}

void srand(unsigned int seed) noexcept { g_seed.store(seed, std::memory_order_relaxed); }

}  // extern "C"
