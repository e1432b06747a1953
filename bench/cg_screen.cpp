// Question: does the Cg compiler's screen (the pass over the preprocessed
// source that refuses forms the front end would crash on) cost time linear
// in its tokens on the shapes that once made it walk back over the source?
// Ours: a helper function whose one parameter carries a run of 64,000
// qualifiers, and a source of 4,000 entry functions, each with an
// annotation left open in its parameter list. The fair peer is the same
// shape at a small size in the same run (1,000 qualifiers; 250 entries),
// alternating rounds. Printed: the time per token at the large size over the
// time per token at the small one; 1 is linear growth, walking back over
// each run or scanning to the end of the source at each entry would make it
// 64 or 16.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "../platform/src/cg/compiler/compiler.h"
#include "paired_rounds.h"
#include "short_round.h"

namespace {

constexpr int kQualifiers = 64000;
constexpr int kFewQualifiers = 1000;
constexpr int kEntries = 4000;
constexpr int kFewEntries = 250;
constexpr char kMain[] = "float4 main(float4 p : POSITION) : POSITION { return p; }\n";

// "void f(in in ... in float x) { }" beside a plain entry: the run is
// accepted, so the screen goes over every token.
std::string QualifierRun(int qualifiers) {
  std::string source = "void f(";
  for (int i = 0; i < qualifiers; ++i) source += "in ";
  return source + "float x) { }\n" + kMain;
}
// One token a qualifier, and the 23 of the rest of the source.
constexpr int kQualifierRunExtra = 23;

// Entries whose list holds an annotation never closed by '>'; the screen
// passes them on to the front end, which refuses them.
std::string OpenAnnotations(int entries) {
  std::string source;
  for (int i = 0; i < entries; ++i) source += "float4 main(float4 p<int a) : POSITION { return p; }\n";
  return source;
}
constexpr int kTokensPerEntry = 16;

void Screen(const std::string& source) {
  std::string listing;
  benchmark::DoNotOptimize(kxp::cg::ScreenSource(source, "bench", listing));
}

void BM_QualifierRun(benchmark::State& state) {
  const std::string large = QualifierRun(kQualifiers), small = QualifierRun(kFewQualifiers);
  std::string listing;
  if (!kxp::cg::ScreenSource(large, "bench", listing)) return state.SkipWithError(listing.c_str());
  paired::RunUnitRounds(state, "a run of 64,000 qualifiers, time per token over a run of 1,000",
                        paired::Direction::OursOverPeer,
                        paired::Units{kQualifiers + kQualifierRunExtra, kFewQualifiers + kQualifierRunExtra},
                        [&] { Screen(large); }, [&] { Screen(small); });
}
BENCHMARK(BM_QualifierRun)->Iterations(kxbench::Rounds(11))->Unit(benchmark::kMillisecond);

void BM_OpenAnnotations(benchmark::State& state) {
  const std::string large = OpenAnnotations(kEntries), small = OpenAnnotations(kFewEntries);
  paired::RunUnitRounds(state, "4,000 entries with an open annotation, time per token over 250",
                        paired::Direction::OursOverPeer,
                        paired::Units{kEntries * kTokensPerEntry, kFewEntries * kTokensPerEntry},
                        [&] { Screen(large); }, [&] { Screen(small); });
}
BENCHMARK(BM_OpenAnnotations)->Iterations(kxbench::Rounds(11))->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The heap keeps its pages between rounds, so that the large size does not
  // pay alone for fresh pages that the small one finds warm: the ratio is the
  // screen's own growth.
  paired::KeepHeapAsTheDevice();
  return paired::Main(argc, argv);
}
