// Question: what do the shadows cost beside the plain loops they rest on?
// 1. KXSE_BuildVolume of a closed 10,000-triangle torus (its device buffers
//    locked, light facing, near and far caps, silhouette quads) against the
//    fair peer: a textbook silhouette extraction over the same positions,
//    indices and adjacency in plain arrays, writing the same triangles.
//    Ratio ours / peer in triangles per second.
// 2. TW_DrawDynamicShadows of one moving caster (a 256 x 256-unit grid of
//    800 triangles) over a 16 x 16-tile terrain: projection, tile locks and
//    restores, the fixed-point scan into RGB565 texels. The fair peer is a
//    textbook scanline fill of the same projected triangles halving the
//    pixels of one plain 2048 x 2048 RGB565 image. Ratio ours / peer in
//    pixels per second.
// A ratio of 1.0 means the engine's bookkeeping costs nothing beside the
// peer's loop. Both run in alternating rounds after an untimed first round.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include <windows.h>

#include "KXSE_Internal.h"
#include "KXSE_Volume.h"
#include "KX_Entity.h"
#include "KX_Globals.h"
#include "KX_Material.h"
#include "KX_Memory.h"
#include "KX_Object.h"
#include "KX_TnL.h"
#include "KX_Surface.h"
#include "KX_Terrain.h"
#include "KX_Texture.h"
#include "KX_Transform.h"
#include "KX_VertexBuffer.h"
#include "OM_ObjectManagerInternal.h"
#include "TW_Engine.h"
#include "TW_LevelInfo.h"
#include "TW_TerrainShadows.h"
#include "gl_peer.h"
#include "paired_rounds.h"
#include "short_round.h"

namespace {

constexpr int kAround = 100, kTube = 50;  // 5,000 vertices, 10,000 triangles
constexpr int kTriangles = kAround * kTube * 2;

// A torus as the model readers build objects.
KX_Object* Torus() {
  KX_Object* o = KX_AllocObject();
  o->NumSegments = 1;
  o->Segments = static_cast<KX_Segment*>(KX_malloc(sizeof(KX_Segment)));
  o->LastFrame = -1;
  KX_Segment& s = o->Segments[0];
  KX_MatrixIdentity(s.Matrix);
  KX_MatrixIdentity(s.WorldMatrix);
  s.NumVertices = kAround * kTube;
  s.NumFaces = kTriangles;
  s.Vertices = static_cast<KX_Vertex*>(KX_malloc(sizeof(KX_Vertex) * size_t(s.NumVertices)));
  s.Transformed = static_cast<KX_TransformedVertex*>(KX_malloc(60 * size_t(s.NumVertices)));
  s.Faces = static_cast<KX_Face*>(KX_malloc(sizeof(KX_Face) * size_t(s.NumFaces)));
  for (int i = 0; i < kAround; ++i)
    for (int j = 0; j < kTube; ++j) {
      const double a = 2 * M_PI * i / kAround, b = 2 * M_PI * j / kTube;
      KX_Vertex& v = s.Vertices[i * kTube + j];
      v.Position[0] = float((100 + 30 * std::cos(b)) * std::cos(a));
      v.Position[1] = float(30 * std::sin(b));
      v.Position[2] = float((100 + 30 * std::cos(b)) * std::sin(a));
      v.Normal[1] = 1024;
      v.Transformed = &s.Transformed[i * kTube + j];
    }
  int f = 0;
  for (int i = 0; i < kAround; ++i)
    for (int j = 0; j < kTube; ++j) {
      const int p = i * kTube + j, q = ((i + 1) % kAround) * kTube + j;
      const int p1 = i * kTube + (j + 1) % kTube, q1 = ((i + 1) % kAround) * kTube + (j + 1) % kTube;
      const int tris[2][3] = {{p, q, p1}, {p1, q, q1}};
      for (const auto& tri : tris) {
        KX_Face& face = s.Faces[f++];
        for (int c = 0; c < 3; ++c) face.CornerIndex[c] = tri[c], face.Corners[c] = &s.Vertices[tri[c]];
      }
    }
  return o;
}

struct VolumeBench {
  bool ok = false;
  HWND window = nullptr;
  KX_Object* object = nullptr;
  KX_Entity* entity = nullptr;
  KXSE_Volume volume{};
  // The peer's copies of the same data.
  std::vector<float> positions;
  std::vector<uint32_t> indices;
  std::vector<uint16_t> adjacency;
  std::vector<float> out;

  VolumeBench() {
    if (!benchpeer::OpenEngineScreen("KXShadowBench", 64, 64, 1000, &window)) return;
    KX_AllocMaterials(4);
    KX_SetD3DPipeline(1);
    object = Torus();
    KX_ConvertObjectToTnL(object);
    entity = KX_CreateEntity(object, "torus");
    KX_MatrixIdentity(object->Segments[0].WorldMatrix);
    KXSE_SetLightMode(KXSE_POINT_LIGHT);
    KXSE_InitializeEntityVolume(&volume, entity, KXSE_DYNAMIC | KXSE_FAR_CAP, 4.0f);
    if (volume.PartCount != 1) return;
    KX_TnLBuffer* r = object->SegmentBuffers[0].Batches[0].First;
    const auto* v = static_cast<const uint8_t*>(KX_LockVertexBuffer(r->VertexBuffer));
    for (int i = 0; i < r->VertexCount; ++i) {
      float p[3];
      std::memcpy(p, v + size_t(i) * r->Stride, sizeof p);
      positions.insert(positions.end(), p, p + 3);
    }
    KX_UnlockVertexBuffer(r->VertexBuffer);
    KXSE_Indices in{KX_LockIndexBuffer(r->IndexBuffer, 0), KX_Settings.Index32 != 0};
    for (int i = 0; i < r->IndexCount; ++i) indices.push_back(in[i]);
    KX_UnlockIndexBuffer(r->IndexBuffer);
    adjacency.assign(volume.Parts[0].Adjacency, volume.Parts[0].Adjacency + size_t(r->IndexCount / 3) * 4);
    out.resize(size_t(r->IndexCount) * 8 * 3);
    ok = r->IndexCount == kTriangles * 3;
  }
};

VolumeBench& Volumes() {
  static VolumeBench b;
  return b;
}

const float kLight[3] = {40, 300, 20};

// Textbook silhouette extraction: facing per triangle, then caps and a quad
// on each edge whose neighbour faces away.
int PeerVolume(VolumeBench& b) {
  const float* P = b.positions.data();
  const uint32_t* I = b.indices.data();
  uint16_t* A = b.adjacency.data();
  const int triangles = int(b.indices.size() / 3);
  for (int t = 0; t < triangles; ++t) {
    const float* a = P + 3 * I[3 * t];
    const float* p = P + 3 * I[3 * t + 1];
    const float* c = P + 3 * I[3 * t + 2];
    const float u[3] = {c[0] - p[0], c[1] - p[1], c[2] - p[2]}, w[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
    const float n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
    A[4 * t + 3] = n[0] * (kLight[0] - p[0]) + n[1] * (kLight[1] - p[1]) + n[2] * (kLight[2] - p[2]) >= 0;
  }
  float* o = b.out.data();
  const auto put = [&o](const float* q) { o[0] = q[0], o[1] = q[1], o[2] = q[2], o += 3; };
  for (int t = 0; t < triangles; ++t) {
    if (!A[4 * t + 3]) continue;
    float v[3][3], e[3][3];
    for (int k = 0; k < 3; ++k) {
      std::memcpy(v[k], P + 3 * I[3 * t + k], sizeof v[k]);
      for (int c = 0; c < 3; ++c) e[k][c] = v[k][c] + (v[k][c] - kLight[c]) * 4.0f;
    }
    put(v[2]), put(v[1]), put(v[0]);
    put(e[0]), put(e[1]), put(e[2]);
    for (int k = 0; k < 3; ++k) {
      const uint16_t nb = A[4 * t + k];
      if (nb != 0xFFFF && A[4 * nb + 3]) continue;
      const int j = (k + 1) % 3;
      put(v[k]), put(v[j]), put(e[k]);
      put(v[j]), put(e[j]), put(e[k]);
    }
  }
  return int((o - b.out.data()) / 3);
}

// Rounds of 50 volumes a side, ours and the peer in turns.
constexpr int kVolumesARound = 50;

void BM_Volume(benchmark::State& state) {
  VolumeBench& b = Volumes();
  if (!b.ok) return state.SkipWithError("no volume");
  int peerCount = 0;
  paired::RunRounds(
      state, "volumes (at least 0.7), triangles per second", paired::Direction::PeerOverOurs,
      [&] {
        for (int i = 0; i < kVolumesARound; ++i) {
          KXSE_BuildVolume(&b.volume, kLight[0], kLight[1], kLight[2]);
          benchmark::DoNotOptimize(b.volume.Parts[0].VertexCount);
        }
      },
      [&] {
        for (int i = 0; i < kVolumesARound; ++i) benchmark::DoNotOptimize(peerCount = PeerVolume(b));
      });
  if (b.volume.Parts[0].VertexCount != peerCount) state.SkipWithError("the volumes differ");
  state.SetItemsProcessed(state.iterations() * kVolumesARound * kTriangles);
}

BENCHMARK(BM_Volume)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kxbench::Rounds(41));

// --- Terrain shadows ---

constexpr int kTile = TW_SHADOW_TILE;
constexpr int kGrid = 20;  // 20 x 20 quads

KX_Object* Grid() {
  KX_Object* o = KX_AllocObject();
  o->NumSegments = 1;
  o->Segments = static_cast<KX_Segment*>(KX_malloc(sizeof(KX_Segment)));
  o->LastFrame = -1;
  KX_Segment& s = o->Segments[0];
  KX_MatrixIdentity(s.Matrix);
  s.NumVertices = (kGrid + 1) * (kGrid + 1);
  s.NumFaces = kGrid * kGrid * 2;
  s.Vertices = static_cast<KX_Vertex*>(KX_malloc(sizeof(KX_Vertex) * size_t(s.NumVertices)));
  s.Transformed = static_cast<KX_TransformedVertex*>(KX_malloc(60 * size_t(s.NumVertices)));
  s.Faces = static_cast<KX_Face*>(KX_malloc(sizeof(KX_Face) * size_t(s.NumFaces)));
  for (int r = 0; r <= kGrid; ++r)
    for (int c = 0; c <= kGrid; ++c) {
      KX_Vertex& v = s.Vertices[r * (kGrid + 1) + c];
      v.Position[0] = float(r) * 256.0f / kGrid - 128.0f;
      v.Position[2] = float(c) * 256.0f / kGrid - 128.0f;
      v.Position[1] = 20.0f;
      v.Transformed = &s.Transformed[r * (kGrid + 1) + c];
    }
  int f = 0;
  for (int r = 0; r < kGrid; ++r)
    for (int c = 0; c < kGrid; ++c) {
      const int a = r * (kGrid + 1) + c, b = a + 1, d = a + kGrid + 1, e = d + 1;
      const int tris[2][3] = {{a, b, d}, {b, e, d}};
      for (const auto& tri : tris) {
        KX_Face& face = s.Faces[f++];
        for (int k = 0; k < 3; ++k) face.CornerIndex[k] = tri[k], face.Corners[k] = &s.Vertices[tri[k]];
      }
    }
  s.Box.Extents[0][0] = s.Box.Extents[2][0] = -128, s.Box.Extents[0][1] = s.Box.Extents[2][1] = 128;
  s.Box.Extents[1][0] = s.Box.Extents[1][1] = 20;
  return o;
}

struct TerrainBench {
  bool ok = false;
  KX_Terrain* terrain = nullptr;
  KX_Object* grid = nullptr;
  KX_Camera* camera = nullptr;
  OM_Object type{};
  OM_Entity* instance = nullptr;
  std::vector<uint16_t> image;  // the peer's 2048 x 2048 picture
  int64_t pixels = 0;           // pixels one pass halves

  TerrainBench() {
    if (!Volumes().ok) return;  // the screen is the volumes' one
    TW_GlobalsRecord& g = Terrain_Globals;
    KX_AllocTextures(300);
    KX_SetTextureFormat(0);
    for (int t = 0; t < TW_MAX_TILES; ++t) {
      auto* block = static_cast<uint8_t*>(KX_malloc(kTile * kTile * 4));
      std::memset(block, 0xC0, kTile * kTile * 4);
      char name[16];
      std::snprintf(name, sizeof name, "tile%d", t);
      g.Tiles[t].Texture = KX_AddTexture32(name, block, kTile, kTile);
      g.Tiles[t].Clean = static_cast<uint16_t*>(KX_malloc(kTile * kTile * 2));
      g.Tiles[t].Working = static_cast<uint16_t*>(KX_malloc(kTile * kTile * 2));
      std::fill(g.Tiles[t].Clean, g.Tiles[t].Clean + kTile * kTile, uint16_t(0xC618));
      std::fill(g.Tiles[t].Working, g.Tiles[t].Working + kTile * kTile, uint16_t(0xC618));
    }
    g.TileCount = TW_MAX_TILES;
    g.TileSize = kTile;
    LevelInfo.NoTerrainShadows = 0;
    InitializeShadows();
    terrain = static_cast<KX_Terrain*>(KX_malloc(sizeof(KX_Terrain)));
    std::memset(terrain, 0, sizeof *terrain);
    terrain->Width = terrain->Height = 64;
    terrain->CellSize = 32;  // one world unit is one pixel
    terrain->HeightScale = 1;
    terrain->Sets[0].Heightfield = KX_AllocateSurface(64, 64, 41);
    g.Terrain = terrain;
    g.LightPosition[0] = 32000, g.LightPosition[1] = 27000, g.LightPosition[2] = 20000;
    g.Outdoors = 1;
    camera = KX_AllocCamera();
    KX_InitializeCamera(camera);
    KX_PositionCameraSource(camera, 1000, 500, 1000);
    KX_PositionCameraTarget(camera, 1000, 0, 1100);
    KX_SetActiveCamera(camera);
    grid = Grid();
    type.LODMeshes[0] = grid;
    instance = static_cast<OM_Entity*>(KX_malloc(sizeof(OM_Entity)));
    std::memset(instance, 0, sizeof *instance);
    instance->Entity = KX_CreateEntity(grid, "grid");
    instance->Object = &type;
    instance->Flags = OM_SHADOW_DYNAMIC | OM_IN_VIEW_RANGE;
    g.Entities = instance;
    KX_PositionEntity(instance->Entity, 1000, 0, 1000);
    image.assign(size_t(TW_SHADOW_IMAGE) * TW_SHADOW_IMAGE, uint16_t(0xC618));
    TW_DrawDynamicShadows();
    pixels = PeerFill();
    ok = pixels > 0;
  }

  // The caster's projected triangles as the last pass left them, filled by
  // a plain scanline loop with float edges.
  int64_t PeerFill() {
    const KX_Segment& s = grid->Segments[0];
    int64_t n = 0;
    for (int f = 0; f < s.NumFaces; ++f) {
      float x[3], y[3];
      for (int k = 0; k < 3; ++k) x[k] = s.Faces[f].Corners[k]->Transformed->ViewZ, y[k] = s.Faces[f].Corners[k]->Transformed->ViewX;
      int order[3] = {0, 1, 2};
      std::sort(order, order + 3, [&](int a, int b) { return y[a] < y[b]; });
      const float x0 = x[order[0]], y0 = y[order[0]], x1 = x[order[1]], y1 = y[order[1]], x2 = x[order[2]], y2 = y[order[2]];
      for (int row = int(std::ceil(y0)); row < int(std::ceil(y2)); ++row) {
        const float t = (row - y0) / (y2 - y0);
        float xa = x0 + (x2 - x0) * t;
        float xb = row < y1 ? x0 + (x1 - x0) * (row - y0) / (y1 - y0) : x1 + (x2 - x1) * (row - y1) / (y2 - y1);
        if (xa > xb) std::swap(xa, xb);
        uint16_t* line = &image[size_t(row & (TW_SHADOW_IMAGE - 1)) * TW_SHADOW_IMAGE];
        for (int c = int(std::ceil(xa)); c < int(std::ceil(xb)); ++c, ++n) {
          uint16_t& p = line[c & (TW_SHADOW_IMAGE - 1)];
          p = uint16_t((0xC618 & 0xF7DE) >> 1);
        }
      }
    }
    return n;
  }
};

TerrainBench& Terrain() {
  static TerrainBench b;
  return b;
}

// Rounds of 40 frames a side (an even count: the caster ends each round
// where it began), ours and the peer in turns.
constexpr int kFramesARound = 40;

void BM_TerrainFill(benchmark::State& state) {
  TerrainBench& b = Terrain();
  if (!b.ok) return state.SkipWithError("no terrain");
  float step = 1;
  paired::RunRounds(
      state, "terrain shadows (at least 0.5), pixels per second", paired::Direction::PeerOverOurs,
      [&] {
        for (int i = 0; i < kFramesARound; ++i) {
          // The caster moves by a pixel each frame, as a walking character does.
          KX_MoveEntity(b.instance->Entity, step, 0, 0);
          step = -step;
          TW_DrawDynamicShadows();
        }
      },
      [&] {
        for (int i = 0; i < kFramesARound; ++i) benchmark::DoNotOptimize(b.PeerFill());
      });
  state.SetItemsProcessed(state.iterations() * kFramesARound * b.pixels);
}

BENCHMARK(BM_TerrainFill)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kxbench::Rounds(41));

}  // namespace

int main(int argc, char** argv) { return paired::Main(argc, argv); }
