// Seeds for the LightWave object target, built chunk by chunk: two layers
// with triangles, quads, a long polygon and four-byte indices, tags, a UV
// map, a clip and surfaces with every projection.
#include "../support/model_lwo_bytes.h"
#include "fuzz_input.h"

using namespace kxtest::byteslwo;

void KxFuzzMakeSeeds() {
  const std::vector<std::array<float, 3>> ring = {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  const Bytes geometry = Join({Tags({"Skin", "Glass"}), Points(ring), Polygons({{0, 1, 2}, {0, 1, 2, 3}, {0, 1, 2, 3, 4, 5}}),
                               PolygonTags({{0, 0}, {1, 1}}), Points(ring), Polygons({{0, 1}, {5, 4, 3}}, "FACE", true),
                               PolygonTags({{1, 1}}), UVMap("TXUV", {{0, {0.5f, 0.5f}}, {3, {1, 0}}}), Clip(1, "maps/skin.tga")});
  for (uint32_t mode = 0; mode < 3; ++mode) {
    const Bytes surfaces = Join({Surface("Skin", {Sub("COLR", Join({BF({0.5f, 0.25f, 1}), VX(0)})),
                                                  ImageBlock(mode, mode, {0, 0, 0}, {2, 2, 2}, 1)}),
                                 Surface("Glass", {Sub("TRAN", Join({BF({0.5f}), VX(0)})), Sub("LUMI", Join({BF({1}), VX(0)})),
                                                   Sub("TSIZ", BF({1, 1, 1})), Sub("TCTR", BF({0, 0, 0})),
                                                   Sub("TIMG", S0("Images/glass.iff")),
                                                   ImageBlock(5, 1, {0, 0, 0}, {1, 1, 1}, 1)})});
    kxfuzz::SaveSeed("object_" + std::to_string(mode) + ".lwo", Form("LWO2", {geometry, surfaces}));
  }
}
