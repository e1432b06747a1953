// Least stand-in for the motion trails: a trail that is on adds no quad yet,
// until the trails come.
#include "CHR_CharacterInternal.h"

void CHR_UpdateTrail(CHR_CharacterEntity*) {}
