// Engine-internal steps of the software transform shared by the vertex list
// and the sprite transform.
#pragma once

#include <cstdint>

#include "KX_Camera.h"
#include "KX_Globals.h"
#include "KX_Transform.h"

// Outcode, 1/z and, when inside, the clamped screen position of a vertex
// whose view position is set.
inline void KX_ProjectTransformedVertex(KX_TransformedVertex* tv, const KX_Camera* camera) {
  if (tv->ViewZ < camera->Near) {
    // The old screen position and 1/z stay.
    tv->Outcode = KX_OUT_NEAR;
    return;
  }
  KX_ComputeVertexOutcode(tv, &camera->Far);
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
