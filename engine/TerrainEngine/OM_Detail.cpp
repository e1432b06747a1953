// Vegetation detail: a fixed pool of entities scattered over a square around
// the camera, re-dressed from the vegetation map whenever one drifts out of
// the square and jumps to the other side, and faded out with distance.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "KX_Camera.h"
#include "KX_Entity.h"
#include "KX_Frame.h"
#include "KX_Globals.h"
#include "KX_Image.h"
#include "KX_LogInternal.h"
#include "KX_Log.h"
#include "KX_Material.h"
#include "KX_Memory.h"
#include "KX_Object.h"
#include "KX_Terrain.h"
#include "OM_DetailInternal.h"
#include "OM_ObjectManager.h"
#include "OM_Types.h"
#include "TW_Engine.h"
#include "TW_Level.h"
#include "TW_LevelInfo.h"

namespace {

constexpr char kMapName[] = "vegmap.tga";
// Where a new pool starts: far enough away that the first update spreads
// every entity over the square around the camera.
constexpr float kFarAway = 9999999.0f;

OM_DetailPoolRecord g_pool;

// A fresh pseudo-random integer from 0 to 32767 of the program's shared generator.
int32_t Random15(void) { return std::rand() % 32768; }

TW_VegetationEntry& FirstEntry(void) { return LevelInfo.VegetationLayers[0].Entries[0]; }

void FreeRecords(void) {
  if (g_pool.Records) {
    for (int32_t i = 0; i < g_pool.Count; ++i) KX_FreeEntity(g_pool.Records[i].Entity);
    KX_free(g_pool.Records);
  }
  g_pool.Records = nullptr;
  g_pool.Count = 0;
}

// Whole multiples of the square's side that bring an offset from below -R
// (or above R) back inside. Offsets too large for any pool are left alone.
double Jump(double offset, int64_t R, int64_t D) {
  if (!std::isfinite(offset) || std::fabs(offset) > 1e15) return 0.0;
  if (offset < double(-R)) return double(int64_t(double(D) - offset) / D * D);
  if (offset > double(R)) return -double(int64_t(double(D) + offset) / D * D);
  return 0.0;
}

int32_t Wrap(int64_t v, int32_t size) {
  v %= size;
  return int32_t(v < 0 ? v + size : v);
}

// The vegetation layer a map key selects; null when none does.
const TW_VegetationLayer* LayerOf(uint32_t key) {
  const TW_LevelInfoRecord& li = LevelInfo;
  const uint32_t count =
      li.VegetationLayerCount < uint32_t(TW_MAX_VEGETATION_LAYERS) ? li.VegetationLayerCount : TW_MAX_VEGETATION_LAYERS;
  for (uint32_t i = 0; i < count; ++i)
    if (li.VegetationLayers[i].ColorKey == key) return &li.VegetationLayers[i];
  return nullptr;
}

float Height(float x, float z) {
  KX_Terrain* t = Terrain_Globals.Terrain;
  return KX_GetTerrainHeight(t, x, z, t->Sets[0].Heightfield, t->Sets[0].TileMap);
}

// Looks up a record's new spot and dresses it; false hides it.
bool Dress(OM_DetailEntity& record) {
  KX_Entity* entity = record.Entity;
  const KX_Terrain* terrain = Terrain_Globals.Terrain;
  if (!terrain || !g_pool.Map || terrain->CellSize == 0) return false;
  const float x = entity->Transform.Position[0], z = entity->Transform.Position[2];
  const double cell = terrain->CellSize;
  const double column = std::trunc(double(z) / cell), row = std::trunc(double(x) / cell);
  if (!std::isfinite(column) || !std::isfinite(row)) return false;
  const int32_t c = Wrap(int64_t(std::fmod(column, double(g_pool.MapWidth))), g_pool.MapWidth);
  const int32_t r = Wrap(int64_t(std::fmod(row, double(g_pool.MapHeight))), g_pool.MapHeight);
  const TW_VegetationLayer* layer = LayerOf(g_pool.Map[size_t(r) * size_t(g_pool.MapWidth) + size_t(c)]);
  if (!layer) return false;

  const float g = Height(x, z);
  const float water = LevelInfo.WaterHeight;
  if (layer->AboveWaterOnly && g < water) return false;
  if (layer->BelowWaterOnly && g >= water) return false;
  if (layer->NameCount <= 0) return false;

  const int32_t names = layer->NameCount < TW_MAX_VEGETATION_NAMES ? layer->NameCount : TW_MAX_VEGETATION_NAMES;
  const TW_VegetationEntry& entry = layer->Entries[Random15() % names];
  if (!entry.Mesh) return false;
  // The entity's per-segment records were made for the pool's first mesh:
  // a mesh with another segment count would overrun them.
  if (!entity->Object || entry.Mesh->NumSegments != entity->Object->NumSegments) return false;
  entity->Object = entry.Mesh;
  record.Material = entry.Material;
  KX_PositionEntity(entity, x, g, z);
  return true;
}

}  // namespace

OM_DetailPoolRecord& OM_DetailPool(void) { return g_pool; }

void OM_InitialiazeDetailEntities(void) {
  // A pool from an earlier level shows meshes of that level's object types.
  OM_FreeDetailEntities();
  TW_LevelInfoRecord& li = LevelInfo;
  std::memset(li.VegetationMap, 0, sizeof li.VegetationMap);
  std::memcpy(li.VegetationMap, kMapName, sizeof kMapName);
  const KX_Terrain* terrain = Terrain_Globals.Terrain;
  if (!terrain) return;
  int32_t width = 0, height = 0;
  uint8_t* pixels = KX_LoadTGA(li.VegetationMap, &width, &height);
  if (!pixels) return;
  if (width != terrain->Width || height != terrain->Height || width <= 0 || height <= 0) {
    KX_free(pixels);
    KX_FatalError("Vegetation map doesn't match heightmap dimensions", "OM_InitialiazeDetailEntities");
    return;
  }
  g_pool.Map = reinterpret_cast<uint32_t*>(pixels);
  g_pool.MapWidth = width;
  g_pool.MapHeight = height;

  for (TW_VegetationLayer& layer : li.VegetationLayers) {
    for (int32_t n = 0; n < TW_MAX_VEGETATION_NAMES; ++n) {
      TW_VegetationEntry& entry = layer.Entries[n];
      entry.Object = nullptr;
      entry.Mesh = nullptr;
      entry.Material = 0;
      if (n >= layer.NameCount) continue;
      char name[sizeof entry.Name + 1] = {};
      std::memcpy(name, entry.Name, sizeof entry.Name);
      OM_Object* type = OM_FindObjectName(name, Terrain_Globals.Objects);
      if (!type) continue;
      entry.Object = type;
      entry.Mesh = type->LODMeshes[0];
      const KX_Object* mesh = entry.Mesh;
      if (mesh && mesh->NumSegments > 0 && mesh->Segments[0].NumFaces > 0)
        entry.Material = mesh->Segments[0].Faces[0].Material;
    }
  }
  OM_CreateDetailPool(li.DetailCount);
}

void OM_CreateDetailPool(int32_t count) {
  FreeRecords();
  g_pool.Range = int32_t(LevelInfo.FadeEnd >= 1.0f && LevelInfo.FadeEnd < 2e9f ? LevelInfo.FadeEnd : 1.0f);
  if (count <= 0) return;
  if (count > OM_MAX_DETAIL_ENTITIES) {
    KX_LOG("A vegetation pool of %i entities is more than the %i around the camera a pool holds; none is made",
           count, OM_MAX_DETAIL_ENTITIES);
    return;
  }
  const uint64_t bytes = uint64_t(count) * sizeof(OM_DetailEntity);
  g_pool.Records = static_cast<OM_DetailEntity*>(KX_malloc(uint32_t(bytes)));
  if (!g_pool.Records) return;
  std::memset(g_pool.Records, 0, size_t(bytes));
  g_pool.Count = count;
  const float R = float(g_pool.Range);
  KX_Object* mesh = FirstEntry().Mesh;
  for (int32_t i = 0; i < count; ++i) {
    OM_DetailEntity& record = g_pool.Records[i];
    record.Visible = 0;
    if (!mesh) continue;
    record.Entity = KX_CreateEntity(mesh, "detail");
    if (!record.Entity) continue;
    const float r1 = float(Random15()), r2 = float(Random15());
    KX_PositionEntity(record.Entity, 2.0f * (r1 / 32767.0f) * R - R + kFarAway, 0.0f,
                      2.0f * (r2 / 32767.0f) * R - R + kFarAway);
  }
}

void OM_UpdateDetailEntities(void) {
  if (!g_pool.Records) return;
  TW_LevelInfoRecord& li = LevelInfo;
  // Below 1 the square has no side and the jump would divide by zero.
  if (!(li.FadeEnd >= 1.0f)) li.FadeEnd = 1.0f;
  const int64_t R = li.FadeEnd < 2e9f ? int64_t(li.FadeEnd) : int64_t(2e9);
  const int64_t D = 2 * R;
  g_pool.Range = int32_t(R);
  const KX_Camera* camera = EngineCamera;
  if (!camera) return;
  for (int32_t i = 0; i < g_pool.Count; ++i) {
    OM_DetailEntity& record = g_pool.Records[i];
    KX_Entity* entity = record.Entity;
    if (!entity) continue;
    OM_EntityCoordinateFix(entity);
    const double dx = double(entity->Transform.Position[0]) - camera->Source[0];
    const double dz = double(entity->Transform.Position[2]) - camera->Source[2];
    const double mx = Jump(dx, R, D), mz = Jump(dz, R, D);
    if (mx == 0.0 && mz == 0.0) continue;
    KX_MoveEntity(entity, float(mx), 0.0f, float(mz));
    record.Visible = Dress(record) ? 1 : 0;
  }
}

void OM_DrawDetailEntities(void) {
  if (!g_pool.Records) return;
  const KX_Camera* camera = EngineCamera;
  if (!camera) return;
  const TW_LevelInfoRecord& li = LevelInfo;
  for (int32_t i = 0; i < g_pool.Count; ++i) {
    OM_DetailEntity& record = g_pool.Records[i];
    if (!record.Visible || !record.Entity) continue;
    const float* p = record.Entity->Transform.Position;
    const float dx = p[0] - camera->Source[0], dy = p[1] - camera->Source[1], dz = p[2] - camera->Source[2];
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    float alpha = 255.0f;
    if (d > li.FadeStart) {
      alpha = 255.0f * (1.0f - (d - li.FadeStart) / (li.FadeEnd - li.FadeStart));
      if (!(alpha > 0.0f)) alpha = 0.0f;
      if (alpha > 255.0f) alpha = 255.0f;
    }
    if (record.Material >= 0 && record.Material < KX_Globals.MaterialCount && KX_Globals.MaterialTable)
      KX_Globals.MaterialTable[record.Material].Alpha = alpha;
    KX_TransformEntity(record.Entity);
    KX_RenderEntity(record.Entity);
  }
}

void OM_FreeDetailEntities(void) {
  FreeRecords();
  if (g_pool.Map) KX_free(g_pool.Map);
  g_pool = OM_DetailPoolRecord{};
}
