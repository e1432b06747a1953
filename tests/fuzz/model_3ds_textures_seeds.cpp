// Seeds for the 3D Studio target with textures on: the same files, whose
// maps name the pictures the target writes beside its input.
#include "model_3ds_seed.h"

void KxFuzzMakeSeeds() { kxfuzz::Save3dsSeeds(); }
