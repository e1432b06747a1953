// Ours against the peer in alternating rounds: each round times one piece of
// our work and the same piece of the peer's, back to back and in turns (ours
// first in one round, the peer first in the next), so a busy machine, a
// warming cache or a growing heap weigh on both sides alike. Every round
// gives a ratio of wall time and one of CPU time (the whole process: the
// driver's threads count too); a benchmark prints the median of the rounds
// and their range, with the machine's load beside it.
#pragma once

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <deque>
#include <vector>

namespace paired {

// Seconds of CPU the whole process has used: every thread, the driver's too.
inline double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// What one piece of work cost, in seconds.
struct Cost {
  double wall = 0;
  double cpu = 0;
};

template <class Work>
Cost Measure(Work&& work) {
  const double cpu = ProcessCpuSeconds();
  const auto wall = std::chrono::steady_clock::now();
  work();
  Cost c;
  c.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
  c.cpu = ProcessCpuSeconds() - cpu;
  return c;
}

// The median of a set of values and its range.
struct Spread {
  double median = 0;
  double low = 0;
  double high = 0;
};

inline Spread SpreadOf(std::vector<double> v) {
  Spread s;
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  s.median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  s.low = v.front();
  s.high = v.back();
  return s;
}

// The costs of every round.
class Rounds {
 public:
  void Add(Cost ours, Cost peer) { rounds_.push_back({ours, peer}); }
  size_t Count() const { return rounds_.size(); }
  bool Empty() const { return rounds_.empty(); }

  // Our time over the peer's, round by round.
  Spread WallRatio() const {
    return Of([](const Round& r) { return r.peer.wall > 0 ? r.ours.wall / r.peer.wall : 0; });
  }
  Spread CpuRatio() const {
    return Of([](const Round& r) { return r.peer.cpu > 0 ? r.ours.cpu / r.peer.cpu : 0; });
  }
  Spread OursWall() const { return Of([](const Round& r) { return r.ours.wall; }); }
  Spread PeerWall() const { return Of([](const Round& r) { return r.peer.wall; }); }
  Spread OursCpu() const { return Of([](const Round& r) { return r.ours.cpu; }); }
  Spread PeerCpu() const { return Of([](const Round& r) { return r.peer.cpu; }); }

 private:
  struct Round {
    Cost ours, peer;
  };
  template <class Value>
  Spread Of(Value value) const {
    std::vector<double> v;
    v.reserve(rounds_.size());
    for (const Round& r : rounds_) v.push_back(value(r));
    return SpreadOf(std::move(v));
  }
  std::vector<Round> rounds_;
};

// How a result's ratio is stated: our time over the peer's (a cost: lower is
// better) or the peer's over ours (a rate: higher is better).
enum class Direction { OursOverPeer, PeerOverOurs };

struct Result {
  std::string label;
  Direction direction = Direction::OursOverPeer;
  Rounds rounds;
};

// Every result of the run, printed by PrintResults at its end.
inline std::deque<Result>& Results() {
  static std::deque<Result> results;
  return results;
}

// The rounds kept under label, emptied: a benchmark run again (Google
// Benchmark runs a function more than once to settle its iteration count)
// keeps only its last run.
inline Rounds& FreshRounds(const std::string& label, Direction direction) {
  for (Result& r : Results())
    if (r.label == label) {
      r.direction = direction;
      r.rounds = Rounds();
      return r.rounds;
    }
  Results().push_back(Result{label, direction, {}});
  return Results().back().rounds;
}

inline Spread Stated(Spread s, Direction d) {
  if (d == Direction::OursOverPeer) return s;
  auto inverse = [](double x) { return x > 0 ? 1 / x : 0; };
  return Spread{inverse(s.median), inverse(s.high), inverse(s.low)};
}

// The medians of the rounds as counters of the benchmark's run.
inline void SetRatioCounters(benchmark::State& state, const Rounds& rounds, Direction direction) {
  state.counters["wall ratio"] = Stated(rounds.WallRatio(), direction).median;
  state.counters["CPU ratio"] = Stated(rounds.CpuRatio(), direction).median;
}

// How much work each side does in a round, when the two differ: a round's
// costs are divided by them, so the ratio compares the cost of one unit
// (a move, a frame) while a slow peer's round stays short.
struct Units {
  double ours = 1;
  double peer = 1;
};

inline Cost PerUnit(Cost c, double units) { return Cost{c.wall / units, c.cpu / units}; }

// Runs the benchmark's loop as rounds of ours() and peer(), after one
// untimed round for first-use costs (programs built, caches filled), and
// keeps the rounds under label. Each side's untimed preparation and clean-up
// (oursBefore(), oursAfter(), peerBefore(), peerAfter()) come right before
// and after its timed part. Sets the medians as counters of the run.
template <class OursBefore, class Ours, class OursAfter, class PeerBefore, class Peer, class PeerAfter>
Rounds& RunPreparedRounds(benchmark::State& state, const std::string& label, Direction direction, Units units,
                          OursBefore&& oursBefore, Ours&& ours, OursAfter&& oursAfter, PeerBefore&& peerBefore,
                          Peer&& peer, PeerAfter&& peerAfter) {
  auto oursRound = [&] {
    oursBefore();
    const Cost c = Measure(ours);
    oursAfter();
    return PerUnit(c, units.ours);
  };
  auto peerRound = [&] {
    peerBefore();
    const Cost c = Measure(peer);
    peerAfter();
    return PerUnit(c, units.peer);
  };
  oursRound();
  peerRound();
  Rounds& rounds = FreshRounds(label, direction);
  bool oursFirst = true;
  for (auto _ : state) {
    Cost a, b;
    if (oursFirst) {
      a = oursRound();
      b = peerRound();
    } else {
      b = peerRound();
      a = oursRound();
    }
    oursFirst = !oursFirst;
    rounds.Add(a, b);
  }
  SetRatioCounters(state, rounds, direction);
  return rounds;
}

// As above, the two sides doing the same work a round.
template <class OursBefore, class Ours, class OursAfter, class PeerBefore, class Peer, class PeerAfter>
Rounds& RunPreparedRounds(benchmark::State& state, const std::string& label, Direction direction,
                          OursBefore&& oursBefore, Ours&& ours, OursAfter&& oursAfter, PeerBefore&& peerBefore,
                          Peer&& peer, PeerAfter&& peerAfter) {
  return RunPreparedRounds(state, label, direction, Units{}, oursBefore, ours, oursAfter, peerBefore, peer,
                           peerAfter);
}

// As RunPreparedRounds, with different work a round and nothing untimed.
template <class Ours, class Peer>
Rounds& RunUnitRounds(benchmark::State& state, const std::string& label, Direction direction, Units units,
                      Ours&& ours, Peer&& peer) {
  return RunPreparedRounds(state, label, direction, units, [] {}, ours, [] {}, [] {}, peer, [] {});
}

// As RunPreparedRounds, with a clean-up after each side only.
template <class Ours, class Peer, class OursAfter, class PeerAfter>
Rounds& RunRounds(benchmark::State& state, const std::string& label, Direction direction, Ours&& ours, Peer&& peer,
                  OursAfter&& oursAfter, PeerAfter&& peerAfter) {
  return RunPreparedRounds(state, label, direction, [] {}, ours, oursAfter, [] {}, peer, peerAfter);
}

// As RunPreparedRounds, with nothing untimed around either side.
template <class Ours, class Peer>
Rounds& RunRounds(benchmark::State& state, const std::string& label, Direction direction, Ours&& ours, Peer&& peer) {
  return RunPreparedRounds(state, label, direction, [] {}, ours, [] {}, [] {}, peer, [] {});
}

// The heap as the game's device keeps it from its creation on (see the
// Direct3D layer): trimmed only past a quarter of a gigabyte, grown in large
// steps, large blocks from the heap too. For work the game does once a device
// exists (loading levels, models, saved games): with the C library's
// defaults both sides would mostly measure fresh pages faulting in, and how
// many depends on where the heap's top happens to lie.
inline void KeepHeapAsTheDevice() {
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  mallopt(M_TOP_PAD, 16 << 20);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
}

// The one-minute load average, or -1 where the system does not tell.
inline double LoadAverage() {
  double load[1] = {-1};
  return getloadavg(load, 1) == 1 ? load[0] : -1;
}

// One line per result: the ratio's median and range from wall time and from
// CPU time, the rounds, the sides' median times, and the load.
inline void PrintResults(double loadBefore) {
  const char* name[] = {"ours / peer", "peer / ours"};
  for (const Result& r : Results()) {
    if (r.rounds.Empty()) continue;
    const Spread wall = Stated(r.rounds.WallRatio(), r.direction), cpu = Stated(r.rounds.CpuRatio(), r.direction);
    std::printf(
        "%s, %s: wall %.2f (%.2f-%.2f), CPU %.2f (%.2f-%.2f); %zu rounds, median ours %.3g s wall %.3g s CPU, "
        "peer %.3g s wall %.3g s CPU\n",
        r.label.c_str(), name[int(r.direction)], wall.median, wall.low, wall.high, cpu.median, cpu.low, cpu.high,
        r.rounds.Count(), r.rounds.OursWall().median, r.rounds.OursCpu().median, r.rounds.PeerWall().median,
        r.rounds.PeerCpu().median);
  }
  std::printf("load average (1 min): %.1f at the start, %.1f at the end\n", loadBefore, LoadAverage());
}

// A benchmark program's main: runs the benchmarks and prints the results.
inline int Main(int argc, char** argv) {
  const double load = LoadAverage();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  PrintResults(load);
  benchmark::Shutdown();
  return 0;
}

}  // namespace paired
