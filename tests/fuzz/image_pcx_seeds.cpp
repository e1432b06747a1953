// Seeds for the PCX target, written by our PCX writer.
#include "fuzz_input.h"

void KxFuzzMakeSeeds() { kxfuzz::SaveIndexedSeeds("pcx", KX_WritePCXIndexed); }
