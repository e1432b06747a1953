// A console reporter that keeps each benchmark's time and rate, so a
// benchmark's main can print the ratio of ours to the peer after the run.
// With --benchmark_repetitions the best run of each benchmark is kept too,
// which a machine busy with other work disturbs least.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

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
