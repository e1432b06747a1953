// Seeds for the engine's whole-sound WAV loader.
#include "wav_seed.h"

void KxFuzzMakeSeeds() { kxfuzz::SaveWavSeeds(); }
