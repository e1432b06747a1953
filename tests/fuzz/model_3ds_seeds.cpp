// Seeds for the 3D Studio target (model_3ds_seed.h).
#include "model_3ds_seed.h"

void KxFuzzMakeSeeds() { kxfuzz::Save3dsSeeds(); }
