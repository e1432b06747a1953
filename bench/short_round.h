// One short round instead of a benchmark's full measurement, when the
// environment asks for it (KX_BENCH_SHORT=1, set by scripts/run-bench.sh):
// CI runs every benchmark once that way to see that it still runs and prints
// its ratio, not to judge the figure. The rounds and minimum times a
// benchmark registers pass through these.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace kxbench {

inline bool ShortRound() {
  const char* v = std::getenv("KX_BENCH_SHORT");
  return v && *v && std::strcmp(v, "0") != 0;
}

// A benchmark's fixed number of rounds, one in a short run.
inline int64_t Rounds(int64_t rounds) { return ShortRound() ? 1 : rounds; }

// A benchmark's minimum time in seconds, a hundredth in a short run.
inline double Seconds(double seconds) { return ShortRound() ? 0.01 : seconds; }

}  // namespace kxbench
