// Seeds for the PCX target, written by our PCX writer.
#include "KX_ImageInternal.h"
#include "fuzz_input.h"

void KxFuzzMakeSeeds() { kxfuzz::SaveIndexedSeeds("pcx", KX_WritePCXIndexed); }
