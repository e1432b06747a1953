/*
 * Draws frames with TW_DrawWorld and checks pixels, instance flags and the globals left behind.
 * Other cases call single steps of the frame directly, such as the level of detail, the water
 * class and the selection highlight. Input and results travel through globals (LevelInfo,
 * Terrain_Globals, KX_Globals), so a case sets them before the call it measures. The engine's
 * callbacks are plain function pointers that carry no context, so they report through variables in
 * this file, which have to be reset before each measured frame.
 */
#include <functional>

#include "frame_fixture.h"

namespace {

using Frame = FrameTest;

int g_hudCalls = 0;
void CountHud() { ++g_hudCalls; }

// From a height of 500 with a 90 degree view, half the window spans about 500 units of ground. The
// crate's half side of 100 therefore covers about 100 / 500 x 32 = 6 pixels either side of the
// centre, and the corner pixels show only the clear colour.
TEST_F(Frame, ClearsToTheFogColourAndDrawsTheCrate) {
  Place(CrateType(), 0, 0);
  g_hudCalls = 0;
  TW_RegisterHUDFunction(CountHud);
  TW_DrawWorld(1.0f);
  EXPECT_EQ(Pixel(32, 32), kCrate);
  EXPECT_EQ(Pixel(2, 2), kFog);
  EXPECT_EQ(Pixel(61, 61), kFog);
  EXPECT_EQ(g_hudCalls, 1);
  EXPECT_EQ(Terrain_Globals.Outdoors, 1);
  EXPECT_EQ(KX_Globals.WaterPassMode, 0);
  EXPECT_EQ(KX_Globals.D3DPipeline, 0);
  TW_RegisterHUDFunction(nullptr);
  TW_DrawWorld(1.0f);
  EXPECT_EQ(g_hudCalls, 1);
}

// outdoorsBefore stands for what the previous frame found: instance visibility goes by that value,
// so an outdoors-only crate is missing for a frame that starts with 0.
TEST_F(Frame, InstancesThatAreNotDrawn) {
  const struct {
    const char* what;
    std::function<void(OM_Entity*)> make;
    int32_t outdoorsBefore;
  } cases[] = {
      {"hidden", [](OM_Entity* e) { e->Flags |= OM_HIDDEN; }, 1},
      {"outdoors only, camera indoors last frame", [](OM_Entity* e) { e->Flags2 = OM_VISIBLE_OUTDOORS; }, 0},
      {"indoors only, outdoors", [](OM_Entity* e) { e->Flags2 = OM_VISIBLE_INDOORS; }, 1},
  };
  OM_Object* type = CrateType();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OM_Entity* e = Place(type, 0, 0);
    c.make(e);
    Terrain_Globals.Outdoors = c.outdoorsBefore;
    TW_DrawWorld(1.0f);
    EXPECT_EQ(Pixel(32, 32), kFog);
    // In the editor the visibility bits do not count; the hidden flag does.
    Terrain_Globals.EditorMode = 1;
    // Set again because the frame just drawn may have changed it; both frames have to start from
    // the case's value.
    Terrain_Globals.Outdoors = c.outdoorsBefore;
    TW_DrawWorld(1.0f);
    EXPECT_EQ(Pixel(32, 32), (e->Flags & OM_HIDDEN) ? kFog : kCrate);
    Terrain_Globals.EditorMode = 0;
    // Each case needs the centre to itself, or a crate left from an earlier case could cover the
    // pixel.
    OM_RemoveEntity(e);
  }
}

int g_markerDraws = 0;
void CountMarkerDraw(OM_Entity*) { ++g_markerDraws; }

// A type described with neither a mesh nor an icon (a marker the game draws
// itself) has nothing of its own to show, but its draw callback runs once per
// visible instance in each pass.
TEST_F(Frame, ADrawCallbackRunsForAnInstanceWithNeitherMeshNorIcon) {
  OM_Object* marker = OM_AppendObject(&Terrain_Globals.Objects);
  std::strcpy(marker->Name, "Marker");
  // The crossing bit is what the by-water-class pass below asks for.
  marker->Flags2 = OM_VISIBLE_OUTDOORS | OM_VISIBLE_INDOORS | OM_CROSSING_WATER;
  marker->Draw = CountMarkerDraw;
  marker->CallbackMask = OM_CALLBACK_DRAW;
  OM_Entity* e = Place(marker, 0, 0);
  // With no engine entity behind the instance, every pass has to reach the callback without going
  // through e->Entity.
  ASSERT_EQ(e->Entity, nullptr);
  const struct {
    const char* what;
    std::function<void()> pass;
  } passes[] = {
      {"scene", [] { OM_DrawEntities(Terrain_Globals.Entities); }},
      {"reflection", [] { OM_DrawReflectionEntities(Terrain_Globals.Entities); }},
      {"by water class", [] { OM_DrawEntitiesByWaterClass(Terrain_Globals.Entities, OM_CROSSING_WATER); }},
      {"whole frame", [] { TW_DrawWorld(1.0f); }},
  };
  for (const auto& p : passes) {
    SCOPED_TRACE(p.what);
    g_markerDraws = 0;
    p.pass();
    EXPECT_EQ(g_markerDraws, 1);
  }
  e->Flags |= OM_HIDDEN;
  g_markerDraws = 0;
  OM_DrawEntities(Terrain_Globals.Entities);
  EXPECT_EQ(g_markerDraws, 0) << "a hidden instance is not visible";
}

// A terrain of fewer than 32 cells a side has a root split once; an
// instance in one of its quarters is drawn when that quarter is in view.
TEST_F(Frame, ASmallTerrainsQuartersAreCulledAndDrawn) {
  RangeTerrain(9, 100);
  // The record holds no cells, so its size is written in by hand: 19 cells of 100 units make 1900.
  // This has to come before the tree is built, whose root then has a size of 20.
  terrain_->Width = terrain_->Height = 19;
  terrain_->ColumnExtent = terrain_->RowExtent = 1900;
  OM_BuildQuadTree();
  ASSERT_EQ(ObjectQuadTree->Size, 20);
  OM_Entity* e = Place(CrateType(), 500, 500);
  ASSERT_EQ(e->VisNode, ObjectQuadTree->Children[0]);
  KX_PositionCameraSource(camera_, 500, 500, 500);
  // The small z offset keeps the view from being exactly vertical, as in the fixture's own camera.
  KX_PositionCameraTarget(camera_, 500, 0, 500.001f);
  KX_SetActiveCamera(camera_);
  TW_DrawWorld(1.0f);
  EXPECT_EQ(Pixel(32, 32), kCrate);
  EXPECT_EQ(e->Flags & OM_WAS_VISIBLE, OM_WAS_VISIBLE);
}

// The range is 2 cells x 100 = 200 and an instance at exactly 200 is already out. Only x and z
// count: the camera is 500 up, so a distance that included height would put even the crate at
// 199.9 out of range.
TEST_F(Frame, OutOfViewRangeIsStrict) {
  RangeTerrain(2, 100);  // range 200
  OM_Object* type = CrateType();
  OM_Entity* edge = Place(type, 200, 0);
  OM_Entity* inside = Place(type, 199.9f, 0);
  OM_Entity* behind = Place(type, 0, -200);
  OM_DrawEntities(Terrain_Globals.Entities);
  EXPECT_EQ(edge->Flags & OM_IN_VIEW_RANGE, 0);
  EXPECT_EQ(inside->Flags & OM_IN_VIEW_RANGE, OM_IN_VIEW_RANGE);
  EXPECT_EQ(behind->Flags & OM_IN_VIEW_RANGE, 0);
  EXPECT_EQ(edge->Flags & OM_WAS_VISIBLE, 0);
}

TEST_F(Frame, ASelectedCrateIsRedAndTheFogComesBack) {
  LevelInfo.FogFlags = 1;
  // The fog starts far beyond the crate, 500 units away, so in the second frame it leaves the
  // crate's own colour untouched.
  LevelInfo.FogStart = 100000, LevelInfo.FogEnd = 200000;
  OM_Entity* e = Place(CrateType(), 0, 0);
  e->Flags |= OM_SELECTED;
  TW_DrawWorld(1.0f);
  EXPECT_EQ(Pixel(32, 32), 0xFF0000u);
  // The frame leaves a value that is neither 0 nor 1, so the next frame's first highlight request
  // counts as a change and sets the fog afresh.
  EXPECT_EQ(Terrain_Globals.SelectionHighlight, -5);
  e->Flags = uint16_t(e->Flags & ~OM_SELECTED);
  TW_DrawWorld(1.0f);
  EXPECT_EQ(Pixel(32, 32), kCrate);
}

// Reset to -1, which is no pass mode, so a frame that never calls the HUD function cannot match an
// expected mode.
int32_t g_passMode = -1;
void RecordPassMode() { g_passMode = KX_Globals.WaterPassMode; }

TEST_F(Frame, WaterPassModesAndTheWaterAlpha) {
  // A water plane stands in the level; the HUD function sees the pass mode
  // the frame set for the water.
  KX_Object* plane = Square(100, Flat(0, 0, 0xFF));
  LevelInfo.WaterEntity = KX_CreateEntity(plane, "WaterPlane");
  LevelInfo.WaterHeight = 1000;  // the camera is below it
  // The fraction matters: if a frame changed the alpha and put back a rounded value, the exact
  // comparison below would fail.
  LevelInfo.WaterAlpha = 100.5f;
  KX_Settings.ProjectedTextures = 1;
  KX_Globals.FormatV8U8 = 1;
  TW_RegisterHUDFunction(RecordPassMode);
  // Bump water gives mode 2 and reflective water mode 1, but only with pipeline 0, projected
  // textures on and the previous frame outdoors. Each of the last three rows breaks one of those
  // conditions and expects 0.
  const struct {
    uint32_t bump, reflective;
    int32_t pipeline, projected, outdoors;
    int32_t mode;
  } cases[] = {
      {1, 0, 0, 1, 1, 2}, {0, 1, 0, 1, 1, 1}, {1, 1, 1, 1, 1, 0},
      {0, 1, 0, 0, 1, 0},  // no projected texturing: the plain water of the scene pass
      {1, 0, 0, 1, 0, 0},  // the camera was inside a BSP level last frame
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bump << c.reflective << c.pipeline << c.projected << c.outdoors);
    LevelInfo.BumpWaterWish = c.bump;
    LevelInfo.ReflectiveWaterWish = c.reflective;
    KX_Settings.ProjectedTextures = uint8_t(c.projected);
    KX_SetD3DPipeline(c.pipeline);
    Terrain_Globals.Outdoors = c.outdoors;
    g_passMode = -1;
    TW_DrawWorld(1.0f);
    EXPECT_EQ(g_passMode, c.mode);
    // The mode holds only while the frame runs; the HUD function sees it, and afterwards it is 0
    // again.
    EXPECT_EQ(KX_Globals.WaterPassMode, 0);
    EXPECT_EQ(KX_Globals.D3DPipeline, c.pipeline);
    EXPECT_EQ(LevelInfo.WaterAlpha, 100.5f);
  }
  TW_RegisterHUDFunction(nullptr);
  KX_SetD3DPipeline(0);
  // The plane is not in the instance list that the teardown empties, so it is freed here, the
  // entity before the object it shows. The pointer in LevelInfo is cleared so that nothing later
  // follows it.
  KX_FreeEntity(LevelInfo.WaterEntity);
  KX_FreeObject(plane);
  LevelInfo.WaterEntity = nullptr;
}

TEST_F(Frame, EditorLinksJoinTargetsToTheirTriggers) {
  OM_Object* marker = OM_AppendObject(&Terrain_Globals.Objects);
  std::strcpy(marker->Name, "Marker");
  OM_Entity* a = Place(marker, -300, 0);
  OM_Entity* b = Place(marker, 300, 0);
  std::strcpy(a->TargetName, "door");
  std::strcpy(b->TriggerName, "door");
  TW_DrawWorld(1.0f);
  EXPECT_EQ(Pixel(32, 32), kFog);  // only in the editor
  Terrain_Globals.EditorMode = 1;
  TW_DrawWorld(1.0f);
  Terrain_Globals.EditorMode = 0;
  // The link runs along x through the middle of the window. Five rows are searched because the
  // line may land a pixel or so off row 32.
  int white = 0;
  for (UINT y = 30; y <= 34; ++y) white += Pixel(32, y) == 0xFFFFFFu;
  EXPECT_GE(white, 1);
  EXPECT_EQ(Pixel(32, 10), kFog);
}

TEST_F(Frame, ClocksAdvanceByTheFrameTime) {
  LevelInfo.WaterScrollSpeed = 0.5f;
  LevelInfo.SkySpeedU = -0.75f, LevelInfo.SkySpeedV = 0.25f;
  LevelInfo.WaveSpeed[0] = 2, LevelInfo.WaveSpeed[1] = 3;
  const float shaderClock = KXBSP_Globals.ShaderClock;
  // Offsets keep only their fraction and their sign. Water goes 0.5, 1.0 to 0, 0.5; the sky goes
  // -0.75, -1.5 to -0.5, -1.25 to -0.25. The wave phase does not wrap here: 3 x 3 = 9.
  const float water[] = {0.5f, 0.0f, 0.5f};
  const float skyU[] = {-0.75f, -0.5f, -0.25f};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    TW_DrawWorld(1.0f);
    EXPECT_FLOAT_EQ(LevelInfo.WaterOffsetU, water[i]);
    EXPECT_EQ(LevelInfo.WaterOffsetV, LevelInfo.WaterOffsetU);
    EXPECT_FLOAT_EQ(LevelInfo.SkyOffsetU, skyU[i]);
  }
  EXPECT_FLOAT_EQ(LevelInfo.SkyOffsetV, 0.75f);
  EXPECT_FLOAT_EQ(LevelInfo.WavePhase[1], 9.0f);
  EXPECT_FLOAT_EQ(KXBSP_Globals.ShaderClock, shaderClock + 3.0f);
}

TEST_F(Frame, DynamicLevelOfDetail) {
  OM_Entity* e = Place(CrateType(), 0, 0);
  KX_PositionCameraSource(camera_, 0, 0, 0);
  float (&D)[4] = Terrain_Globals.LODDistances;
  // The factor is (d4 - distance) / (d4 - d1), held between 0.01 and 1: 2000 / 4000 = 0.5, while
  // 10 / 4000 is raised to 0.01. 3420 / 4000 = 0.855 comes out as 0.85, in hundredths. The last
  // two rows have d1 equal to d4, where the division has no meaning and the distance alone
  // decides.
  const struct {
    float d1, d4, distance, factor;
  } cases[] = {{1000, 5000, 3000, 0.5f}, {1000, 5000, 4990, 0.01f}, {1000, 5000, 999, 1.0f},
               {1000, 5000, 1580, 0.85f}, {1000, 5000, 6000, 0.01f}, {0, 0, 0, 1.0f}, {0, 0, 10, 0.01f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.distance);
    D[0] = c.d1, D[3] = c.d4;
    KX_PositionEntity(e->Entity, c.distance, 0, 0);
    EXPECT_NEAR(OM_DynamicLODFactor(e), c.factor, 1e-6);
  }
}

// The top level comes from the number of meshes, not from the highest slot in use. Three meshes in
// slots 0, 1 and 3 make level 2 the last, and its slot is empty, so the entity keeps the mesh it
// has. Filling slot 2 makes level 3 reachable.
TEST_F(Frame, LevelsCountOnlyMeshesThatExist) {
  OM_Object* type = CrateType();
  KX_Object* first = type->LODMeshes[0];
  const int32_t m = Flat(1, 2, 3);
  type->LODMeshes[1] = Square(50, m);
  type->LODMeshes[3] = Square(25, m);
  OM_Entity* e = Place(type, 0, 0);
  OM_SwitchLOD(e, 0.0f);
  EXPECT_EQ(e->Entity->Object, first);  // nothing above 0
  OM_SwitchLOD(e, 5.0f);
  EXPECT_EQ(e->Entity->Object, first);  // level 2 names the missing third mesh
  type->LODMeshes[2] = Square(30, m);
  OM_SwitchLOD(e, 5.0f);
  EXPECT_EQ(e->Entity->Object, type->LODMeshes[3]);
  // Gives the entity back the mesh it was created with before the teardown deletes it.
  e->Entity->Object = first;
}

TEST_F(Frame, WaterClassesFromTheLowestAndHighestCorner) {
  OM_Entity* e = Place(CrateType(), 0, 0);
  LevelInfo.WaterHeight = 0;
  KX_Segment& seg = e->Entity->Object->Segments[0];
  seg.Box.Extents[1][0] = 0, seg.Box.Extents[1][1] = 10;
  // Bit 1 of the corner index selects the upper four corners, so the box runs from 0 to 10 before
  // the matrix is applied.
  for (int i = 0; i < 8; ++i) seg.Box.Corners[i][1] = (i & 2) ? 10.0f : 0.0f;
  const struct {
    float y;
    uint8_t water;
  } cases[] = {{0, OM_CROSSING_WATER}, {0.01f, OM_ABOVE_WATER}, {-10, OM_CROSSING_WATER}, {-10.5f, OM_BELOW_WATER}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.y);
    KX_MatrixIdentity(seg.WorldMatrix);
    // Element 13 is the y translation, so the box spans c.y to c.y + 10 against water at 0.
    // Touching counts as crossing: at -10 the top is exactly 0, at -10.5 it is -0.5 and the box is
    // below.
    seg.WorldMatrix[13] = c.y;
    // Both bits start set, so a class left over from an earlier position has to be cleared as
    // well.
    e->Flags2 |= OM_ABOVE_WATER | OM_BELOW_WATER;
    OM_ClassifyWater(e);
    EXPECT_EQ(e->Flags2 & (OM_ABOVE_WATER | OM_BELOW_WATER | OM_CROSSING_WATER), c.water);
  }
  OM_Entity bare{};
  OM_ClassifyWater(&bare);
  EXPECT_EQ(bare.Flags2, OM_CROSSING_WATER);
}

TEST_F(Frame, HighlightChangesTheFogOnlyOnAChange) {
  Terrain_Globals.SelectionHighlight = -5;
  OM_SetSelectionHighlight(1);
  EXPECT_EQ(Terrain_Globals.SelectionHighlight, 1);
  EXPECT_EQ(KX_Settings.FogEnabled, 1);
  // Fog is switched off behind the highlight's back; a repeated request that did any work would
  // switch it on again.
  KX_SetFogState(0);
  OM_SetSelectionHighlight(1);
  EXPECT_EQ(KX_Settings.FogEnabled, 0);  // the second request changed nothing
  OM_SetSelectionHighlight(0);
  EXPECT_EQ(KX_Settings.FogEnabled, 0);  // no level fog
}

}  // namespace
