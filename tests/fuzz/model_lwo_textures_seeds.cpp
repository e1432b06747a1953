// Seeds for the LightWave object target with textures on: the same files,
// whose clips and images name the pictures the target writes beside its input.
#include "model_lwo_seed.h"

void KxFuzzMakeSeeds() { kxfuzz::SaveLwoSeeds(); }
