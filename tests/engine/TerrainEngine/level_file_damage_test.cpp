/*
 * Runs both loading passes over level files that are cut short or carry huge lengths, huge counts
 * or texts without a terminator. BothPasses drives most of the tests: the first pass fills
 * LevelInfo and the instance list, each instance is given type_, and the second pass reads the
 * custom values. Results land in globals, so what one load leaves there is still present at the
 * next unless a test clears it.
 */
#include "KX_NTKInternal.h"
#include "level_file_fixture.h"

namespace {

using namespace levelmake;

class LevelFileDamage : public LevelFileTest {
 protected:
  void SetUp() override {
    LevelFileTest::SetUp();
    type_ = AddType("Crate");
    static const OM_CustomField fields[] = {{OM_FIELD_STRING, 0, "Sound"}, {OM_FIELD_INTEGER, 128, "Count"}};
    type_->CustomCount = 2;
    type_->CustomFields = static_cast<OM_CustomField*>(KX_malloc(sizeof fields));
    std::memcpy(type_->CustomFields, fields, sizeof fields);
    // The block has to hold its last field whole: "Count" starts at 128 and takes 4 bytes, which
    // gives 132. "Sound" has the 128 bytes before it.
    type_->CustomSize = 132;
  }

  // Both passes over whatever file is there, as loading a level runs them;
  // the instances are freed again. The first pass's answer.
  int32_t BothPasses() {
    const int32_t first = TW_LoadLevelInfo("terrain.lvl");
    // The first pass leaves instances without a type, and the second stores no custom values for
    // those, so the type has to be set in between.
    for (OM_Entity* e = Terrain_Globals.Entities; e; e = e->Next) e->Object = type_;
    TW_LoadEntityCustoms("terrain.lvl");
    while (Terrain_Globals.Entities) OM_DeleteEntity(0, &Terrain_Globals.Entities);
    return first;
  }

  // A level of small chunks of every kind the two passes read.
  static Bytes SmallLevel() {
    Instance crate;
    crate.Object = "Crate";
    crate.Flags = OM_HIDDEN;
    crate.Placement = std::array<float, 12>{};
    crate.Number = 2;
    crate.Collision = std::array<float, 3>{1, 2, 3};
    crate.Flags2 = 3;
    // Two values here are ones the reader replaces: the view range of -3 and the stored float of
    // 0. Chunk 0x7777 is unknown and is passed over by its length of 10.
    std::vector<Chunk> chunks{Word(kCellSize, 64), Word(kViewRange, uint32_t(-3)), Packages({"a.lib", "b.lib"}),
                              Clipping(1, 2), Chunk{0x7777, Bytes(10, 1), {}}, Float(kStored2601, 0)};
    for (auto& c : InstanceChunks(crate)) chunks.push_back(c);
    chunks.push_back(CustomString("Sound", "wind.wav"));
    chunks.push_back(CustomInteger("Count", 4));
    chunks.push_back(Word(kDiscarded2100, 0));
    Level level;
    level.Chunks = chunks;
    return LevelBytes(level);
  }

  OM_Object* type_ = nullptr;
};

TEST_F(LevelFileDamage, AFileCutAnywhereIsReadUpToTheCut) {
  // The clipping chunk writes its distances into this camera, so it has to live as long as the
  // loads below.
  KX_Camera camera{};
  EngineCamera = &camera;
  const Bytes whole = SmallLevel();
  // Cut 0 gives an empty file; the last round gives the whole level, the one case where the first
  // pass answers 1.
  for (size_t cut = 0; cut <= whole.size(); ++cut) {
    ASSERT_TRUE(kxdata::WriteBytes("terrain.lvl", Bytes(whole.begin(), whole.begin() + long(cut))));
    EXPECT_EQ(BothPasses(), cut == whole.size() ? 1 : 0) << cut;
  }
  EXPECT_EQ(LevelInfo.CellSize, 64u);
  EXPECT_TRUE(Fatals().empty());
}

TEST_F(LevelFileDamage, AMemberCutAnywhereStopsAtItsOwnEnd) {
  const Bytes whole = SmallLevel();
  for (size_t cut = 0; cut <= whole.size(); ++cut) {
    // The rest of the level follows as the next member: a reader running
    // past the cut would find well-formed chunks there.
    const Bytes head(whole.begin(), whole.begin() + long(cut)), tail(whole.begin() + long(cut), whole.end());
    std::vector<NTK_WriteMember> members{{"terrain.lvl", head.data(), uint32_t(head.size())},
                                         {"rest.bin", tail.data(), uint32_t(tail.size())}};
    if (tail.empty()) members.pop_back();
    ASSERT_TRUE(NTK_WriteLibrary("level.twl", NTK_LONG_FORM, NTK_DEFAULT_SEED, members.data(), int32_t(members.size())));
    KXLIB_OpenLibrary("level.twl");
    EXPECT_EQ(BothPasses(), cut == whole.size() ? 1 : 0) << cut;
    // The next round writes level.twl again, so the archive is closed first.
    KXLIB_CloseLibrary();
  }
}

TEST_F(LevelFileDamage, LengthsAndCountsNearFourGigabytes) {
  // The layer count is held to 16. As signed name counts, 0x80000000 is negative and becomes 0,
  // while 0x7FFFFFFF is held to 16.
  Vegetation vegetation;
  vegetation.LayerCount = 0xFFFFFFFF;
  vegetation.Layers = {VegetationLayer{1, int32_t(0x80000000), 0, 0, {}}, VegetationLayer{1, 0x7FFFFFFF, 0, 0, {}}};
  const struct {
    const char* what;
    std::vector<Chunk> chunks;
    int32_t result;
    std::function<void()> check;
  } cases[] = {
      {"an unknown chunk longer than the file", {Chunk{0x7777, {}, 0xFFFFFFF0}, Word(kCellSize, 5)}, 0,
       [] { EXPECT_EQ(LevelInfo.CellSize, 0u); }},
      {"a package count past the file", {Packages({"a", "b"}, 0xFFFFFFFF)}, 0,
       [] { EXPECT_EQ(LevelInfo.PackageCount, 2u); }},
      {"vegetation counts at their limits", {VegetationChunk(vegetation)}, 1,
       [] {
         EXPECT_EQ(LevelInfo.VegetationLayerCount, 16u);
         EXPECT_EQ(LevelInfo.VegetationLayers[0].NameCount, 0);
         EXPECT_EQ(LevelInfo.VegetationLayers[1].NameCount, 16);
       }},
      {"a known chunk whose length says 4 GB is read by its layout",
       {Chunk{kCellSize, Payload().U32(9).Make(kCellSize).Payload, 0xFFFFFFFF}, Word(kHeightScale, 6)}, 1,
       [] {
         EXPECT_EQ(LevelInfo.CellSize, 9u);
         EXPECT_EQ(LevelInfo.HeightScale, 6u);
       }},
      // The first pass skips custom values by their length, which runs past
      // the file; the second reads them by their layout.
      {"a custom value whose length says 4 GB",
       {Word(kInstance, 0), Chunk{kCustomInteger, CustomInteger("Count", 1).Payload, 0xFFFFFFFF}}, 0, [] {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The first case expects a cell size of 0 to show that the chunk after the overlong one was
    // not reached, which needs a cleared record.
    std::memset(&LevelInfo, 0, sizeof LevelInfo);
    Level level;
    level.Chunks = c.chunks;
    ASSERT_TRUE(WriteLevel("terrain.lvl", level));
    EXPECT_EQ(BothPasses(), c.result);
    c.check();
  }
}

TEST_F(LevelFileDamage, TextsThatFillTheirFieldsAreKeptTerminated) {
  Instance named;
  // Each text is exactly as long as its field, so it carries no terminator. The reader gives up
  // the last character for one: 16 becomes 15, 32 becomes 31 and 128 becomes 127.
  named.Object = std::string(16, 'X');
  std::vector<Chunk> chunks = InstanceChunks(named);
  chunks.push_back(Packages({std::string(32, 'p')}));
  chunks.push_back(ReflectiveWater(1, std::string(128, 'm')));
  Level level;
  level.Chunks = chunks;
  ASSERT_TRUE(WriteLevel("terrain.lvl", level));
  ASSERT_EQ(TW_LoadLevelInfo("terrain.lvl"), 1);
  EXPECT_EQ(std::string(Terrain_Globals.Entities->ObjectName), std::string(15, 'X'));
  EXPECT_EQ(std::string(LevelInfo.Packages[0]), std::string(31, 'p'));
  EXPECT_EQ(std::string(LevelInfo.ReflectiveWaterModel), std::string(127, 'm'));
  // The name searched for is the shortened object name followed by the instance's number, 0.
  EXPECT_EQ(OM_FindEntityName("XXXXXXXXXXXXXXX0", Terrain_Globals.Entities), Terrain_Globals.Entities);
}

}  // namespace
