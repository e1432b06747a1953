// Seeds for the LightWave scene target, written as text: null objects with
// motion keys, pivots, parents and loops, a camera with a target, and an
// object line whose file is missing.
#include <string>

#include "fuzz_input.h"

namespace {

kxfuzz::Bytes Text(const std::string& s) { return kxfuzz::Bytes(s.begin(), s.end()); }

}  // namespace

void KxFuzzMakeSeeds() {
  kxfuzz::SaveSeed("nulls.lws", Text("LWSC\n1\n\nFirstFrame 1\nLastFrame 60\n\n"
                                     "AddNullObject Root\nObjectMotion (unnamed)\n  9\n  2\n"
                                     "  1 2 3 0 0 0 1 1 1\n  0 1 0.5 0 0\n  0 0 0 90 45 10 2 2 2\n  30 0 0 0 0\n"
                                     "EndBehavior 2\nShadowOptions 7\n\n"
                                     "AddNullObject Arm\nObjectMotion (unnamed)\n  9\n  1\n"
                                     "  0 1 0 0 0 0 1 1 1\n  0 0 0 0 0\nParentObject 1\nPivotPoint 1 1 1\n"
                                     "ShadowOptions 7\n\nShowCamera 1\nCameraMotion (unnamed)\n  6\n  2\n"
                                     "  4 5 6 0 0 0\n  0 1 0 0 0\n  7 8 9 0 0 0\n  60 0 0 0 0\n"
                                     "EndBehavior 2\nTargetObject 2\n"));
  kxfuzz::SaveSeed("missing.lws", Text("LWSC\nFirstFrame 0\nLastFrame 9\nLoadObject \"missing.lwo\"\n"));
}
