/*
 * Tests the pointers that mark the cells of the edit rectangle on a terrain: loading their model,
 * working out the cells and drawing. The fixture starts a display mode and records fatal errors,
 * and a test that loads the model first decides what pointer.kxo holds. The rectangle comes in
 * through the globals EditX0 to EditY1 and EditRectangleValid, so they are set before cells are
 * asked for or pointers drawn.
 */
#include <fstream>

#include "KX_Entity.h"
#include "KX_Frame.h"
#include "KX_Init.h"
#include "KX_KXO.h"
#include "KX_Log.h"
#include "KX_Material.h"
#include "TW_LightPointersInternal.h"
#include "fatal_record.h"
#include "object_fixture.h"

namespace {

using kxtest::Fatals;

// The pointer model read from the test's own folder, fatal errors recorded.
class LightPointers : public ObjectTest {
 protected:
  // The recording handler lets a failed load return to the test, and the list is cleared last so
  // that the error counts start from zero.
  void SetUp() override {
    ObjectTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(StartWithMode());
    KX_InitPath(nullptr);
    KX_RegisterErrorHandler(kxtest::RecordFatal);
    Fatals().clear();
  }
  // This also runs after a test that loaded no pointers or freed them itself, so the free has to
  // accept having nothing left to do.
  void TearDown() override {
    TW_FreeLightPointers();
    ObjectTest::TearDown();
  }
  // The mesh is freed once saved, so a later load has to take the model from the file. A failed
  // ASSERT leaves only this function, hence the ASSERT_NO_FATAL_FAILURE around the call.
  static void SavePointer() {
    KX_Object* model = Mesh(5);
    ASSERT_EQ(KX_SaveKXO("pointer.kxo", model, 0), 1);
    KX_FreeObject(model);
  }
};

TEST_F(LightPointers, AMissingOrBrokenModelIsFatal) {
  TW_LoadLightPointers();
  ASSERT_EQ(Fatals().size(), 1u);
  EXPECT_EQ(Fatals()[0].message, "Cannot find pointer.kxo");
  EXPECT_EQ(TW_GetLightPointerEntity(), nullptr);
  std::ofstream("pointer.kxo", std::ios::binary) << "not a model at all";
  TW_LoadLightPointers();
  ASSERT_EQ(Fatals().size(), 2u);
  EXPECT_EQ(Fatals()[1].message, "Cannot find pointer.kxo");
  EXPECT_EQ(TW_GetLightPointerEntity(), nullptr);
  TW_DrawLightPointers();  // nothing to draw with
}

TEST_F(LightPointers, TheRectangleCoversItsCellsAndWrapsAcrossTheEdgeWhenWide) {
  MakeTerrain(256, 256, 64);
  // Ends past 255 keep each range ascending: column 259 is column 259 - 256 = 3. Rows 255 and 2
  // likewise become 255 to 258.
  const struct {
    int32_t x0, x1, y0, y1;
    int32_t c0, c1, r0, r1;
  } cases[] = {
      {10, 12, 12, 10, 10, 12, 10, 12},      // nine cells, given in either order
      {250, 3, 5, 5, 250, 259, 5, 5},        // 256 - 250 + 3 = 9 < 52: the last four across the edge
      {3, 250, 5, 5, 250, 259, 5, 5},
      {0, 52, 255, 2, 0, 52, 255, 258},      // 52 apart is not wide
  };
  for (const auto& c : cases) {
    EditX0 = c.x0, EditX1 = c.x1, EditY0 = c.y0, EditY1 = c.y1;
    int32_t c0, c1, r0, r1;
    TW_GetLightPointerCells(terrain_, &c0, &c1, &r0, &r1);
    EXPECT_EQ(c0, c.c0) << c.x0 << " " << c.x1;
    EXPECT_EQ(c1, c.c1) << c.x0 << " " << c.x1;
    EXPECT_EQ(r0, c.r0) << c.y0 << " " << c.y1;
    EXPECT_EQ(r1, c.r1) << c.y0 << " " << c.y1;
  }
}

TEST_F(LightPointers, PointersStandFiftyAboveTheGroundOnlyWhileTheRectangleIsValid) {
  ASSERT_NO_FATAL_FAILURE(SavePointer());
  TW_LoadLightPointers();
  EXPECT_TRUE(Fatals().empty());
  KX_Entity* pointer = TW_GetLightPointerEntity();
  ASSERT_NE(pointer, nullptr);
  EXPECT_STREQ(pointer->Name, "pointer");
  EXPECT_EQ(TW_GetLightPointerMaterial(), KX_FindMaterial("lightpointer"));
  MakeTerrain(32, 32, 64);
  ASSERT_NO_FATAL_FAILURE(FlatGround(20));
  Look({700, 300, 700}, {768, 0, 768});
  EditX0 = 10, EditX1 = 12, EditY0 = 12, EditY1 = 10;

  // The -1 is a marker that drawing would overwrite. The valid pass gives 20 + 50 = 70, and one
  // entity is moved from cell to cell, so it keeps the last position.
  KX_PositionEntity(pointer, -1, -1, -1);
  EditRectangleValid = 0;
  KX_NewFrame();
  TW_DrawLightPointers();
  KX_RenderFrame();
  EXPECT_EQ(pointer->Transform.Position[1], -1.0f) << "nothing is drawn";

  EditRectangleValid = 1;
  KX_NewFrame();
  TW_DrawLightPointers();
  KX_RenderFrame();
  // The last pointer stands on the last cell of the last row.
  EXPECT_FLOAT_EQ(pointer->Transform.Position[0], 12 * 64.0f);
  EXPECT_FLOAT_EQ(pointer->Transform.Position[1], 70.0f);
  EXPECT_FLOAT_EQ(pointer->Transform.Position[2], 12 * 64.0f);
  TW_FreeLightPointers();
  EXPECT_EQ(TW_GetLightPointerEntity(), nullptr);
}

}  // namespace
