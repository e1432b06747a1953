// Inside the light pointers: the cells the edit rectangle covers and the
// pointer entity, for the tests to look at.
#pragma once

#include <cstdint>

#include "TW_LightPointers.h"

struct KX_Terrain;
struct KX_Entity;

// The cells the rectangle covers on the terrain: a rectangle wider than 52
// cells is taken to wrap across the terrain's edge, so the last column or
// row may lie past it. First <= last.
void TW_GetLightPointerCells(const KX_Terrain* terrain, int32_t* firstColumn, int32_t* lastColumn,
                             int32_t* firstRow, int32_t* lastRow);
// The pointer entity ("pointer"), null until loaded; and the index of the
// material "lightpointer".
KX_Entity* TW_GetLightPointerEntity(void);
int32_t TW_GetLightPointerMaterial(void);
