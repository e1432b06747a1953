// Seeds for the LightWave object target (model_lwo_seed.h).
#include "model_lwo_seed.h"

void KxFuzzMakeSeeds() { kxfuzz::SaveLwoSeeds(); }
