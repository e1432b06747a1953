// Seeds for the streamed song's WAV reader.
#include "wav_seed.h"

void KxFuzzMakeSeeds() { kxfuzz::SaveWavSeeds(); }
