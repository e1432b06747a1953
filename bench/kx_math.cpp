// The hot maths procedures of both sets against straightforward loops
// compiled here: transforming a vertex array, multiplying matrices,
// normalising vectors.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "KX_Math.h"
#include "KX_MathInternal.h"
#include "KX_Transform.h"

namespace {

constexpr int kVertices = 4096;

struct Scene {
  std::vector<float> points;
  std::vector<KX_TransformedVertex> out;
  float m[16];
  Scene() : points(kVertices * 3), out(kVertices) {
    for (int i = 0; i < kVertices * 3; ++i) points[i] = float((i * 37) % 101) - 50.0f;
    KX_SelectMathProcedures(false);
    KX_MatrixRotate(m, 10, 20, 30);
    m[12] = 1;
    m[13] = 2;
    m[14] = 300;
  }
};

void TransformReference(benchmark::State& state) {
  Scene s;
  for (auto _ : state) {
    const float* m = s.m;
    for (int i = 0; i < kVertices; ++i) {
      const float* p = &s.points[i * 3];
      KX_TransformedVertex& o = s.out[i];
      o.ViewX = p[0] * m[0] + p[1] * m[4] + p[2] * m[8] + m[12];
      o.ViewY = p[0] * m[1] + p[1] * m[5] + p[2] * m[9] + m[13];
      o.ViewZ = p[0] * m[2] + p[1] * m[6] + p[2] * m[10] + m[14];
    }
    benchmark::DoNotOptimize(s.out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kVertices);
}

void TransformProcedure(benchmark::State& state) {
  Scene s;
  KX_SelectMathProcedures(state.range(0) != 0);
  for (auto _ : state) {
    for (int i = 0; i < kVertices; ++i) KXVIRT_TransformVertex(&s.points[i * 3], s.m, &s.out[i]);
    benchmark::DoNotOptimize(s.out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kVertices);
}

void MultiplyReference(benchmark::State& state) {
  Scene s;
  float a[16], out[16];
  KX_MatrixRotate(a, 5, 6, 7);
  for (auto _ : state) {
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        float sum = 0;
        for (int k = 0; k < 4; ++k) sum += s.m[i * 4 + k] * a[k * 4 + j];
        out[i * 4 + j] = sum;
      }
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
}

void MultiplyProcedure(benchmark::State& state) {
  Scene s;
  float a[16], out[16];
  KX_MatrixRotate(a, 5, 6, 7);
  KX_SelectMathProcedures(state.range(0) != 0);
  for (auto _ : state) {
    KXVIRT_MatrixMultiply(a, s.m, out);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
}

void NormalizeReference(benchmark::State& state) {
  Scene s;
  std::vector<float> v;
  for (auto _ : state) {
    state.PauseTiming();
    v = s.points;
    state.ResumeTiming();
    for (int i = 0; i < kVertices; ++i) {
      float* p = &v[i * 3];
      const float len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
      if (len > 0) {
        p[0] /= len;
        p[1] /= len;
        p[2] /= len;
      }
    }
    benchmark::DoNotOptimize(v.data());
  }
  state.SetItemsProcessed(state.iterations() * kVertices);
}

void NormalizeProcedure(benchmark::State& state) {
  Scene s;
  std::vector<float> v;
  KX_SelectMathProcedures(state.range(0) != 0);
  for (auto _ : state) {
    state.PauseTiming();
    v = s.points;
    state.ResumeTiming();
    for (int i = 0; i < kVertices; ++i) KXVIRT_Normalize(&v[i * 3]);
    benchmark::DoNotOptimize(v.data());
  }
  state.SetItemsProcessed(state.iterations() * kVertices);
}

}  // namespace

// Argument 0 is the plain set, 1 the packed set.
BENCHMARK(TransformReference);
BENCHMARK(TransformProcedure)->Arg(0)->Arg(1);
BENCHMARK(MultiplyReference);
BENCHMARK(MultiplyProcedure)->Arg(0)->Arg(1);
BENCHMARK(NormalizeReference);
BENCHMARK(NormalizeProcedure)->Arg(0)->Arg(1);
