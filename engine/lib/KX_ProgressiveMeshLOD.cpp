// Level of detail: an entity's level and its index buffers for that level.
#include "KX_Entity.h"
#include "KX_Globals.h"
#include "KX_ProgressiveMesh.h"

// Least stand-in: the entity takes the current level; rebuilding the
// hardware index buffers for it comes with the device buffers.
void KX_CreateProgressiveMesh(KX_Entity* entity, int32_t set) {
  (void)set;
  entity->EntityLOD = KX_Globals.LODLevel;
}
