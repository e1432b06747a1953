// The geometry every volume shares: the light in a source's own space, the
// adjacency of a triangle list, and the caps and side quads of its lit
// triangles.
#include <array>
#include <unordered_map>
#include <vector>

#include "KXSE_Internal.h"
#include "KX_Math.h"

namespace {

// Triangle numbers are 16-bit with 0xFFFF for "none": a list longer than
// this cannot name all of its neighbours.
constexpr int32_t kMaxNumberedTriangles = 65534;

// The smaller vertex number goes into the high half, so (7, 3) and (3, 7) both give 3 << 32 | 7
// and the two triangles at an edge meet under one key.
uint64_t EdgeKey(uint32_t a, uint32_t b) {
  return a < b ? (uint64_t(a) << 32 | b) : (uint64_t(b) << 32 | a);
}

}  // namespace

KXSE_Light KXSE_LightInSpace(const float* world, float x, float y, float z, float extrusion) {
  KXSE_Light light;
  light.Mode = KX_ShadowEngine_Globals.LightMode;
  light.Extrusion = extrusion;
  KX_Matrix inverse;
  KX_MatrixInverse(inverse, world);
  // A direction turns with the source but does not move with it.
  if (light.Mode == KXSE_DIRECTIONAL_LIGHT) inverse[12] = inverse[13] = inverse[14] = 0.0f;
  float* p = KX_Globals.WorkPoint;
  // The shared work point serves as input and output of KX_Transform; its old value is saved here
  // and put back below for whoever else is using it.
  const float saved[3] = {p[0], p[1], p[2]};
  p[0] = x, p[1] = y, p[2] = z;
  KX_Transform(inverse);
  for (int k = 0; k < 3; ++k) {
    light.L[k] = p[k];
    // D is the whole push of a directional light. With L = (0, 1, 0) and extrusion 50, a vertex at
    // y = 10 lands at y = -40, since Emit subtracts D.
    light.D[k] = p[k] * extrusion;
    p[k] = saved[k];
  }
  return light;
}

// Expects Min and Max to have been started and grown already; it merely copies them out and
// derives the corners.
void KXSE_Extents::Finish(KX_BoundingBox& box) const {
  for (int k = 0; k < 3; ++k) {
    box.Extents[k][0] = Min[k];
    box.Extents[k][1] = Max[k];
  }
  // The scene model's corner order: x is max for corners 1, 2, 5, 6, y for
  // 2, 3, 6, 7 and z for 4 to 7.
  for (int c = 0; c < 8; ++c) {
    // For corner 5, x takes (6 >> 1) & 1 = 1, y takes (5 >> 1) & 1 = 0 and z takes (5 >> 2) & 1 =
    // 1: max, min, max.
    box.Corners[c][0] = box.Extents[0][((c + 1) >> 1) & 1];
    box.Corners[c][1] = box.Extents[1][(c >> 1) & 1];
    box.Corners[c][2] = box.Extents[2][(c >> 2) & 1];
  }
}

// Each triangle gets four words: the neighbours across edges 0-1, 1-2 and 2-0, then a lit flag
// that KXSE_EmitVolume fills in. The first pass records who owns an edge, the second looks the
// owners up.
void KXSE_FindAdjacency(KXSE_Indices indices, int32_t indexCount, uint16_t* adjacency) {
  const int32_t triangles = indexCount / 3;
  for (int32_t t = 0; t < triangles; ++t) {
    for (int k = 0; k < 3; ++k) adjacency[t * 4 + k] = KXSE_NO_NEIGHBOUR;
    adjacency[t * 4 + 3] = 0;
  }
  if (triangles > kMaxNumberedTriangles) return;  // every edge stays open
  // The first non-degenerate triangle of each edge, either way round, and the
  // second one for the edge's first triangle itself: the same answer as
  // searching the triangles in ascending order for each edge.
  struct Owners {
    int32_t First = -1, Second = -1;
  };
  std::unordered_map<uint64_t, Owners> edges;
  edges.reserve(size_t(triangles) * 3);
  for (int32_t u = 0; u < triangles; ++u) {
    const uint32_t a = indices[u * 3], b = indices[u * 3 + 1], c = indices[u * 3 + 2];
    // A triangle with a repeated vertex is kept from owning edges, so it cannot hide a real
    // neighbour.
    if (a == b || b == c || c == a) continue;
    for (uint64_t key : {EdgeKey(a, b), EdgeKey(b, c), EdgeKey(c, a)}) {
      Owners& o = edges[key];
      if (o.First < 0)
        o.First = u;
      else if (o.Second < 0 && o.First != u)
        o.Second = u;
    }
  }
  for (int32_t t = 0; t < triangles; ++t) {
    const uint32_t v[3] = {indices[t * 3], indices[t * 3 + 1], indices[t * 3 + 2]};
    for (int k = 0; k < 3; ++k) {
      const uint32_t p = v[k], q = v[(k + 1) % 3];
      if (p == q) continue;
      auto it = edges.find(EdgeKey(p, q));
      if (it == edges.end()) continue;
      // If triangles 0, 4 and 9 share an edge, First is 0 and Second is 4: triangle 0 gets 4,
      // while 4 and 9 both get 0.
      const int32_t u = it->second.First != t ? it->second.First : it->second.Second;
      if (u >= 0) adjacency[t * 4 + k] = uint16_t(u);
    }
  }
}

namespace {

// The emitting loop for one index width and light mode, so that neither is
// tested per vertex.
template <class Index, int32_t Mode>
int32_t Emit(const KXSE_Light& light, uint32_t flags, const uint8_t* positions, uint32_t stride,
             int32_t vertexCount, const Index* indices, int32_t indexCount, uint16_t* adjacency, float* out,
             KX_BoundingBox* box) {
  // Works in two passes, because the outline test needs a neighbour's lit flag and that neighbour
  // may come later in the list.
  const int32_t triangles = indexCount / 3;
  const uint32_t limit = uint32_t(vertexCount);
  const auto at = [positions, stride](uint32_t i) {
    float p[3];
    std::memcpy(p, positions + size_t(i) * stride, sizeof p);
    return std::array<float, 3>{p[0], p[1], p[2]};
  };
  const float* L = light.L;
  for (int32_t t = 0; t < triangles; ++t) {
    const uint32_t ia = indices[t * 3], ib = indices[t * 3 + 1], ic = indices[t * 3 + 2];
    bool lit = false;
    // A triangle with an index past the vertices stays unlit. The second pass reads positions
    // without a check and relies on this.
    if (ia < limit && ib < limit && ic < limit) {
      const auto a = at(ia), b = at(ib), c = at(ic);
      // The normal is (c - b) x (b - a). For a = (0,0,0), b = (1,0,0), c = (0,1,0) it is (0,0,-1),
      // so a point light at z = -5 scores 5 and lights the triangle. A score of zero counts as
      // lit, which takes in edge-on and zero-area triangles.
      const float u0 = c[0] - b[0], u1 = c[1] - b[1], u2 = c[2] - b[2];
      const float v0 = b[0] - a[0], v1 = b[1] - a[1], v2 = b[2] - a[2];
      const float n0 = u1 * v2 - u2 * v1, n1 = u2 * v0 - u0 * v2, n2 = u0 * v1 - u1 * v0;
      if (Mode == KXSE_DIRECTIONAL_LIGHT)
        lit = n0 * L[0] + n1 * L[1] + n2 * L[2] >= 0.0f;
      else
        lit = n0 * (L[0] - b[0]) + n1 * (L[1] - b[1]) + n2 * (L[2] - b[2]) >= 0.0f;
    }
    adjacency[t * 4 + 3] = lit ? 1 : 0;
  }

  const bool cull = (flags & KXSE_CULL) != 0;
  const bool farCap = (flags & KXSE_FAR_CAP) != 0;
  const bool allEdges = (flags & KXSE_ALL_EDGES) != 0;
  KXSE_Extents extents;
  bool started = false;
  // The box starts from the list's first vertex whether or not its triangle is lit, so a list with
  // no lit triangle can still get a box.
  if (cull && indexCount > 0 && uint32_t(indices[0]) < limit) {
    const auto p = at(indices[0]);
    extents.Start(p.data());
    started = true;
  }

  float* w = out;
  const auto put = [&w](const float* p) {
    w[0] = p[0], w[1] = p[1], w[2] = p[2];
    w += 3;
  };
  const float ext = light.Extrusion;
  for (int32_t t = 0; t < triangles; ++t) {
    if (!adjacency[t * 4 + 3]) continue;
    float p[3][3], e[3][3];
    for (int k = 0; k < 3; ++k) {
      std::memcpy(p[k], positions + size_t(indices[t * 3 + k]) * stride, sizeof p[k]);
      // A point light pushes in proportion to distance: with L at 0, p at 2 and ext 10, the vertex
      // goes to 2 + 2 * 10 = 22.
      for (int c = 0; c < 3; ++c)
        e[k][c] = Mode == KXSE_DIRECTIONAL_LIGHT ? p[k][c] - light.D[c] : p[k][c] + (p[k][c] - L[c]) * ext;
    }
    put(p[2]), put(p[1]), put(p[0]);
    if (farCap) put(e[0]), put(e[1]), put(e[2]);
    for (int k = 0; k < 3; ++k) {
      const uint16_t n = adjacency[t * 4 + k];
      // An edge is on the outline when nothing lit lies across it. The comparison with triangles
      // keeps a stale number from reading past the table.
      const bool silhouette = n == KXSE_NO_NEIGHBOUR || n >= triangles || !adjacency[n * 4 + 3];
      if (!allEdges && !silhouette) continue;
      const int j = k == 2 ? 0 : k + 1;
      // The quad runs from corner k to j, against the reversed near cap, so cap and side have
      // matching winding.
      put(p[k]), put(p[j]), put(e[k]);
      put(p[j]), put(e[j]), put(e[k]);
    }
    if (cull) {
      if (!started) extents.Start(p[0]), started = true;
      for (int k = 0; k < 3; ++k) extents.Grow(p[k]), extents.Grow(e[k]);
    }
  }
  if (cull && started && box) extents.Finish(*box);
  // Counts vertices, three floats apiece; at most 24 come from one triangle, which is the room
  // callers must provide in out.
  return int32_t((w - out) / 3);
}

}  // namespace

// Picks one of four loops by index width and light mode; a mode other than directional takes the
// point light's path. The adjacency must already hold the neighbours, and its lit flags are
// overwritten on each call.
int32_t KXSE_EmitVolume(const KXSE_Light& light, uint32_t flags, const uint8_t* positions, uint32_t stride,
                        int32_t vertexCount, KXSE_Indices indices, int32_t indexCount, uint16_t* adjacency,
                        float* out, KX_BoundingBox* box) {
  const bool directional = light.Mode == KXSE_DIRECTIONAL_LIGHT;
  if (indices.Wide) {
    const auto* i = static_cast<const uint32_t*>(indices.Data);
    return directional ? Emit<uint32_t, KXSE_DIRECTIONAL_LIGHT>(light, flags, positions, stride, vertexCount, i,
                                                                indexCount, adjacency, out, box)
                       : Emit<uint32_t, KXSE_POINT_LIGHT>(light, flags, positions, stride, vertexCount, i,
                                                          indexCount, adjacency, out, box);
  }
  const auto* i = static_cast<const uint16_t*>(indices.Data);
  return directional ? Emit<uint16_t, KXSE_DIRECTIONAL_LIGHT>(light, flags, positions, stride, vertexCount, i,
                                                              indexCount, adjacency, out, box)
                     : Emit<uint16_t, KXSE_POINT_LIGHT>(light, flags, positions, stride, vertexCount, i,
                                                        indexCount, adjacency, out, box);
}
