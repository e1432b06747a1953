// Octree files: the round trip, a hand-built file, and broken files read
// as plain files and as archive members, which must all fail cleanly.
#include <filesystem>
#include <fstream>
#include <functional>

#include <kxp/byte_order.h>

#include "../lib/vfs_fixture.h"
#include "KX_Image.h"
#include "byte_builder.h"
#include "file_text.h"
#include "octree_fixture.h"

namespace {

using kxtest::Put32;

// Each test runs in a new temporary folder made the current one, since the loader, the saver and
// the log are given or use bare file names. Files are put together in memory word by word, changed
// with Patch where a case needs it, written to disk or into an archive and then loaded into an
// object. The results are compared as bytes, as trees or as query answers.
class OctreeFile : public OctreeTest {
 protected:
  void SetUp() override {
    OctreeTest::SetUp();
    dir_ = kxtest::FreshTempFolder("kx_octree_file_");
    // The old folder must be noted before the switch, so that TearDown can go back to it.
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    KX_InitMemoryTracking();
    KXLIB_Initialize();
    // Some tests search kx.log for the reason of a failure, so logging has to be on.
    KX_Settings.LogEnabled = 1;
  }
  void TearDown() override {
    // Closes what a test may have left open, for example when an ASSERT ends it between opening
    // and closing an archive. This and leaving the folder come before the removal, because Windows
    // won't delete an open file or the current folder.
    KXLIB_CloseLibrary();
    KXZIP_CloseLibrary();
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
    OctreeTest::TearDown();
  }

  std::filesystem::path dir_, old_;
};

void PutFloat(Bytes& b, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  Put32(b, bits);
}

// Field offsets of the hand-built file below.
constexpr size_t kBlockSizeAt = 68, kBlockAt = 72;
// The block starts at 72: 8 bytes of counts, 36 of vertices, 24 of face indices and the 4-byte
// block size. The root has no faces and takes 68 bytes; the left node has one and takes 72, so the
// right one starts 68 + 72 = 140 bytes into the block.
constexpr size_t kRootAt = kBlockAt, kLeftAt = kBlockAt + 68, kRightAt = kBlockAt + 140;
// Offsets within a node: the box fills bytes 0 to 23, the eight child offsets 24 to 55, and the
// face-list word is at 56. PutNode writes in this order, and the two must change together.
constexpr size_t kChildAt = 24, kCountAt = 60, kOwnAt = 64, kFacesAt = 68;

// Children are given as pairs of slot and offset, and "own" is the node's own offset, both counted
// from the start of the block and not of the file. A slot that isn't named gets 0xFFFFFFFF, which
// means no child; 0 couldn't serve, being the root's offset.
void PutNode(Bytes& b, float lo, float hi, std::vector<std::pair<int, uint32_t>> children,
             std::vector<uint32_t> faces, uint32_t own) {
  for (int i = 0; i < 3; ++i) PutFloat(b, lo);
  for (int i = 0; i < 3; ++i) PutFloat(b, hi);
  for (int c = 0; c < 8; ++c) {
    uint32_t offset = 0xFFFFFFFF;
    for (auto& [child, at] : children)
      if (child == c) offset = at;
    Put32(b, offset);
  }
  Put32(b, 0xDEADBEEF);  // a face-list address: ignored when read
  Put32(b, (uint32_t)faces.size());
  Put32(b, own);
  for (uint32_t f : faces) Put32(b, f);
}

// Three vertices, two faces, and a root over [0, 2]^3 with child 0 (face 0)
// and child 7 (faces 0 and 1).
Bytes ThreeNodeFile() {
  Bytes b;
  Put32(b, 3);
  Put32(b, 2);
  const float v[] = {0, 0, 0, 2, 0, 0, 0, 2, 2};
  for (float f : v) PutFloat(b, f);
  for (uint32_t i : {0u, 1u, 2u, 2u, 1u, 0u}) Put32(b, i);
  // The block size is the sum of the three nodes with 0, 1 and 2 faces: 216 bytes.
  Put32(b, 68 + 72 + 76);
  PutNode(b, 0, 2, {{0, 68}, {7, 140}}, {}, 0);
  PutNode(b, 0, 1, {}, {0}, 68);
  PutNode(b, 1, 2, {}, {0, 1}, 140);
  return b;
}

// Overwrites one word in place and leaves the length alone. The position must have four bytes
// after it.
void Patch(Bytes& b, size_t at, uint32_t v) { kxp::PutLE32(&b[at], v); }

TEST_F(OctreeFile, HandBuiltThreeNodeFileLoads) {
  WriteBytes(dir_ / "three.oct", ThreeNodeFile());
  // The square has four vertices and the file three. The load succeeds all the same and the object
  // takes the file's triangles, so a file isn't matched against the model.
  KX_Object* object = Keep(BuildObject({FlatSquare(1, 0)}));
  ASSERT_EQ(KXOCT_LoadOctTree("three.oct", object), 1);
  const KXOCT_CollisionData& cd = *object->Collision;
  EXPECT_EQ(cd.NumVertices, 3u);
  EXPECT_EQ(cd.NumFaces, 2u);
  EXPECT_EQ(cd.Faces[3], 2u);
  EXPECT_EQ(cd.Vertices[8], 2);
  const KXOCT_Node* root = cd.Root;
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->NumFaces, 0);
  ASSERT_NE(root->Children[0], nullptr);
  ASSERT_NE(root->Children[7], nullptr);
  EXPECT_EQ(root->Children[0]->Offset, 68u);
  ASSERT_EQ(root->Children[7]->NumFaces, 2);
  EXPECT_EQ(root->Children[7]->Faces[1], 1u);
  EXPECT_EQ(root->Children[7]->Min[1], 1);
  int32_t bytes = 0, nodes = 0;
  KXOCT_GetStats(cd.Root, &bytes, &nodes);
  EXPECT_EQ(nodes, 3);
  EXPECT_EQ(bytes, 216);

  // Written back, it is the same file but for the ignored face-list words.
  ASSERT_EQ(KXOCT_SaveOctTree("again.oct", object), 1);
  Bytes expected = ThreeNodeFile();
  // Word 56 of a node is saved as 0, where the hand-built file has a made-up address.
  for (size_t node : {kRootAt, kLeftAt, kRightAt}) Patch(expected, node + 56, 0);
  EXPECT_EQ(ReadBytes(dir_ / "again.oct"), expected);
}

TEST_F(OctreeFile, SaveLoadSaveGivesEqualBytesAndTheSameTree) {
  KX_Object* built = Keep(BuildObject({Heightfield(10, 1, 2, 4)}));
  ASSERT_NE(KXOCT_CreateCollisionData(built, 6, 0.5f), nullptr);
  ASSERT_EQ(KXOCT_SaveOctTree("a.oct", built), 1);
  // Loaded into a different model, so that nothing in the second tree can come from the first
  // object's own geometry.
  KX_Object* loaded = Keep(BuildObject({FlatSquare(1, 0)}));
  ASSERT_EQ(KXOCT_LoadOctTree("a.oct", loaded), 1);
  ASSERT_EQ(KXOCT_SaveOctTree("b.oct", loaded), 1);
  const Bytes a = ReadBytes(dir_ / "a.oct");
  EXPECT_EQ(a, ReadBytes(dir_ / "b.oct"));
  int32_t bytes = 0, nodes = 0;
  KXOCT_GetStats(built->Collision->Root, &bytes, &nodes);
  const auto& cd = *built->Collision;
  // A vertex is three floats and a face three indices, 12 bytes each. The 8 are the two counts,
  // the 4 the block size, and "bytes" is the block itself.
  EXPECT_EQ(a.size(), 8 + 12 * (cd.NumVertices + cd.NumFaces) + 4 + (size_t)bytes);

  std::vector<KXOCT_Node*> before, after;
  PreOrder(built->Collision->Root, before);
  PreOrder(loaded->Collision->Root, after);
  ASSERT_EQ(before.size(), after.size());
  const auto* blockStart = (const uint8_t*)loaded->Collision->Root;
  // In memory the block holds the node structures and then the face indices. Taking 68 bytes per
  // node off the file size leaves the 4 bytes per index.
  const auto* blockEnd = blockStart + after.size() * sizeof(KXOCT_Node) + 4 * (bytes - 68 * nodes) / 4;
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(after[i]->Offset, before[i]->Offset);
    // 24 bytes take in Min and Max together. The comparison is of bits, since a round trip must
    // not change a float at all.
    EXPECT_EQ(std::memcmp(after[i]->Min, before[i]->Min, 24), 0);
    ASSERT_EQ(after[i]->NumFaces, before[i]->NumFaces);
    for (int32_t f = 0; f < after[i]->NumFaces; ++f) EXPECT_EQ(after[i]->Faces[f], before[i]->Faces[f]);
    if (after[i]->NumFaces) {
      EXPECT_GE((const uint8_t*)after[i]->Faces, blockStart);
      EXPECT_LT((const uint8_t*)after[i]->Faces, blockEnd) << "face lists point into the loaded block";
    }
  }

  std::mt19937 rng(8);
  std::uniform_real_distribution<float> where(-1, 11);
  for (int q = 0; q < 50; ++q) {
    float min[3], max[3];
    for (int a = 0; a < 3; ++a) {
      min[a] = where(rng) - 2;
      max[a] = min[a] + 3;
    }
    std::vector<uint32_t> first, second;
    QueryOctree(min, max, built->Collision->Root);
    // Leaves are compared by offset, because the two trees lie at different addresses. They must
    // be copied out before the second query, which overwrites the global list.
    for (int32_t l = 0; l < KXOCT_Globals.NumLeaves; ++l) first.push_back(KXOCT_Globals.Leaves[l]->Offset);
    QueryOctree(min, max, loaded->Collision->Root);
    for (int32_t l = 0; l < KXOCT_Globals.NumLeaves; ++l) second.push_back(KXOCT_Globals.Leaves[l]->Offset);
    EXPECT_EQ(first, second) << q;
  }
}

TEST_F(OctreeFile, SaveWritesNothingWithoutAnOctree) {
  // Three ways to have nothing to write or nowhere to write it: no collision data, triangles
  // without an octree, and, at the end, a folder that doesn't exist and isn't created.
  KX_Object* none = Keep(BuildObject({FlatSquare(1, 0)}));
  EXPECT_EQ(KXOCT_SaveOctTree("none.oct", none), 0);
  KX_Object* flat = Keep(BuildObject({{{{0, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 1, 2}}}}));
  KXOCT_CreateCollisionData(flat, 1, 1);
  ASSERT_NE(flat->Collision, nullptr);
  EXPECT_EQ(KXOCT_SaveOctTree("flat.oct", flat), 0);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "none.oct"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "flat.oct"));
  EXPECT_NE(kxtest::FileText("kx.log").find("Octree file flat.oct not written"), std::string::npos);

  KX_Object* built = Keep(BuildObject({FlatSquare(1, 0)}));
  KXOCT_CreateCollisionData(built, 1, 1);
  EXPECT_EQ(KXOCT_SaveOctTree("no/such/folder/a.oct", built), 0);
}

TEST_F(OctreeFile, BrokenFilesFailCleanlyAndLeaveTheObjectAlone) {
  struct Case {
    const char* what;
    // Works on a fresh copy of the good file, so the damage of one case doesn't carry over to the
    // next.
    std::function<void(Bytes&)> breakIt;
  };
  const Bytes good = ThreeNodeFile();
  std::vector<Case> cases = {
      {"empty", [](Bytes& b) { b.clear(); }},
      {"V all ones", [](Bytes& b) { Patch(b, 0, 0xFFFFFFFF); }},
      {"F all ones", [](Bytes& b) { Patch(b, 4, 0xFFFFFFFF); }},
      {"V beyond the file", [](Bytes& b) { Patch(b, 0, 1000); }},
      {"F beyond the file", [](Bytes& b) { Patch(b, 4, 1000); }},
      {"B all ones", [](Bytes& b) { Patch(b, kBlockSizeAt, 0xFFFFFFFF); }},
      {"B beyond the file", [](Bytes& b) { Patch(b, kBlockSizeAt, 220); }},
      {"B past the walked tree",
       [](Bytes& b) {
         // Claims 220 bytes and adds a word to match, so the size fits the file. Only walking the
         // tree, which ends at 216, shows that the two disagree.
         Patch(b, kBlockSizeAt, 220);
         Put32(b, 0);
       }},
      {"B short of the walked tree", [](Bytes& b) { Patch(b, kBlockSizeAt, 212); }},
      {"child past the block", [](Bytes& b) { Patch(b, kRootAt + kChildAt + 7 * 4, 1000); }},
      {"child off a node start", [](Bytes& b) { Patch(b, kRootAt + kChildAt + 7 * 4, 144); }},
      {"child pointing at its parent", [](Bytes& b) { Patch(b, kLeftAt + kChildAt, 0); }},
      {"child pointing at itself", [](Bytes& b) { Patch(b, kRootAt + kChildAt, 0); }},
      {"children swapped", [](Bytes& b) {
         // Both offsets are starts of real nodes, but nodes must come in pre-order: child 0 has to
         // follow its parent directly, at 68.
         Patch(b, kRootAt + kChildAt, 140);
         Patch(b, kRootAt + kChildAt + 7 * 4, 68);
       }},
      {"wrong own offset", [](Bytes& b) { Patch(b, kLeftAt + kOwnAt, 70); }},
      {"face count past the block", [](Bytes& b) { Patch(b, kRightAt + kCountAt, 100); }},
      {"negative face count", [](Bytes& b) { Patch(b, kRightAt + kCountAt, 0xFFFFFFFF); }},
      {"face index = F", [](Bytes& b) { Patch(b, kLeftAt + kFacesAt, 2); }},
      {"vertex index = V", [](Bytes& b) { Patch(b, 8 + 36 + 4 * 4, 3); }},
  };
  // Cuts the file at every length from 1 byte to one short of the whole, so each field is at some
  // point missing or torn. Length 0 is the "empty" case above.
  for (size_t cut = 1; cut < good.size(); ++cut)
    cases.push_back({"cut", [cut](Bytes& b) { b.resize(cut); }});

  KX_Object* object = Keep(BuildObject({FlatSquare(1, 0)}));
  // The object already has a working tree, so the loop can check that a failed load keeps it.
  ASSERT_NE(KXOCT_CreateCollisionData(object, 1, 1), nullptr);
  KXOCT_CollisionData* before = object->Collision;
  for (const Case& c : cases) {
    Bytes bytes = good;
    c.breakIt(bytes);
    ASSERT_TRUE(MakeZip("bad.zip", {{"bad.oct", bytes}}));
    for (bool member : {false, true}) {
      // As a member, no disk file of that name could stand in for it.
      if (member) {
        // The pass before this one wrote the file to disk. It must go, or the load could succeed
        // or fail on the wrong copy.
        std::filesystem::remove(dir_ / "bad.oct");
      } else {
        WriteBytes(dir_ / "bad.oct", bytes);
      }
      SCOPED_TRACE(testing::Message() << c.what << " (" << bytes.size() << " bytes)"
                                      << (member ? " as an archive member" : " as a file"));
      if (member) {
        ASSERT_NE(KXLIB_OpenLibrary("bad.zip"), 0);
      }
      EXPECT_EQ(KXOCT_LoadOctTree("bad.oct", object), 0);
      // The same pointer as before: the new data must be checked in full before the old is given
      // up. The square's two faces show that its contents are still readable.
      EXPECT_EQ(object->Collision, before);
      EXPECT_EQ(object->Collision->NumFaces, 2u);
      if (member) KXLIB_CloseLibrary();
    }
  }
  EXPECT_NE(kxtest::FileText("kx.log").find("Octree file bad.oct not loaded: wrong own offset"),
            std::string::npos);

  // The untouched file loads, from either place.
  ASSERT_TRUE(MakeZip("good.zip", {{"good.oct", good}}));
  ASSERT_NE(KXLIB_OpenLibrary("good.zip"), 0);
  EXPECT_EQ(KXOCT_LoadOctTree("good.oct", object), 1);
  KXLIB_CloseLibrary();
  // The name that failed in every case now loads, so it was the contents that were refused.
  WriteBytes(dir_ / "bad.oct", good);
  EXPECT_EQ(KXOCT_LoadOctTree("bad.oct", object), 1);
  EXPECT_EQ(KXOCT_LoadOctTree("missing.oct", object), 0);
}

}  // namespace
