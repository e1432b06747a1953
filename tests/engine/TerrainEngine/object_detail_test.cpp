/*
 * Tests the pool of vegetation entities that is kept in a square around the camera. Initialisation
 * reads the vegetation map and makes the records, the update moves entities that have left the
 * square by whole squares and dresses them by the map pixel they land on, and drawing fades them
 * with distance. The tests steer all this through LevelInfo, so the layers, fade distances and
 * count are set before OM_InitialiazeDetailEntities. Most then place an entity by hand, run one
 * update and read its record. The last test checks that freeing a level takes the pool with it.
 */
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

#include "KX_Entity.h"
#include "KX_Frame.h"
#include "KX_Material.h"
#include "OM_DetailInternal.h"
#include "TW_Level.h"
#include "datawriters/DataFile.h"
#include "datawriters/TgaFile.h"
#include "levelmake/VegetationMap.h"
#include "object_fixture.h"
#include "package_fixture.h"

namespace {

namespace fs = std::filesystem;

// With cells of 100 units a position gives its map row at sight: x = 350 is row 3. The whole field
// is 1600 units wide.
constexpr int32_t kCells = 16;
constexpr int32_t kCell = 100;
constexpr uint8_t kGround = 40;  // flat ground height
constexpr uint32_t kGrass = 0xFF00FF00, kSand = 0xFFFFFF00, kBare = 0xFF000000;

// A flat 16 x 16 terrain of 100-unit cells, the camera at the origin, and
// vegetation types "grass" (material 3) and "reed" (material 5).
class Detail : public ObjectTest {
 protected:
  // LevelInfo is global, so it is reset here to drop the layers and counts of an earlier test;
  // NoWrap has to follow the reset. Eight materials make the indices 3 and 5 of the two meshes
  // valid.
  void SetUp() override {
    ObjectTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(StartWithMode());
    KX_AllocMaterials(8);
    MakeTerrain(kCells, kCells, kCell);
    ASSERT_NO_FATAL_FAILURE(FlatGround(kGround));
    Look({0, 500, 0}, {0, 0, 100});
    EngineCamera = camera_;
    LevelInfo = TW_LevelInfoRecord{};
    LevelInfo.NoWrap = 1;
    AddType("grass", MeshOf(3));
    AddType("reed", MeshOf(5));
  }

  // The pool goes first, because its entities show meshes of the object types that belong to the
  // base fixture's scene.
  void TearDown() override {
    OM_FreeDetailEntities();
    KX_DeleteAllMaterials();
    ObjectTest::TearDown();
  }

  // The material number serves as a label: a record that took this mesh reports it, which tells
  // grass (3) from reed (5).
  static KX_Object* MeshOf(uint16_t material) {
    KX_Object* mesh = Mesh(10.0f);
    mesh->Segments[0].Faces[0].Material = material;
    return mesh;
  }

  // Sets the layer count to i + 1, so layers are filled in ascending order, and calling it for
  // layer 0 again drops the later ones. The water flags are left alone; the caller sets them
  // through the returned reference.
  static TW_VegetationLayer& Layer(int i, uint32_t argb, std::initializer_list<const char*> names) {
    TW_VegetationLayer& layer = LevelInfo.VegetationLayers[i];
    layer.ColorKey = levelmake::VegetationKey(argb);
    layer.NameCount = int32_t(names.size());
    int n = 0;
    for (const char* name : names) std::snprintf(layer.Entries[n++].Name, 32, "%s", name);
    LevelInfo.VegetationLayerCount = uint32_t(i + 1);
    return layer;
  }

  // The map: grass everywhere, sand in the cells whose row (x) is 3.
  static void WriteMap(int width = kCells, int height = kCells) {
    kxdata::Canvas map(width, height, kGrass);
    map.Fill(0, 3, width, 1, kSand);
    ASSERT_TRUE(kxdata::WriteTga("vegmap.tga", map));
  }

  // Both helpers look into the live pool, so what they return is stale after the next
  // initialisation or free. At also needs a record that has an entity.
  static OM_DetailEntity& Record(int i) { return OM_DetailPool().Records[i]; }
  static float* At(int i) { return Record(i).Entity->Transform.Position; }
};

TEST_F(Detail, EntitiesJumpByWholeSquaresOnlyOnceOutside) {
  ASSERT_NO_FATAL_FAILURE(WriteMap());
  Layer(0, kGrass, {"grass"});
  LevelInfo.FadeEnd = 500.0f;  // R = 500, D = 1000
  LevelInfo.DetailCount = 1;
  OM_InitialiazeDetailEntities();
  ASSERT_EQ(OM_DetailPool().Count, 1);
  struct Case {
    float dx, after;
  } cases[] = {{-600, 400}, {-1600, 400}, {500, 500}, {-500, -500}, {600, -400}, {1600, -400}};
  // An entity exactly on the edge, at 500 or -500, stays. At -1600 one square of 1000 only reaches
  // -600, still outside, so it takes two and ends at 400.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dx);
    KX_PositionEntity(Record(0).Entity, c.dx, 0, 50);
    OM_UpdateDetailEntities();
    EXPECT_EQ(At(0)[0], c.after);
    EXPECT_EQ(At(0)[2], 50.0f);
  }
}

TEST_F(Detail, ANewPoolStartsFarAwayAndSpreadsOverTheSquareAtTheFirstUpdate) {
  ASSERT_NO_FATAL_FAILURE(WriteMap());
  Layer(0, kGrass, {"grass"});
  LevelInfo.FadeEnd = 300.0f;
  LevelInfo.DetailCount = 40;
  OM_InitialiazeDetailEntities();
  ASSERT_EQ(OM_DetailPool().Count, 40);
  // The pool starts within R = 300 of x = 9999999. Floats of that size are whole units apart, so
  // the bound leaves one unit more for rounding.
  for (int i = 0; i < 40; ++i) EXPECT_GT(At(i)[0], 9999999.0f - 301.0f);
  OM_UpdateDetailEntities();
  // Whole squares of 600 bring each within one square of the camera.
  for (int i = 0; i < 40; ++i) {
    SCOPED_TRACE(i);
    EXPECT_LE(std::fabs(At(i)[0]), 600.0f);
    EXPECT_LE(std::fabs(At(i)[2]), 600.0f);
    // Sand begins at x = 300, the very edge of the square, so the single grass layer is enough to
    // dress the entities.
    EXPECT_EQ(Record(i).Visible, 1);
    EXPECT_EQ(At(i)[1], float(kGround));  // placed on the ground
  }
}

// Where an entity lands decides its layer: the map pixel at row x / cell,
// column z / cell (wrapped into the map), then the layer's water flags.
TEST_F(Detail, TheMapPixelAndTheWaterFlagsDressTheEntity) {
  ASSERT_NO_FATAL_FAILURE(WriteMap());
  // The ground is at 40, so water at 10 leaves it dry and water at 100 covers it. Water at exactly
  // 40 does not count as covering, which hides a below-water layer. The material of a hidden case
  // is not compared.
  struct Case {
    const char* what;
    float x, z;
    float water;
    uint8_t above, below;
    int visible;
    int32_t material;
  } cases[] = {
      {"grass cell", 150, 50, 0, 0, 0, 1, 3},
      {"sand row (x / cell = 3)", 350, 50, 0, 0, 0, 1, 5},
      {"negative x: row -2 wraps to 14 (grass)", -250, 50, 0, 0, 0, 1, 3},
      {"above-water layer on dry ground", 150, 50, 10, 1, 0, 1, 3},
      {"above-water layer under water", 150, 50, 100, 1, 0, 0, 0},
      {"below-water layer under water", 150, 50, 100, 0, 1, 1, 3},
      {"below-water layer at the water height", 150, 50, float(kGround), 0, 1, 0, 0},
      {"both flags never show", 150, 50, 10, 1, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OM_FreeDetailEntities();
    TW_VegetationLayer& grass = Layer(0, kGrass, {"grass"});
    grass.AboveWaterOnly = c.above;
    grass.BelowWaterOnly = c.below;
    Layer(1, kSand, {"reed"});
    LevelInfo.WaterHeight = c.water;
    // R = 1000 makes the square 2000 wide: an entity put at 150 - 2000 = -1850 is outside and
    // jumps once, to 150.
    LevelInfo.FadeEnd = 1000.0f;
    LevelInfo.DetailCount = 1;
    OM_InitialiazeDetailEntities();
    ASSERT_EQ(OM_DetailPool().Count, 1);
    // From one square beyond, the entity jumps onto the spot.
    KX_PositionEntity(Record(0).Entity, c.x < 0 ? c.x + 2000.0f : c.x - 2000.0f, 0, c.z);
    OM_UpdateDetailEntities();
    ASSERT_EQ(At(0)[0], c.x);
    EXPECT_EQ(Record(0).Visible, c.visible);
    if (c.visible) {
      EXPECT_EQ(Record(0).Material, c.material);
      EXPECT_EQ(At(0)[1], float(kGround));
    }
  }
}

TEST_F(Detail, SpotsWithoutAMatchingLayerOrMeshStayHidden) {
  kxdata::Canvas map(kCells, kCells, kBare);
  map.Fill(0, 0, kCells, 1, kSand);  // row 0: a layer of a name no type has
  ASSERT_TRUE(kxdata::WriteTga("vegmap.tga", map));
  // Layer 0 names a type that exists because the pool's entities get their first mesh from it;
  // without one there would be no entity to move.
  Layer(0, kGrass, {"grass"});
  Layer(1, kSand, {"nothing"});
  Layer(2, kBare, {});  // a layer without entries in use
  LevelInfo.FadeEnd = 1000.0f;
  LevelInfo.DetailCount = 1;
  OM_InitialiazeDetailEntities();
  ASSERT_EQ(OM_DetailPool().Count, 1);
  for (float x : {50.0f, 250.0f}) {
    SCOPED_TRACE(x);
    // Visible is set by hand before the jump, so the 0 read afterwards must come from the update.
    // x = 50 lands on the sand of row 0, x = 250 on the bare row 2.
    Record(0).Visible = 1;
    KX_PositionEntity(Record(0).Entity, x - 2000.0f, 0, 50);
    OM_UpdateDetailEntities();
    EXPECT_EQ(Record(0).Visible, 0);
  }
  LevelInfo.VegetationLayerCount = 1;  // only grass: the bare pixel matches no key
  Record(0).Visible = 1;
  KX_PositionEntity(Record(0).Entity, 250.0f - 2000.0f, 0, 50);
  OM_UpdateDetailEntities();
  EXPECT_EQ(Record(0).Visible, 0);
}

TEST_F(Detail, DistantDetailFadesThroughItsMaterial) {
  ASSERT_NO_FATAL_FAILURE(WriteMap());
  Layer(0, kGrass, {"grass"});
  LevelInfo.FadeStart = 1000.0f;
  LevelInfo.FadeEnd = 2000.0f;
  LevelInfo.DetailCount = 1;
  OM_InitialiazeDetailEntities();
  ASSERT_EQ(OM_DetailPool().Count, 1);
  // Visible and Material are set by hand because no update runs here: it would move the entity at
  // 2500, outside R = 2000, to -1500.
  Record(0).Visible = 1;
  Record(0).Material = 3;
  Look({0, float(kGround), 0}, {0, float(kGround), 100});
  // Alpha falls in a line from 255 at the fade start to 0 at the fade end: at 1500 it is 255 *
  // (2000 - 1500) / 1000 = 127.5. Outside that span it is held at 255 or 0. The camera is at
  // ground height, so d is the whole distance.
  struct Case {
    float d, alpha;
  } cases[] = {{800, 255}, {1000, 255}, {1500, 127.5f}, {2500, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.d);
    KX_PositionEntity(Record(0).Entity, 0, float(kGround), c.d);
    KX_NewFrame();
    OM_DrawDetailEntities();
    KX_RenderFrame();
    EXPECT_FLOAT_EQ(KX_Globals.MaterialTable[3].Alpha, c.alpha);
  }
}

TEST_F(Detail, AFadeEndBelowOneIsTakenAsOne) {
  ASSERT_NO_FATAL_FAILURE(WriteMap());
  Layer(0, kGrass, {"grass"});
  LevelInfo.DetailCount = 1;
  // A square of side 0 could bring no entity back, hence the lower limit. The limit is written
  // back to LevelInfo, so each round sets its own value again.
  for (float fadeEnd : {0.0f, 0.5f, -3.0f}) {
    SCOPED_TRACE(fadeEnd);
    LevelInfo.FadeEnd = fadeEnd;
    OM_InitialiazeDetailEntities();
    ASSERT_EQ(OM_DetailPool().Count, 1);
    KX_PositionEntity(Record(0).Entity, -5.5f, 0, 0.5f);
    OM_UpdateDetailEntities();  // R = 1, D = 2: -5.5 jumps by 6
    EXPECT_EQ(LevelInfo.FadeEnd, 1.0f);
    EXPECT_FLOAT_EQ(At(0)[0], 0.5f);
  }
}

TEST_F(Detail, WithoutMapTerrainOrCountThereIsNothingToUpdateOrDraw) {
  Layer(0, kGrass, {"grass"});
  LevelInfo.DetailCount = 4;
  OM_InitialiazeDetailEntities();  // no vegmap.tga
  EXPECT_EQ(OM_DetailPool().Records, nullptr);
  EXPECT_STREQ(LevelInfo.VegetationMap, "vegmap.tga");

  ASSERT_NO_FATAL_FAILURE(WriteMap());
  LevelInfo.DetailCount = 0;
  OM_InitialiazeDetailEntities();
  EXPECT_EQ(OM_DetailPool().Count, 0);
  EXPECT_EQ(OM_DetailPool().Records, nullptr);
  // With no records both calls simply have to return.
  OM_UpdateDetailEntities();
  OM_DrawDetailEntities();

  // Layer 0 without a mesh in its first entry: records without entities.
  Layer(0, kGrass, {"nothing"});
  LevelInfo.DetailCount = 3;
  OM_InitialiazeDetailEntities();
  ASSERT_EQ(OM_DetailPool().Count, 3);
  // The records exist but their entities are null, so the update and the draw below have to pass
  // over each one.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Record(i).Entity, nullptr);
  OM_UpdateDetailEntities();
  OM_DrawDetailEntities();
}

// The pool is the detail of the square around the camera, every entity of
// it moved each frame: a count from the file above the largest pool makes
// none (logged), where 200,000 once held the load for a minute and 500,000
// ran out of memory. The largest pool itself is made whole.
TEST_F(Detail, APoolLargerThanTheLargestIsRefusedWithALogLine) {
  // The refusal is only seen through its log line, so logging is turned on before the first
  // initialisation.
  KX_Settings.LogEnabled = 1;
  ASSERT_NO_FATAL_FAILURE(WriteMap());
  Layer(0, kGrass, {"grass"});
  LevelInfo.FadeEnd = 500.0f;
  for (int32_t count : {OM_MAX_DETAIL_ENTITIES + 1, 200000, 500000, std::numeric_limits<int32_t>::max()}) {
    SCOPED_TRACE(count);
    LevelInfo.DetailCount = count;
    OM_InitialiazeDetailEntities();
    EXPECT_EQ(OM_DetailPool().Records, nullptr);
    EXPECT_EQ(OM_DetailPool().Count, 0);
    // The text spells out 4096, so changing OM_MAX_DETAIL_ENTITIES means changing it here too.
    EXPECT_TRUE(LogHas("A vegetation pool of " + std::to_string(count) + " entities is more than the 4096"));
    OM_UpdateDetailEntities();
    OM_DrawDetailEntities();
  }
  LevelInfo.DetailCount = OM_MAX_DETAIL_ENTITIES;
  OM_InitialiazeDetailEntities();
  // The limit itself is still allowed; the first count refused is one more.
  ASSERT_EQ(OM_DetailPool().Count, OM_MAX_DETAIL_ENTITIES);
  for (int32_t i = 0; i < OM_MAX_DETAIL_ENTITIES; ++i) ASSERT_NE(Record(i).Entity, nullptr) << i;
}

TEST_F(Detail, AMapOfAnotherSizeThanTheHeightmapIsFatal) {
  // The map is 17 x 16 against a terrain of 16 x 16. The recorded error returns to the caller, so
  // the pool must also be left empty.
  ASSERT_NO_FATAL_FAILURE(WriteMap(kCells + 1, kCells));
  Layer(0, kGrass, {"grass"});
  LevelInfo.DetailCount = 2;
  OM_InitialiazeDetailEntities();
  EXPECT_TRUE(HasFatal("Vegetation map doesn't match heightmap dimensions"));
  EXPECT_EQ(OM_DetailPool().Records, nullptr);
}

TEST_F(Detail, AMaplessLevelAfterAMappedOneShowsNone) {
  ASSERT_NO_FATAL_FAILURE(WriteMap());
  Layer(0, kGrass, {"grass"});
  LevelInfo.DetailCount = 2;
  OM_InitialiazeDetailEntities();
  ASSERT_EQ(OM_DetailPool().Count, 2);
  fs::remove("vegmap.tga");
  // Nothing frees the pool between the two calls, so initialisation itself has to drop the old
  // records and map even when it finds no new map.
  OM_InitialiazeDetailEntities();
  EXPECT_EQ(OM_DetailPool().Records, nullptr);
  EXPECT_EQ(OM_DetailPool().Map, nullptr);
}

// The pool's entities show the level's meshes, so the level takes the pool
// with it.
using DetailWithLevel = PackageTest;

TEST_F(DetailWithLevel, FreeingTheLevelFreesThePool) {
  LevelInfo = TW_LevelInfoRecord{};
  OM_Object* type = OM_AppendObject(&Terrain_Globals.Objects);
  std::snprintf(type->Name, sizeof type->Name, "grass");
  type->LODMeshes[0] = SceneTest::BuildObject({{{{-5, 0, -5}, {5, 0, -5}, {0, 5, 5}}, {{0, 1, 2}}}});
  KX_Terrain* terrain = static_cast<KX_Terrain*>(KX_malloc(sizeof(KX_Terrain)));
  // Zeroing leaves the terrain's other fields empty, so freeing the level finds nothing more to
  // release through it.
  std::memset(terrain, 0, sizeof *terrain);
  terrain->Width = terrain->Height = 4;
  terrain->CellSize = 10;
  Terrain_Globals.Terrain = terrain;
  // The map has to be 4 x 4 like the terrain, or initialisation ends in the fatal size error.
  ASSERT_TRUE(kxdata::WriteTga("vegmap.tga", kxdata::Canvas(4, 4, kGrass)));
  LevelInfo.VegetationLayerCount = 1;
  // No colour key or fade end is set: the test makes the pool but never updates it, and layers are
  // matched to pixels only when an entity lands.
  LevelInfo.VegetationLayers[0].NameCount = 1;
  std::snprintf(LevelInfo.VegetationLayers[0].Entries[0].Name, 32, "grass");
  LevelInfo.DetailCount = 3;
  OM_InitialiazeDetailEntities();
  ASSERT_EQ(OM_DetailPool().Count, 3);
  TW_FreeLevel();
  EXPECT_EQ(OM_DetailPool().Records, nullptr);
  EXPECT_EQ(OM_DetailPool().Map, nullptr);
  EXPECT_EQ(Terrain_Globals.Terrain, nullptr);
}

}  // namespace
