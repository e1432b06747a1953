// Ratios of ours to the peer: console reporters that keep each benchmark's
// time and rate, so a benchmark's main can print the ratio after the run,
// and a loop that times our work against the peer's in interleaved pairs.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

// Keeps wall time and rates. With --benchmark_repetitions the best run of
// each benchmark is kept too, which a machine busy with other work disturbs
// least.

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      times[r.benchmark_name()] = r.GetAdjustedRealTime();
      auto it = r.counters.find("items_per_second");
      if (it != r.counters.end()) {
        rates[r.benchmark_name()] = it->second.value;
        if (r.run_type == Run::RT_Iteration) {
          // Keyed without the repetition and time-kind parts of the name.
          std::string key = r.run_name.function_name;
          if (!r.run_name.args.empty()) key += "/" + r.run_name.args;
          double& best = bestRates[key];
          best = std::max(best, it->second.value);
        }
      }
    }
  }
  std::map<std::string, double> times;      // adjusted real time of each run, by name
  std::map<std::string, double> rates;      // items per second, for runs that count items
  // The highest items per second of a benchmark's repetitions, by function
  // name and arguments ("BM_Load/4").
  std::map<std::string, double> bestRates;
};

// Ratios from CPU time, for work in memory and the page cache: on a busy
// machine the wall clock also counts the time other programs ran. With
// repetitions the median stands for a benchmark.
class CpuRatioReporter : public RatioReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    RatioReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (r.run_type == Run::RT_Iteration || median) cpuTimes[r.run_name.str()] = r.GetAdjustedCPUTime();
    }
  }
  std::map<std::string, double> cpuTimes;  // by benchmark name with its arguments
};

// Runs the benchmark's loop with ours() timed, each followed by peer() with
// the timing paused, so that a busy machine slows both sides alike. Gives
// the peer's seconds over ours (our rate over the peer's), 0 when nothing ran.
template <class Ours, class Peer>
double RunInterleaved(benchmark::State& state, Ours ours, Peer peer) {
  using Clock = std::chrono::steady_clock;
  auto seconds = [](Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
  };
  double oursSeconds = 0, peerSeconds = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    ours();
    const auto middle = Clock::now();
    state.PauseTiming();
    peer();
    peerSeconds += seconds(middle, Clock::now());
    state.ResumeTiming();
    oursSeconds += seconds(start, middle);
  }
  return oursSeconds > 0 ? peerSeconds / oursSeconds : 0;
}
