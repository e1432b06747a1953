// Seeds for the LBM target, written by our LBM writer.
#include "KX_ImageInternal.h"
#include "fuzz_input.h"

void KxFuzzMakeSeeds() { kxfuzz::SaveIndexedSeeds("lbm", KX_WriteLBMIndexed); }
