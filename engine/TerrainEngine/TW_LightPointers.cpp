// The editor's light pointers: loading the pointer model and standing it
// above every cell of the edit rectangle.
#include <cstdlib>
#include <utility>

#include "KX_Entity.h"
#include "KX_Frame.h"
#include "KX_Globals.h"
#include "KX_Init.h"
#include "KX_KXO.h"
#include "KX_Log.h"
#include "KX_Material.h"
#include "KX_Object.h"
#include "KX_Terrain.h"
#include "KX_TnL.h"
#include "OM_ObjectManager.h"
#include "TW_Engine.h"
#include "TW_LightPointersInternal.h"

// Keeps one pointer model and entity for the editor and draws that single entity again at each
// cell of the edit rectangle. Load, free, draw and the getters share one static record, while the
// rectangle's corners come in through these exported globals. Drawing needs a successful
// TW_LoadLightPointers, a nonzero EditRectangleValid and a loaded terrain.
int32_t EditX0;
int32_t EditX1;
int32_t EditY0;
int32_t EditY1;
int32_t EditRectangleValid;

namespace {

// A rectangle wider than this is taken to run across the terrain's edge.
constexpr int32_t kWrapLimit = 52;
constexpr float kPointerHeight = 50.0f;

struct LightPointerState {
  KX_Object* Model = nullptr;
  KX_Entity* Entity = nullptr;  // "pointer"
  int32_t Material = 0;         // "lightpointer"
};

LightPointerState& LightPointers() {
  static LightPointerState state;
  return state;
}

// Turns two corners on one axis into an ordered, inclusive range. On a 128-cell axis, 120 and 4
// lie 116 apart, over the limit; 128 - 120 + 4 = 12 is below it, so 4 becomes 132 and the range is
// 120-132. Given as 4 and 120, the sum is 244, so the 4 is raised instead and the swap yields the
// same range. A distance of exactly 52 is not wrapped.
void Span(int32_t a, int32_t b, int32_t size, int32_t* first, int32_t* last) {
  if (std::abs(b - a) > kWrapLimit) {
    if (size - a + b < kWrapLimit)
      b += size;
    else
      a += size;
  }
  if (a > b) std::swap(a, b);
  *first = a, *last = b;
}

}  // namespace

// The axes are treated separately, so columns can wrap while rows do not.
void TW_GetLightPointerCells(const KX_Terrain* terrain, int32_t* firstColumn, int32_t* lastColumn,
                             int32_t* firstRow, int32_t* lastRow) {
  Span(EditX0, EditX1, terrain->Width, firstColumn, lastColumn);
  Span(EditY0, EditY1, terrain->Height, firstRow, lastRow);
}

KX_Entity* TW_GetLightPointerEntity(void) { return LightPointers().Entity; }

int32_t TW_GetLightPointerMaterial(void) { return LightPointers().Material; }

void TW_LoadLightPointers(void) {
  TW_FreeLightPointers();  // loading again replaces the pointer, never leaks it
  LightPointerState& s = LightPointers();
  KX_GoStartPath();
  const int32_t pipeline = KX_Globals.D3DPipeline;
  // Pipeline 0 is in force only while the model and entity are made; each way out below restores
  // the saved one.
  KX_SetD3DPipeline(0);
  s.Model = KX_LoadKXO("pointer.kxo", 0);
  if (!s.Model) {
    KX_FatalError("Cannot find pointer.kxo", " ");
    KX_SetD3DPipeline(pipeline);
    return;
  }
  s.Entity = KX_CreateEntity(s.Model, "pointer");
  // The model stays in the state here, so the next load or free releases it.
  if (!s.Entity) {
    KX_FatalError("Cannot create pointer icon entities", " ");
    KX_SetD3DPipeline(pipeline);
    return;
  }
  s.Material = KX_FindMaterial("lightpointer");
  KX_ScaleEntityAbs(s.Entity, 1.0f, 1.0f, 1.0f);
  KX_SetD3DPipeline(pipeline);
}

void TW_FreeLightPointers(void) {
  LightPointerState& s = LightPointers();
  // The entity goes before the model it was created from.
  if (s.Entity) KX_FreeEntity(s.Entity);
  if (s.Model) KX_FreeObject(s.Model);
  // Clearing the record makes a second free do nothing and stops drawing until the next load.
  s = LightPointerState{};
}

void TW_DrawLightPointers(void) {
  KX_Entity* pointer = LightPointers().Entity;
  KX_Terrain* terrain = Terrain_Globals.Terrain;
  if (!EditRectangleValid || !pointer || !terrain) return;
  int32_t c0, c1, r0, r1;
  TW_GetLightPointerCells(terrain, &c0, &c1, &r0, &r1);
  const float cell = float(terrain->CellSize);
  // Both ends are included: columns 3-5 and rows 7-8 give 6 pointers. The entity is moved,
  // transformed and rendered within each step, since the next cell moves it again.
  for (int32_t r = r0; r <= r1; ++r) {
    for (int32_t c = c0; c <= c1; ++c) {
      const float x = float(c) * cell, z = float(r) * cell;
      const float ground = KX_GetTerrainHeight(terrain, x, z, terrain->Sets[0].Heightfield, terrain->Sets[0].TileMap);
      KX_PositionEntity(pointer, x, ground + kPointerHeight, z);
      OM_EntityCoordinateFix(pointer);
      KX_TransformEntity(pointer);
      KX_RenderEntity(pointer);
    }
  }
}
