// Engine-internal steps of the software transform shared by the vertex list
// and the sprite transform.
#pragma once

#include <cstdint>

#include "KX_Camera.h"
#include "KX_Globals.h"
#include "KX_Transform.h"

// The software clip plane in view space, while one is set
// (KX_SetSoftwareClipPlane).
struct KX_SoftwareClipRecord {
  bool On;
  float View[4];
};
// A plain record, read for every vertex the software path transforms.
extern KX_SoftwareClipRecord KX_SoftwareClipState;
inline KX_SoftwareClipRecord& KX_SoftwareClip(void) { return KX_SoftwareClipState; }

// The distance of a view-space point from the software clip plane, scaled:
// negative on the side it cuts away.
inline float KX_SoftwareClipDistance(const KX_TransformedVertex& v) {
  const float* q = KX_SoftwareClip().View;
  return q[0] * v.ViewX + q[1] * v.ViewY + q[2] * v.ViewZ + q[3];
}

// Outcode, 1/z and, when inside, the clamped screen position of a vertex
// whose view position is set.
inline void KX_ProjectTransformedVertex(KX_TransformedVertex* tv, const KX_Camera* camera) {
  const uint16_t user = KX_SoftwareClip().On && KX_SoftwareClipDistance(*tv) < 0.0f ? KX_OUT_USER : 0;
  if (tv->ViewZ < camera->Near) {
    // The old screen position and 1/z stay.
    tv->Outcode = uint16_t(KX_OUT_NEAR | user);
    return;
  }
  KX_ComputeVertexOutcode(tv, &camera->Far);
  tv->Outcode = uint16_t(tv->Outcode | user);
  tv->Rhw = tv->InvZ;
  if (tv->Outcode) return;
  const KX_Viewport& vp = KX_Globals.Viewport;
  float x = vp.HalfWidth * tv->InvZ * tv->ViewX + vp.CentreX;
  float y = vp.CentreY - tv->ViewY * tv->InvZ * vp.HalfHeight;
  if (x < float(vp.X1)) x = float(vp.X1);
  if (x > float(vp.X2)) x = float(vp.X2);
  if (y < float(vp.Y1)) y = float(vp.Y1);
  if (y > float(vp.Y2)) y = float(vp.Y2);
  tv->ScreenX = x;
  tv->ScreenY = y;
}

// Composition for row vectors: out = a followed by b (a x b).
inline void KX_MatrixThen(const float* a, const float* b, float* out) { KXVIRT_MatrixMultiply(b, a, out); }
