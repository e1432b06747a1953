// Octree collision data of models.
#pragma once

#include "KX_Export.h"

struct KX_Object;
struct KXOCT_CollisionData;

// Frees the object's collision data and clears its Collision; nothing when
// it has none.
KX_API void KXOCT_FreeCollisionData(KX_Object* object);
