// Face and vertex normals of objects and the reversal of face winding.
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "KX_Object.h"

// The edges a to b and b to c are crossed in double precision, and the corner order decides which
// way the normal points. For (0,0,0), (1,0,0), (1,1,0) the edges are (1,0,0) and (0,1,0), which
// gives (0,0,1024).
void KX_CalcNormal(const float* a, const float* b, const float* c, int16_t* out) {
  const double u[3] = {double(b[0]) - a[0], double(b[1]) - a[1], double(b[2]) - a[2]};
  const double v[3] = {double(c[0]) - b[0], double(c[1]) - b[1], double(c[2]) - b[2]};
  const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
  const double len2 = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
  // Written as a negation so that a NaN length also yields the zero normal instead of reaching the
  // division.
  if (!(len2 > 0.0)) {
    out[0] = out[1] = out[2] = 0;
    return;
  }
  const double len = std::sqrt(len2);
  for (int i = 0; i < 3; ++i) out[i] = int16_t(std::trunc(KX_NORMAL_UNIT * n[i] / len));
}

// Run this before KX_InitializeVertexNormals, which sums the stored face normals and does not
// compute them itself.
void KX_InitializeFaceNormals(KX_Object* object) {
  for (int32_t s = 0; s < object->NumSegments; ++s) {
    KX_Segment& seg = object->Segments[s];
    for (int32_t f = 0; f < seg.NumFaces; ++f) {
      KX_Face& face = seg.Faces[f];
      KX_CalcNormal(face.Corners[0]->Position, face.Corners[1]->Position, face.Corners[2]->Position, face.Normal);
    }
  }
}

// Face normals are already of unit length, so each face weighs the same whatever its area.
void KX_InitializeVertexNormals(KX_Object* object) {
  std::vector<double> sums;
  std::vector<int32_t> uses;
  for (int32_t s = 0; s < object->NumSegments; ++s) {
    KX_Segment& seg = object->Segments[s];
    sums.assign(size_t(seg.NumVertices) * 3, 0.0);
    uses.assign(size_t(seg.NumVertices), 0);
    // Only this segment's faces count: a seam between segments keeps two normals.
    for (int32_t f = 0; f < seg.NumFaces; ++f) {
      const KX_Face& face = seg.Faces[f];
      for (KX_Vertex* corner : face.Corners) {
        const ptrdiff_t v = corner - seg.Vertices;
        if (v < 0 || v >= seg.NumVertices) continue;  // not a vertex of this segment
        for (int a = 0; a < 3; ++a) sums[size_t(v) * 3 + a] += face.Normal[a];
        ++uses[size_t(v)];
      }
    }
    for (int32_t v = 0; v < seg.NumVertices; ++v) {
      int16_t* out = seg.Vertices[v].Normal;
      out[0] = out[1] = out[2] = 0;
      if (uses[size_t(v)] == 0) continue;
      double n[3];
      // The divisions only scale the sum. Faces (1024,0,0) and (0,1024,0) average to (0.5,0.5,0),
      // and normalising gives (724,724,0).
      for (int a = 0; a < 3; ++a) n[a] = sums[size_t(v) * 3 + a] / uses[size_t(v)] / KX_NORMAL_UNIT;
      const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
      // Opposed faces can cancel out; the vertex then keeps the zero normal set above.
      if (!(len > 0.0)) continue;
      for (int a = 0; a < 3; ++a) out[a] = int16_t(std::trunc(n[a] / len * KX_NORMAL_UNIT));
    }
  }
}

// Exchanging the outer corners negates the cross product that KX_InitializeFaceNormals takes.
// Texture coordinates and shade move along so that each vertex keeps its own.
void KX_FlipFaceNormals(KX_Object* object) {
  for (int32_t s = 0; s < object->NumSegments; ++s) {
    KX_Segment& seg = object->Segments[s];
    for (int32_t f = 0; f < seg.NumFaces; ++f) {
      KX_Face& face = seg.Faces[f];
      std::swap(face.Corners[0], face.Corners[2]);
      std::swap(face.U[0], face.U[2]);
      std::swap(face.V[0], face.V[2]);
      std::swap(face.Shade[0], face.Shade[2]);
    }
  }
}
