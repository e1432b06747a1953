// Seeds for the 3D Studio target, built chunk by chunk: meshes with
// materials and mapping coordinates, a camera, and a keyframer with a
// hierarchy and every kind of track.
#include "../support/model_3ds_bytes.h"
#include "fuzz_input.h"

using namespace kxtest::bytes3ds;

void KxFuzzMakeSeeds() {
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
}
