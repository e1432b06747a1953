// The LightWave object seeds, shared by the targets with textures off and
// on, built chunk by chunk: two layers with triangles, quads, a long polygon
// and four-byte indices, tags, a UV map, a clip and surfaces with every
// projection; and a grid of a real model's size.
#pragma once

#include <string>

#include "../support/model_lwo_bytes.h"
#include "fuzz_input.h"

namespace kxfuzz {

inline void SaveLwoSeeds() {
  using namespace kxtest::byteslwo;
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
    SaveSeed("object_" + std::to_string(mode) + ".lwo", Form("LWO2", {geometry, surfaces}));
  }
  std::vector<std::array<float, 3>> points;
  std::vector<std::vector<uint32_t>> quads;
  std::vector<std::pair<uint32_t, std::array<float, 2>>> uv;
  constexpr uint32_t kSide = 32;
  for (uint32_t y = 0; y <= kSide; ++y)
    for (uint32_t x = 0; x <= kSide; ++x) {
      points.push_back({float(x), float((x + y) % 4) * 0.5f, float(y)});
      uv.push_back({y * (kSide + 1) + x, {float(x) / kSide, float(y) / kSide}});
    }
  for (uint32_t y = 0; y < kSide; ++y)
    for (uint32_t x = 0; x < kSide; ++x) {
      const uint32_t a = y * (kSide + 1) + x;
      quads.push_back({a, a + 1, a + kSide + 2, a + kSide + 1});
    }
  const Bytes grid = Join({Tags({"Skin"}), Points(points), Polygons(quads), UVMap("TXUV", uv), Clip(1, "maps/skin.tga")});
  SaveSeed("grid.lwo", Form("LWO2", {grid, Surface("Skin", {ImageBlock(5, 1, {0, 0, 0}, {1, 1, 1}, 1)})}));
}

}  // namespace kxfuzz
