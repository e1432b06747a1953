// Engine-internal key-track interpolation shared by entity posing and camera
// animation: key search, the cached Hermite basis and the Kochanek-Bartels
// spline.
#pragma once

#include <cstdint>

#include "KX_Object.h"

// The Hermite basis for one t; recomputed only when t changes. Reset at the
// start of each posing call.
struct KX_HermiteCache {
  float T = -1.0f;
  float H[4] = {0, 0, 0, 0};

  void Set(float t) {
    if (t == T) return;
    T = t;
    const float t2 = t * t, t3 = t2 * t;
    H[1] = 3.0f * t2 - 2.0f * t3;
    H[0] = 1.0f - H[1];
    H[2] = t3 - 2.0f * t2 + t;
    H[3] = t3 - t2;
  }
};

// The key pair around frame f of a track sorted by frame: a is the last key
// not above f (0 when f lies before the second key), b = a + 1 within the
// track, t the fraction between them (0 for equal frames).
struct KX_KeySpan {
  int32_t A;
  int32_t B;
  float T;
};

template <class Key>
KX_KeySpan KX_FindKeySpan(const Key* keys, int32_t n, int32_t f) {
  int32_t a = 0;
  if (n >= 2 && f >= keys[1].Frame) {
    int32_t lo = 1, hi = n - 1;  // keys[lo].Frame <= f holds throughout
    while (lo < hi) {
      const int32_t mid = lo + (hi - lo + 1) / 2;
      if (keys[mid].Frame <= f)
        lo = mid;
      else
        hi = mid - 1;
    }
    a = lo;
  }
  const int32_t b = a + 1 < n ? a + 1 : n - 1;
  // Frames come from files: their differences are taken in 64 bits.
  const int64_t span = int64_t(keys[b].Frame) - keys[a].Frame;
  const float t = span == 0 ? 0.0f : float(double(int64_t(f) - keys[a].Frame) / double(span));
  return {a, b, t};
}

// (frame b - frame a) / other span, 0 when the other span is empty (keys
// sharing a frame then add no slope instead of a division by zero).
inline float KX_SpanRatio(int64_t ab, int64_t other) {
  return other == 0 ? 0.0f : float(double(ab) / double(other));
}

// Interpolates `count` components of the keys' values between span.A and
// span.B: one key gives its value, the linear flag of key B a straight line,
// otherwise the Kochanek-Bartels spline. value(key) points at the components.
template <class Key, class ValueOf>
void KX_InterpolateKeys(const Key* keys, int32_t n, const KX_KeySpan& span, int count, ValueOf value,
                        KX_HermiteCache& cache, float* out) {
  if (n == 1) {
    for (int c = 0; c < count; ++c) out[c] = value(keys[0])[c];
    return;
  }
  const Key& ka = keys[span.A];
  const Key& kb = keys[span.B];
  const float* pa = value(ka);
  const float* pb = value(kb);
  const float t = span.T;
  if (kb.Flags & KX_KEY_LINEAR) {
    for (int c = 0; c < count; ++c) out[c] = pa[c] + (pb[c] - pa[c]) * t;
    return;
  }
  cache.Set(t);
  const int64_t ab = int64_t(kb.Frame) - ka.Frame;
  const bool first = span.A == 0, last = span.B == n - 1;
  const float ta = ka.Tension, ca = ka.Continuity, ba = ka.Bias;
  const float tb = kb.Tension, cb = kb.Continuity, bb = kb.Bias;
  const float* pp = first ? nullptr : value(keys[span.A - 1]);
  const float* pn = last ? nullptr : value(keys[span.B + 1]);
  const float outScale = first ? 0.0f : KX_SpanRatio(ab, int64_t(kb.Frame) - keys[span.A - 1].Frame);
  const float inScale = last ? 0.0f : KX_SpanRatio(ab, int64_t(keys[span.B + 1].Frame) - ka.Frame);
  for (int c = 0; c < count; ++c) {
    const float d = pb[c] - pa[c];
    float outgoing, incoming;
    if (!first)
      outgoing = ((pa[c] - pp[c]) * (1 - ta) * (1 + ca) * (1 + ba) + d * (1 - ta) * (1 - ca) * (1 - ba)) * outScale;
    else
      outgoing = ((1 - ta) * (1 - ba) * (1 - ca) + (1 + ba) * (1 + ca) * (1 - ta)) * d * 0.5f;
    if (!last)
      incoming = ((pn[c] - pb[c]) * (1 - tb) * (1 + cb) * (1 - bb) + d * (1 - tb) * (1 - cb) * (1 + bb)) * inScale;
    else
      incoming = ((1 - bb) * (1 + cb) * (1 - tb) + (1 + bb) * (1 - cb) * (1 - tb)) * d * 0.5f;
    out[c] = cache.H[0] * pa[c] + cache.H[1] * pb[c] + cache.H[2] * outgoing + cache.H[3] * incoming;
  }
}

// The frame a track of the given last key frame poses at: beyond a last
// frame above 0 it wraps when looping, else stays at the last frame.
inline int32_t KX_WrapFrame(int32_t frame, int32_t last, bool loop) {
  if (frame > last && last > 0) return loop ? frame % last : last;
  return frame;
}
