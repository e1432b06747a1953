// The stage of the world benchmarks: a flat terrain of cells x cells with the
// visibility quadtree built over it, and one mesh without segments whose box
// reaches half each way, which the benchmarks' instance types share.
#pragma once

#include <cstdint>

#include "KX_Math.h"
#include "KX_Object.h"
#include "KX_Terrain.h"
#include "OM_ObjectManagerInternal.h"
#include "TW_Engine.h"

inline KX_Object* BuildFlatWorld(KX_Terrain& terrain, int32_t cells, int32_t cellSize, float half) {
  KX_InitializeMath();
  terrain.Width = terrain.Height = cells;
  terrain.CellSize = cellSize;
  Terrain_Globals.Terrain = &terrain;
  Terrain_Globals.QuadBoxMinY = 0.0f;
  Terrain_Globals.QuadBoxMaxY = 60000.0f;
  OM_BuildQuadTree();
  KX_Object* mesh = KX_AllocObject();
  mesh->NumSegments = 0;
  for (int a = 0; a < 3; ++a) mesh->Box.Extents[a][0] = -half, mesh->Box.Extents[a][1] = half;
  mesh->Box.Radius = half;
  return mesh;
}
