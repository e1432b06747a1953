// The module's start and close, and the entities that place a level.
#include "bsp_fixture.h"
#include "engine_blocks.h"

namespace {

// Checks the life cycle of the global record KXBSP_Globals and the calls that place an entity. A
// start sizes the visible face list and the batches and empties the shader table, a close releases
// what the start and the table hold, and the first use of the table starts the module when nothing
// else has. The record is shared by the tests, so one of them first asserts that it begins closed.
class BspModule : public BspTest {};

TEST_F(BspModule, StartingSetsTheDocumentedState) {
  KXBSP_GlobalsRecord& b = KXBSP_Globals;
  // Set to a wrong value first, so that the zero expected below can only come from the start.
  b.SkySwitch = 1;
  KXBSP_InitEngine(100, 10);
  EXPECT_EQ(KX_GetBSPGlobals(), &b);
  EXPECT_NE(b.VisibleFaces, nullptr);
  EXPECT_EQ(b.VisibleCapacity, 100);
  // A batch always holds a whole batch of vertices' indices.
  EXPECT_EQ(b.BatchCapacity, 4000);
  EXPECT_EQ(b.SkySwitch, 0);
  EXPECT_EQ(b.NumShaders, 0);
  EXPECT_FLOAT_EQ(b.CameraPushMargin, 12.0f);
  EXPECT_FLOAT_EQ(b.RootBoxMargin, 12.0f);
  for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(b.GatherLow[k], -10.0f);
  EXPECT_FLOAT_EQ(b.GatherHigh[0], 10.0f);
  EXPECT_FLOAT_EQ(b.GatherHigh[1], 10.0f);
  EXPECT_FLOAT_EQ(b.GatherHigh[2], 40.0f);
  // A request above the minimum is kept as given, where the 10 above was raised to 4000. Zero
  // visible faces is accepted.
  KXBSP_InitEngine(0, 5000);
  EXPECT_EQ(b.BatchCapacity, 5000);
  EXPECT_EQ(b.VisibleCapacity, 0);
}

TEST_F(BspModule, StartingAgainAndClosingReleaseTheShaders) {
  kxtest::EngineBlocks blocks;
  KXBSP_InitEngine(10, 0);
  // Counted after the start, so the module's own blocks are included; a restart with the same
  // sizes must come back to this number.
  const int32_t started = blocks.Added();
  ASSERT_TRUE(KXBSP_SetShaderEntry(0, "a", "a.shader", KXBSP_NewShaderRecord()));
  ASSERT_TRUE(KXBSP_SetShaderEntry(1, "b", "b.shader", nullptr));
  // The entries are released.
  KXBSP_InitEngine(10, 0);
  EXPECT_EQ(blocks.Added(), started);
  EXPECT_EQ(KXBSP_Globals.NumShaders, 0);
  EXPECT_EQ(KXBSP_Globals.Shaders[0].Name, nullptr);
  EXPECT_EQ(KXBSP_FirstShaderNamed("a"), -1);
  ASSERT_TRUE(KXBSP_SetShaderEntry(0, "c", "c.shader", KXBSP_NewShaderRecord()));
  KXBSP_CloseEngine();
  EXPECT_EQ(KXBSP_Globals.VisibleFaces, nullptr);
  EXPECT_EQ(KXBSP_Globals.NumShaders, 0);
  EXPECT_EQ(KXBSP_Globals.Shaders[0].Record, nullptr);
  // A second close must neither fail nor release a block twice.
  KXBSP_CloseEngine();
  EXPECT_EQ(blocks.Added(), 0);
}

TEST_F(BspModule, TheFirstUseOfTheTableStartsTheModule) {
  ASSERT_EQ(KXBSP_Globals.VisibleFaces, nullptr);
  EXPECT_EQ(KXBSP_FindShader("x"), KXBSP_SHADER_NOT_FOUND);
  EXPECT_NE(KXBSP_Globals.VisibleFaces, nullptr);
  EXPECT_EQ(KXBSP_Globals.VisibleCapacity, KXBSP_DEFAULT_VISIBLE_FACES);
  EXPECT_EQ(KXBSP_Globals.BatchCapacity, KXBSP_MIN_BATCH_INDICES);
  // A start of the program's own stays as it made it.
  KXBSP_CloseEngine();
  KXBSP_InitEngine(7, 0);
  KXBSP_ReadShaders("none.dat");
  EXPECT_EQ(KXBSP_Globals.VisibleCapacity, 7);
}

TEST_F(BspModule, EntitiesPlaceALevel) {
  KXBSP_Level level{};
  KXBSP_Entity* e = KXBSP_CreateEntity(&level);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Level, &level);
  EXPECT_FLOAT_EQ(e->Scale, 1.0f);
  for (int k = 0; k < 3; ++k) {
    EXPECT_FLOAT_EQ(e->Position[k], 0.0f);
    EXPECT_FLOAT_EQ(e->Angles[k], 0.0f);
  }
  KXBSP_PositionEntity(e, 1, 2, 3);
  KXBSP_MoveEntity(e, 1, 1, 1);
  KXBSP_RotateEntityAbs(e, 10, 20, 30);
  KXBSP_RotateEntity(e, 5, 5, 5);
  KXBSP_ScaleEntityAbs(e, 2.5f);
  // Absolute calls set and relative ones add: 1 + 1 = 2, 3 + 1 = 4, and for the angle 20 + 5 = 25.
  EXPECT_FLOAT_EQ(e->Position[0], 2.0f);
  EXPECT_FLOAT_EQ(e->Position[2], 4.0f);
  EXPECT_FLOAT_EQ(e->Angles[1], 25.0f);
  EXPECT_FLOAT_EQ(e->Scale, 2.5f);
  KXBSP_FreeEntity(e);
  KXBSP_FreeEntity(nullptr);
  KXBSP_PositionEntity(nullptr, 1, 2, 3);
}

}  // namespace
