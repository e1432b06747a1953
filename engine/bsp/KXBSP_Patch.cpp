// Curved patches: quadratic Bezier surfaces of control points tessellated
// into a grid of at most 17 x 17 points by repeated halving, drawn from a
// batch of their own.
#include <array>
#include <cstring>
#include <vector>

#include "KXBSP_Internal.h"
#include "KX_Log.h"
#include "KX_LogInternal.h"
#include "KX_Memory.h"
#include "KX_VertexBuffer.h"

namespace {

// A segment whose midpoint lies this close (squared) to its middle control
// point is flat enough.
constexpr float kFlatEnough = 400.0f;
constexpr int32_t kMaxCurveLevel = 3;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// A grid point: position, normal, surface and lightmap coordinates.
constexpr int kPointFloats = 10;
constexpr int kPosition = 0, kAttributes = 3;  // the attributes: normal and coordinates

using Vec = std::array<float, 3>;

Vec Mid(const Vec& a, const Vec& b) { return {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2}; }

float Distance2(const Vec& a, const Vec& b) {
  const float x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2];
  return x * x + y * y + z * z;
}

// How many halvings the segment needs before its midpoint is flat enough.
int32_t CurveLevel(Vec p0, Vec p1, Vec p2) {
  for (int32_t i = 0; i < kMaxCurveLevel; ++i) {
    const Vec a = Mid(p0, p1), b = Mid(p1, p2), m = Mid(a, b);
    if (Distance2(m, p1) < kFlatEnough) return i;
    p2 = m;
    p1 = a;
  }
  return kMaxCurveLevel;
}

// The tessellated size along one direction: n control points along it,
// across lines of them; point(line, k) gives control point k of a line.
template <class Point>
int32_t DirectionSize(int32_t n, int32_t lines, Point point) {
  for (int32_t line = 0; line < lines; ++line)
    for (int32_t k = 0; k + 2 < n; k += 2) {
      const Vec p0 = point(line, k), p1 = point(line, k + 1), p2 = point(line, k + 2);
      if (p0 == p2) continue;
      return (n - 1) / 2 * (1 << (CurveLevel(p0, p1, p2) + 1)) + 1;
    }
  return 0;
}

// The size held to the grid: the largest at most 17 that still puts a grid
// point under every control point, so no grid point is left unset.
int32_t ClampSize(int32_t size, int32_t n) {
  if (size <= KXBSP_MAX_PATCH_SIZE) return size;
  return 1 + (KXBSP_MAX_PATCH_SIZE - 1) / (n - 1) * (n - 1);
}

// One line of N grid points holding n control points step apart, halved
// until every grid point lies on the curve (components first .. first +
// count - 1 of each point).
void SubdivideLine(float* grid, int32_t start, int32_t stride, int32_t N, int32_t n, int first, int count) {
  auto at = [&](int32_t i) { return grid + size_t(start + i * stride) * kPointFloats + first; };
  for (int32_t step = (N - 1) / (n - 1); step >= 1; step /= 2) {
    for (int32_t i = 0; i + 2 * step <= N - 1; i += 2 * step) {
      float* p0 = at(i);
      float* p1 = at(i + step);
      float* p2 = at(i + 2 * step);
      for (int c = 0; c < count; ++c) {
        const float a = (p0[c] + p1[c]) / 2, b = (p1[c] + p2[c]) / 2;
        if (step / 2 >= 1) {
          at(i + step / 2)[c] = a;
          at(i + 3 * (step / 2))[c] = b;
        }
        p1[c] = (a + b) / 2;
      }
    }
  }
}

void Subdivide(float* grid, int32_t w, int32_t h, int32_t pw, int32_t ph, int32_t sx, int first, int count) {
  for (int32_t c = 0; c < w; c += sx) SubdivideLine(grid, c, w, h, ph, first, count);
  for (int32_t r = 0; r < h; ++r) SubdivideLine(grid, r * w, 1, w, pw, first, count);
}

void PutVertex(const float* p, KXBSP_DeviceVertex& out) {
  out.Position[0] = p[0];
  out.Position[1] = p[2];
  out.Position[2] = p[1];
  out.Normal[0] = p[3];
  out.Normal[1] = p[5];
  out.Normal[2] = p[4];
  out.Diffuse = kWhite;
  out.TexCoord[0] = p[6];
  out.TexCoord[1] = p[7];
  out.LightmapCoord[0] = p[8];
  out.LightmapCoord[1] = p[9];
}

}  // namespace

int32_t KXBSP_PatchSize(const int32_t* patchSize, const float* positions, int32_t* width, int32_t* height) {
  const int32_t pw = patchSize[0], ph = patchSize[1];
  auto point = [&](int32_t row, int32_t column) {
    const float* p = positions + size_t(row * pw + column) * 3;
    return Vec{p[0], p[1], p[2]};
  };
  int32_t w = 0, h = 0;
  if (pw >= 3 && ph >= 3) {
    w = DirectionSize(pw, ph, [&](int32_t row, int32_t k) { return point(row, k); });
    h = DirectionSize(ph, pw, [&](int32_t column, int32_t k) { return point(k, column); });
  }
  if (w == 0 || h == 0) {
    KX_FatalError("Bad mesh control points", " ");
    return 0;
  }
  *width = w;
  *height = h;
  return 1;
}

bool KXBSP_BuildPatch(KXBSP_Level* level, uint32_t f) {
  const KXBSP_Face& face = level->Faces[f];
  KXBSP_FaceDraw& draw = level->FaceDraws[f];
  const int32_t pw = face.PatchSize[0], ph = face.PatchSize[1];
  // The halving needs an odd count of at least 3 control points each way,
  // all of them vertices of the face, and a grid that can hold them.
  if (pw < 3 || ph < 3 || pw % 2 == 0 || ph % 2 == 0 || pw > KXBSP_MAX_PATCH_SIZE || ph > KXBSP_MAX_PATCH_SIZE ||
      int64_t(pw) * ph > face.NumVertices || face.FirstVertex < 0 ||
      int64_t(face.FirstVertex) + int64_t(pw) * ph > int64_t(level->NumVertices)) {
    KX_LOG("BSP patch %u not drawn: %i x %i control points", f, pw, ph);
    return false;
  }
  const KXBSP_Vertex* control = level->Vertices + face.FirstVertex;
  std::vector<float> positions(size_t(pw * ph) * 3);
  for (int32_t i = 0; i < pw * ph; ++i) std::memcpy(&positions[size_t(i) * 3], control[i].Position, 12);
  int32_t w = 0, h = 0;
  if (!KXBSP_PatchSize(face.PatchSize, positions.data(), &w, &h)) return false;
  w = ClampSize(w, pw);
  h = ClampSize(h, ph);

  auto* batch = (KXBSP_Batch*)KX_malloc(sizeof(KXBSP_Batch));
  if (!batch) {
    KX_FatalError("Cannot allocate curve mesh", " ");
    return false;
  }
  batch->VertexBuffer = KX_MakeVertexBuffer(KXBSP_VERTEX_FORMAT, KXBSP_VERTEX_SIZE, w * h, 0);
  auto* out = (KXBSP_DeviceVertex*)KX_LockVertexBuffer(batch->VertexBuffer);
  if (!out) {
    KXBSP_FreeBatch(batch);
    KX_FatalError("Cannot allocate vertex BSPBuffer", " ");
    return false;
  }
  batch->NumVertices = w * h;
  batch->VertexFormat = KXBSP_VERTEX_FORMAT;
  batch->VertexSize = KXBSP_VERTEX_SIZE;

  const int32_t sx = (w - 1) / (pw - 1), sy = (h - 1) / (ph - 1);
  std::vector<float> grid(size_t(w * h) * kPointFloats, 0.0f);
  for (int32_t r = 0; r < ph; ++r)
    for (int32_t c = 0; c < pw; ++c) {
      const KXBSP_Vertex& v = control[r * pw + c];
      float* p = &grid[size_t(r * sy * w + c * sx) * kPointFloats];
      std::memcpy(p, v.Position, 12);
      std::memcpy(p + 3, v.Normal, 12);
      std::memcpy(p + 6, v.TexCoord, 8);
      std::memcpy(p + 8, v.LightmapCoord, 8);
    }
  Subdivide(grid.data(), w, h, pw, ph, sx, kPosition, 3);
  // Normals are halved like the coordinates, so between control points they
  // lean as the surface does.
  Subdivide(grid.data(), w, h, pw, ph, sx, kAttributes, kPointFloats - kAttributes);
  for (int32_t i = 0; i < w * h; ++i) PutVertex(&grid[size_t(i) * kPointFloats], out[i]);
  KX_UnlockVertexBuffer(batch->VertexBuffer);

  std::vector<uint16_t> indices;
  indices.reserve(size_t((w - 1) * (h - 1) * 6));
  draw.Triangles = 0;
  for (int32_t r = 0; r + 1 < h; ++r)
    for (int32_t c = 0; c + 1 < w; ++c) {
      const uint16_t a = uint16_t(r * w + c), b = uint16_t((r + 1) * w + c);
      indices.insert(indices.end(), {a, b, uint16_t(a + 1), uint16_t(a + 1), b, uint16_t(b + 1)});
      draw.Triangles += 2;
    }
  KXBSP_StoreIndices(batch, indices.data(), int32_t(indices.size()));
  draw.Batch = batch;
  draw.FirstIndex = 0;
  draw.BaseVertex = 0;
  return true;
}
