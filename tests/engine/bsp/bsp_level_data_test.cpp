// BSP.DAT: written and read back byte for byte, and every kind of broken
// file refused whole, as a plain file and as a package member.
#include <functional>

#include <kxp/byte_order.h>

#include "KXLIB.h"
#include "KX_NTKInternal.h"
#include "BspLevels.h"
#include "bsp_fixture.h"
#include "file_text.h"

namespace {

// Builds small levels in memory, stores them with the level writer and checks what the reader
// makes of the bytes. Most tests take the rooms level, write it through Written, then spoil a
// length, a count, a name or an index, and hand the result to ExpectRefused. That helper runs Read
// twice, once on a loose file and once on a package member, so both ways in must refuse alike.
// Blocks works out where the counts lie, so the spoiling tests can aim at them. The helpers write
// under fixed names in the current folder, which has to be the test's own.
class BspLevelData : public BspTest {
 protected:
  void SetUp() override {
    BspTest::SetUp();
    KXLIB_Initialize();
  }

  // Reads the bytes as the plain file "BSP.DAT" or as that member of a
  // package; 1 when read.
  static int32_t Read(const Bytes& bytes, bool member, KXBSP_Level& level) {
    if (!member) {
      WriteBytes("BSP.DAT", bytes);
      return KXBSP_ReadLevelData(&level, "BSP.DAT");
    }
    // The member only points at the caller's bytes, so they must live until the package is
    // written.
    const NTK_WriteMember m = {"BSP.DAT", bytes.data(), uint32_t(bytes.size())};
    EXPECT_TRUE(NTK_WriteLibrary("pack.pbs", NTK_LONG_FORM, NTK_DEFAULT_SEED, &m, 1));
    KXLIB_OpenLibrary("pack.pbs");
    const int32_t read = KXBSP_ReadLevelData(&level, "BSP.DAT");
    // Closed before returning, so the package is not still open when the next case reads a loose
    // file of the same name.
    KXLIB_CloseLibrary();
    return read;
  }

  // Each call overwrites out.dat and returns its contents as a separate copy, so results of two
  // calls can be compared.
  static Bytes Written(const KXBSP_Level& level) {
    EXPECT_EQ(KXBSP_WriteLevelData(&level, "out.dat"), 1);
    return ReadBytes("out.dat");
  }

  // A refused file leaves no arrays and says why in the log.
  static void ExpectRefused(const Bytes& bytes, const std::string& what) {
    for (bool member : {false, true}) {
      // Without the clear, the message recorded by an earlier pass would satisfy the check below.
      kxtest::Fatals().clear();
      KXBSP_Level level{};
      EXPECT_EQ(Read(bytes, member, level), 0) << what << (member ? " (member)" : "");
      EXPECT_TRUE(HasFatalMessage("Cannot open BSP file!")) << what;
      EXPECT_EQ(level.Planes, nullptr) << what;
      EXPECT_EQ(level.Faces, nullptr) << what;
      EXPECT_EQ(level.Visibility, nullptr) << what;
      EXPECT_EQ(level.NumFaces, 0u) << what;
    }
  }
};

// Elements are compared as raw bytes, padding included. A differing count ends only this helper,
// before memcmp could run past the shorter array; the caller goes on to the next array.
template <class T>
void ExpectSameArray(uint32_t n, const T* a, uint32_t m, const T* b, const char* what) {
  ASSERT_EQ(n, m) << what;
  // An empty array may have a null pointer, which memcmp must not be given even for zero bytes.
  if (n) {
    EXPECT_EQ(std::memcmp(a, b, n * sizeof(T)), 0) << what;
  }
}

// Visibility is left out because a level read back holds it padded to whole units; the caller
// compares it. The id is compared only up to its terminator.
void ExpectSameLevel(const KXBSP_Level& a, const KXBSP_Level& b) {
  EXPECT_STREQ(a.Id, b.Id);
  ExpectSameArray(a.NumPlanes, a.Planes, b.NumPlanes, b.Planes, "planes");
  ExpectSameArray(a.NumNodes, a.Nodes, b.NumNodes, b.Nodes, "nodes");
  ExpectSameArray(a.NumLeaves, a.Leaves, b.NumLeaves, b.Leaves, "leaves");
  ExpectSameArray(a.NumLeafFaces, a.LeafFaces, b.NumLeafFaces, b.LeafFaces, "leaf faces");
  ExpectSameArray(a.NumTextures, a.Textures, b.NumTextures, b.Textures, "textures");
  ExpectSameArray(a.NumVertices, a.Vertices, b.NumVertices, b.Vertices, "vertices");
  ExpectSameArray(a.NumBrushes, a.Brushes, b.NumBrushes, b.Brushes, "brushes");
  ExpectSameArray(a.NumLeafBrushes, a.LeafBrushes, b.NumLeafBrushes, b.LeafBrushes, "leaf brushes");
  ExpectSameArray(a.NumBrushSides, a.BrushSides, b.NumBrushSides, b.BrushSides, "brush sides");
  ExpectSameArray(a.NumFaces, a.Faces, b.NumFaces, b.Faces, "faces");
  ExpectSameArray(a.NumMeshVertices, a.MeshVertices, b.NumMeshVertices, b.MeshVertices, "mesh vertices");
  EXPECT_EQ(a.NumLightmaps, b.NumLightmaps);
}

TEST_F(BspLevelData, WriteReadWriteGivesEqualBytes) {
  bspmake::LevelBuilder rooms = bspmake::RoomsLevel();
  KXBSP_Level built = rooms.View();
  // The rooms' visibility is 16 bytes; the writer is given exactly those.
  ASSERT_EQ(KXBSP_VisibilityBytes(&built), 16u);
  const Bytes visibility(built.Visibility, built.Visibility + 16);
  // The level only borrows this buffer, so the vector must outlive every write of built.
  built.Visibility = const_cast<uint8_t*>(visibility.data());
  const Bytes first = Written(built);

  KXBSP_Level read{};
  ASSERT_EQ(Read(first, false, read), 1);
  ExpectSameLevel(built, read);
  // Two 12-byte units: the 16 bytes of data, then 8 zeros.
  ASSERT_EQ(read.NumVisibilityUnits, 2u);
  EXPECT_EQ(std::memcmp(read.Visibility, visibility.data(), 16), 0);
  EXPECT_EQ(Bytes(read.Visibility + 16, read.Visibility + 24), Bytes(8, 0));
  // Writing the padded level must not grow the file: its 24 bytes are the same two units that the
  // first 16 bytes became.
  EXPECT_EQ(Written(read), first);
  KXBSP_FreeLevelData(&read);
  EXPECT_TRUE(kxtest::Fatals().empty());
}

TEST_F(BspLevelData, WriterZeroesBytesAfterTerminators) {
  bspmake::LevelBuilder rooms = bspmake::RoomsLevel();
  KXBSP_Level built = rooms.View();
  const Bytes clean = Written(built);
  // The id is "rm", so the x lands behind its terminator, where string comparison cannot see it
  // but a byte comparison can.
  std::memcpy(built.Id, "rm\0x", 4);
  built.Textures[0].Name[40] = 'x';
  EXPECT_EQ(Written(built), clean);
}

TEST_F(BspLevelData, WriterReportsAFileItCannotCreate) {
  bspmake::LevelBuilder rooms = bspmake::RoomsLevel();
  const KXBSP_Level built = rooms.View();
  EXPECT_EQ(KXBSP_WriteLevelData(&built, "no_folder/BSP.DAT"), 0);
  EXPECT_TRUE(HasFatalMessage("Cannot open output file!"));
}

TEST_F(BspLevelData, AMissingFileIsRefused) {
  KXBSP_Level level{};
  EXPECT_EQ(KXBSP_ReadLevelData(&level, "BSP.DAT"), 0);
  EXPECT_TRUE(HasFatalMessage("Cannot open BSP file!"));
}

// The offset of each block's count and the block's size in the written file.
std::vector<std::pair<size_t, size_t>> Blocks(const KXBSP_Level& l) {
  // The order and record sizes must match the file's layout, since each offset is summed from the
  // blocks before it. The lightmap count is not listed: it ends the file and has no records.
  const std::pair<uint32_t, uint32_t> counts[] = {
      {l.NumPlanes, 16},   {l.NumNodes, 36},   {l.NumLeaves, 48},      {l.NumLeafFaces, 4},
      {l.NumTextures, 72}, {l.NumVertices, 44}, {l.NumBrushes, 12},    {l.NumLeafBrushes, 4},
      {l.NumBrushSides, 8}, {l.NumFaces, 104},  {l.NumMeshVertices, 4}, {l.NumVisibilityUnits, 12}};
  std::vector<std::pair<size_t, size_t>> blocks;
  size_t at = KXBSP_ID_SIZE;
  for (const auto& [count, size] : counts) {
    // The 4 is the count itself: two visibility units give a block of 4 + 2 * 12 = 28 bytes.
    blocks.push_back({at, 4 + size_t(count) * size});
    at += blocks.back().second;
  }
  return blocks;
}

TEST_F(BspLevelData, EveryCutOfTheFileIsRefused) {
  bspmake::LevelBuilder rooms = bspmake::RoomsLevel();
  const KXBSP_Level built = rooms.View();
  const Bytes whole = Written(built);
  // Every length through the id and the first count, then each block's
  // start, inside its count, just after it, inside its first and last
  // record, and every length of the lightmap count.
  std::vector<size_t> cuts;
  for (size_t n = 0; n <= KXBSP_ID_SIZE + 4; ++n) cuts.push_back(n);
  // In an empty block, at + 5 falls into the next block's count. That is still a true cut, as the
  // lightmap count follows even the last block.
  for (const auto& [at, size] : Blocks(built))
    for (size_t n : {at, at + 2, at + 4, at + 5, at + size - 1}) cuts.push_back(n);
  for (size_t n = whole.size() - 4; n < whole.size(); ++n) cuts.push_back(n);
  for (size_t length : cuts) {
    // A cut at the full length would be a valid file and must not get in here.
    ASSERT_LT(length, whole.size());
    ExpectRefused(Bytes(whole.begin(), whole.begin() + ptrdiff_t(length)), "cut at " + std::to_string(length));
  }
}

TEST_F(BspLevelData, CountsTheFileCannotHoldAreRefused) {
  bspmake::LevelBuilder rooms = bspmake::RoomsLevel();
  const KXBSP_Level built = rooms.View();
  const Bytes whole = Written(built);
  for (const auto& [at, size] : Blocks(built)) {
    const uint32_t count = kxp::LE32(&whole[at]);
    // Each record size is even, so 0x80000000 records come to 0 bytes in 32-bit arithmetic and
    // would pass for an empty block if the size were worked out that way. One record too many
    // makes the reader take bytes that belong to what follows.
    for (uint32_t bad : {0xFFFFFFFFu, 0x80000000u, count + 1}) {
      // A new copy each time keeps the other counts right.
      Bytes broken = whole;
      kxp::PutLE32(&broken[at], bad);
      ExpectRefused(broken, "count at " + std::to_string(at) + " = " + std::to_string(bad));
    }
  }
}

TEST_F(BspLevelData, UnterminatedNamesAreRefused) {
  bspmake::LevelBuilder rooms = bspmake::RoomsLevel();
  const KXBSP_Level built = rooms.View();
  const Bytes whole = Written(built);
  Bytes id = whole;
  std::memcpy(id.data(), "abcd", 4);
  ExpectRefused(id, "unterminated id");
  // The first texture name, after the id and the blocks before it.
  const size_t textures = KXBSP_ID_SIZE + 4 + built.NumPlanes * 16 + 4 + built.NumNodes * 36 + 4 +
                          built.NumLeaves * 48 + 4 + built.NumLeafFaces * 4 + 4;
  // Guards the sum above: if the layout changes, the test stops here instead of spoiling some
  // other field.
  ASSERT_EQ(std::string((const char*)&whole[textures]), built.Textures[0].Name);
  Bytes name = whole;
  std::memset(&name[textures], 'a', KXBSP_TEXTURE_NAME_SIZE);
  ExpectRefused(name, "unterminated texture name");
}

// One way to break a level. An empty add is skipped; change edits the view just before it is
// written.
struct BrokenCase {
  const char* what;
  std::function<void(bspmake::LevelBuilder&)> add;  // before the view is taken
  std::function<void(KXBSP_Level&)> change;
};

TEST_F(BspLevelData, IndicesOutOfRangeAreRefused) {
  using bspmake::LevelBuilder;
  // Most bad indices are the first beyond the range or -1. A negative child c names leaf -1 - c,
  // so -1 is leaf 0 and -1 - NumLeaves is one past the last leaf. A lightmap corner at 120 leaves
  // just 8 of the 128 texels. The visibility row length is 9 because two rows of 8 would still fit
  // in the 16 bytes after the 8-byte header, while 18 do not.
  const BrokenCase cases[] = {
      {"node plane", {}, [](KXBSP_Level& l) { l.Nodes[0].Plane = int32_t(l.NumPlanes); }},
      {"negative node plane", {}, [](KXBSP_Level& l) { l.Nodes[0].Plane = -1; }},
      {"node child", {}, [](KXBSP_Level& l) { l.Nodes[0].Front = int32_t(l.NumNodes); }},
      {"leaf child", {}, [](KXBSP_Level& l) { l.Nodes[0].Back = -1 - int32_t(l.NumLeaves); }},
      {"child loop", [](LevelBuilder& b) { b.Node(0, 0, -1, {0, 0, 0}, {1, 1, 1}); },
       [](KXBSP_Level& l) { l.Nodes[0].Front = 1; }},
      {"node its own child", {}, [](KXBSP_Level& l) { l.Nodes[0].Front = 0; }},
      {"leaf face range", {}, [](KXBSP_Level& l) { l.Leaves[1].NumLeafFaces += 1; }},
      {"negative leaf face count", {}, [](KXBSP_Level& l) { l.Leaves[1].NumLeafFaces = -1; }},
      {"leaf brush range", {}, [](KXBSP_Level& l) { l.Leaves[0].FirstLeafBrush = int32_t(l.NumLeafBrushes); }},
      {"leaf face", {}, [](KXBSP_Level& l) { l.LeafFaces[0] = int32_t(l.NumFaces); }},
      {"leaf brush", {}, [](KXBSP_Level& l) { l.LeafBrushes[0] = -1; }},
      {"brush sides", {}, [](KXBSP_Level& l) { l.Brushes[3].NumSides = 7; }},
      {"brush texture", {}, [](KXBSP_Level& l) { l.Brushes[0].Texture = int32_t(l.NumTextures); }},
      {"brush side plane", {}, [](KXBSP_Level& l) { l.BrushSides[5].Plane = int32_t(l.NumPlanes); }},
      {"face vertices", {}, [](KXBSP_Level& l) { l.Faces[l.NumFaces - 1].FirstVertex = int32_t(l.NumVertices); }},
      {"face mesh vertices", {}, [](KXBSP_Level& l) { l.Faces[1].NumMeshVertices = int32_t(l.NumMeshVertices) + 1; }},
      {"mesh vertex", {}, [](KXBSP_Level& l) { l.MeshVertices[3] = int32_t(l.NumVertices); }},
      {"negative mesh vertex", {}, [](KXBSP_Level& l) { l.MeshVertices[0] = -1; }},
      {"even patch", {}, [](KXBSP_Level& l) { l.Faces[7].PatchSize[0] = 2; }},
      {"patch beyond its vertices", {}, [](KXBSP_Level& l) { l.Faces[7].PatchSize[1] = 5; }},
      {"lightmap rectangle", {}, [](KXBSP_Level& l) { l.Faces[0].LightmapCorner[0] = 120; }},
      {"visibility short of its rows", {}, [](KXBSP_Level& l) { kxp::PutLE32(l.Visibility + 4, 9); }},
      {"visibility rows short of the clusters", {}, [](KXBSP_Level& l) { kxp::PutLE32(l.Visibility + 4, 0); }},
      {"leaf cluster without a row", {}, [](KXBSP_Level& l) { l.Leaves[1].Cluster = 2; }},
      {"no tree", {}, [](KXBSP_Level& l) { l.NumNodes = 0; }},
  };
  for (const BrokenCase& c : cases) {
    // Built anew for each case, so no change carries over into the next.
    LevelBuilder rooms = bspmake::RoomsLevel();
    if (c.add) c.add(rooms);
    KXBSP_Level level = rooms.View();
    // The patch cases change face 7 by number, so it has to be a patch.
    ASSERT_EQ(rooms.View().Faces[7].Type, KXBSP_FACE_PATCH);
    c.change(level);
    // The writer stores what it is given; the reader refuses it.
    ASSERT_EQ(KXBSP_WriteLevelData(&level, "bad.dat"), 1) << c.what;
    // Also makes sure there is a message, since the search of the log below cannot take a null
    // pointer.
    ASSERT_STRNE(KXBSP_CheckLevel(&level), nullptr) << c.what;
    KX_Settings.LogEnabled = 1;
    ExpectRefused(ReadBytes("bad.dat"), c.what);
    KX_Settings.LogEnabled = 0;
    EXPECT_NE(kxtest::FileText("kx.log").find(KXBSP_CheckLevel(&level)), std::string::npos) << c.what;
  }
}

}  // namespace
