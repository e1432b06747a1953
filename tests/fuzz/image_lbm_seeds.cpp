// Seeds for the LBM target, written by our LBM writer.
#include "fuzz_input.h"

void KxFuzzMakeSeeds() { kxfuzz::SaveIndexedSeeds("lbm", KX_WriteLBMIndexed); }
