// The demo's building: one hall in two halves that see each other, with a
// tiled floor, brick and bumped stone walls, a roof open to a moving sky, a
// glass window, a pulsing lamp, a pool of moving water, a curved arch,
// torches facing whoever looks and a step across the far end of the roofed
// half, reached by a ramp.
#include <cmath>

#include "BspLevels.h"

namespace bspmake {

namespace {

constexpr float kSide = 512, kHeight = 256, kHalf = 256, kWall = 16;
constexpr float kStepFrom = kBuildingStepFrom, kStepHeight = kBuildingStepHeight, kRampFrom = kBuildingRampFrom;

enum BuildingTexture : int32_t {
  kTiles,  // shader: tiles under the lightmap
  kBrick,
  kStone,  // bumped
  kRoof,
  kSky,    // shader: sky, moving
  kGlass,  // shader: blended
  kLamp,   // shader: animated, additive, pulsing
  kWater,  // shader: turbulent and scrolling, vertex colours
  kArch,
  kStep,
  kTorch,  // billboards
};

// The step's solid: the box under its top, cut in front by the ramp.
int32_t StepBrush(LevelBuilder& l) {
  const float run = kStepFrom - kRampFrom, length = std::hypot(run, kStepHeight);
  const Vec3 ramp{0, -kStepHeight / length, run / length};
  return l.Brush({{{0, 0, 1}, kStepHeight},
                  {{0, 0, -1}, 0},
                  {{1, 0, 0}, kHalf},
                  {{-1, 0, 0}, 0},
                  {{0, 1, 0}, kSide},
                  {ramp, ramp[1] * kRampFrom}},
                 kStep);
}

}  // namespace

LevelBuilder BuildingLevel() {
  LevelBuilder l(kBuildingId);
  l.Texture("textures/building/tiles");
  l.Texture("textures/building/brick");
  l.Texture("textures/building/stone");
  l.Texture("textures/building/roof");
  l.Texture("textures/sky/evening", 0x4);
  l.Texture("textures/building/glass");
  l.Texture("textures/building/lamp");
  l.Texture("textures/building/water");
  l.Texture("textures/building/arch");
  l.Texture("textures/building/step");
  l.Texture("textures/building/torch");
  l.Lightmap(GradientLightmap(0x303848, 0xF0E0C0));
  l.Lightmap(GradientLightmap(0x605040, 0xFFF0D0));

  std::vector<int32_t> left, right, both;
  auto floorQuad = [&](float x0, float x1, int32_t texture, const LightmapRect& rect, float z = 0) {
    return l.Quad(KXBSP_FACE_POLYGON, texture, {{{x0, 0, z}, {x1, 0, z}, {x1, kSide, z}, {x0, kSide, z}}}, rect);
  };
  left.push_back(floorQuad(0, kHalf, kTiles, {0, 0, 0, 32, 64}));
  right.push_back(floorQuad(kHalf, kSide, kTiles, {0, 32, 0, 32, 64}));
  // A pool sunk into the right half's floor.
  right.push_back(l.Quad(KXBSP_FACE_POLYGON, kWater, {{{320, 192, 4}, {448, 192, 4}, {448, 320, 4}, {320, 320, 4}}}));
  // Walls: brick on three sides, bumped stone on the fourth.
  left.push_back(l.Quad(KXBSP_FACE_MESH, kBrick, {{{0, 0, 0}, {0, 0, kHeight}, {0, kSide, kHeight}, {0, kSide, 0}}},
                        {0, 64, 0, 32, 16}));
  right.push_back(l.Quad(KXBSP_FACE_MESH, kStone,
                         {{{kSide, kSide, 0}, {kSide, kSide, kHeight}, {kSide, 0, kHeight}, {kSide, 0, 0}}},
                         {1, 0, 0, 32, 16}));
  both.push_back(l.Quad(KXBSP_FACE_POLYGON, kBrick,
                        {{{kSide, 0, 0}, {kSide, 0, kHeight}, {0, 0, kHeight}, {0, 0, 0}}}, {0, 64, 16, 32, 16}));
  both.push_back(l.Quad(KXBSP_FACE_POLYGON, kBrick,
                        {{{0, kSide, 0}, {0, kSide, kHeight}, {kSide, kSide, kHeight}, {kSide, kSide, 0}}},
                        {0, 64, 32, 32, 16}));
  // A window in the brick wall, and a lamp on the stone one.
  left.push_back(l.Quad(KXBSP_FACE_POLYGON, kGlass, {{{1, 192, 64}, {1, 192, 192}, {1, 320, 192}, {1, 320, 64}}}));
  right.push_back(l.Quad(KXBSP_FACE_POLYGON, kLamp,
                         {{{kSide - 1, 288, 160}, {kSide - 1, 288, 224}, {kSide - 1, 224, 224}, {kSide - 1, 224, 160}}}));
  // Roof over the left half, open sky over the right.
  left.push_back(floorQuad(0, kHalf, kRoof, {1, 32, 0, 32, 64}, kHeight));
  right.push_back(l.Quad(KXBSP_FACE_POLYGON, kSky,
                         {{{kHalf, 0, kHeight}, {kHalf, kSide, kHeight}, {kSide, kSide, kHeight}, {kSide, 0, kHeight}}}));
  // An arch curving over the middle of the hall.
  left.push_back(l.Patch(kArch,
                         {{{kHalf - 32, 128, 0}, {kHalf - 32, 128, 192}, {kHalf - 32, 384, 192},
                           {kHalf, 128, 0}, {kHalf, 256, 256}, {kHalf, 384, 0},
                           {kHalf + 32, 128, 192}, {kHalf + 32, 384, 192}, {kHalf + 32, 384, 0}}},
                         {1, 64, 0, 16, 16}));

  // The step: its top, the ramp up to it, which faces the hall, and its
  // side that faces the open half. A body walks up a ramp as gentle as
  // this one; an upright riser it climbs only as high as the step height
  // its mover allows, which for the game's items is a unit.
  left.push_back(l.Quad(KXBSP_FACE_POLYGON, kStep,
                        {{{0, kStepFrom, kStepHeight}, {kHalf, kStepFrom, kStepHeight}, {kHalf, kSide, kStepHeight},
                          {0, kSide, kStepHeight}}},
                        {1, 80, 0, 16, 16}));
  left.push_back(l.Quad(KXBSP_FACE_POLYGON, kStep,
                        {{{0, kRampFrom, 0}, {0, kStepFrom, kStepHeight}, {kHalf, kStepFrom, kStepHeight},
                          {kHalf, kRampFrom, 0}}},
                        {1, 96, 0, 16, 16}));
  left.push_back(l.Quad(KXBSP_FACE_POLYGON, kStep,
                        {{{kHalf, kRampFrom, 0}, {kHalf, kSide, 0}, {kHalf, kSide, kStepHeight},
                          {kHalf, kStepFrom, kStepHeight}}}));
  // Torches on either side of the hall.
  left.push_back(l.Billboard(kTorch, {32, 128, 128}));
  right.push_back(l.Billboard(kTorch, {kSide - 32, 384, 128}));

  const std::vector<int32_t> brushes = {
      l.BoxBrush({0, 0, -kWall}, {kSide, kSide, 0}, kTiles),
      l.BoxBrush({-kWall, 0, 0}, {0, kSide, kHeight}, kBrick),
      l.BoxBrush({kSide, 0, 0}, {kSide + kWall, kSide, kHeight}, kStone),
      l.BoxBrush({0, -kWall, 0}, {kSide, 0, kHeight}, kBrick),
      l.BoxBrush({0, kSide, 0}, {kSide, kSide + kWall, kHeight}, kBrick),
      l.BoxBrush({0, 0, kHeight}, {kHalf, kSide, kHeight + kWall}, kRoof),
      StepBrush(l),
  };
  left.insert(left.end(), both.begin(), both.end());
  right.insert(right.end(), both.begin(), both.end());
  const int32_t leafLeft = l.Leaf(0, {-kWall, -kWall, -kWall}, {kHalf, kSide + kWall, kHeight + kWall}, left,
                                  {brushes[0], brushes[1], brushes[3], brushes[4], brushes[5], brushes[6]});
  const int32_t leafRight = l.Leaf(1, {kHalf, -kWall, -kWall}, {kSide + kWall, kSide + kWall, kHeight + kWall}, right,
                                   {brushes[0], brushes[2], brushes[3], brushes[4]});
  l.Node(l.Plane({1, 0, 0}, kHalf), -1 - leafRight, -1 - leafLeft, {-kWall, -kWall, -kWall},
         {kSide + kWall, kSide + kWall, kHeight + kWall});
  l.Visibility(2, 1, {{0, 1}, {0, 1}});
  return l;
}

std::vector<ShaderScript> BuildingScripts() {
  return {{"building.shader",
           "// The demo building's shaders\n"
           "textures/building/tiles\n"
           "{\n"
           "\t{\n\t\tmap textures/building/tiles.tga\n\t}\n"
           "\t{\n\t\tmap $lightmap\n\t\tblendFunc GL_DST_COLOR GL_ZERO\n\t}\n"
           "}\n"
           "textures/building/glass\n"
           "{\n"
           "\t{\n\t\tmap textures/building/glass.tga\n\t\tblendFunc blend\n\t\tdepthWrite\n\t}\n"
           "}\n"
           "textures/building/lamp\n"
           "{\n"
           "\t{\n"
           "\t\tanimmap 4 textures/building/lamp1.tga textures/building/lamp2.tga textures/building/lamp3.tga "
           "textures/building/lamp2.tga\n"
           "\t\tblendFunc GL_ONE GL_ONE\n"
           "\t\trgbGen wave sin 0.75 0.25 0 0.5\n"
           "\t}\n"
           "}\n"
           "textures/building/water\n"
           "{\n"
           "\t{\n"
           "\t\tmap textures/building/water.jpg\n"
           "\t\trgbGen vertex\n"
           "\t\ttcMod turb 0 0.1 0 0.2\n"
           "\t\ttcMod scroll 0.05 0.02\n"
           "\t}\n"
           "\t{\n\t\tmap textures/building/water.jpg\n\t\tblendFunc add\n\t\ttcMod rotate 6\n\t}\n"
           "}\n"},
          {"sky.shader",
           "textures/sky/evening\n"
           "{\n"
           "\tsurfaceparm sky\n"
           "\t{\n\t\tmap textures/sky/evening.jpg\n\t\ttcMod scale 3 3\n\t\ttcMod scroll 0.01 0.005\n\t}\n"
           "\t{\n\t\tmap textures/sky/clouds.tga\n\t\tblendFunc add\n\t\ttcMod scroll 0.02 0\n\t}\n"
           "}\n"}};
}

std::vector<Picture> BuildingPictures() {
  return {Checker("tiles.tga", 32, 32, 8, 0xFFC8C0B0, 0xFF504840),
          Checker("brick.tga", 32, 32, 4, 0xFFA04030, 0xFF802818),
          Plain("stone.tga", 32, 32, 0xFF8C8880),
          Checker("stone_b.pcx", 32, 32, 4, 0xFF200000, 0xFF3F0000),
          Checker("roof.jpg", 32, 32, 16, 0xFF604838, 0xFF503828),
          Plain("evening.jpg", 32, 32, 0xFF40306A),
          Checker("clouds.tga", 32, 32, 8, 0xFF000000, 0xFF606060),
          Plain("glass.tga", 16, 16, 0x8090C0E0),
          Plain("lamp1.tga", 8, 8, 0xFFFFE080),
          Plain("lamp2.tga", 8, 8, 0xFFFFC040),
          Plain("lamp3.tga", 8, 8, 0xFFFFA000),
          Checker("water.jpg", 32, 32, 4, 0xFF205080, 0xFF3070A0),
          Plain("arch.tga", 16, 16, 0xFFB0A890),
          Checker("step.tga", 16, 16, 4, 0xFF988870, 0xFF786850),
          Plain("torch.tga", 16, 16, 0xFFFFB040)};
}

bool WriteDemoBuilding(const std::filesystem::path& dataFolder) {
  // The game loads packages from its "Data" folder and the pictures from
  // "leveltex" in its own folder.
  return WritePackage(dataFolder / "Data", kBuildingArchive, BuildingLevel(), BuildingScripts()) &&
         WritePictures(dataFolder, BuildingPictures());
}

bool WriteBuilding(const std::filesystem::path& folder) {
  return WritePackage(folder, kBuildingArchive, BuildingLevel(), BuildingScripts()) &&
         WritePictures(folder, BuildingPictures());
}

}  // namespace bspmake
