// Seeds for sndPlaySoundA's WAV reader.
#include "wav_seed.h"

void KxFuzzMakeSeeds() { kxfuzz::SaveWavSeeds(); }
