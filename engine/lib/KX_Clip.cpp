#include "KX_Clip.h"

#include <cstring>

namespace {
// Words of a clip vertex that vary linearly along an edge: depth, colour,
// alpha, texture coordinates, the second 1/z and the view x and y.
constexpr int kInterpolatedWords[] = {2, 3, 4, 5, 7, 9, 10, 11, 12, 14};
}  // namespace

KX_API float* KX_IntersectClip_FPU(float* weights, const KX_TransformedVertex* a,
                                   const KX_TransformedVertex* b, KX_TransformedVertex* out) {
  float wa[15], wb[15], wo[15];
  std::memcpy(wa, a, sizeof wa);
  std::memcpy(wb, b, sizeof wb);
  std::memcpy(wo, out, sizeof wo);
  for (int i : kInterpolatedWords) wo[i] = wa[i] * weights[1] + wb[i] * weights[0];
  std::memcpy(out, wo, sizeof wo);
  return weights;
}
