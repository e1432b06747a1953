// Terrain shadows: which instances cast, the projection onto the ground
// plane, entity and BSP casters, and the static and dynamic passes with the
// tiles' working copies.
#include <cmath>
#include <cstring>
#include <vector>

#include "CHR_Animate.h"
#include "CHR_Character.h"
#include "KXBSP.h"
#include "KXBSP_Shader.h"
#include "KX_Camera.h"
#include "KX_Entity.h"
#include "KX_Frame.h"
#include "KX_Globals.h"
#include "KX_Log.h"
#include "KX_LogInternal.h"
#include "KX_Material.h"
#include "KX_Object.h"
#include "KX_Terrain.h"
#include "KX_Texture.h"
#include "KX_TnL.h"
#include "KX_Transform.h"
#include "KX_TransformInternal.h"
#include "OM_Types.h"
#include "TW_Engine.h"
#include "TW_Level.h"
#include "TW_LevelInfo.h"
#include "TW_TerrainShadows.h"

namespace {

// Every channel's lowest bit cleared in RGB565: red 0xF800, green 0x07E0 and
// blue 0x001F each without their lowest bit.
constexpr uint16_t kHalvingMask = (0xF800 & ~0x0800) | (0x07E0 & ~0x0020) | 0x1E;
constexpr int32_t kTileCount = TW_SHADOW_TILES_PER_SIDE * TW_SHADOW_TILES_PER_SIDE;

// Texture format kinds with see-through texels.
bool SeeThrough(uint8_t format) { return format == 1 || format == 4 || format == 16; }

float GroundHeight(float x, float z) {
  KX_Terrain* t = Terrain_Globals.Terrain;
  return KX_GetTerrainHeight(t, x, z, t->Sets[0].Heightfield, t->Sets[0].TileMap);
}

// The projection's scale: terrain-image pixels per world unit.
bool ProjectionScale(float* s) {
  const KX_Terrain* t = Terrain_Globals.Terrain;
  if (!t || t->Width <= 0 || t->CellSize <= 0 || Terrain_Globals.LightPosition[1] == 0.0f) return false;
  *s = (float(TW_SHADOW_IMAGE) / float(t->Width)) / float(t->CellSize);
  return true;
}

// Switches to the software pipeline and back. The projection replaces the
// view with the identity; the camera's view comes back afterwards, since the
// world frame that follows culls and transforms with it and nothing need
// make the camera current again before it (a frame that takes no time, or
// one under a fade or a dialog, moves no camera).
struct SoftwarePipeline {
  int32_t was = KX_Globals.D3DPipeline;
  KX_Matrix view;
  SoftwarePipeline() {
    std::memcpy(view, KX_Globals.ViewMatrix, sizeof view);
    KX_SetD3DPipeline(0);
  }
  ~SoftwarePipeline() {
    KX_MatrixIdentity(KX_Globals.SceneMatrix);
    std::memcpy(KX_Globals.ViewMatrix, view, sizeof view);
    KX_SetD3DPipeline(was);
  }
};

// The faces of a transformed segment, through its progressive mesh when one
// is active.
void CastSegment(KX_Segment& seg) {
  KX_GlobalsRecord& g = KX_Globals;
  const bool progressive = seg.CollapseMap && g.ProgressiveMeshEnabled;
  int32_t active = seg.NumVertices;
  if (progressive) {
    g.ProgressiveMap = seg.CollapseMap;
    g.ProgressiveRank = seg.VertexRank;
    g.ProgressiveBound = seg.NumVertices;
    g.ProgressiveMode = uint8_t(seg.Reordered);
    active = int32_t(float(seg.NumVertices) * g.LODLevel);
  }
  for (int32_t f = 0; f < seg.NumFaces; ++f) {
    KX_Face& face = seg.Faces[f];
    const KX_TransformedVertex* v[3];
    if (progressive) {
      int32_t m[3];
      for (int k = 0; k < 3; ++k) m[k] = KX_MapProgressiveVertex(face.CornerIndex[k], active, g.ProgressiveMode);
      if (m[0] == m[1] || m[1] == m[2] || m[0] == m[2]) continue;
      bool inside = true;
      for (int k = 0; k < 3; ++k) inside = inside && m[k] >= 0 && m[k] < seg.NumVertices;
      if (!inside) continue;
      for (int k = 0; k < 3; ++k) v[k] = &seg.Transformed[m[k]];
    } else {
      bool inside = true;
      for (int k = 0; k < 3; ++k) inside = inside && face.Corners[k] && face.Corners[k]->Transformed;
      if (!inside) continue;
      for (int k = 0; k < 3; ++k) v[k] = face.Corners[k]->Transformed;
    }
    const KX_Texture* texture = nullptr;
    if (g.MaterialTable && face.Material < g.MaterialCount) {
      const int32_t t = g.MaterialTable[face.Material].Texture;
      if (g.Textures && t >= 0 && t < g.NumTextures) texture = &g.Textures[t];
    }
    if (texture && SeeThrough(texture->Format) && texture->DeviceTexture) {
      IDirect3DSurface8* top = nullptr;
      auto* device = static_cast<IDirect3DTexture8*>(texture->DeviceTexture);
      if (SUCCEEDED(device->GetSurfaceLevel(0, &top)) && top) {
        TW_ShadowTriangleTextured(v[0], v[1], v[2], face.U, face.V, top);
        top->Release();
      }
    } else {
      TW_ShadowTriangle(v[0], v[1], v[2]);
    }
  }
}

// The BSP face's texture casts unless its script shader's first flag is set.
bool BSPFaceCasts(const KXBSP_Level& level, const KXBSP_Face& face) {
  if (face.Type != 1 && face.Type != 3) return false;
  if (!level.TextureShaders || face.Texture < 0 || uint32_t(face.Texture) >= level.NumTextures) return true;
  const int32_t shader = level.TextureShaders[face.Texture];
  if (shader < 0 || shader >= KXBSP_MAX_SHADERS) return true;
  const KXBSP_ShaderRecord* record = KXBSP_Globals.Shaders[shader].Record;
  return !record || !(record->Flags & 1);
}

void Transform(const float* m, const float* p, float* out) {
  for (int k = 0; k < 3; ++k) out[k] = p[0] * m[k] + p[1] * m[4 + k] + p[2] * m[8 + k] + m[12 + k];
}

// Draws or restores the tiles a pass touched: a locked tile is marked, one
// marked last time and untouched now is locked once, which puts its copy
// back; copy, when given, takes the texture into the working copy.
void SettleTiles(int32_t TW_ShadowTile::*mark, bool copy) {
  for (int32_t t = 0; t < kTileCount; ++t) {
    TW_ShadowTile& tile = Terrain_Globals.Tiles[t];
    bool take = false;
    if (tile.Locked) {
      tile.*mark = 1;
      take = copy;
    } else if (tile.*mark) {
      TW_LockShadowTile(t);
      tile.*mark = 0;
      take = copy && tile.Locked;
    }
    if (take && tile.Working && tile.Pixels)
      for (int32_t y = 0; y < TW_SHADOW_TILE; ++y)
        std::memcpy(tile.Working + y * TW_SHADOW_TILE, tile.Pixels + y * tile.Pitch, TW_SHADOW_TILE * 2);
  }
}

void CastInstance(OM_Entity* e) {
  if ((e->Flags & OM_BSP) && e->BSPEntity)
    TW_CastBSPEntityShadow(e->BSPEntity);
  else if (e->Character && e->Character->LayerEntities)
    TW_CastEntityShadow(e->Character->LayerEntities[0]);
  else
    TW_CastEntityShadow(e->Entity);
}

}  // namespace

int32_t TW_TerrainShadowsOn(void) {
  const TW_GlobalsRecord& g = Terrain_Globals;
  return !LevelInfo.NoTerrainShadows && g.TileCount == kTileCount && g.TileSize == TW_SHADOW_TILE &&
                 g.Tiles[0].Clean && g.Tiles[0].Working
             ? 1
             : 0;
}

void InitializeShadows(void) {
  TW_GlobalsRecord& g = Terrain_Globals;
  if (LevelInfo.NoTerrainShadows) return;
  g.HalvingMask = kHalvingMask;
  for (TW_ShadowTile& tile : g.Tiles) tile.StaticMark = tile.DynamicMark = 0;
  // The shadows address a 2048-pixel image of 16 x 16 tiles of 128: another
  // grid would send their runs into tiles that do not exist.
  if (g.TileCount != kTileCount || g.TileSize != TW_SHADOW_TILE) {
    KX_LOG("Terrain shadows: %i tiles of %i pixels are not the 16 x 16 tiles of 128 they need; none are drawn",
           g.TileCount, g.TileSize);
    return;
  }
  const KX_GlobalsRecord& k = KX_Globals;
  const int32_t first = g.Tiles[0].Texture;
  if (!k.Textures || first < 0 || first >= k.NumTextures || !k.Textures[first].DeviceTexture)
    KX_FatalError("Terrain tile is NULL", "InitializeShadows");
}

void TW_SetShadowProjection(void) {
  float s = 0;
  KX_MatrixIdentity(KX_Globals.ViewMatrix);
  KX_Matrix& m = KX_Globals.SceneMatrix;
  KX_MatrixIdentity(m);
  if (!ProjectionScale(&s)) return;
  const float* L = Terrain_Globals.LightPosition;
  m[0] = s;
  m[4] = -(L[0] / L[1]) * s;
  m[5] = 0.0f;
  m[6] = -(L[2] / L[1]) * s;
  m[10] = s;
}

void TW_CastEntityShadow(KX_Entity* entity) {
  if (!TW_TerrainShadowsOn() || !Terrain_Globals.Terrain || !entity || !entity->Object) return;
  KX_Object* object = entity->Object;
  const float h = GroundHeight(entity->Transform.Position[0], entity->Transform.Position[2]);
  KX_MoveEntity(entity, 0, -h, 0);
  // Every segment is transformed, in view or not; the flag goes back as it was.
  std::vector<uint32_t> had(size_t(object->NumSegments));
  for (int32_t i = 0; i < object->NumSegments; ++i) {
    had[size_t(i)] = object->Segments[i].Flags & KX_SEGMENT_NOCULL;
    object->Segments[i].Flags |= KX_SEGMENT_NOCULL;
  }
  KX_TransformEntity(entity);
  for (int32_t i = 0; i < object->NumSegments; ++i)
    if (object->Segments[i].Transformed) CastSegment(object->Segments[i]);
  for (int32_t i = 0; i < object->NumSegments; ++i)
    if (!had[size_t(i)]) object->Segments[i].Flags &= ~KX_SEGMENT_NOCULL;
  KX_MoveEntity(entity, 0, h, 0);
}

void TW_CastBSPEntityShadow(KXBSP_Entity* entity) {
  if (!TW_TerrainShadowsOn() || !Terrain_Globals.Terrain || !entity || !entity->Level) return;
  const KXBSP_Level& level = *entity->Level;
  const float h = GroundHeight(entity->Position[0], entity->Position[2]);
  KXBSP_MoveEntity(entity, 0, -h, 0);
  KX_Matrix scale, rotation, translation, sr, world, shadow;
  KX_MatrixScale(scale, entity->Scale, entity->Scale, entity->Scale);
  KX_MatrixRotate(rotation, entity->Angles[0], entity->Angles[1], entity->Angles[2]);
  KX_MatrixTranslate(translation, entity->Position[0], entity->Position[1], entity->Position[2]);
  KX_MatrixThen(scale, rotation, sr);
  KX_MatrixThen(sr, translation, world);
  KX_MatrixThen(world, KX_Globals.SceneMatrix, shadow);
  for (uint32_t f = 0; f < level.NumFaces; ++f) {
    const KXBSP_Face& face = level.Faces[f];
    if (!BSPFaceCasts(level, face) || face.FirstMeshVertex < 0 || face.NumMeshVertices < 3) continue;
    if (int64_t(face.FirstMeshVertex) + face.NumMeshVertices > int64_t(level.NumMeshVertices)) continue;
    for (int32_t i = 0; i + 2 < face.NumMeshVertices; i += 3) {
      float p[3][3];
      bool inside = true;
      for (int k = 0; k < 3 && inside; ++k) {
        const int64_t v = int64_t(face.FirstVertex) + level.MeshVertices[face.FirstMeshVertex + i + k];
        inside = v >= 0 && v < int64_t(level.NumVertices);
        if (!inside) break;
        const float* q = level.Vertices[v].Position;
        p[k][0] = q[0], p[k][1] = q[2], p[k][2] = q[1];
      }
      if (inside) TW_CastBSPTriangleShadow(world, shadow, h, p[0], p[1], p[2]);
    }
  }
  KXBSP_MoveEntity(entity, 0, h, 0);
}

void TW_CastBSPTriangleShadow(const float* world, const float* shadow, float h, const float* a, const float* b,
                              const float* c) {
  const float* corners[3] = {a, b, c};
  bool above = false;
  for (const float* p : corners) {
    float w[3];
    Transform(world, p, w);
    above = above || GroundHeight(w[0], w[2]) < h + w[1];
  }
  if (!above) return;
  KX_TransformedVertex t[3]{};
  for (int k = 0; k < 3; ++k) {
    float s[3];
    Transform(shadow, corners[k], s);
    t[k].ViewX = s[0];
    t[k].ViewY = s[1];
    t[k].ViewZ = s[2];
  }
  TW_ShadowTriangle(&t[0], &t[1], &t[2]);
}

void TW_DrawAllStaticShadows(void) {
  TW_GlobalsRecord& g = Terrain_Globals;
  if (!TW_TerrainShadowsOn() || !g.Terrain) return;
  KX_SetActiveCamera(KX_Globals.ActiveCamera);
  SoftwarePipeline pipeline;
  g.LockSource = 0;
  TW_SetShadowProjection();
  for (OM_Entity* e = g.Entities; e; e = e->Next) {
    if (!(e->Flags & OM_SHADOW_STATIC) || (e->Flags & OM_SELECTED) || (e->Flags2 & OM_STENCIL_SHADOW)) continue;
    CastInstance(e);
  }
  SettleTiles(&TW_ShadowTile::StaticMark, true);
  TW_UnlockShadowTiles();
}

void TW_DrawDynamicShadows(void) {
  TW_GlobalsRecord& g = Terrain_Globals;
  if (!g.Outdoors || !TW_TerrainShadowsOn() || !g.Terrain) return;
  SoftwarePipeline pipeline;
  g.LockSource = 1;
  TW_SetShadowProjection();
  for (OM_Entity* e = g.Entities; e; e = e->Next) {
    if (e->Flags2 & OM_STENCIL_SHADOW) continue;
    const bool selected = (e->Flags & OM_SELECTED) && !(e->Flags & OM_SHADOW_NONE);
    if (!(e->Flags & OM_SHADOW_DYNAMIC) && !selected) continue;
    if ((e->Flags & OM_BSP) && e->BSPEntity) {
      TW_CastBSPEntityShadow(e->BSPEntity);
      continue;
    }
    if (!(e->Flags & OM_IN_VIEW_RANGE)) continue;
    if (e->Character) CHR_AnimateCharacter(e->Character, 0.0f);
    CastInstance(e);
  }
  SettleTiles(&TW_ShadowTile::DynamicMark, false);
  TW_UnlockShadowTiles();
}
