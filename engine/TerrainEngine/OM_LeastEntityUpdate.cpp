// Least stand-in for the per-frame entity update, until "World: entity
// update and physics, game-function registry and built-in classes, movement
// with collision, editor selection and light pointers" replaces it: no
// instance moves, animates or is deleted by it yet.
#include "OM_ObjectManager.h"

void OM_UpdateEntities(OM_Entity*, float) {}
