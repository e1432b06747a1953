// Seeds for the LightWave scene target with objects: scenes loading the two
// objects the target writes beside its input, with keys, pivots, parents, a
// null object and a camera aimed at one of them.
#include <string>

#include "fuzz_input.h"

namespace {

kxfuzz::Bytes Text(const std::string& s) { return kxfuzz::Bytes(s.begin(), s.end()); }

}  // namespace

void KxFuzzMakeSeeds() {
  kxfuzz::SaveSeed("objects.lws",
                   Text("LWSC\n1\n\nFirstFrame 1\nLastFrame 60\n\n"
                        "LoadObject box.lwo\nObjectMotion (unnamed)\n  9\n  2\n"
                        "  0 0 0 0 0 0 1 1 1\n  0 0 0 0 0\n  5 0 0 45 0 0 1 1 1\n  30 1 0 0 0\n"
                        "PivotPoint 0.5 0.5 0\nEndBehavior 2\nShadowOptions 7\n\n"
                        "LoadObject \"ring.lwo\"\nObjectMotion (unnamed)\n  9\n  1\n"
                        "  0 2 0 0 90 0 2 2 2\n  0 0 0 0 0\nParentObject 1\nShadowOptions 7\n\n"
                        "AddNullObject Pointer\nObjectMotion (unnamed)\n  9\n  1\n  1 1 1 0 0 0 1 1 1\n  0 0 0 0 0\n"
                        "ParentObject 2\nShadowOptions 7\n\n"
                        "ShowCamera 1\nCameraMotion (unnamed)\n  6\n  1\n  0 5 -10 0 0 0\n  0 0 0 0 0\n"
                        "TargetObject 2\n"));
  kxfuzz::SaveSeed("one.lws", Text("LWSC\nFirstFrame 0\nLastFrame 9\nLoadObject box.lwo\nObjectMotion\n9\n0\n"));
}
