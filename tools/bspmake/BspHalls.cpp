// A long lit level for the drawing benchmark: a row of rooms, each a leaf
// and a cluster seeing its three neighbours either way, with a floor, a
// ceiling and two walls of four pictures, lightmapped (sixteen rooms to a
// lightmap), and solid brushes around them.
#include <algorithm>
#include <cstdio>

#include "BspLevels.h"

namespace bspmake {

namespace {

constexpr float kRoom = 256, kHeight = 128;
constexpr int32_t kPictures = 4;
constexpr int32_t kRect = 16;                 // lightmap texels a face takes each way
constexpr int32_t kFacesPerRoom = 4;
constexpr int32_t kRoomsPerLightmap = 16;     // 64 rects of 16 x 16 in 128 x 128
constexpr int32_t kSeeing = 3;

std::string PictureName(int32_t i) { return "hall" + std::to_string(i); }

int32_t Subtree(LevelBuilder& l, int32_t first, int32_t last) {
  if (last - first == 1) return -1 - first;
  const int32_t middle = (first + last) / 2;
  const int32_t node = l.Node(l.Plane({1, 0, 0}, float(middle) * kRoom), 0, 0, {float(first) * kRoom, -16, -16},
                              {float(last) * kRoom, kRoom + 16, kHeight + 16});
  const int32_t front = Subtree(l, middle, last);
  const int32_t back = Subtree(l, first, middle);
  l.SetNodeChildren(node, front, back);
  return node;
}

}  // namespace

LevelBuilder HallsLevel(int32_t rooms) {
  rooms = std::max(rooms, 2);
  LevelBuilder l("hl");
  for (int32_t p = 0; p < kPictures; ++p) l.Texture("textures/halls/" + PictureName(p));
  const int32_t lightmaps = (rooms + kRoomsPerLightmap - 1) / kRoomsPerLightmap;
  for (int32_t m = 0; m < lightmaps; ++m)
    l.Lightmap(GradientLightmap(0x405060 + uint32_t(m % 4) * 0x101010, 0xF0E0D0));
  // Leaves are made in room order, so leaf i is room i's.
  for (int32_t r = 0; r < rooms; ++r) {
    const float x0 = float(r) * kRoom, x1 = x0 + kRoom;
    const int32_t lightmap = r / kRoomsPerLightmap;
    auto rect = [&](int32_t face) {
      const int32_t slot = (r % kRoomsPerLightmap) * kFacesPerRoom + face;
      return LightmapRect{lightmap, (slot % 8) * kRect, (slot / 8) * kRect, kRect, kRect};
    };
    std::vector<int32_t> faces = {
        l.Quad(KXBSP_FACE_POLYGON, r % kPictures, {{{x0, 0, 0}, {x1, 0, 0}, {x1, kRoom, 0}, {x0, kRoom, 0}}}, rect(0)),
        l.Quad(KXBSP_FACE_POLYGON, (r + 1) % kPictures,
               {{{x0, 0, kHeight}, {x0, kRoom, kHeight}, {x1, kRoom, kHeight}, {x1, 0, kHeight}}}, rect(1)),
        l.Quad(KXBSP_FACE_POLYGON, (r + 2) % kPictures, {{{x0, 0, 0}, {x0, 0, kHeight}, {x1, 0, kHeight}, {x1, 0, 0}}},
               rect(2)),
        l.Quad(KXBSP_FACE_MESH, (r + 3) % kPictures,
               {{{x1, kRoom, 0}, {x1, kRoom, kHeight}, {x0, kRoom, kHeight}, {x0, kRoom, 0}}}, rect(3)),
    };
    std::vector<int32_t> brushes = {l.BoxBrush({x0, 0, -16}, {x1, kRoom, 0}, 0),
                                    l.BoxBrush({x0, 0, kHeight}, {x1, kRoom, kHeight + 16}, 0),
                                    l.BoxBrush({x0, -16, 0}, {x1, 0, kHeight}, 0),
                                    l.BoxBrush({x0, kRoom, 0}, {x1, kRoom + 16, kHeight}, 0),
                                    // A low block in the middle of every room.
                                    l.BoxBrush({x0 + 112, 112, 0}, {x0 + 144, 144, 24}, 0)};
    l.Leaf(r, {x0, -16, -16}, {x1, kRoom + 16, kHeight + 16}, faces, brushes);
  }
  Subtree(l, 0, rooms);
  std::vector<std::vector<int32_t>> sees(static_cast<size_t>(rooms));
  for (int32_t r = 0; r < rooms; ++r)
    for (int32_t c = std::max(0, r - kSeeing); c <= std::min(rooms - 1, r + kSeeing); ++c) sees[size_t(r)].push_back(c);
  l.Visibility(rooms, (rooms + 7) / 8, sees);
  return l;
}

std::vector<Picture> HallsPictures() {
  std::vector<Picture> pictures;
  const uint32_t colours[kPictures][2] = {
      {0xFFB08060, 0xFF907050}, {0xFF6080B0, 0xFF506890}, {0xFF80B060, 0xFF689050}, {0xFFC0C0C0, 0xFF909090}};
  for (int32_t p = 0; p < kPictures; ++p)
    pictures.push_back(Checker(PictureName(p) + ".tga", 16, 16, 4, colours[p][0], colours[p][1]));
  return pictures;
}

bool WriteHalls(const std::filesystem::path& folder, int32_t rooms) {
  return WritePackage(folder, kHallsArchive, HallsLevel(rooms), {}) && WritePictures(folder, HallsPictures());
}

}  // namespace bspmake
