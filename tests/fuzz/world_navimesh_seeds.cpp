// Seeds for the navigation mesh target, written by the data tools' mesh
// writer: rows of squares of two cells each, linked where they share a side,
// and the demo level's own mesh.
#include "../../tools/demodata/MeadowNaviMesh.h"
#include "../../tools/demodata/NaviMeshWriter.h"
#include "fuzz_input.h"

namespace {

// A row of n squares of side 10 along x.
kxfuzz::Bytes Row(int n) {
  demodata::NaviMeshDesc mesh;
  for (int k = 0; k < n; ++k) mesh.AddSquare(10.0f * float(k), 0.0f, 10.0f);
  mesh.Link();
  const std::vector<unsigned char> bytes = demodata::EncodeNaviMesh(mesh);
  return kxfuzz::Bytes(bytes.begin(), bytes.end());
}

}  // namespace

void KxFuzzMakeSeeds() {
  kxfuzz::SaveSeed("one_square.nmd", Row(1));
  kxfuzz::SaveSeed("corridor.nmd", Row(4));
  const std::vector<unsigned char> meadow = demodata::EncodeNaviMesh(demodata::MeadowNaviMesh());
  kxfuzz::SaveSeed("meadow.nmd", kxfuzz::Bytes(meadow.begin(), meadow.end()));
}
