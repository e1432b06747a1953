// The test rooms: small enough to check by hand, with one of each thing a
// level holds.
#include "BspLevels.h"

namespace bspmake {

namespace {

// Room A spans x 0-256, room B x 512-768; both y 0-256 and z 0-128.
constexpr float kSide = 256, kHeight = 128, kRoomB = 512;
// Must lie between room A's end at 256 and room B's start at 512, as the level's one node parts
// the rooms by it.
constexpr float kSplit = 384;  // the plane between them

}  // namespace

LevelBuilder RoomsLevel() {
  LevelBuilder l(kRoomsId);
  // The faces and brushes below name textures by constants such as kRoomsFloor, not by anything
  // kept from these calls, so a change of order here must be checked against them.
  l.Texture("textures/rooms/floor");
  l.Texture("textures/rooms/wall_fuzzy");
  l.Texture("textures/rooms/glow");
  l.Texture("textures/sky/stars", 0x4);
  l.Texture("textures/rooms/bumpy");
  l.Texture("plain");
  l.Texture("textures/rooms/missing");
  l.Lightmap(GradientLightmap(0x204080, 0xE0C0A0));
  l.Lightmap(GradientLightmap(0x000000, 0xFFFFFF));

  // Room A: floor, a wall of each texture kind, a sky ceiling, a step.
  const int32_t floorA = l.Quad(KXBSP_FACE_POLYGON, kRoomsFloor, {{{0, 0, 0}, {kSide, 0, 0}, {kSide, kSide, 0}, {0, kSide, 0}}},
                                {0, 0, 0, 16, 16});
  const int32_t wallA = l.Quad(KXBSP_FACE_MESH, kRoomsWall,
                               {{{0, 0, 0}, {0, 0, kHeight}, {0, kSide, kHeight}, {0, kSide, 0}}}, {0, 16, 0, 16, 8});
  const int32_t bumpyA = l.Quad(KXBSP_FACE_POLYGON, kRoomsBumpy,
                                {{{0, kSide, 0}, {0, kSide, kHeight}, {kSide, kSide, kHeight}, {kSide, kSide, 0}}},
                                {1, 0, 0, 8, 8});
  const int32_t plainA = l.Quad(KXBSP_FACE_POLYGON, kRoomsPlain,
                                {{{kSide, 0, 0}, {kSide, 0, kHeight}, {0, 0, kHeight}, {0, 0, 0}}}, {1, 8, 0, 8, 8});
  const int32_t skyA = l.Quad(KXBSP_FACE_POLYGON, kRoomsSky,
                              {{{0, 0, kHeight}, {0, kSide, kHeight}, {kSide, kSide, kHeight}, {kSide, 0, kHeight}}});
  const int32_t stepA = l.Quad(KXBSP_FACE_POLYGON, kRoomsFloor,
                               {{{128, 128, 32}, {192, 128, 32}, {192, 192, 32}, {128, 192, 32}}}, {0, 32, 0, 4, 4});
  // The solids lie behind the faces: the wall fills x -16 to 0 and the floor z -16 to 0, so their
  // surfaces meet the drawn planes at 0. The bumpy and plain walls and the sky get no brush.
  const int32_t wallBrush = l.BoxBrush({-16, 0, 0}, {0, kSide, kHeight}, kRoomsWall);
  const int32_t floorBrush = l.BoxBrush({0, 0, -16}, {kSide, kSide, 0}, kRoomsFloor);
  const int32_t stepBrush = l.BoxBrush({128, 128, 0}, {192, 192, 32}, kRoomsFloor);

  // Room B: a floor without a picture, a glowing patch and a billboard.
  const int32_t floorB = l.Quad(KXBSP_FACE_POLYGON, kRoomsMissing,
                                {{{kRoomB, 0, 0}, {kRoomB + kSide, 0, 0}, {kRoomB + kSide, kSide, 0}, {kRoomB, kSide, 0}}},
                                {1, 0, 8, 16, 16});
  // Three rows of three points at heights 0, 64 and 128. The middle row swells into the room: x is
  // 544 at its ends and 576 at its centre, against 512 for the other rows.
  const int32_t patchB = l.Patch(kRoomsGlow,
                                 {{{kRoomB, 64, 0}, {kRoomB, 128, 0}, {kRoomB, 192, 0},
                                   {kRoomB + 32, 64, 64}, {kRoomB + 64, 128, 64}, {kRoomB + 32, 192, 64},
                                   {kRoomB, 64, 128}, {kRoomB, 128, 128}, {kRoomB, 192, 128}}},
                                 {1, 16, 8, 16, 16});
  const int32_t spriteB = l.Billboard(kRoomsPlain, {kRoomB + 128, 128, 96});
  const int32_t floorBrushB = l.BoxBrush({kRoomB, 0, -16}, {kRoomB + kSide, kSide, 0}, kRoomsMissing);

  // The box starts at -16 in x and z to take in the wall and floor brushes; room B has no wall
  // brush, so its box starts at 512 in x.
  const int32_t leafA = l.Leaf(0, {-16, 0, -16}, {kSide, kSide, kHeight},
                               {floorA, wallA, bumpyA, plainA, skyA, stepA}, {wallBrush, floorBrush, stepBrush});
  const int32_t leafB = l.Leaf(1, {kRoomB, 0, -16}, {kRoomB + kSide, kSide, kHeight}, {floorB, patchB, spriteB},
                               {floorBrushB});
  // A child that is a leaf is given as -1 - index, so leaf 0 becomes -1 and leaf 1 becomes -2, and
  // leaf 0 cannot be taken for node 0. The side with x above 384, room B, comes first.
  l.Node(l.Plane({1, 0, 0}, kSplit), -1 - leafB, -1 - leafA, {-16, 0, -16}, {kRoomB + kSide, kSide, kHeight});
  // Room B sees room A, but not the other way round.
  l.Visibility(2, 4, {{0}, {0, 1}});
  return l;
}

// The last glow stage blinks: a square wave with base 0.5 and amplitude 0.5 switches between 0.5 +
// 0.5 = 1 and 0.5 - 0.5 = 0, so the added picture is fully there or gone.
std::vector<ShaderScript> RoomsScripts() {
  return {{"rooms.shader",
           "// Shaders of the test rooms\n"
           "textures/rooms/glow\n"
           "{\n"
           "\t{\n"
           "\t\tmap textures/rooms/glow_a.tga\n"
           "\t}\n"
           "\t{\n"
           "\t\tmap $lightmap\n"
           "\t\tblendFunc filter\n"
           "\t}\n"
           "\t{\n"
           "\t\tanimmap 2 textures/rooms/glow_a.tga textures/rooms/glow_b.tga\n"
           "\t\tblendFunc add\n"
           "\t\trgbGen wave square 0.5 0.5 0 1\n"
           "\t\ttcMod scroll 0.25 0\n"
           "\t}\n"
           "}\n"
           "\n"
           "textures/sky/stars\n"
           "{\n"
           "\tsurfaceparm sky\n"
           "\t{\n"
           "\t\tmap textures/sky/stars.jpg\n"
           "\t\ttcMod scale 2 2\n"
           "\t}\n"
           "}\n"}};
}

// RoomsSourcePictures pairs these with folders by position, so keep the order. Nothing here serves
// textures/rooms/missing. In bumpy_b.pcx just the red channel counts, giving indices 0 and 63.
std::vector<Picture> RoomsPictures() {
  return {Checker("floor.tga", 8, 8, 2, 0xFF806040, 0xFF604020),
          Plain("Wall_Fuzz.jpg", 8, 8, 0xFF4080C0),
          Plain("glow_a.tga", 4, 4, 0xFFFF8000),
          Plain("glow_b.tga", 4, 4, 0xFF00FF80),
          Plain("stars.jpg", 8, 8, 0xFF101030),
          Plain("bumpy.tga", 8, 8, 0xFFA0A0A0),
          Checker("bumpy_b.pcx", 8, 8, 2, 0xFF000000, 0xFF3F0000),
          Plain("plain.jpg", 8, 8, 0xFF20C020)};
}

bool WriteRooms(const std::filesystem::path& folder) {
  return WritePackage(folder, kRoomsArchive, RoomsLevel(), RoomsScripts()) &&
         WritePictures(folder, RoomsPictures());
}

}  // namespace bspmake
