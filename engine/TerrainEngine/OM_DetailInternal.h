// The vegetation detail pool as the engine keeps it between frames; shared
// with the tests, which look at where each detail entity went.
#pragma once

#include <cstdint>

struct KX_Entity;

struct OM_DetailEntity {
  KX_Entity* Entity;  // null when layer 0 has no mesh in its first entry
  int32_t Visible;
  int32_t Material;   // the material the record fades
};

struct OM_DetailPoolRecord {
  OM_DetailEntity* Records;  // null: there is no pool
  int32_t Count;
  uint32_t* Map;             // the vegetation map's pixels, as KX_LoadTGA gives them
  int32_t MapWidth;
  int32_t MapHeight;
  int32_t Range;             // the fade end, truncated
};

OM_DetailPoolRecord& OM_DetailPool(void);
