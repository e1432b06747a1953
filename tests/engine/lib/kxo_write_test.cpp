// The KXO writer: which materials and textures go in, the chunk order and
// lengths, and its failures.
#include "kxo_fixture.h"

namespace {

// Reads the four-byte length that follows a chunk's two-byte id. It counts the six header bytes
// too, so offset plus length is where the next chunk starts.
uint32_t LengthAt(const Bytes& b, size_t offset) { return LE32(&b[offset + 2]); }

}  // namespace

class KxoWriteTest : public KxoTest {};

TEST_F(KxoWriteTest, ChunksComeInTheFileOrderWithExactLengths) {
  KX_Object* object = BuildSample();
  const Bytes b = Save(object, 0);
  EXPECT_EQ(LengthAt(b, 0), b.size());
  EXPECT_EQ(ChildIds(b, 0), (std::vector<uint16_t>{0x0000, 0x2011, 0x2012, 0x2013, 0x2014, 0x2010, 0x2100, 0x3102,
                                                   0x3202, 0x0100, 0x0101, 0x1000, 0x3000, 0x3010}));
  const size_t segments = Find(b, 0, KXO_SEGMENTS);
  // No device buffers: no 0x1051, and the block holds exactly its chunks.
  const std::vector<uint16_t> perSegment = {0x1010, 0x1020, 0x1030, 0x1040, 0x4000, 0x1F00, 0x1F10,
                                            0x1F20, 0x1F30, 0x1F40, 0x1F50, 0x1060, 0x1022};
  // Segments have no chunk of their own around them: their chunks follow one another directly, so
  // the expected list is simply doubled.
  std::vector<uint16_t> both = perSegment;
  both.insert(both.end(), perSegment.begin(), perSegment.end());
  // The 4 skips the bytes between the chunk's header and its first child.
  EXPECT_EQ(ChildIds(b, segments, 4), both);
  const size_t pmesh = Find(b, segments, KXO_SEG_PMESH, 4);
  const uint32_t n = uint32_t(object->Segments[0].NumVertices);
  // Six header bytes, the four-byte vertex count, eight bytes per vertex and four more bytes: with
  // n = 4 that is 46.
  EXPECT_EQ(LengthAt(b, pmesh), 6 + 8 * n + 8);
  EXPECT_EQ(LE32(&b[pmesh + 6]), n);
  const std::vector<uint16_t> material = {0x2101, 0x2102, 0x2110, 0x2103, 0x2111, 0x2104, 0x2105, 0x2107, 0x2112,
                                          0x2108, 0x2109, 0x2113, 0x2114, 0x2115, 0x2116, 0x2117, 0x2199};
  const std::vector<uint16_t> ids = ChildIds(b, Find(b, 0, KXO_MATERIALS));
  // Materials also follow one another without a wrapper. The two that mode 0 writes give 2 * 17 =
  // 34 children, and the first 17 belong to the first material.
  EXPECT_EQ(std::vector<uint16_t>(ids.begin(), ids.begin() + 17), material);
  EXPECT_EQ(ids.size(), 34u);
  KX_FreeObject(object);
}

TEST_F(KxoWriteTest, ASegmentWithoutAMappingWritesTheCountAlone) {
  KX_Object* object = BuildSample();
  KX_Segment& seg = object->Segments[1];
  KX_free(seg.CollapseMap);
  KX_free(seg.VertexRank);
  // Both pointers are cleared after the arrays are freed, so neither saving nor KX_FreeObject can
  // reach the released memory.
  seg.CollapseMap = seg.VertexRank = nullptr;
  const Bytes b = Save(object, 0);
  const size_t segments = Find(b, 0, KXO_SEGMENTS);
  size_t second = Find(b, segments, KXO_SEG_BOX, 4);
  second += LengthAt(b, second);  // the first segment's last chunk ends where the second begins
  // The last argument moves the start of the search to the second segment; otherwise the first
  // segment's chunk would be found. With segments at 100 and second at 400 it is 294, and 100 + 6
  // + 294 = 400.
  const size_t pmesh = Find(b, segments, KXO_SEG_PMESH, second - segments - 6);
  // Six header bytes and the four-byte count, with no per-vertex data.
  EXPECT_EQ(LengthAt(b, pmesh), 10u);
  KX_Object* loaded = LoadBytes(b);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->Segments[1].CollapseMap, nullptr);
  EXPECT_NE(loaded->Segments[0].CollapseMap, nullptr);
  KX_FreeObject(loaded);
  KX_FreeObject(object);
}

TEST_F(KxoWriteTest, ModesChooseWhatGoesIn) {
  KX_Object* object = BuildSample();
  // Mode 2 leaves the mesh out; mode 6 is mode 4.
  const Bytes two = Save(object, 2);
  const std::vector<uint16_t> ids = ChildIds(two, Find(two, 0, KXO_SEGMENTS), 4);
  for (uint16_t id : {KXO_SEG_VERTICES, KXO_SEG_FACES, KXO_UVSETS})
    EXPECT_EQ(std::count(ids.begin(), ids.end(), id), 0) << id;
  EXPECT_TRUE(Save(object, 6) == Save(object, 4));

  // A material with an empty name is never written, even by the modes that write all.
  KX_Object* faces37 = SceneTest::BuildObject({{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 1}}}});
  KX_DeleteAllMaterials();
  KX_AllocMaterials(8);  // a fresh table: slots 3 and 7 named, 5 empty
  KX_Globals.MaterialTable[3] = NamedMaterial("three", 0);
  KX_Globals.MaterialTable[7] = NamedMaterial("seven", 0);
  KX_Globals.MaterialTable[5] = NamedMaterial("", 0);
  faces37->Segments[0].Faces[0].Material = 3;
  faces37->Segments[0].Faces[1].Material = 7;
  const Bytes zero = Save(faces37, 0);
  ClearTables();
  KX_Object* kept = LoadBytes(zero, KX_KXO_KEEP_MATERIALS);
  ASSERT_NE(kept, nullptr);
  // Slots 3 and 7 come back as 0 and 1: faces are saved with the material's position in the file,
  // not its slot in the table.
  EXPECT_EQ(kept->Segments[0].Faces[0].Material, 0);
  EXPECT_EQ(kept->Segments[0].Faces[1].Material, 1);
  EXPECT_EQ(ChildIds(zero, Find(zero, 0, KXO_MATERIALS)).size(), 2u * 17u);
  KX_FreeObject(kept);
  KX_FreeObject(faces37);
  KX_FreeObject(object);
}

TEST_F(KxoWriteTest, ReservedTexturesStayOutAndTheirSlotsLoadAsMissing) {
  KX_Object* object = BuildSample();
  const int32_t wood = KX_FindTexture("wood.tga");
  // Textures with an index below MinSaveTexture are not saved, so a limit just above "wood.tga"
  // shuts it out as well.
  KX_Settings.MinSaveTexture = wood + 1;  // both test textures are reserved
  const Bytes b = Save(object, 0);
  // The texture chunk is still written, with a 16-bit count of zero.
  EXPECT_EQ(LE16(&b[Find(b, 0, KXO_TEXTURES) + 6]), 0u);
  // A material that uses a reserved texture stores the no-texture value, which the loader turns
  // into KX_TEXTURE_NOT_FOUND.
  EXPECT_EQ(LE32(&b[Find(b, Find(b, 0, KXO_MATERIALS), KXO_MAT_TEXTURE) + 6]), kKXONoTexture);
  ClearTables();
  KX_Object* loaded = LoadBytes(b);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(KX_Globals.MaterialTable[KX_FindMaterial("wood")].Texture, KX_TEXTURE_NOT_FOUND);
  KX_FreeObject(loaded);
  KX_FreeObject(object);
}

TEST_F(KxoWriteTest, AKeylessCameraGetsAFrameZeroKeyThatStays) {
  KX_Object* object = BuildSample();
  KX_Camera* camera = KX_AllocCamera();
  KX_InitializeCamera(camera);
  camera->Source[0] = 3;
  camera->FOV = 0.75f;
  KX_AddCamera(camera);
  const Bytes b = Save(object, 0);
  // Saving changes the camera in memory: it gains one key at frame 0, filled from its current
  // fields. The values 3 and 0.75 set above show that they were copied.
  ASSERT_EQ(camera->NumKeys, 1);
  EXPECT_EQ(camera->Keys[0].Frame, 0);
  EXPECT_EQ(camera->Keys[0].Source[0], 3);
  EXPECT_EQ(camera->Keys[0].FOV, 0.75f);
  EXPECT_EQ(camera->Keys[0].Tension, 0);
  EXPECT_EQ(LengthAt(b, Find(b, 0, KXO_CAMERA)), uint32_t(6 + kKXOCameraSize + kKXOCameraKeySize));
  KX_FreeObject(object);
}

TEST_F(KxoWriteTest, FilesThatCannotBeCreatedOrWrittenGiveZero) {
  KX_Object* object = BuildSample();
  EXPECT_EQ(KX_SaveKXO("no/such/folder/out.kxo", object, 0), 0);
  // On Linux this device opens normally but fails writes for lack of space, so the test reaches a
  // failure after the file was opened. Where the device is missing, the check is skipped.
  if (FILE* full = std::fopen("/dev/full", "wb")) {
    std::fclose(full);
    EXPECT_EQ(KX_SaveKXO("/dev/full", object, 0), 0);
  }
  // A null object is reported as a failed save too.
  EXPECT_EQ(KX_SaveKXO("out.kxo", nullptr, 0), 0);
  KX_FreeObject(object);
}
