// Question: do the hot maths procedures of both sets (the plain set and the
// packed set) cost no more than straightforward loops? Ours: a vertex array
// transformed, matrices multiplied and vectors normalised through the
// procedure pointers of the set selected. The fair peer: the same
// arithmetic written as plain loops compiled here, on the same inputs, in
// the same run, its results checked against ours before anything is timed.
// Printed: our time over the peer's for each set, from alternating rounds
// (paired_rounds.h): 1 is the plain loop's speed.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "KX_Math.h"
#include "KX_MathInternal.h"
#include "KX_Transform.h"
#include "paired_rounds.h"
#include "short_round.h"

namespace {

constexpr int kVertices = 4096;
constexpr int kMultiplies = 20000;  // a round's matrix products
constexpr int kRounds = 51;

struct Scene {
  std::vector<float> points;
  std::vector<KX_TransformedVertex> out, peerOut;
  float m[16];
  Scene() : points(kVertices * 3), out(kVertices), peerOut(kVertices) {
    for (int i = 0; i < kVertices * 3; ++i) points[i] = float((i * 37) % 101) - 50.0f;
    KX_SelectMathProcedures(false);
    KX_MatrixRotate(m, 10, 20, 30);
    m[12] = 1;
    m[13] = 2;
    m[14] = 300;
  }
};

// Argument 0 is the plain set, 1 the packed set.
std::string Label(const char* what, const benchmark::State& state) {
  return std::string(what) + (state.range(0) ? ", packed set" : ", plain set");
}

bool Near(float a, float b) { return std::fabs(a - b) <= 1e-4f * (1 + std::fabs(b)); }

void BM_Transform(benchmark::State& state) {
  Scene s;
  KX_SelectMathProcedures(state.range(0) != 0);
  const auto ours = [&] {
    for (int i = 0; i < kVertices; ++i) KXVIRT_TransformVertex(&s.points[i * 3], s.m, &s.out[i]);
    benchmark::DoNotOptimize(s.out.data());
    benchmark::ClobberMemory();
  };
  const auto peer = [&] {
    const float* m = s.m;
    for (int i = 0; i < kVertices; ++i) {
      const float* p = &s.points[i * 3];
      KX_TransformedVertex& o = s.peerOut[i];
      o.ViewX = p[0] * m[0] + p[1] * m[4] + p[2] * m[8] + m[12];
      o.ViewY = p[0] * m[1] + p[1] * m[5] + p[2] * m[9] + m[13];
      o.ViewZ = p[0] * m[2] + p[1] * m[6] + p[2] * m[10] + m[14];
    }
    benchmark::DoNotOptimize(s.peerOut.data());
    benchmark::ClobberMemory();
  };
  ours();
  peer();
  for (int i = 0; i < kVertices; ++i)
    if (!Near(s.out[i].ViewX, s.peerOut[i].ViewX) || !Near(s.out[i].ViewY, s.peerOut[i].ViewY) ||
        !Near(s.out[i].ViewZ, s.peerOut[i].ViewZ))
      return state.SkipWithError("the peer transformed to other points");
  paired::RunRounds(state, Label("4,096 vertices transformed", state), paired::Direction::OursOverPeer, ours, peer);
  state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_Transform)->Arg(0)->Arg(1)->Iterations(kxbench::Rounds(kRounds));

void BM_Multiply(benchmark::State& state) {
  Scene s;
  float a[16], out[16], peerOut[16];
  KX_MatrixRotate(a, 5, 6, 7);
  KX_SelectMathProcedures(state.range(0) != 0);
  const auto ours = [&] {
    for (int n = 0; n < kMultiplies; ++n) {
      KXVIRT_MatrixMultiply(a, s.m, out);
      benchmark::DoNotOptimize(out);
      benchmark::ClobberMemory();
    }
  };
  const auto peer = [&] {
    for (int n = 0; n < kMultiplies; ++n) {
      for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
          float sum = 0;
          for (int k = 0; k < 4; ++k) sum += s.m[i * 4 + k] * a[k * 4 + j];
          peerOut[i * 4 + j] = sum;
        }
      benchmark::DoNotOptimize(peerOut);
      benchmark::ClobberMemory();
    }
  };
  ours();
  peer();
  for (int i = 0; i < 16; ++i)
    if (!Near(out[i], peerOut[i])) return state.SkipWithError("the peer multiplied to another matrix");
  paired::RunRounds(state, Label("20,000 matrix products", state), paired::Direction::OursOverPeer, ours, peer);
  state.SetItemsProcessed(state.iterations() * kMultiplies);
}
BENCHMARK(BM_Multiply)->Arg(0)->Arg(1)->Iterations(kxbench::Rounds(kRounds));

void BM_Normalize(benchmark::State& state) {
  Scene s;
  std::vector<float> v, peerV;
  KX_SelectMathProcedures(state.range(0) != 0);
  // Each side normalises a fresh copy of the points; the copy is not timed.
  const auto ours = [&] {
    for (int i = 0; i < kVertices; ++i) KXVIRT_Normalize(&v[i * 3]);
    benchmark::DoNotOptimize(v.data());
  };
  const auto peer = [&] {
    for (int i = 0; i < kVertices; ++i) {
      float* p = &peerV[i * 3];
      const float len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
      if (len > 0) {
        p[0] /= len;
        p[1] /= len;
        p[2] /= len;
      }
    }
    benchmark::DoNotOptimize(peerV.data());
  };
  const auto oursCopy = [&] { v = s.points; };
  const auto peerCopy = [&] { peerV = s.points; };
  oursCopy();
  ours();
  peerCopy();
  peer();
  for (int i = 0; i < kVertices * 3; ++i)
    if (!Near(v[i], peerV[i])) return state.SkipWithError("the peer normalised to other vectors");
  paired::RunPreparedRounds(state, Label("4,096 vectors normalised", state), paired::Direction::OursOverPeer,
                            oursCopy, ours, [] {}, peerCopy, peer, [] {});
  state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_Normalize)->Arg(0)->Arg(1)->Iterations(kxbench::Rounds(kRounds));

}  // namespace

int main(int argc, char** argv) { return paired::Main(argc, argv); }
