// Seeds for the filter graph's file reading: WAV files built byte by byte.
#include "wav_seed.h"

void KxFuzzMakeSeeds() { kxfuzz::SaveWavSeeds(); }
