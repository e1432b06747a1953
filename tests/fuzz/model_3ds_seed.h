// The 3D Studio seeds, shared by the targets with textures off and on, built
// chunk by chunk: meshes with materials and mapping coordinates, a camera,
// a keyframer with a hierarchy and every kind of track, and a mesh of a
// real model's size.
#pragma once

#include "../support/model_3ds_bytes.h"
#include "fuzz_input.h"

namespace kxfuzz {

// A grid of w x h cells, two faces a cell, with mapping coordinates.
inline Bytes Grid3ds(const char* name, int w, int h) {
  using namespace kxtest::bytes3ds;
  std::vector<std::array<float, 3>> points;
  std::vector<std::array<int, 4>> faces;
  for (int y = 0; y <= h; ++y)
    for (int x = 0; x <= w; ++x) points.push_back({float(x), float((x * y) % 5) * 0.25f, float(y)});
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int a = y * (w + 1) + x, b = a + 1, c = a + w + 1, d = c + 1;
      faces.push_back({a, c, d, 7});
      faces.push_back({a, d, b, 7});
    }
  Bytes uv;
  kxtest::Put16(uv, uint32_t(points.size()));
  for (const auto& p : points) {
    PutF(uv, p[0] / float(w));
    PutF(uv, p[2] / float(h));
  }
  Bytes group = Str("wood");
  kxtest::Put16(group, uint32_t(faces.size()));
  for (size_t f = 0; f < faces.size(); ++f) kxtest::Put16(group, uint32_t(f));
  return Mesh(name, points, faces, Chunk(0x4130, group), Chunk(0x4140, uv));
}

inline void Save3dsSeeds() {
  using namespace kxtest::bytes3ds;
  const std::vector<std::array<float, 3>> quad = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  Bytes group = Str("wood");
  kxtest::Put16(group, 1);
  kxtest::Put16(group, 1);
  Bytes uv = {4, 0};
  uv = Cat({uv, Floats({0, 0, 1, 0, 1, 1, 0, 1})});
  const Bytes mesh = Mesh("box", quad, {{0, 1, 2, 7}, {2, 3, 0, 7}}, Chunk(0x4130, group),
                          Cat({Chunk(0x4140, uv), Chunk(0x4160, Floats({1, 0, 0, 0, 1, 0, 0, 0, 1, 5, 6, 7}))}));
  const Bytes material = Material("wood", {Chunk(0xA020, Chunk(0x0011, {200, 100, 50})),
                                           Chunk(0xA200, Chunk(0xA300, Str("wood.bmp"))),
                                           Chunk(0xA220, Chunk(0xA300, Str("sky.bmp")))});
  kxfuzz::SaveSeed("mesh.3ds", Main({material, mesh}));
  const Bytes camera = Chunk(0x4000, Cat({Str("cam"), Chunk(0x4700, Floats({1, 2, 3, 4, 5, 6, 0, 35}))}));
  const Bytes kf = Chunk(
      0xB000,
      Cat({KfHeader(), Node(0, "$$$DUMMY", -1, {Chunk(0xB013, Floats({1, 2, 3}))}),
           Node(1, "box", 0,
                {Track(0xB020, {{0, {1, 2, 3}}, {10, {4, 5, 6}}}), Track(0xB021, {{0, {0.5f, 0, 0, 1}}}),
                 Track(0xB022, {{0, {1, 1, 1}}})}),
           Chunk(0xB003, Cat({Track(0xB020, {{0, {1, 2, 3}}}), Track(0xB023, {{0, {60}}}),
                              Track(0xB024, {{0, {0}}, {5, {10}}})})),
           Chunk(0xB004, Track(0xB020, {{0, {4, 5, 6}}}))}));
  kxfuzz::SaveSeed("scene.3ds", Main({material, mesh, camera}, kf));
  const Bytes wood = Material("wood", {Chunk(0xA020, Chunk(0x0011, {200, 100, 50})),
                                       Chunk(0xA200, Chunk(0xA300, Str("wood.bmp")))});
  SaveSeed("grid.3ds", Main({wood, Grid3ds("ground", 40, 30)}));
}

}  // namespace kxfuzz
