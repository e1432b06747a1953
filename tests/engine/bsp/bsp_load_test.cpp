// Loading the test rooms: the arrays as built, lightmaps in texture order,
// each rule by which a texture finds its picture or shader, bump maps and
// lightmap formats per device, the module's lazy start, and broken
// packages refused whole.
#include <kxp/byte_order.h>

#include <algorithm>
#include <optional>

#include "KXGFX_Internal.h"
#include "KXLIB.h"
#include "KX_NTKInternal.h"
#include "KX_RenderMethods.h"
#include "KX_TextureFormats.h"
#include "BspLevels.h"
#include "bsp_fixture.h"

namespace {

using bspmake::LevelBuilder;

class BspLoad : public BspDeviceTest {
 protected:
  // Starts the engine and writes the rooms into the test's folder.
  void StartWithRooms() {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(bspmake::WriteRooms(std::filesystem::current_path()));
  }

  KXBSP_Level* Load(const char* archive = bspmake::kRoomsArchive) {
    level_ = KXBSP_Load(archive);
    return level_;
  }

  void TearDown() override {
    KXBSP_Free(level_);
    BspDeviceTest::TearDown();
  }

  static int32_t Texture(const char* name) { return KX_FindTexture(name); }

  KXBSP_Level* level_ = nullptr;
};

template <class T>
bool SameElements(uint32_t n, const T* a, uint32_t m, const T* b) {
  return n == m && (n == 0 || std::memcmp(a, b, n * sizeof(T)) == 0);
}

TEST_F(BspLoad, TheArraysAreAsBuilt) {
  ASSERT_NO_FATAL_FAILURE(StartWithRooms());
  const LevelBuilder rooms = bspmake::RoomsLevel();
  const KXBSP_Level built = rooms.View();
  KXBSP_Level* l = Load();
  ASSERT_NE(l, nullptr);
  EXPECT_STREQ(l->Id, "rm");
  EXPECT_TRUE(SameElements(l->NumPlanes, l->Planes, built.NumPlanes, built.Planes));
  EXPECT_TRUE(SameElements(l->NumNodes, l->Nodes, built.NumNodes, built.Nodes));
  EXPECT_TRUE(SameElements(l->NumLeaves, l->Leaves, built.NumLeaves, built.Leaves));
  EXPECT_TRUE(SameElements(l->NumLeafFaces, l->LeafFaces, built.NumLeafFaces, built.LeafFaces));
  EXPECT_TRUE(SameElements(l->NumTextures, l->Textures, built.NumTextures, built.Textures));
  EXPECT_TRUE(SameElements(l->NumVertices, l->Vertices, built.NumVertices, built.Vertices));
  EXPECT_TRUE(SameElements(l->NumBrushes, l->Brushes, built.NumBrushes, built.Brushes));
  EXPECT_TRUE(SameElements(l->NumLeafBrushes, l->LeafBrushes, built.NumLeafBrushes, built.LeafBrushes));
  EXPECT_TRUE(SameElements(l->NumBrushSides, l->BrushSides, built.NumBrushSides, built.BrushSides));
  EXPECT_TRUE(SameElements(l->NumFaces, l->Faces, built.NumFaces, built.Faces));
  EXPECT_TRUE(SameElements(l->NumMeshVertices, l->MeshVertices, built.NumMeshVertices, built.MeshVertices));
  EXPECT_TRUE(SameElements(l->NumVisibilityUnits * 12, l->Visibility, built.NumVisibilityUnits * 12, built.Visibility));
  EXPECT_EQ(l->NumLightmaps, 2u);
  EXPECT_EQ(l->CameraCluster, -3);
  ASSERT_NE(l->FaceDraws, nullptr);
  // Every face but the billboard has its mesh.
  for (uint32_t f = 0; f < l->NumFaces; ++f)
    EXPECT_EQ(l->FaceDraws[f].Batch == nullptr, l->Faces[f].Type == KXBSP_FACE_BILLBOARD) << f;
  // The shader-stage method is registered by the load.
  EXPECT_EQ(KX_LightMethod[KXBSP_STAGE_METHOD], &KXBSP_ShaderStageMethod);
  EXPECT_TRUE(kxtest::Fatals().empty());
}

TEST_F(BspLoad, LightmapsComeInTextureByteOrder) {
  ASSERT_NO_FATAL_FAILURE(StartWithRooms());
  KXBSP_Level* l = Load();
  ASSERT_NE(l, nullptr);
  const LevelBuilder rooms = bspmake::RoomsLevel();
  for (uint32_t i = 0; i < 2; ++i) {
    const std::vector<uint8_t>& rgb = rooms.Lightmaps()[i];
    const KXBSP_Lightmap& lm = l->Lightmaps[i];
    for (int p : {0, 1, 77, 128 * 128 - 1}) {
      EXPECT_EQ((Bytes{lm.Unlit[p * 4], lm.Unlit[p * 4 + 1], lm.Unlit[p * 4 + 2], lm.Unlit[p * 4 + 3]}),
                (Bytes{rgb[p * 3 + 2], rgb[p * 3 + 1], rgb[p * 3], 255}))
          << i << " " << p;
    }
    EXPECT_EQ(std::memcmp(lm.Unlit, lm.Working, 128 * 128 * 4), 0);
    const std::string name = "rmlm" + std::to_string(i) + ".tga";
    EXPECT_EQ(l->LightmapTextures[i], Texture(name.c_str()));
    const KX_Texture& t = KX_Globals.Textures[l->LightmapTextures[i]];
    EXPECT_EQ(t.Stage, 1);
    EXPECT_EQ(t.Format, KX_BASE_RGBA8888);
  }
}

TEST_F(BspLoad, EachTextureFindsItsPictureOrShader) {
  ASSERT_NO_FATAL_FAILURE(StartWithRooms());
  KXBSP_Level* l = Load();
  ASSERT_NE(l, nullptr);
  using namespace bspmake;
  EXPECT_EQ(l->TextureImages[kRoomsFloor], Texture("floor.tga"));
  EXPECT_EQ(l->TextureImages[kRoomsWall], Texture("Wall_Fuzz.jpg"));
  EXPECT_EQ(l->TextureImages[kRoomsBumpy], Texture("bumpy.tga"));
  EXPECT_EQ(l->TextureImages[kRoomsPlain], Texture("plain.jpg"));
  EXPECT_EQ(l->TextureImages[kRoomsMissing], 0);
  for (int32_t t : {kRoomsFloor, kRoomsWall, kRoomsBumpy, kRoomsPlain, kRoomsMissing})
    EXPECT_EQ(l->TextureShaders[t], KXBSP_NO_SHADER) << t;
  for (int32_t t : {kRoomsFloor, kRoomsWall, kRoomsBumpy, kRoomsPlain}) EXPECT_GT(l->TextureImages[t], 0) << t;

  // Shader textures take the first picture of the first stage, and their
  // stage pictures come from "leveltex" by file name.
  const KXBSP_GlobalsRecord& b = KXBSP_Globals;
  const int32_t glow = l->TextureShaders[kRoomsGlow];
  ASSERT_GE(glow, 0);
  EXPECT_STREQ(b.Shaders[glow].Name, "textures/rooms/glow");
  EXPECT_EQ(b.Shaders[glow].Loaded, 1);
  const KXBSP_ShaderRecord& r = *b.Shaders[glow].Record;
  EXPECT_EQ(l->TextureImages[kRoomsGlow], Texture("glow_a.tga"));
  EXPECT_EQ(r.Stages[0].FrameTextures[0], Texture("glow_a.tga"));
  EXPECT_EQ(r.Stages[1].NumFrames, 0);
  EXPECT_EQ(r.Stages[2].FrameTextures[0], Texture("glow_a.tga"));
  EXPECT_EQ(r.Stages[2].FrameTextures[1], Texture("glow_b.tga"));
  const int32_t sky = l->TextureShaders[kRoomsSky];
  ASSERT_GE(sky, 0);
  EXPECT_EQ(b.Shaders[sky].Record->Flags, uint32_t(KXBSP_SHADER_SKY));
  EXPECT_EQ(l->TextureImages[kRoomsSky], Texture("stars.jpg"));
  // Stage pictures are made in the 32-bit kind where the device has it.
  EXPECT_EQ(KX_Globals.Textures[Texture("glow_a.tga")].Format, KX_BASE_RGBA8888);
  EXPECT_EQ(KX_Globals.Textures[Texture("floor.tga")].Format, KX_BASE_RGB565);
}

TEST_F(BspLoad, ImageFilesAreFoundExactFirstThenByAllButTwoCharacters) {
  std::filesystem::create_directories("pics");
  std::filesystem::current_path("pics");
  for (const char* f :
       {"stone.jpg", "Stone.tga", "stonewall.jpg", "STONEX.tga", "stonex99.jpg", "ab.tga", "ROCK_2.tga", "rock_1.tga"})
    WriteBytes(f, {1});
  std::filesystem::create_directories("aa.tga");  // a folder is no picture
  char out[KXBSP_PATH_SIZE];
  const struct {
    const char* name;
    const char* found;
  } cases[] = {
      {"stone", "stone.jpg"},         // exact, as a JPEG when no TGA has the name exactly
      {"Stone", "Stone.tga"},         // exact TGA first
      {"stonewall", "stonewall.jpg"},
      {"stonewXYZ", ""},              // agrees in 6 of 9, not in all but two
      {"STONEW12", "stonewall.jpg"},  // all but two, without regard to case
      {"stonex12", "STONEX.tga"},     // TGA before JPEG among the near names
      {"Rock_zz", "rock_1.tga"},      // the first agreeing in the folder's order
      {"x", "ab.tga"},                // two characters or fewer agree with any name
      {"", "ab.tga"},
      {"zz9", ""},
  };
  // The same answers whether each search reads the folder or a load's
  // listings are kept (searched in turn, as the records of a level are).
  for (const bool kept : {false, true}) {
    std::optional<KXBSP_FolderListings> listings;
    if (kept) listings.emplace();
    for (const auto& c : cases) {
      EXPECT_EQ(KXBSP_FindImageFile(c.name, out), c.found[0] ? 1 : 0) << c.name << (kept ? " kept" : "");
      EXPECT_STREQ(out, c.found) << c.name << (kept ? " kept" : "");
    }
  }
  std::filesystem::current_path("..");
}

TEST_F(BspLoad, ALaterLoadFindsPicturesAddedSince) {
  ASSERT_NO_FATAL_FAILURE(StartWithRooms());
  ASSERT_NE(Load(), nullptr);
  EXPECT_EQ(level_->TextureImages[bspmake::kRoomsMissing], 0);
  KXBSP_Free(level_);
  level_ = nullptr;
  ASSERT_TRUE(bspmake::WritePicture("leveltex/missing.tga", bspmake::Plain("missing.tga", 2, 2, 0xFF808080)));
  ASSERT_NE(Load(), nullptr);
  EXPECT_EQ(level_->TextureImages[bspmake::kRoomsMissing], Texture("missing.tga"));
  EXPECT_GE(Texture("missing.tga"), 0);
}

TEST_F(BspLoad, BumpMapsLoadOnlyWithABumpFormat) {
  ASSERT_NO_FATAL_FAILURE(StartWithRooms());
  ASSERT_NE(Load(), nullptr);
  const int32_t bump = Texture("bumpy_b.pcx");
  ASSERT_GE(bump, 0);
  EXPECT_EQ(KX_Globals.Textures[bump].Format, KX_BASE_V8U8);
  EXPECT_EQ(KX_Globals.Textures[bump].Stage, 1);
  // Only the picture that has one beside it.
  EXPECT_LT(Texture("floor_b.pcx"), 0);
}

TEST_F(BspLoad, ABumpMapIsFoundWithoutRegardToCase) {
  ASSERT_NO_FATAL_FAILURE(StartWithRooms());
  std::filesystem::rename("leveltex/bumpy_b.pcx", "leveltex/Bumpy_B.PCX");
  ASSERT_NE(Load(), nullptr);
  EXPECT_GE(Texture("bumpy_b.pcx"), 0);
}

TEST_F(BspLoad, NoBumpMapWithoutABumpFormat) {
  profile_ = kxp::d3dtest::NoBumpFormatCapsProfile();
  ASSERT_NO_FATAL_FAILURE(StartWithRooms());
  ASSERT_NE(Load(), nullptr);
  EXPECT_LT(Texture("bumpy_b.pcx"), 0);
  EXPECT_GT(level_->TextureImages[bspmake::kRoomsBumpy], 0);
}

TEST_F(BspLoad, LightmapsAre16BitWithoutA32BitFormat) {
  std::erase(profile_.textureFormats, D3DFMT_A8R8G8B8);
  ASSERT_NO_FATAL_FAILURE(StartWithRooms());
  ASSERT_LT(KX_Globals.FormatRGBA8888, 0);
  const KX_PixelFormat backBuffer = KX_BackBufferFormat;
  KXBSP_Packing() = {};
  ASSERT_NE(Load(), nullptr);
  const KX_Texture& t = KX_Globals.Textures[level_->LightmapTextures[0]];
  EXPECT_EQ(t.Format, KX_BASE_RGB565);
  // The 16-bit packing of the lights follows the lightmap's surface...
  const KXBSP_PackingTables& p = KXBSP_Packing();
  ASSERT_TRUE(p.Built);
  EXPECT_EQ(p.Red[255], 0xF800);
  EXPECT_EQ(p.Green[255], 0x07E0);
  EXPECT_EQ(p.Blue[255], 0x001F);
  EXPECT_EQ(p.Red[8] | p.Green[4] | p.Blue[8], 0x0821);
  // ...and the back buffer's packing for 2D drawing stays as it was.
  EXPECT_EQ(std::memcmp(&KX_BackBufferFormat, &backBuffer, sizeof backBuffer), 0);
  // Stage pictures fall back to the kind with alpha.
  EXPECT_EQ(KX_Globals.Textures[Texture("glow_a.tga")].Format, KX_BASE_RGBA4444);
}

TEST_F(BspLoad, TheFirstLoadStartsTheModuleAgainAfterAClose) {
  ASSERT_NO_FATAL_FAILURE(StartWithRooms());
  ASSERT_EQ(KXBSP_Globals.VisibleFaces, nullptr);
  ASSERT_NE(Load(), nullptr);
  EXPECT_EQ(KXBSP_Globals.VisibleCapacity, KXBSP_DEFAULT_VISIBLE_FACES);
  EXPECT_EQ(KXBSP_Globals.BatchCapacity, KXBSP_MIN_BATCH_INDICES);
  EXPECT_EQ(KXBSP_Globals.NumShaders, 2);
  KXBSP_Free(level_);
  level_ = nullptr;
  KXBSP_CloseEngine();
  ASSERT_EQ(KXBSP_Globals.VisibleFaces, nullptr);
  ASSERT_NE(Load(), nullptr);
  EXPECT_NE(KXBSP_Globals.VisibleFaces, nullptr);
  EXPECT_GE(level_->TextureShaders[bspmake::kRoomsGlow], 0);
}

TEST_F(BspLoad, ASecondLevelKeepsTheShadersOfTheFirst) {
  ASSERT_NO_FATAL_FAILURE(StartWithRooms());
  // The same rooms again, their glow shader a single stage.
  std::vector<bspmake::ShaderScript> scripts = {{"rooms.shader", "textures/rooms/glow\n{\n{\nmap x\n}\n}\n"}};
  ASSERT_TRUE(bspmake::WritePackage("again", "again.pbs", bspmake::RoomsLevel(), scripts));
  ASSERT_NE(Load(), nullptr);
  KXBSP_Level* second = KXBSP_Load("again/again.pbs");
  ASSERT_NE(second, nullptr);
  const int32_t glow = second->TextureShaders[bspmake::kRoomsGlow];
  EXPECT_EQ(glow, level_->TextureShaders[bspmake::kRoomsGlow]);
  EXPECT_EQ(KXBSP_Globals.Shaders[glow].Record->NumStages, 3);
  EXPECT_EQ(KXBSP_Globals.NumShaders, 2);
  KXBSP_Free(second);
}

TEST_F(BspLoad, LightmapsMissingOrOfAnotherSizeStartBlack) {
  ASSERT_NO_FATAL_FAILURE(StartWithRooms());
  // Lightmap 1 is 64 x 64, and BSP.DAT asks for a third that is not there.
  Bytes small(64 * 64 * 3, 200);
  std::vector<uint8_t> tga(18 + small.size(), 0);
  tga[2] = 2, tga[12] = 64, tga[14] = 64, tga[16] = 24, tga[17] = 0x20;
  std::copy(small.begin(), small.end(), tga.begin() + 18);
  WriteBytes("rmlm1.tga", tga);
  LevelBuilder rooms = bspmake::RoomsLevel();
  KXBSP_Level view = rooms.View();
  view.NumLightmaps = 3;
  ASSERT_EQ(KXBSP_CreateProject(bspmake::kRoomsArchive), 1);
  ASSERT_EQ(KXBSP_AddToProject("rmlm1.tga"), 1);
  ASSERT_EQ(KXBSP_WriteLevelData(&view, "BSP.DAT"), 1);
  ASSERT_EQ(KXBSP_AddToProject("BSP.DAT"), 1);
  KXBSP_WriteDescription(bspmake::kRoomsArchive);  // a third member
  std::filesystem::remove("BSP.DAT");
  std::filesystem::remove("rmlm1.tga");
  KX_Settings.LogEnabled = 1;
  ASSERT_NE(Load(), nullptr);
  for (int i : {0, 1, 2}) {
    const KXBSP_Lightmap& lm = level_->Lightmaps[i];
    EXPECT_EQ(Bytes(lm.Unlit, lm.Unlit + 128 * 128 * 4), Bytes(128 * 128 * 4, 0)) << i;
    EXPECT_EQ(Bytes(lm.Working, lm.Working + 128 * 128 * 4), Bytes(128 * 128 * 4, 0)) << i;
  }
  const std::string log = kxtest::FileText("kx.log");
  EXPECT_NE(log.find("Lightmap rmlm0.tga is missing or not 128 x 128"), std::string::npos);
  EXPECT_NE(log.find("Lightmap rmlm1.tga is missing or not 128 x 128"), std::string::npos);
}

TEST_F(BspLoad, TheDemoBuildingLoadsWithEveryPicture) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(bspmake::WriteBuilding(std::filesystem::current_path()));
  KXBSP_Level* l = Load(bspmake::kBuildingArchive);
  ASSERT_NE(l, nullptr);
  EXPECT_STREQ(l->Id, "bld");
  EXPECT_EQ(l->NumLightmaps, 2u);
  for (uint32_t t = 0; t < l->NumTextures; ++t) EXPECT_GT(l->TextureImages[t], 0) << l->Textures[t].Name;
  // Five of its textures are script shaders, each with its stage pictures.
  int shaders = 0;
  for (uint32_t t = 0; t < l->NumTextures; ++t) {
    if (l->TextureShaders[t] < 0) continue;
    ++shaders;
    const KXBSP_ShaderRecord& r = *KXBSP_Globals.Shaders[l->TextureShaders[t]].Record;
    for (int32_t s = 0; s < r.NumStages; ++s)
      for (int32_t f = 0; f < r.Stages[s].NumFrames; ++f)
        EXPECT_GT(r.Stages[s].FrameTextures[f], 0) << l->Textures[t].Name << " stage " << s;
  }
  EXPECT_EQ(shaders, 5);
  EXPECT_GE(Texture("stone_b.pcx"), 0);
  EXPECT_TRUE(kxtest::Fatals().empty());
}

TEST_F(BspLoad, BrokenPackagesGiveNoLevel) {
  ASSERT_NO_FATAL_FAILURE(StartWithRooms());
  // No package at all, a package without BSP.DAT, and more lightmaps than
  // the package has members.
  EXPECT_EQ(Load("none.pbs"), nullptr);
  EXPECT_TRUE(HasFatalMessage("Cannot open BSP file!"));
  WriteBytes("x.txt", {1});
  ASSERT_EQ(KXBSP_CreateProject("empty.pbs"), 1);
  ASSERT_EQ(KXBSP_AddToProject("x.txt"), 1);
  kxtest::Fatals().clear();
  EXPECT_EQ(Load("empty.pbs"), nullptr);
  EXPECT_TRUE(HasFatalMessage("Cannot open BSP file!"));
  LevelBuilder rooms = bspmake::RoomsLevel();
  KXBSP_Level view = rooms.View();
  view.NumLightmaps = 0xFFFFFFFF;
  ASSERT_EQ(KXBSP_CreateProject("many.pbs"), 1);
  ASSERT_EQ(KXBSP_WriteLevelData(&view, "BSP.DAT"), 1);
  ASSERT_EQ(KXBSP_AddToProject("BSP.DAT"), 1);
  kxtest::Fatals().clear();
  EXPECT_EQ(Load("many.pbs"), nullptr);
  EXPECT_TRUE(HasFatalMessage("Cannot open BSP file!"));
  EXPECT_EQ(KXLIB_Settings.LibraryOpen, 0);
  KXBSP_Free(nullptr);
}

}  // namespace
