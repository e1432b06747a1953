#include <algorithm>
#include <cstring>

#include "BspLevelBuilder.h"
#include "KXBSP.h"
#include "KXBSP_Internal.h"
#include "KX_Frame.h"
#include "KX_Material.h"
#include "KX_Texture.h"
#include "KX_TnL.h"
#include "TW_Level.h"
#include "TW_TerrainShadows.h"
#include "fatal_record.h"
#include "object_fixture.h"

namespace {

constexpr uint16_t kWhite = 0xFFFF, kHalfWhite = 0x7BEF;
constexpr int kTile = 128;

// 16 x 16 tiles of 128 16-bit pixels, clean copies all white, working copies
// as given, on a flat 64 x 64 terrain of 32-unit cells: one world unit is one
// terrain-image pixel (s = 2048 / 64 / 32).
class TerrainShadow : public ObjectTest {
 protected:
  void SetUp() override {
    ObjectTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(StartWithMode());
    KX_AllocMaterials(8);
    KX_AllocTextures(300);
    LevelInfo = TW_LevelInfoRecord{};
    LevelInfo.NoWrap = 1;
    MakeTerrain(64, 64, 32);
    ASSERT_NO_FATAL_FAILURE(FlatGround(10));
    Look({1000, 500, 1000}, {1000, 0, 1100});
    TW_GlobalsRecord& g = Terrain_Globals;
    g.LightPosition[0] = 32000, g.LightPosition[1] = 27000, g.LightPosition[2] = 20000;
    g.Outdoors = 1;
    ASSERT_NO_FATAL_FAILURE(MakeTiles(TW_MAX_TILES));
  }

  void TearDown() override {
    for (TW_ShadowTile& tile : Terrain_Globals.Tiles) {
      if (tile.Locked) ADD_FAILURE() << "a tile was left locked";
      if (tile.Clean) KX_free(tile.Clean);
      if (tile.Working) KX_free(tile.Working);
      tile = TW_ShadowTile{};
    }
    KX_DeleteAllTextures();
    KX_DeleteAllMaterials();
    ObjectTest::TearDown();
  }

  void MakeTiles(int count) {
    TW_GlobalsRecord& g = Terrain_Globals;
    KX_SetTextureFormat(0);
    std::vector<uint8_t> pixels(size_t(kTile) * kTile * 4, 0xFF);  // white, as the clean copies
    for (int t = 0; t < count; ++t) {
      char name[16];
      std::snprintf(name, sizeof name, "tile%d", t);
      auto* block = static_cast<uint8_t*>(KX_malloc(uint32_t(pixels.size())));
      std::memcpy(block, pixels.data(), pixels.size());
      TW_ShadowTile& tile = g.Tiles[t];
      tile.Texture = KX_AddTexture32(name, block, kTile, kTile);
      ASSERT_GE(tile.Texture, 0);
      tile.Clean = static_cast<uint16_t*>(KX_malloc(kTile * kTile * 2));
      tile.Working = static_cast<uint16_t*>(KX_malloc(kTile * kTile * 2));
      std::fill(tile.Clean, tile.Clean + kTile * kTile, kWhite);
      std::fill(tile.Working, tile.Working + kTile * kTile, kWhite);
    }
    g.TileCount = count;
    g.TileSize = kTile;
    InitializeShadows();
  }

  // A pixel of tile t's texture as it stands.
  static uint16_t Pixel(int t, int x, int y) {
    auto* texture = static_cast<IDirect3DTexture8*>(KX_Globals.Textures[Terrain_Globals.Tiles[t].Texture].DeviceTexture);
    D3DLOCKED_RECT r{};
    if (FAILED(texture->LockRect(0, &r, nullptr, D3DLOCK_READONLY))) return 0xDEAD;
    const uint16_t p = static_cast<const uint16_t*>(r.pBits)[y * (r.Pitch / 2) + x];
    texture->UnlockRect(0);
    return p;
  }

  // The terrain-image pixel (row, column).
  static uint16_t At(int row, int column) {
    return Pixel((row / kTile) * 16 + column / kTile, column % kTile, row % kTile);
  }

  // Rows and columns of the halved pixels of the whole image, as a box.
  struct Box {
    int top = 1 << 30, left = 1 << 30, bottom = -1, right = -1;
    int count = 0;
  };
  static Box Shadowed() {
    Box b;
    for (int t = 0; t < TW_MAX_TILES; ++t) {
      auto* texture =
          static_cast<IDirect3DTexture8*>(KX_Globals.Textures[Terrain_Globals.Tiles[t].Texture].DeviceTexture);
      D3DLOCKED_RECT r{};
      if (FAILED(texture->LockRect(0, &r, nullptr, D3DLOCK_READONLY))) continue;
      for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x)
          if (static_cast<const uint16_t*>(r.pBits)[y * (r.Pitch / 2) + x] == kHalfWhite) {
            const int row = (t / 16) * kTile + y, column = (t % 16) * kTile + x;
            b.top = std::min(b.top, row), b.bottom = std::max(b.bottom, row);
            b.left = std::min(b.left, column), b.right = std::max(b.right, column);
            ++b.count;
          }
      texture->UnlockRect(0);
    }
    return b;
  }

  static KX_TransformedVertex V(float row, float column) {
    KX_TransformedVertex v{};
    v.ViewX = row;
    v.ViewZ = column;
    return v;
  }

  // A flat square of side 2 x half on y = 0 in the mesh's own axes.
  static KX_Object* Square(float half) {
    KX_Object* o = SceneTest::BuildObject(
        {{{{-half, 0, -half}, {half, 0, -half}, {half, 0, half}, {-half, 0, half}}, {{0, 1, 2}, {0, 2, 3}}}});
    KX_ObjectCalcBoundingBox(o);
    return o;
  }
};

TEST_F(TerrainShadow, SpansHalveTheCleanPixelsAndWrapAcrossTiles) {
  EXPECT_EQ(Terrain_Globals.HalvingMask, 0xF7DE);
  Terrain_Globals.Tiles[0].Clean[10 * kTile + 10] = 0x0821;
  Terrain_Globals.LockSource = 0;
  TW_ShadowSpan(2040, 2050, 5);
  TW_ShadowSpan(0, 129, -1);
  TW_ShadowSpan(10, 10, 10);
  TW_ShadowSpan(7, 6, 20);  // empty
  TW_UnlockShadowTiles();
  struct Case {
    const char* what;
    int tile, x, y;
    uint16_t expected;
  } cases[] = {
      {"2040 on row 5", 15, 120, 5, kHalfWhite}, {"2047", 15, 127, 5, kHalfWhite},
      {"2048 wraps to 0", 0, 0, 5, kHalfWhite},  {"2050 is 2", 0, 2, 5, kHalfWhite},
      {"2051 untouched", 0, 3, 5, kWhite},        {"2039 untouched", 15, 119, 5, kWhite},
      {"y -1 is row 2047", 240, 0, 127, kHalfWhite}, {"on into tile 241", 241, 1, 127, kHalfWhite},
      {"past the span's end", 241, 2, 127, kWhite}, {"0x0821 halves to 0", 0, 10, 10, 0x0000},
      {"an empty span draws nothing", 0, 6, 20, kWhite},
  };
  for (const Case& c : cases) EXPECT_EQ(Pixel(c.tile, c.x, c.y), c.expected) << c.what;
}

TEST_F(TerrainShadow, TrianglesFillBetweenTheirEdgesAndFlatOnesNothing) {
  const KX_TransformedVertex a = V(10, 10), b = V(40, 10), c = V(40, 40);
  TW_ShadowTriangle(&a, &b, &c);
  const KX_TransformedVertex d = V(100, 100), e = V(100, 200), f = V(100.5f, 300);  // one row
  TW_ShadowTriangle(&d, &e, &f);
  TW_UnlockShadowTiles();
  EXPECT_EQ(At(35, 12), kHalfWhite);
  EXPECT_EQ(At(20, 14), kHalfWhite);
  EXPECT_EQ(At(14, 30), kWhite);  // beyond the long edge
  EXPECT_EQ(At(45, 20), kWhite);  // below the last row
  EXPECT_EQ(At(100, 150), kWhite);
  const Box box = Shadowed();
  EXPECT_EQ(box.top, 10);
  EXPECT_EQ(box.bottom, 39);  // the bottom row is not drawn
  EXPECT_LE(box.right, 40);
}

// A caster texture's see-through texels (0) cut holes into its shadow, for
// the 16-bit one-alpha-bit kind and the 32-bit kind alike.
TEST_F(TerrainShadow, SeeThroughTexelsCutHolesWhateverTheTexelWidth) {
  for (int kind : {1, 16}) {
    SCOPED_TRACE(kind);
    KX_SetTextureFormat(kind);
    auto* texels = static_cast<uint8_t*>(KX_malloc(2 * 2 * 4));
    // Left column clear, right column opaque white.
    const uint8_t rgba[4][4] = {{0, 0, 0, 0}, {255, 255, 255, 255}, {0, 0, 0, 0}, {255, 255, 255, 255}};
    std::memcpy(texels, rgba, sizeof rgba);
    char name[16];
    std::snprintf(name, sizeof name, "caster%d", kind);
    const int32_t t = KX_AddTexture32(name, texels, 2, 2);
    ASSERT_GE(t, 0);
    EXPECT_EQ(KX_Globals.Textures[t].Format, kind);
    IDirect3DSurface8* top = nullptr;
    ASSERT_EQ(static_cast<IDirect3DTexture8*>(KX_Globals.Textures[t].DeviceTexture)->GetSurfaceLevel(0, &top), D3D_OK);
    // A square, rows and columns 300-364, u across the columns.
    const KX_TransformedVertex p0 = V(300, 300), p1 = V(300, 364), p2 = V(364, 364), p3 = V(364, 300);
    const float u0[3] = {0, 1, 1}, v0[3] = {0, 0, 1}, u1[3] = {0, 1, 0}, v1[3] = {0, 1, 1};
    TW_ShadowTriangleTextured(&p0, &p1, &p2, u0, v0, top);
    TW_ShadowTriangleTextured(&p0, &p2, &p3, u1, v1, top);
    top->Release();
    TW_UnlockShadowTiles();
    for (int row : {310, 332, 355}) {
      SCOPED_TRACE(row);
      EXPECT_EQ(At(row, 310), kWhite);      // u near 0.15: the clear column
      EXPECT_EQ(At(row, 354), kHalfWhite);  // u near 0.85: the opaque one
    }
    // Clean the image again for the next kind.
    Terrain_Globals.LockSource = 0;
    for (int r = 0; r < 2; ++r) TW_LockShadowTile(2 * 16 + 2 + r);
    TW_UnlockShadowTiles();
  }
}

// With the light at (32000, 27000, 20000), a point 27 units up lands 32 s
// rows and 20 s columns before the point on the ground below it (s = 1 here).
TEST_F(TerrainShadow, RaisedCastersLandAlongTheLightOnTheGround) {
  KX_Object* square = Square(8);
  AddType("flat", square);
  KX_Entity* entity = KX_CreateEntity(square, "flat");
  ASSERT_NE(entity, nullptr);
  Box boxes[2];
  const float heights[2] = {10, 10 + 27};  // the ground is at 10
  for (int i = 0; i < 2; ++i) {
    KX_PositionEntity(entity, 1000, heights[i], 1100);
    KX_SetD3DPipeline(0);
    TW_SetShadowProjection();
    TW_CastEntityShadow(entity);
    TW_UnlockShadowTiles();
    KX_MatrixIdentity(KX_Globals.SceneMatrix);
    boxes[i] = Shadowed();
    ASSERT_GT(boxes[i].count, 0);
    Terrain_Globals.LockSource = 0;
    for (int t = 0; t < TW_MAX_TILES; ++t) TW_LockShadowTile(t);
    TW_UnlockShadowTiles();
  }
  EXPECT_EQ(entity->Transform.Position[1], heights[1]);  // put back after casting
  EXPECT_EQ(boxes[0].top - boxes[1].top, 32);
  EXPECT_EQ(boxes[0].left - boxes[1].left, 20);
  EXPECT_EQ(boxes[0].count, boxes[1].count);
  EXPECT_NEAR(boxes[0].top, 1000 - 8, 1);
  EXPECT_NEAR(boxes[0].left, 1100 - 8, 1);
  KX_FreeEntity(entity);
}

// A BSP entity casts the polygons and meshes of its level, its third axis
// up, lowered with the entity onto the ground: a square a unit above the
// level's floor lands about under itself, and 27 units higher 32 rows and
// 20 columns before. Patches and the faces of a sky shader cast nothing (a
// face lying on the ground casts nothing either).
TEST_F(TerrainShadow, BspEntitiesCastTheirPolygonsAndMeshesButNotSkyOrPatches) {
  bspmake::LevelBuilder builder("sh");
  builder.Texture("plain");
  builder.Texture("sky");
  // Level (x, y, up): engine rows run along x, columns along y.
  auto square = [](float x, float y) {
    return std::array<bspmake::Vec3, 4>{{{x - 8, y - 8, 1}, {x + 8, y - 8, 1}, {x + 8, y + 8, 1}, {x - 8, y + 8, 1}}};
  };
  builder.Quad(KXBSP_FACE_MESH, 0, square(1000, 1100));
  builder.Quad(KXBSP_FACE_POLYGON, 0, square(1300, 1100));
  builder.Quad(KXBSP_FACE_POLYGON, 1, square(1500, 1500));
  std::vector<bspmake::Vec3> bent;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) bent.push_back({1700.0f + float(c) * 8, 1700.0f + float(r) * 8, c == 1 ? 9.0f : 1.0f});
  builder.Patch(0, 3, 3, bent);
  KXBSP_Level level = builder.View();
  KXBSP_StartEngineOnce();
  KXBSP_ShaderRecord* sky = KXBSP_NewShaderRecord();
  ASSERT_NE(sky, nullptr);
  sky->Flags = KXBSP_SHADER_SKY;
  ASSERT_TRUE(KXBSP_SetShaderEntry(0, "sky", "sky.shader", sky));
  std::vector<int32_t> shaders = {KXBSP_NO_SHADER, 0};
  level.TextureShaders = shaders.data();
  KXBSP_Entity* entity = KXBSP_CreateEntity(&level);
  ASSERT_NE(entity, nullptr);

  Box boxes[2];
  const float heights[2] = {10, 10 + 27};  // the ground is at 10
  for (int i = 0; i < 2; ++i) {
    KXBSP_PositionEntity(entity, 0, heights[i], 0);
    KX_SetD3DPipeline(0);
    TW_SetShadowProjection();
    TW_CastBSPEntityShadow(entity);
    TW_UnlockShadowTiles();
    KX_MatrixIdentity(KX_Globals.SceneMatrix);
    boxes[i] = Shadowed();
    Terrain_Globals.LockSource = 0;
    for (int t = 0; t < TW_MAX_TILES; ++t) TW_LockShadowTile(t);
    TW_UnlockShadowTiles();
  }
  EXPECT_EQ(entity->Position[1], heights[1]);  // put back after casting
  // The two squares that cast, rows 992-1308 and columns 1092-1108, moved
  // along the light by their unit of height (32 / 27 rows, 20 / 27 columns);
  // a triangle's last row and column are its far vertices', left unfilled.
  EXPECT_NEAR(boxes[0].top, 1000 - 8 - 1, 1);
  EXPECT_NEAR(boxes[0].bottom, 1300 + 8 - 2, 1);
  EXPECT_NEAR(boxes[0].left, 1100 - 8 - 1, 1);
  EXPECT_NEAR(boxes[0].right, 1100 + 8 - 2, 1);
  EXPECT_EQ(boxes[0].top - boxes[1].top, 32);
  EXPECT_EQ(boxes[0].left - boxes[1].left, 20);
  EXPECT_EQ(boxes[0].count, boxes[1].count);
  KXBSP_FreeEntity(entity);
  KXBSP_CloseEngine();
}

// Static shadows are burnt into the working copies; a dynamic shadow drawn
// over them goes when its caster moves away, leaving the static one whole.
TEST_F(TerrainShadow, DynamicShadowsComeAndGoOverTheStaticOnes) {
  OM_Object* type = AddType("post", Square(8));
  OM_Entity* fixed = Add(type, 1000, 0, 1100);
  OM_Entity* walker = Add(type, 1040, 0, 1100);
  OM_Entity* stenciled = Add(type, 1300, 0, 1300);
  ASSERT_TRUE(fixed && walker && stenciled && fixed->Entity && walker->Entity && stenciled->Entity);
  for (OM_Entity* e : {fixed, walker, stenciled})  // on the ground (at 10)
    KX_PositionEntity(e->Entity, e->Entity->Transform.Position[0], 10, e->Entity->Transform.Position[2]);
  fixed->Flags = OM_SHADOW_STATIC;
  walker->Flags = OM_SHADOW_DYNAMIC | OM_IN_VIEW_RANGE;
  stenciled->Flags = OM_SHADOW_STATIC | OM_SHADOW_DYNAMIC | OM_IN_VIEW_RANGE;
  stenciled->Flags2 = OM_STENCIL_SHADOW;

  TW_DrawAllStaticShadows();
  const Box burnt = Shadowed();
  EXPECT_NEAR(burnt.top, 1000 - 8, 1);
  EXPECT_NEAR(burnt.bottom, 1000 + 8, 1);
  EXPECT_EQ(Terrain_Globals.Tiles[(992 / kTile) * 16 + 1092 / kTile].Working[(992 % kTile + 4) * kTile + 1092 % kTile + 4],
            kHalfWhite);

  // The camera's view comes back after the pass: the frame drawn next culls
  // and transforms with it, though no camera moved in between.
  KX_Matrix view;
  std::memcpy(view, KX_Globals.ViewMatrix, sizeof view);
  TW_DrawDynamicShadows();
  const Box both = Shadowed();
  EXPECT_NEAR(both.bottom, 1040 + 8, 1);
  EXPECT_EQ(both.top, burnt.top);
  EXPECT_EQ(std::memcmp(view, KX_Globals.ViewMatrix, sizeof view), 0);

  KX_PositionEntity(walker->Entity, 1500, 10, 1500);
  TW_DrawDynamicShadows();
  const Box moved = Shadowed();
  EXPECT_EQ(At(1045, 1100), kWhite) << "last frame's dynamic shadow is gone";
  EXPECT_EQ(At(1000, 1100), kHalfWhite) << "the static one stays";
  EXPECT_NEAR(moved.bottom, 1500 + 8, 1);
  EXPECT_EQ(At(1300, 1300), kWhite) << "stencil-shadow instances cast no terrain shadow";

  // Indoors (the outdoors flag off) the dynamic pass does nothing.
  Terrain_Globals.Outdoors = 0;
  KX_PositionEntity(walker->Entity, 1200, 10, 1200);
  TW_DrawDynamicShadows();
  EXPECT_EQ(At(1200, 1200), kWhite);
}

// Tiles of another grid than 16 x 16 of 128 would take spans into tiles that
// do not exist: such a level has no terrain shadows.
TEST_F(TerrainShadow, ALevelOfFourTilesStaysUnshadowed) {
  for (TW_ShadowTile& tile : Terrain_Globals.Tiles) {
    if (tile.Clean) KX_free(tile.Clean);
    if (tile.Working) KX_free(tile.Working);
    tile = TW_ShadowTile{};
  }
  KX_DeleteAllTextures();
  KX_AllocTextures(300);
  ASSERT_NO_FATAL_FAILURE(MakeTiles(4));
  EXPECT_EQ(TW_TerrainShadowsOn(), 0);
  OM_Object* type = AddType("post", Square(8));
  OM_Entity* e = Add(type, 100, 0, 100);
  e->Flags = OM_SHADOW_STATIC | OM_SHADOW_DYNAMIC | OM_IN_VIEW_RANGE;
  TW_DrawAllStaticShadows();
  TW_DrawDynamicShadows();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(Pixel(t, 100 % kTile, 100 % kTile), kWhite) << "nothing drawn";
}

// Terrain shadows draw into the tiles' device textures: a first tile without
// one stops the start, unless the level has no terrain shadows.
TEST_F(TerrainShadow, AFirstTileWithoutADeviceTextureIsFatal) {
  TW_ShadowTile& first = Terrain_Globals.Tiles[0];
  const int32_t texture = first.Texture;
  IDirect3DBaseTexture8* device = KX_Globals.Textures[texture].DeviceTexture;
  const struct {
    const char* what;
    int32_t index;
    bool deviceTexture, noShadows, fatal;
  } cases[] = {{"no texture", -1, true, false, true},
               {"past the table", KX_Globals.NumTextures, true, false, true},
               {"no device texture", texture, false, false, true},
               {"no terrain shadows", -1, true, true, false},
               {"a device texture", texture, true, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kxtest::Fatals().clear();
    first.Texture = c.index;
    KX_Globals.Textures[texture].DeviceTexture = c.deviceTexture ? device : nullptr;
    LevelInfo.NoTerrainShadows = c.noShadows ? 1 : 0;
    InitializeShadows();
    if (c.fatal) {
      ASSERT_EQ(kxtest::Fatals().size(), 1u);
      EXPECT_EQ(kxtest::Fatals()[0].message, "Terrain tile is NULL");
      EXPECT_EQ(kxtest::Fatals()[0].title, "InitializeShadows");
    } else {
      EXPECT_TRUE(kxtest::Fatals().empty());
    }
  }
  first.Texture = texture;
  KX_Globals.Textures[texture].DeviceTexture = device;
  LevelInfo.NoTerrainShadows = 0;
}

}  // namespace
