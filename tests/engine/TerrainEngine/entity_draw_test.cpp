// Entity drawing inside the world frame: characters, dynamic level of
// detail, the alpha pass around a selected instance, icons and the editor's
// aids, seen from above on the frame tests' 64 x 64 window.
#include "CHR_Character.h"
#include "KXSE_Volume.h"
#include "KX_ProgressiveMesh.h"
#include "chrdata/ChrArchive.h"
#include "chrdata/ChrFixtures.h"
#include "frame_fixture.h"

namespace {

using EntityDraw = FrameTest;

constexpr uint32_t kRed = 0xFF0000, kCyan = 0x00FFFF, kGreen = 0x00FF00, kBlue = 0x0000FF;

int CountPixels(uint32_t colour) {
  int n = 0;
  for (UINT y = 0; y < 64; ++y)
    for (UINT x = 0; x < 64; ++x) n += (kxp::d3dtest::ReadPixel(KX_Globals.Device, x, y) & 0xFFFFFF) == colour;
  return n;
}

int CountOtherThan(uint32_t colour) { return 64 * 64 - CountPixels(colour); }

TEST_F(EntityDraw, CharactersArePosedAndDrawnOnlyInViewRange) {
  StartCharacters();
  KX_LightMethod[2] = FlatMethod;  // the figure's plain colour method
  kxchr::Archive archive = kxchr::RigidFigure();
  archive.push_back({"RIGID.TW", levelmake::DescriptionBytes({"NAME: Rigid", "LODMESH1: RIGID.CHR"})});
  ASSERT_TRUE(kxchr::WriteArchive("RIGID.chr", archive));
  TW_LoadPackage("RIGID.chr");
  OM_Object* type = Type("Rigid");
  ASSERT_NE(type, nullptr);
  ASSERT_EQ(type->Flags & OM_CHARACTER, OM_CHARACTER);
  OM_Entity* e = Place(type, 0, 0);
  ASSERT_NE(e, nullptr);
  ASSERT_NE(e->Character, nullptr);
  // The figure stands in the plane z = 0 facing -z: look at it from there.
  KX_PositionCameraSource(camera_, 0, 5, -20);
  KX_PositionCameraTarget(camera_, 0, 5, 0);
  KX_SetActiveCamera(camera_);
  RangeTerrain(20, 10);  // a range of 200 around the camera

  TW_DrawWorld(1.0f);
  EXPECT_GT(CountPixels(kBlue), 20);  // the figure's material
  EXPECT_EQ(e->Character->Animate, 1);
  EXPECT_EQ(e->Flags & OM_WAS_VISIBLE, OM_WAS_VISIBLE);

  LevelInfo.ViewRange = 1;  // 10: the camera is 20 away
  TW_DrawWorld(1.0f);
  EXPECT_EQ(CountOtherThan(kFog), 0);
  EXPECT_EQ(e->Character->Animate, 0);
  EXPECT_EQ(e->Flags & OM_WAS_VISIBLE, 0);
}

// A converted crate with level-of-detail index buffers of its own: the
// factor follows the distance in steps of 0.05, and the buffers are made
// again only when the step changes.
TEST_F(EntityDraw, DynamicDetailIsRebuiltOnlyWhenItsStepChanges) {
  OM_Object* type = CrateType();
  type->Flags = OM_HARDWARETNL;
  type->LODMode = OM_LOD_DYNAMIC;
  KX_SetD3DPipeline(1);
  KX_ConvertObjectToTnL(type->LODMeshes[0]);
  KX_SetD3DPipeline(0);
  OM_Entity* e = Place(type, 0, 0);
  KX_MakeLODBuffers(e->Entity);
  ASSERT_NE(e->Entity->LODBuffers[0], nullptr);
  KX_LODIndexBuffer* node = e->Entity->LODBuffers[0][0][0];
  ASSERT_NE(node, nullptr);
  const int32_t whole = node->IndexCount;
  KX_Globals.ProgressiveMeshEnabled = 1;
  float (&D)[4] = Terrain_Globals.LODDistances;
  D[0] = 0;  // the camera is 500 away
  const struct {
    float d4, factor;
    bool rebuilt;
  } steps[] = {{1000, 0.5f, true}, {1000, 0.5f, false}, {1010, 0.5f, false},  // r = 0.495: still the 0.5 step
               {2000, 0.75f, true}, {2000, 0.75f, false}};
  for (const auto& s : steps) {
    SCOPED_TRACE(testing::Message() << "D4 " << s.d4);
    D[3] = s.d4;
    node->IndexCount = 3;  // changed here, so a rebuild shows
    TW_DrawWorld(1.0f);
    EXPECT_FLOAT_EQ(e->Entity->EntityLOD, s.factor);
    EXPECT_FLOAT_EQ(KX_Globals.LODLevel, s.factor);
    EXPECT_EQ(node->IndexCount, s.rebuilt ? whole : 3);
    if (s.rebuilt) {
      EXPECT_EQ(Pixel(32, 32), kCrate);
    }
  }
}

// Translucent triangles wait for the alpha pass. Those queued before a
// selected instance are drawn before its red highlight goes on; the
// selected instance's own are drawn while it is on.
TEST_F(EntityDraw, OnlyTheSelectedInstancesTranslucentTrianglesTurnRed) {
  constexpr int32_t kQueuedMethod = 252;
  KX_RegisterRenderMethod(kQueuedMethod, FlatMethod, 1);
  auto queued = [](const char* name, int32_t material) {
    OM_Object* type = OM_AppendObject(&Terrain_Globals.Objects);
    std::snprintf(type->Name, sizeof type->Name, "%s", name);
    type->Flags2 = OM_VISIBLE_OUTDOORS | OM_VISIBLE_INDOORS;
    type->LODMeshes[0] = Square(100, material);
    KX_Globals.MaterialTable[material].Method = kQueuedMethod;
    return type;
  };
  Place(queued("Glass", Flat(0, 0xFF, 0)), -250, 0);
  OM_Entity* crate = Place(CrateType(), 250, 0);
  OM_Entity* lamp = Place(queued("Lamp", Flat(0, 0, 0xFF)), 0, 250);
  crate->Flags |= OM_SELECTED;
  lamp->Flags |= OM_SELECTED;
  TW_DrawWorld(1.0f);
  // Each square is 200 units wide, 12.8 pixels from 500 above.
  constexpr int kSquare = 13 * 13, kEdges = 2 * 13;
  EXPECT_NEAR(CountPixels(kGreen), kSquare, kEdges) << "the glass before the selected crate keeps its colour";
  EXPECT_NEAR(CountPixels(kRed), 2 * kSquare, 2 * kEdges) << "the crate and the lamp, both selected";
  EXPECT_EQ(CountPixels(kBlue), 0);
}

TEST_F(EntityDraw, IconsInTheSecondDrawMode) {
  OM_Object* crate = CrateType();
  KX_Object* sprite = Square(200, Flat(0, 0xFF, 0));
  crate->IconSprite = sprite;
  crate->IconEntity = KX_CreateEntity(sprite, "overlay");
  crate->IconScale = 0.5f;  // a square of side 200 at the instance
  Place(crate, 0, 0);
  OM_Object* hall = OM_AppendObject(&Terrain_Globals.Objects);
  std::strcpy(hall->Name, "Hall");
  hall->Flags = OM_BSP;
  hall->Flags2 = OM_VISIBLE_OUTDOORS | OM_VISIBLE_INDOORS;
  KX_Object* hallSprite = Square(200, Flat(0, 0, 0xFF));
  hall->IconSprite = hallSprite;
  hall->IconEntity = KX_CreateEntity(hallSprite, "overlay");
  hall->IconScale = 0.5f;
  Place(hall, 0, 350);

  Terrain_Globals.DrawMode = 2;
  const int side = 13;  // 200 units 500 below a 90-degree camera on 64 pixels: 12.8
  for (int frame = 0; frame < 2; ++frame) {
    SCOPED_TRACE(frame);  // the icon's scale is the type's, not multiplied again
    TW_DrawWorld(1.0f);
    EXPECT_NEAR(CountPixels(kGreen), side * side, 2 * side);
    EXPECT_EQ(CountPixels(kCrate), 0);
    EXPECT_EQ(CountPixels(kBlue), 0) << "a BSP instance's icon only in the editor";
  }
  Terrain_Globals.EditorMode = 1;
  TW_DrawWorld(1.0f);
  EXPECT_NEAR(CountPixels(kBlue), side * side, 2 * side);
  Terrain_Globals.EditorMode = 0;
  Terrain_Globals.DrawMode = 1;
  TW_DrawWorld(1.0f);
  EXPECT_EQ(CountPixels(kGreen), 0);
  EXPECT_GT(CountPixels(kCrate), 0);
}

// The collision cylinder (cyan) around the instance and the direction
// arrow (red) along its heading, seen from above: the cylinder as a ring,
// the arrow as a line from the instance's centre.
TEST_F(EntityDraw, CollisionCylinderAndDirectionArrow) {
  // A pole of a few units: the aids reach far beyond it.
  OM_Object* pole = OM_AppendObject(&Terrain_Globals.Objects);
  std::strcpy(pole->Name, "Pole");
  pole->Flags2 = OM_VISIBLE_OUTDOORS | OM_VISIBLE_INDOORS;
  pole->LODMeshes[0] = Square(5, Flat(0xC0, 0x90, 0x30));
  OM_Entity* e = Place(pole, 0, 0);
  e->CollisionRadius = 300;  // about 19 pixels at the ground
  e->CollisionBottom = 0, e->CollisionTop = 10;
  auto ringPixels = [] {
    int n = 0;
    for (UINT y = 0; y < 64; ++y)
      for (UINT x = 0; x < 64; ++x) {
        const float r = std::hypot(float(x) + 0.5f - 32, float(y) + 0.5f - 32);
        if (Pixel(x, y) == kCyan) n += r > 17 && r < 22 ? 1 : -1000;
      }
    return n;
  };
  TW_DrawWorld(1.0f);
  EXPECT_EQ(CountPixels(kCyan) + CountPixels(kRed), 0) << "both switches off";
  Terrain_Globals.ShowCollisionCylinders = 1;
  TW_DrawWorld(1.0f);
  EXPECT_GT(ringPixels(), 60);
  Terrain_Globals.ShowCollisionCylinders = 0;

  Terrain_Globals.ShowDirectionArrows = 1;
  const struct {
    float yaw;
    bool alongColumn;
  } headings[] = {{0, true}, {90, false}};
  for (const auto& h : headings) {
    SCOPED_TRACE(h.yaw);
    e->Rot[1] = h.yaw;
    TW_DrawWorld(1.0f);
    int column = 0, row = 0;
    for (UINT k = 0; k < 64; ++k) {
      column += Pixel(31, k) == kRed || Pixel(32, k) == kRed;
      row += Pixel(k, 31) == kRed || Pixel(k, 32) == kRed;
    }
    // The shaft reaches 400 units (about 26 pixels) from the centre.
    EXPECT_GE(h.alongColumn ? column : row, 20);
    EXPECT_LE(h.alongColumn ? row : column, 8);
  }
  Terrain_Globals.ShowDirectionArrows = 0;
}

// A built volume is made again in the scene pass only when it has to follow
// its instance: a dynamic shadow while stencil shadows are on, a selected
// instance, or one the wrap-around moved in this pass. Each instance is
// moved 50 along z after its volume was built: a rebuilt volume is drawn
// there.
TEST_F(EntityDraw, AVolumeIsRebuiltOnlyWhenItMustFollowItsInstance) {
  RangeTerrain(10, 100);  // a range of 1000; 19 x 19 cells repeat every 1900
  terrain_->Width = terrain_->Height = 19;
  OM_Object* type = CrateType();
  type->Flags2 |= OM_STENCIL_SHADOW;
  KX_SetD3DPipeline(1);
  KX_ConvertObjectToTnL(type->LODMeshes[0]);
  KX_SetD3DPipeline(0);
  const struct {
    const char* what;
    uint16_t flags;
    int32_t stencilShadows;
    float x;
    bool rebuilt;
  } cases[] = {
      {"dynamic", OM_SHADOW_DYNAMIC, 1, 100, true},
      {"dynamic, stencil shadows off", OM_SHADOW_DYNAMIC, 0, 100, false},
      {"static", OM_SHADOW_STATIC, 1, 100, false},
      {"static, selected", OM_SHADOW_STATIC | OM_SELECTED, 1, 100, true},
      {"static, brought next to the camera", OM_SHADOW_STATIC, 1, 950, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Terrain_Globals.StencilShadows = 1;
    type->Flags = c.flags;
    OM_Entity* e = Place(type, c.x, 0);
    ASSERT_EQ(e->HasVolume, 1);
    ASSERT_GT(e->Volume.PartCount, 0);
    const KXSE_SegmentVolume& part = e->Volume.Parts[0];
    ASSERT_EQ(part.DrawMatrix[14], 0.0f);
    OM_PositionEntity(e, c.x, 0, 50);
    Terrain_Globals.StencilShadows = c.stencilShadows;
    TW_DrawWorld(1.0f);
    ASSERT_EQ(e->Flags & OM_IN_VIEW_RANGE, OM_IN_VIEW_RANGE);
    EXPECT_EQ(part.DrawMatrix[14], c.rebuilt ? 50.0f : 0.0f);
    OM_RemoveEntity(e);
  }
}

}  // namespace
