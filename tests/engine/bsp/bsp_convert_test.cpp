// Converting BSP map files: the rooms' map (a patch, lightmaps with bytes
// above 63, 16 bytes of visibility, a script) becomes a package that loads
// with the same arrays, converting twice replaces every member, the
// lightmaps end as one add each would put them, and broken maps are refused
// whole.
#include <kxp/byte_order.h>

#include "BspLevels.h"
#include "BspQuakeMap.h"
#include "KXLIB.h"
#include "KX_NTKInternal.h"
#include "bsp_fixture.h"
#include "file_text.h"
#include "long_folder.h"

namespace {

using bspmake::LevelBuilder;

// Both names are relative, so a test has to stand in the folder that holds the source tree, and
// the package is looked for in that same folder.
constexpr char kMap[] = "maps/rooms.bsp";
constexpr char kArchive[] = "rooms.pbs";

// The fixture owns one level at a time through level_. A test that makes a second level frees the
// first before assigning, and TearDown frees whatever is left.
class BspConvert : public BspDeviceTest {
 protected:
  void SetUp() override {
    BspDeviceTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(Start());
    KX_AllocTextures(64);
    KX_AllocMaterials(64);
    // Start and the two allocations may not leave messages behind: the tests read this list as the
    // outcome of the conversion alone.
    kxtest::Fatals().clear();
  }

  void TearDown() override {
    // Still null when a test made no level, as when every conversion was refused, so the free has
    // to accept null. It comes before the base class takes the device down.
    KXBSP_Free(level_);
    BspDeviceTest::TearDown();
  }

  // Lists the members in package order, which the callers compare as well as the names. The
  // library calls take no handle and speak of the library now open, so it is closed again before a
  // test converts or loads.
  static std::vector<std::string> MemberNames(const char* archive) {
    std::vector<std::string> names;
    KXLIB_OpenLibrary(archive);
    for (int32_t i = 0; i < KXLIB_GetNumFiles(); ++i) {
      char name[NTK_NAME_SIZE];
      KXLIB_GetFileName(i, name);
      names.push_back(name);
    }
    KXLIB_CloseLibrary();
    return names;
  }

  KXBSP_Level* level_ = nullptr;
};

// The counts are compared first, so memcmp never reads past the shorter array, and two empty
// arrays match without their pointers being used. The comparison is by bytes: floats have to agree
// bit for bit, not just in value.
template <class T>
bool SameArray(uint32_t n, const T* a, uint32_t m, const T* b) {
  return n == m && (n == 0 || std::memcmp(a, b, n * sizeof(T)) == 0);
}

// Uses EXPECT throughout, so one run reports every array that differs. Faces and lightmaps are not
// compared here; the lightmaps are brightened on the way and have checks of their own.
void ExpectBuiltArrays(const KXBSP_Level* l, const KXBSP_Level& built) {
  EXPECT_TRUE(SameArray(l->NumPlanes, l->Planes, built.NumPlanes, built.Planes));
  EXPECT_TRUE(SameArray(l->NumNodes, l->Nodes, built.NumNodes, built.Nodes));
  EXPECT_TRUE(SameArray(l->NumLeaves, l->Leaves, built.NumLeaves, built.Leaves));
  EXPECT_TRUE(SameArray(l->NumLeafFaces, l->LeafFaces, built.NumLeafFaces, built.LeafFaces));
  EXPECT_TRUE(SameArray(l->NumTextures, l->Textures, built.NumTextures, built.Textures));
  EXPECT_TRUE(SameArray(l->NumVertices, l->Vertices, built.NumVertices, built.Vertices));
  EXPECT_TRUE(SameArray(l->NumBrushes, l->Brushes, built.NumBrushes, built.Brushes));
  EXPECT_TRUE(SameArray(l->NumLeafBrushes, l->LeafBrushes, built.NumLeafBrushes, built.LeafBrushes));
  EXPECT_TRUE(SameArray(l->NumBrushSides, l->BrushSides, built.NumBrushSides, built.BrushSides));
  EXPECT_TRUE(SameArray(l->NumMeshVertices, l->MeshVertices, built.NumMeshVertices, built.MeshVertices));
  // The count is in units of 12: the rooms' 16 bytes take two units, so 24 entries are compared,
  // padding included.
  EXPECT_TRUE(SameArray(l->NumVisibilityUnits * 12, l->Visibility, built.NumVisibilityUnits * 12, built.Visibility));
}

TEST_F(BspConvert, TheRoomsMapBecomesAPackageThatLoadsAsBuilt) {
  ASSERT_TRUE(bspmake::WriteRoomsSource(std::filesystem::current_path()));
  const LevelBuilder rooms = bspmake::RoomsLevel();
  const KXBSP_Level built = rooms.View();
  level_ = KXBSP_Convert(kMap, kArchive, "rm");
  ASSERT_NE(level_, nullptr);
  EXPECT_TRUE(kxtest::Fatals().empty());
  EXPECT_STREQ(level_->Id, "rm");
  EXPECT_EQ(level_->CameraCluster, -3);
  ExpectBuiltArrays(level_, built);
  // 16 bytes of visibility: two units, the tail zero.
  EXPECT_EQ(level_->NumVisibilityUnits, 2u);
  // Lightmap bytes times 4, held at 255.
  ASSERT_EQ(level_->NumLightmaps, 2u);
  // The lightmaps lie end to end, 128 * 128 * 3 = 49,152 bytes each, so the second runs from byte
  // 49,152 to 98,303.
  for (uint32_t i = 0; i < 2; ++i)
    for (size_t b : {size_t(0), size_t(1), size_t(200), size_t(128 * 128 * 3 - 1)}) {
      // The product is an int, so 64 becomes 256 and is held at 255 where a byte would wrap to 0;
      // 63 becomes 252 and is kept.
      const int want = std::min(rooms.Lightmaps()[i][b] * 4, 255);
      EXPECT_EQ(level_->LightmapPixels[i * 128 * 128 * 3 + b], want) << i << " " << b;
    }
  // Ready to draw: meshes, materials, lightmap textures.
  EXPECT_NE(level_->FirstBatch, nullptr);
  EXPECT_NE(level_->FaceDraws[0].Batch, nullptr);
  EXPECT_GE(level_->LightmapTextures[1], 0);
  // The pictures were copied into "leveltex", the stage pictures too.
  for (const char* f : {"floor.tga", "Wall_Fuzz.jpg", "glow_a.tga", "glow_b.tga", "stars.jpg", "plain.jpg"})
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path("leveltex") / f)) << f;
  // The order counts: lightmaps, level data, shaders, then the script. The lightmap names begin
  // with the ID given to the conversion, in capitals.
  EXPECT_EQ(MemberNames(kArchive),
            (std::vector<std::string>{"RMLM0.TGA", "RMLM1.TGA", "BSP.DAT", "SHADERS.DAT", "ROOMS.TW"}));
  // No work files are left behind.
  for (const char* f : {"BSP.DAT", "SHADERS.DAT", "rmlm0.tga", "RMLM0.TGA", "rooms.tw", "ROOMS.TW"})
    EXPECT_FALSE(std::filesystem::exists(f)) << f;

  // From here on the arrays can come only from the package, since the converted level is gone.
  KXBSP_Free(level_);
  level_ = KXBSP_Load(kArchive);
  ASSERT_NE(level_, nullptr);
  ExpectBuiltArrays(level_, built);
  const uint8_t* unlit = level_->Lightmaps[1].Unlit;  // bytes blue, green, red, alpha
  const std::vector<uint8_t>& rgb = rooms.Lightmaps()[1];
  // Pixels 0 and 127 are the ends of the first row; 5,000 = 39 * 128 + 8 lies in row 39, so rows
  // stored in another order would read other pixels.
  for (int p : {0, 127, 5000}) {
    // The source holds red first, the image blue first. For pixel 127 red moves from byte 381 to
    // 510 and blue from byte 383 to 508.
    EXPECT_EQ(unlit[p * 4 + 2], std::min(rgb[p * 3] * 4, 255)) << p;
    EXPECT_EQ(unlit[p * 4 + 0], std::min(rgb[p * 3 + 2] * 4, 255)) << p;
  }
  EXPECT_EQ(level_->TextureImages[bspmake::kRoomsFloor], KX_FindTexture("floor.tga"));
  EXPECT_GE(level_->TextureShaders[bspmake::kRoomsGlow], 0);
}

// Converts again over the package just written. Equal names rule out members added a second time,
// and an equal file size rules out old data left beside the new.
TEST_F(BspConvert, ConvertingTwiceReplacesEveryMember) {
  ASSERT_TRUE(bspmake::WriteRoomsSource(std::filesystem::current_path()));
  level_ = KXBSP_Convert(kMap, kArchive, "rm");
  ASSERT_NE(level_, nullptr);
  const auto once = MemberNames(kArchive);
  const auto size = std::filesystem::file_size(kArchive);
  KXBSP_Free(level_);
  level_ = KXBSP_Convert(kMap, kArchive, "rm");
  ASSERT_NE(level_, nullptr);
  EXPECT_EQ(MemberNames(kArchive), once);
  EXPECT_EQ(std::filesystem::file_size(kArchive), size);
}

// A source tree deeper than the engine's record of the start folder: the
// pictures go into its own "leveltex" and the package is written there.
TEST_F(BspConvert, AMapConvertsInASourceTreeOfAnyLength) {
  const std::filesystem::path here = std::filesystem::current_path();
  for (std::size_t length : {300u, 3900u}) {
    SCOPED_TRACE(length);
    // The folder name holds a two-byte UTF-8 letter and a space, so the paths go beyond ASCII as
    // well as beyond the usual length.
    const std::filesystem::path tree = kxtest::MakeLongFolder(here, length, "m\xc3\xa4p s");
    std::filesystem::current_path(tree);
    // Has to follow the change of folder, since the engine keeps its own record of where it
    // started.
    KX_InitPath(nullptr);
    ASSERT_TRUE(bspmake::WriteRoomsSource(tree));
    level_ = KXBSP_Convert(kMap, kArchive, "rm");
    ASSERT_NE(level_, nullptr);
    EXPECT_TRUE(kxtest::Fatals().empty());
    EXPECT_TRUE(std::filesystem::exists(tree / "leveltex" / "floor.tga"));
    EXPECT_EQ(MemberNames(kArchive),
              (std::vector<std::string>{"RMLM0.TGA", "RMLM1.TGA", "BSP.DAT", "SHADERS.DAT", "ROOMS.TW"}));
    KXBSP_Free(level_);
    // An assertion failing early in the next round would otherwise leave TearDown a level that is
    // already freed.
    level_ = nullptr;
    std::filesystem::current_path(here);
  }
}

// Pictures are looked up in texture order, and the copy made for index 2 changes what index 3
// finds. The same name gives 0 at index 1 and the brick at index 3, so remembering a failed name
// would break this.
TEST_F(BspConvert, APictureCopiedIntoLevelTexturesIsFoundThereLaterInTheConversion) {
  LevelBuilder l("br");
  l.Texture("textures/walls/stone");  // the first picture: index 0, which also means none
  l.Texture("leveltex/brick");        // searched before brick.tga is copied there
  l.Texture("textures/walls/brick");  // found in the source tree and copied into "leveltex"
  l.Texture("leveltex/brick");        // the copy
  const int32_t floor = l.Quad(KXBSP_FACE_POLYGON, 0, {{{0, 0, 0}, {64, 0, 0}, {64, 64, 0}, {0, 64, 0}}});
  const int32_t room = l.Leaf(0, {0, 0, -16}, {64, 64, 64}, {floor}, {l.BoxBrush({0, 0, -16}, {64, 64, 0}, 0)});
  const int32_t outside = l.Leaf(-1, {0, 0, 0}, {0, 0, 0}, {}, {});
  // A child that is a leaf is stored as -1 - leaf, so leaf 0 is -1 and cannot be taken for node 0.
  // The plane x = 64 is the room's far side, with the outside leaf in front of it.
  l.Node(l.Plane({1, 0, 0}, 64), -1 - outside, -1 - room, {0, 0, -16}, {64, 64, 64});
  l.Visibility(1, 1, {{0}});
  ASSERT_TRUE(bspmake::WriteQuakeSource(std::filesystem::current_path(), "bricks", l, {},
                                        {bspmake::Plain("textures/walls/stone.tga", 2, 2, 0xFF808080),
                                         bspmake::Plain("textures/walls/brick.tga", 2, 2, 0xFF804020)}));
  level_ = KXBSP_Convert("maps/bricks.bsp", "bricks.pbs", "br");
  ASSERT_NE(level_, nullptr);
  const int32_t brick = KX_FindTexture("brick.tga");
  // An index of 0 would make the checks below unable to tell a found picture from a missing one.
  ASSERT_GT(brick, 0);
  EXPECT_EQ(level_->TextureImages[1], 0);
  EXPECT_EQ(level_->TextureImages[2], brick);
  EXPECT_EQ(level_->TextureImages[3], brick);
}

TEST_F(BspConvert, TheLightmapsGoInAsOneAddEachWouldPutThem) {
  constexpr uint32_t kLightmaps = 5;
  LevelBuilder l("lt");
  l.Texture("textures/none/floor");
  // Each lightmap gets its own colours, so two that changed places would show in the byte
  // comparison. The largest start value, 0x102030 * 5 = 0x50A0F0, has no carry from one colour
  // into the next.
  for (uint32_t i = 0; i < kLightmaps; ++i) l.Lightmap(bspmake::GradientLightmap(0x102030u * (i + 1), 0x0A0B0Cu * i));
  // The face names lightmap 4, the last one.
  const int32_t floor = l.Quad(KXBSP_FACE_POLYGON, 0, {{{0, 0, 0}, {64, 0, 0}, {64, 64, 0}, {0, 64, 0}}}, {4, 0, 0, 8, 8});
  const int32_t room = l.Leaf(0, {0, 0, -16}, {64, 64, 64}, {floor}, {l.BoxBrush({0, 0, -16}, {64, 64, 0}, 0)});
  const int32_t outside = l.Leaf(-1, {0, 0, 0}, {0, 0, 0}, {}, {});
  l.Node(l.Plane({1, 0, 0}, 64), -1 - outside, -1 - room, {0, 0, -16}, {64, 64, 64});
  l.Visibility(1, 1, {{0}});
  ASSERT_TRUE(bspmake::WriteQuakeSource(std::filesystem::current_path(), "lit", l, {}, {}));
  level_ = KXBSP_Convert("maps/lit.bsp", "lit.pbs", "lt");
  ASSERT_NE(level_, nullptr);
  // The lightmaps come first in the package; the comparison of leading bytes below rests on that.
  EXPECT_EQ(MemberNames("lit.pbs"), (std::vector<std::string>{"LTLM0.TGA", "LTLM1.TGA", "LTLM2.TGA", "LTLM3.TGA",
                                                               "LTLM4.TGA", "BSP.DAT", "SHADERS.DAT", "LIT.TW"}));

  // The same lightmaps, brightened four times, added one by one to a
  // project of their own: the package begins with the same bytes.
  std::filesystem::create_directories("each");
  // A folder apart keeps this project and its files away from those of the conversion.
  std::filesystem::current_path("each");
  ASSERT_EQ(KXBSP_CreateProject("each.pbs"), 1);
  for (uint32_t i = 0; i < kLightmaps; ++i) {
    std::vector<uint8_t> rgb = l.Lightmaps()[i];
    for (uint8_t& b : rgb) b = uint8_t(std::min(b * 4, 255));
    const std::string name = "ltlm" + std::to_string(i) + ".tga";
    ASSERT_EQ(KXBSP_SaveLightmap(name.c_str(), rgb.data()), 1);
    ASSERT_EQ(KXBSP_AddToProject(name.c_str()), 1);
    std::filesystem::remove(name);
  }
  std::filesystem::current_path("..");
  // No call closes the project before this read, so the test relies on each add having put its
  // bytes in the file.
  const Bytes each = ReadBytes("each/each.pbs");
  const Bytes package = ReadBytes("lit.pbs");
  // Also guards the comparison below, which reads as many bytes of the package as each.pbs holds.
  ASSERT_GT(package.size(), each.size());
  EXPECT_TRUE(std::equal(each.begin(), each.end(), package.begin()));
  EXPECT_FALSE(std::filesystem::exists("work.tmp"));
}

TEST_F(BspConvert, BrokenMapsAreRefusedWhole) {
  const std::vector<uint8_t> good = bspmake::QuakeMap(bspmake::RoomsLevel());
  // Applies one change to a copy, so every case starts from the same good map.
  auto with = [&](auto change) {
    std::vector<uint8_t> bytes = good;
    change(bytes);
    return bytes;
  };
  // The version is at byte 4, and lump n has its offset at 8 + 8n and its length at 12 + 8n. Lump
  // 13 is moved to start at the end of the file. Lump 10 gets a length so large that adding its
  // offset in 32 bits could wrap to a small number and seem to fit. The bad index goes through the
  // offset of lump 5 to overwrite the first leaf face with 999.
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* message;
  } cases[] = {
      {"empty", {}, "Could not open BSP file!"},
      {"short of the header", std::vector<uint8_t>(good.begin(), good.begin() + 100), "Could not open BSP file!"},
      {"a lump past the end", with([](auto& b) { kxp::PutLE32(&b[8 + 13 * 8], uint32_t(b.size())); }),
       "Could not open BSP file!"},
      {"a lump longer than the file", with([](auto& b) { kxp::PutLE32(&b[12 + 10 * 8], 0xFFFFFFF0u); }),
       "Could not open BSP file!"},
      {"version 45", with([](auto& b) { kxp::PutLE32(&b[4], 45); }), "Bad BSP file version!"},
      // A leaf face naming a face past the end fails the level check.
      {"a bad index", with([](auto& b) { kxp::PutLE32(&b[kxp::LE32(&b[8 + 5 * 8])], 999); }),
       "Could not open BSP file!"},
  };
  std::filesystem::create_directories("maps");
  for (const auto& c : cases) {
    // Several cases expect the same message, so one left from the case before would hide a missing
    // one.
    kxtest::Fatals().clear();
    WriteBytes(kMap, c.bytes);
    EXPECT_EQ(KXBSP_Convert(kMap, kArchive, "rm"), nullptr) << c.what;
    EXPECT_TRUE(HasFatalMessage(c.message)) << c.what;
  }
  // With a good map back in place, only the four-letter ID can cause the next refusal.
  WriteBytes(kMap, good);
  kxtest::Fatals().clear();
  EXPECT_EQ(KXBSP_Convert(kMap, kArchive, "room"), nullptr);
  EXPECT_TRUE(HasFatalMessage("ID cannot be longer than 3 characters!"));
  kxtest::Fatals().clear();
  EXPECT_EQ(KXBSP_Convert("maps/none.bsp", kArchive, "rm"), nullptr);
  EXPECT_TRUE(HasFatalMessage("Could not open BSP file!"));
  // One check at the end covers every refusal above, because nothing in this test removes a
  // package.
  EXPECT_FALSE(std::filesystem::exists(kArchive));
}

}  // namespace

namespace {

TEST_F(BspConvert, APictureThatWillNotLoadIsLoggedAndKeepsTheLoadersIndex) {
  ASSERT_TRUE(bspmake::WriteRoomsSource(std::filesystem::current_path()));
  // The floor's picture is found by name but is no picture.
  WriteBytes("textures/rooms/floor.tga", Bytes(40, 0xA5));
  // Without this the message looked for below would not be written.
  KX_Settings.LogEnabled = 1;
  level_ = KXBSP_Convert(kMap, kArchive, "rm");
  ASSERT_NE(level_, nullptr);
  const int32_t converted = level_->TextureImages[bspmake::kRoomsFloor];
  // Differs from a picture not found by name, which gives 0: this one was found but failed to
  // load, and the negative index is kept.
  EXPECT_LT(converted, 0);
  // The log is written where the engine stands: in the picture's folder.
  EXPECT_NE(kxtest::FileText("textures/rooms/kx.log").find("Texture not found: textures/rooms/floor"),
            std::string::npos);
  KXBSP_Free(level_);
  level_ = KXBSP_Load(kArchive);
  ASSERT_NE(level_, nullptr);
  EXPECT_EQ(level_->TextureImages[bspmake::kRoomsFloor], converted);
}

}  // namespace
