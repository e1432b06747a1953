#include "KXOCT_Octree.h"

#include "KX_Memory.h"
#include "KX_Object.h"

// Least stand-in until the octree code exists: nothing builds collision data
// yet, so the record is freed as one block; its arrays come with the octree.
void KXOCT_FreeCollisionData(KX_Object* object) {
  if (!object->Collision) return;
  KX_free(object->Collision);
  object->Collision = nullptr;
}
