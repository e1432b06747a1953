// Motion trails: the quad table, starting and growing a character's trail,
// fading and queueing the quads, and their rendering method.
#include "CHR_Trail.h"

#include <array>
#include <cstring>

#include "CHR_Character.h"
#include "KX_Entity.h"
#include "KX_Frame.h"
#include "KX_Globals.h"
#include "KX_LogInternal.h"
#include "KX_Memory.h"
#include "KX_MethodInternal.h"
#include "KX_RenderMethods.h"

KX_Material CHR_TrailMaterial;
int32_t CHR_TrailMaterialNumber = -1;
CHR_TrailTable CHR_Trails = {nullptr, 0};

namespace {

// No texture, no alpha test, Gouraud shading; added to what is behind where
// the device blends alpha across Gouraud-shaded faces.
constexpr std::array<KX_MethodState, 6> kTrailStates = {
    KX_NoTexture(0),
    kKX_TestOff,
    kKX_ShadeGouraud,
    kKX_BlendOn,
    kKX_SrcAlpha,
    KX_Rs(D3DRS_DESTBLEND, D3DBLEND_ONE, kKX_Agb),
};

// Vertex v of segment s of the layer entity's mesh, carried by that
// segment's world matrix; false when the numbers name no vertex.
bool TrailPoint(const CHR_CharacterEntity* e, int32_t layer, int32_t s, int32_t v, float* out) {
  if (!e || !e->Type || layer < 0 || layer >= e->Type->NumLayers || !e->LayerEntities) return false;
  const KX_Entity* entity = e->LayerEntities[layer];
  if (!entity || !entity->Object || s < 0 || s >= entity->Object->NumSegments) return false;
  const KX_Segment& seg = entity->Object->Segments[s];
  if (v < 0 || v >= seg.NumVertices || !seg.Vertices) return false;
  const float* p = seg.Vertices[v].Position;
  const float* m = seg.WorldMatrix;
  for (int c = 0; c < 3; ++c) out[c] = p[0] * m[c] + p[1] * m[4 + c] + p[2] * m[8 + c] + m[12 + c];
  return true;
}

bool BothPoints(const CHR_CharacterEntity* e, int32_t layer, float* first, float* second) {
  const int32_t* n = e->TrailPoints;
  if (TrailPoint(e, layer, n[0], n[1], first) && TrailPoint(e, layer, n[2], n[3], second)) return true;
  KX_LOG("Trail points %d/%d and %d/%d name no vertex of layer %d", n[0], n[1], n[2], n[3], layer);
  return false;
}

void AddQuad(const float* p0, const float* p1, const float* p2, const float* p3, uint32_t color) {
  for (int32_t i = 0; i < CHR_Trails.Count; ++i) {
    CHR_Trail& t = CHR_Trails.Trails[i];
    if (t.InUse) continue;
    t.InUse = 1;
    t.Alpha = 255;
    const float* points[4] = {p0, p1, p2, p3};
    for (int k = 0; k < 4; ++k) std::memcpy(t.Corners[k].Position, points[k], sizeof t.Corners[k].Position);
    for (KX_Face& f : t.Faces)
      for (KX_Shade& s : f.Shade) s.Color = color;
    return;
  }
  // A full table drops the quad; those shown keep fading.
}

}  // namespace

void CHR_TrailMethod(void) {
  KX_GlobalsRecord& g = KX_Globals;
  if (g.MethodSetStates && g.LastMethodState != CHR_TRAIL_METHOD) {
    KX_ApplyMethodStateList(kTrailStates);
    g.LastMethodState = CHR_TRAIL_METHOD;
    g.LastMethodMaterial = g.MethodMaterial;
  }
  if (g.MethodLightVertices) {
    KX_MethodCornerColours();
    KX_MethodMaterialAlpha();
  }
}

void CHR_InitializeTrailLists(int32_t count) {
  CHR_FreeTrails();
  if (count <= 0) return;
  auto* trails = static_cast<CHR_Trail*>(KX_malloc(sizeof(CHR_Trail) * size_t(count)));
  if (!trails) return;
  std::memset(trails, 0, sizeof(CHR_Trail) * size_t(count));
  KX_RegisterRenderMethod(CHR_TRAIL_METHOD, CHR_TrailMethod, 1);
  // Validation may have given the slot's earlier member more passes: the
  // trail draws once per face.
  KX_Globals.MethodTables.PassCount[CHR_TRAIL_METHOD] = 1;
  KX_Globals.MethodTables.PassFlag[CHR_TRAIL_METHOD] = 0;
  std::memset(&CHR_TrailMaterial, 0, sizeof CHR_TrailMaterial);
  std::strcpy(CHR_TrailMaterial.Name, "trailmat");
  CHR_TrailMaterial.Method = CHR_TRAIL_METHOD;
  CHR_TrailMaterial.Color[0] = CHR_TrailMaterial.Color[1] = CHR_TrailMaterial.Color[2] = 255.0f;
  CHR_TrailMaterial.Alpha = 255.0f;
  CHR_TrailMaterialNumber = KX_AddMaterial(&CHR_TrailMaterial);
  const uint16_t material = uint16_t(CHR_TrailMaterialNumber < 0 ? 0 : CHR_TrailMaterialNumber);
  static const int kCorners[2][3] = {{0, 1, 2}, {1, 3, 2}};
  for (int32_t i = 0; i < count; ++i) {
    CHR_Trail& t = trails[i];
    for (int k = 0; k < 4; ++k) t.Corners[k].Transformed = &t.Transformed[k];
    for (int f = 0; f < 2; ++f) {
      t.Faces[f].Material = t.Faces[f].Material2 = material;
      t.Faces[f].FaceFlags = 6;
      for (int k = 0; k < 3; ++k) {
        t.Faces[f].Corners[k] = &t.Corners[kCorners[f][k]];
        t.Faces[f].CornerIndex[k] = kCorners[f][k];
      }
    }
  }
  CHR_Trails.Trails = trails;
  CHR_Trails.Count = count;
}

void CHR_FreeTrails(void) {
  if (CHR_Trails.Trails) KX_free(CHR_Trails.Trails);
  CHR_Trails.Trails = nullptr;
  CHR_Trails.Count = 0;
}

void CHR_DrawTrails(int32_t elapsed) {
  KX_GlobalsRecord& g = KX_Globals;
  if (CHR_TrailMaterialNumber < 0 || CHR_TrailMaterialNumber >= g.MaterialCount || !g.MaterialTable) return;
  for (int32_t i = 0; i < CHR_Trails.Count; ++i) {
    CHR_Trail& t = CHR_Trails.Trails[i];
    if (!t.InUse) continue;
    t.Alpha -= 24 * elapsed;
    if (t.Alpha < 0) {
      // Freed, but drawn this once more.
      t.InUse = 0;
      t.Alpha = 0;
    }
    KX_TransformVertexList(t.Corners, t.Transformed, 4, g.ViewMatrix);
    // Every quad shares the material: the faces drawn later in the frame
    // all show the alpha of the quad queued last.
    g.MaterialTable[CHR_TrailMaterialNumber].Alpha = float(t.Alpha);
    KX_AddElement(t.Faces, t.Corners, t.Transformed, 2);
  }
}

void CHR_StartTrail(CHR_CharacterEntity* entity, int32_t layer) {
  if (!entity || !CHR_Trails.Trails) return;
  if (!BothPoints(entity, layer, entity->TrailPrevious1, entity->TrailPrevious2)) return;
  entity->TrailLayer = layer;
}

void CHR_UpdateTrail(CHR_CharacterEntity* entity) {
  // Without a table (never set up) a trail adds nothing.
  if (!entity || !CHR_Trails.Trails) return;
  float first[3], second[3];
  if (!BothPoints(entity, entity->TrailLayer, first, second)) return;
  AddQuad(entity->TrailPrevious1, entity->TrailPrevious2, first, second, entity->TrailColor);
  std::memcpy(entity->TrailPrevious1, first, sizeof first);
  std::memcpy(entity->TrailPrevious2, second, sizeof second);
}
