// Tangent-space basis vectors of the bump-mapping vertex, from each
// triangle's positions and first coordinate pair.
#include <cmath>
#include <cstring>

#include "KX_Globals.h"
#include "KX_Log.h"
#include "KX_LogInternal.h"
#include "KX_Math.h"
#include "KX_TnL.h"
#include "KX_TnLInternal.h"
#include "KX_VertexBuffer.h"

namespace {

constexpr double kDegenerate = 1e-12;

// Offsets of the 72-byte bump-mapping vertex, in floats.
constexpr int kPosition = 0;
constexpr int kNormal = 3;
constexpr int kU = 7;
constexpr int kV = 8;
constexpr int kS = 9;
constexpr int kT = 12;
constexpr int kSxT = 15;
constexpr int kFloats = KX_BUMP_VERTEX_SIZE / 4;

uint32_t IndexAt(const void* indices, bool wide, uint32_t i) {
  if (wide) return static_cast<const uint32_t*>(indices)[i];
  return static_cast<const uint16_t*>(indices)[i];
}

// Adds the triangle's position change per unit of u (S) and of v (T) to its three corners, one
// axis at a time. Each corner is taken as a point (position, u, v); the normal of the plane
// through the three gives the slopes as -cp[1]/cp[0] and -cp[2]/cp[0], hence the subtraction.
// Edges (2, 1, 0) and (0, 0, 1) give cp (1, -2, 0), so S grows by 2 and T by 0.
void AddTriangle(float* a, float* b, float* c) {
  for (int axis = 0; axis < 3; ++axis) {
    const double e1[3] = {b[kPosition + axis] - a[kPosition + axis], b[kU] - a[kU], b[kV] - a[kV]};
    const double e2[3] = {c[kPosition + axis] - a[kPosition + axis], c[kU] - a[kU], c[kV] - a[kV]};
    const double cp[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                          e1[0] * e2[1] - e1[1] * e2[0]};
    // This term holds only u and v differences, so a triangle with no area in texture space is
    // skipped on all three axes, avoiding a division by zero.
    if (std::fabs(cp[0]) <= kDegenerate) continue;
    const float ds = float(cp[1] / cp[0]);
    const float dt = float(cp[2] / cp[0]);
    for (float* v : {a, b, c}) {
      v[kS + axis] -= ds;
      v[kT + axis] -= dt;
    }
  }
}

}  // namespace

void KX_CreateBasisVectors(IDirect3DVertexBuffer8* vertexBuffer, IDirect3DIndexBuffer8* indexBuffer) {
  if (!vertexBuffer || !indexBuffer) return;
  D3DVERTEXBUFFER_DESC vd{};
  D3DINDEXBUFFER_DESC id{};
  if (FAILED(vertexBuffer->GetDesc(&vd)) || FAILED(indexBuffer->GetDesc(&id))) return;
  const uint32_t vertexCount = vd.Size / KX_BUMP_VERTEX_SIZE;
  // The width comes from the buffer itself, so the count and the reads agree.
  bool wide;
  if (id.Format == D3DFMT_INDEX16) wide = false;
  else if (id.Format == D3DFMT_INDEX32) wide = true;
  else return;
  const uint32_t indexCount = id.Size / (wide ? 4u : 2u);
  auto* vertices = static_cast<float*>(KX_LockVertexBuffer(vertexBuffer));
  if (!vertices) return;
  const void* indices = KX_LockIndexBuffer(indexBuffer, 0);
  if (!indices) {
    KX_UnlockVertexBuffer(vertexBuffer);
    return;
  }
  // Clears S and T together, as they are adjacent, because AddTriangle accumulates into them; SxT
  // is overwritten later.
  for (uint32_t i = 0; i < vertexCount; ++i) std::memset(&vertices[i * kFloats + kS], 0, 6 * sizeof(float));
  uint32_t skipped = 0;
  for (uint32_t t = 0; t + 3 <= indexCount; t += 3) {
    const uint32_t a = IndexAt(indices, wide, t), b = IndexAt(indices, wide, t + 1), c = IndexAt(indices, wide, t + 2);
    // An index past the end would make AddTriangle write outside the locked vertices.
    if (a >= vertexCount || b >= vertexCount || c >= vertexCount) {
      ++skipped;
      continue;
    }
    AddTriangle(&vertices[a * kFloats], &vertices[b * kFloats], &vertices[c * kFloats]);
  }
  for (uint32_t i = 0; i < vertexCount; ++i) {
    float* v = &vertices[i * kFloats];
    float* s = v + kS;
    float* t = v + kT;
    float* sxt = v + kSxT;
    // Normalizing waits until all triangles are added, so a shared vertex gets the direction of
    // its summed contributions.
    KXVIRT_Normalize(s);
    KXVIRT_Normalize(t);
    sxt[0] = s[1] * t[2] - s[2] * t[1];
    sxt[1] = s[2] * t[0] - s[0] * t[2];
    sxt[2] = s[0] * t[1] - s[1] * t[0];
    KXVIRT_Normalize(v + kNormal);
    const float* n = v + kNormal;
    // Mirrored coordinates turn the cross product away from the normal. With S (1, 0, 0), T (0,
    // -1, 0) and normal (0, 0, 1) it is (0, 0, -1), and is flipped to (0, 0, 1).
    if (n[0] * sxt[0] + n[1] * sxt[1] + n[2] * sxt[2] < 0.0f)
      for (int k = 0; k < 3; ++k) sxt[k] = -sxt[k];
  }
  KX_UnlockIndexBuffer(indexBuffer);
  KX_UnlockVertexBuffer(vertexBuffer);
  if (skipped) KX_LOG("Basis vectors: %u triangles name vertices past the buffer; skipped", skipped);
}
