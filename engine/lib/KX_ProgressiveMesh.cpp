#include "KX_ProgressiveMesh.h"

#include "KX_Entity.h"
#include "KX_Globals.h"

// Least stand-in: the entity takes the current level; rebuilding the
// hardware index buffers for it comes with the progressive-mesh code.
void KX_CreateProgressiveMesh(KX_Entity* entity, int32_t set) {
  (void)set;
  entity->EntityLOD = KX_Globals.LODLevel;
}
