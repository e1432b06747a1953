/*
 * Checks what the two loading passes make of well-formed level files, and of a few that are
 * missing, incomplete or oddly ordered. Most tests build a list of chunks, write it as terrain.lvl
 * and load it, then compare LevelInfo or the instance list with the values put in. The custom
 * value tests add a step: instances from the first pass need an object type before the second pass
 * can store anything for them. LevelInfo outlives a load, so tests that need a fresh record clear
 * it themselves.
 */
#include <functional>

#include "KX_NTKInternal.h"
#include "level_file_fixture.h"

namespace {

using namespace levelmake;
using LevelFile = LevelFileTest;
using Check = std::function<void(const TW_LevelInfoRecord&)>;

// Fills the flares from the front and leaves the rest with empty names. An empty string in the
// list makes a gap, as {"a", "", "c"} names flares 0 and 2. The list must not hold more than 8
// names, since the index is not checked.
std::array<Flare, 8> FlareNames(std::initializer_list<const char*> names) {
  std::array<Flare, 8> flares{};
  size_t i = 0;
  for (const char* n : names) flares[i++].Texture = n;
  return flares;
}

// Each case is a level of its own, so a chunk is read against a cleared record and the loader's
// defaults. Cases with no chunks show those defaults alone.
TEST_F(LevelFile, EveryChunkIsReadByItsRule) {
  Sky sky;
  // The offsets are not 0 here, so the check can tell that the loader resets them instead of never
  // having seen them.
  sky.OffsetU = 3, sky.OffsetV = 4, sky.SpeedU = 5, sky.DomeModel = "dome.kxo";
  Fog fog;
  fog.Flags = 1, fog.Start = 100, fog.End = 900, fog.Red = 10, fog.Green = 20, fog.Blue = 30;
  Water water;
  water.BumpWish = 1, water.Height = 42, water.Alpha = 128, water.PlainModel = "plain.kxo";
  std::array<TableEntry, 8> table{};
  // Entry 2 is used, not entry 0, so that a reader stepping wrongly from entry to entry would be
  // noticed.
  table[2] = {7, "first", "second", {1, 2, 3, 4}};
  Vegetation vegetation;
  // The counts are wrong on purpose: 40 layers where 16 fit, 99 names in layer 0 where 16 fit, and
  // -5 names in layer 1. Layer 2 has a true count of 2, which must come through unchanged.
  vegetation.LayerCount = 40;
  vegetation.Layers.resize(3);
  vegetation.Layers[0] = {0xFF00FF00, 99, 1, 0, {"grass"}};
  vegetation.Layers[1].NameCount = -5;
  vegetation.Layers[2] = {5, 2, 0, 1, {"a", "b"}};
  vegetation.DetailCount = 300, vegetation.FadeEnd = 2000, vegetation.Map = "map.tga";
  Music music;
  music.Type = 2, music.CDTrack = 4, music.File = "song.mp3", music.DetailRepeat = 8;

  const struct {
    const char* what;
    std::vector<Chunk> chunks;
    Check check;
  } cases[] = {
      {"a negative view range becomes 20", {Word(kViewRange, uint32_t(-1))},
       [](auto& li) { EXPECT_EQ(li.ViewRange, 20); }},
      {"a view range of 7 stays", {Word(kViewRange, 7)}, [](auto& li) { EXPECT_EQ(li.ViewRange, 7); }},
      {"a stored float of 0 becomes 5", {Float(kStored2601, 0)},
       [](auto& li) { EXPECT_EQ(li.StoredFloat2601, 5.0f); }},
      {"a stored float of 3 stays", {Float(kStored2601, 3)}, [](auto& li) { EXPECT_EQ(li.StoredFloat2601, 3.0f); }},
      {"without it the default 50", {}, [](auto& li) { EXPECT_EQ(li.StoredFloat2601, 50.0f); }},
      {"the wave defaults", {},
       [](auto& li) {
         // These values come from the loader itself: the record was zeroed and the file has no
         // wave chunk.
         EXPECT_EQ(li.WaveAmplitude[1], 5.0f);
         EXPECT_EQ(li.WaveFrequency[0], 0.001f);
         EXPECT_EQ(li.WaveSpeed[1], 0.01f);
       }},
      {"waves", {Waves(1, 2, 3, 4, 5, 6)},
       [](auto& li) {
         // The six numbers run wave by wave: the third is the first wave's speed and the fourth
         // the second wave's amplitude.
         EXPECT_EQ(li.WaveAmplitude[1], 4.0f);
         EXPECT_EQ(li.WaveSpeed[0], 3.0f);
       }},
      {"the sky's offsets are set back to 0", {SkyChunk(sky)},
       [](auto& li) {
         EXPECT_EQ(li.SkyOffsetU, 0.0f);
         EXPECT_EQ(li.SkyOffsetV, 0.0f);
         EXPECT_EQ(li.SkySpeedU, 5.0f);
         EXPECT_STREQ(li.SkyDomeModelName, "dome.kxo");
       }},
      {"flares counted to the last named one", {Flares({1, 2, 3}, FlareNames({"a", "", "c"}), 1)},
       [](auto& li) {
         // The count is the index of the last named flare plus one, so the gap at 1 is included:
         // names at 0 and 2 give 3, not 2.
         EXPECT_EQ(li.Flares.Count, 3);
         EXPECT_EQ(li.Flares.SunOffset[2], 3.0f);
         EXPECT_EQ(li.Flares.On, 1);
       }},
      {"no named flare counts 0", {Flares({0, 0, 0}, FlareNames({}), 0)},
       [](auto& li) { EXPECT_EQ(li.Flares.Count, 0); }},
      {"an unknown id of length 10 is passed over",
       {Chunk{0x7777, Bytes(10, 0xAB), {}}, Word(kCellSize, 64)}, [](auto& li) { EXPECT_EQ(li.CellSize, 64u); }},
      {"fog", {FogChunk(fog)},
       [](auto& li) {
         EXPECT_EQ(li.FogEnd, 900.0f);
         EXPECT_EQ(li.FogGreen, 20);
       }},
      {"water, with the reflective wish from its own chunk", {WaterChunk(water), ReflectiveWater(1, "mirror.kxo")},
       [](auto& li) {
         EXPECT_EQ(li.WaterHeight, 42.0f);
         EXPECT_EQ(li.WaterAlpha, 128.0f);
         EXPECT_STREQ(li.PlainWaterModel, "plain.kxo");
         // The water chunk left this wish alone; the 1 comes from the reflective water chunk.
         EXPECT_EQ(li.ReflectiveWaterWish, 1u);
         EXPECT_STREQ(li.ReflectiveWaterModel, "mirror.kxo");
       }},
      {"the stored table keeps its first name and words", {TableChunk(table, 99)},
       [](auto& li) {
         EXPECT_EQ(li.Table[2].Byte, 7);
         EXPECT_STREQ(li.Table[2].Name, "first");
         EXPECT_EQ(li.Table[2].Words[1], 2u);
         EXPECT_EQ(li.TableWord, 99u);
       }},
      {"vegetation counts are held within their arrays", {VegetationChunk(vegetation)},
       [](auto& li) {
         EXPECT_EQ(li.VegetationLayerCount, 16u);
         EXPECT_EQ(li.VegetationLayers[0].NameCount, 16);
         EXPECT_EQ(li.VegetationLayers[0].ColorKey, 0xFF00FF00u);
         EXPECT_STREQ(li.VegetationLayers[0].Entries[0].Name, "grass");
         // A negative count becomes 0, so a loop over the names does not run at all.
         EXPECT_EQ(li.VegetationLayers[1].NameCount, 0);
         EXPECT_EQ(li.VegetationLayers[2].NameCount, 2);
         EXPECT_EQ(li.VegetationLayers[2].BelowWaterOnly, 1);
         EXPECT_EQ(li.DetailCount, 300);
         EXPECT_STREQ(li.VegetationMap, "map.tga");
       }},
      {"music", {MusicChunk(music)},
       [](auto& li) {
         EXPECT_EQ(li.MusicType, 2u);
         EXPECT_STREQ(li.MusicFile, "song.mp3");
         EXPECT_EQ(li.DetailRepeat, 8.0f);
       }},
      {"packages in order", {Packages({"one.lib", "two.lib"})},
       [](auto& li) {
         EXPECT_EQ(li.PackageCount, 2u);
         EXPECT_STREQ(li.Packages[1], "two.lib");
       }},
      {"indoor, shadows and wrap", {Indoor(1, "cave"), ShadowsAndWrap(1, 1)},
       [](auto& li) {
         EXPECT_EQ(li.Indoor, 1u);
         EXPECT_EQ(li.NoTerrainShadows, 1u);
         EXPECT_EQ(li.NoWrap, 1u);
       }},
      {"sky colours and wash", {SkyColours({1, 2, 3}, {4, 5, 6}, 1), Wash(7, 8, 9)},
       [](auto& li) {
         EXPECT_EQ(li.PlaneColor[2], 6);
         EXPECT_EQ(li.PlaneBlend, 1);
         EXPECT_EQ(li.WashBlue, 9);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A load keeps fields its file does not mention, so without this a case could pass on values
    // left by the one before it.
    std::memset(&LevelInfo, 0, sizeof LevelInfo);
    EXPECT_EQ(LoadPlain(LevelOf(c.chunks)), 1);
    c.check(LevelInfo);
  }
  EXPECT_TRUE(Fatals().empty());
}

TEST_F(LevelFile, InstanceChunksFillTheInstanceTheLastInstanceChunkMade) {
  Instance crate;
  crate.Object = "Crate";
  // The selected bit is added so that the test can see it dropped while the hidden bit stays.
  crate.Flags = OM_SELECTED | OM_HIDDEN;
  crate.AnimSpeed = 2;
  // Twelve floats in groups of three: position 1, 2, 3, rotation 10, 20, 30, scale 1, 1, 2 and
  // rotation speed 0, 5, 0. The checks below pick one distinctive number from each of the last
  // three groups.
  crate.Placement = std::array<float, 12>{1, 2, 3, 10, 20, 30, 1, 1, 2, 0, 5, 0};
  crate.Number = 7;
  crate.TargetAndTrigger = std::array<std::string, 2>{"door", "bell"};
  crate.Collision = std::array<float, 3>{64, 32, -1};
  crate.Physics = OM_PHYSICS_GROUND;
  crate.Hover = 3;
  Instance barrel;
  barrel.Object = "Barrel";
  barrel.Flags2 = OM_STENCIL_SHADOW;
  // The inner call puts the crate's chunks first and the outer one adds the barrel's, so each
  // instance chunk is followed by the chunks that belong to it.
  EXPECT_EQ(LoadPlain(LevelOf(With(With({}, crate), barrel))), 1);
  ASSERT_EQ(CountEntities(), 2);
  // Instances are linked in file order, so the first is the crate and the next the barrel.
  const OM_Entity* a = Terrain_Globals.Entities;
  const OM_Entity* b = a->Next;
  EXPECT_STREQ(a->ObjectName, "Crate");
  EXPECT_EQ(a->Flags, OM_HIDDEN) << "the selected bit is cleared";
  // The crate sets no second flags, so it keeps the default of being visible both outdoors and
  // indoors. The barrel's stored value replaces that default and is not added to it.
  EXPECT_EQ(a->Flags2, OM_VISIBLE_OUTDOORS | OM_VISIBLE_INDOORS);
  EXPECT_EQ(a->AnimSpeed, 2.0f);
  EXPECT_EQ(a->Rot[2], 30.0f);
  EXPECT_EQ(a->Scale[2], 2.0f);
  EXPECT_EQ(a->RotSpeed[1], 5.0f);
  EXPECT_EQ(a->Number, 7);
  EXPECT_STREQ(a->TriggerName, "bell");
  EXPECT_EQ(a->CollisionRadius, 64.0f);
  EXPECT_EQ(a->CollisionBottom, -1.0f);
  EXPECT_EQ(a->PhysicsMode, OM_PHYSICS_GROUND);
  EXPECT_EQ(a->HoverHeight, 3.0f);
  EXPECT_STREQ(b->ObjectName, "Barrel");
  EXPECT_EQ(b->Flags2, OM_STENCIL_SHADOW);
  // The first pass records the object's name and leaves the type unset; the type is filled in
  // later.
  EXPECT_EQ(b->Object, nullptr);
  EXPECT_EQ(Terrain_Globals.LoaderInstance, b);
}

TEST_F(LevelFile, EntityChunksBeforeTheFirstInstanceFillNothing) {
  // An instance a previous level left current must not be written to.
  OM_Entity old{};
  std::strcpy(old.ObjectName, "Old");
  // This instance is not in the entity list; the loader could reach it through this pointer alone.
  Terrain_Globals.LoaderInstance = &old;
  std::vector<Chunk> chunks = InstanceChunks(Instance{"Early"});
  chunks.erase(chunks.begin());  // no instance chunk
  EXPECT_EQ(LoadPlain(LevelOf(chunks)), 1);
  EXPECT_STREQ(old.ObjectName, "Old");
  EXPECT_EQ(CountEntities(), 0);
}

TEST_F(LevelFile, ClippingDistancesGoToTheWorldCamera) {
  // The log has to be on, since the missing camera shows up there and not in the answer, which is
  // still 1.
  KX_Settings.LogEnabled = 1;
  EXPECT_EQ(LoadPlain(LevelOf({Clipping(5, 9000), Word(kCellSize, 8)})), 1);
  EXPECT_EQ(LevelInfo.CellSize, 8u) << "read on past the chunk without a camera";
  EXPECT_TRUE(LogHas("no world camera"));
  KX_Camera camera{};
  EngineCamera = &camera;
  EXPECT_EQ(LoadPlain(LevelOf({Clipping(5, 9000)})), 1);
  EXPECT_EQ(camera.Near, 5.0f);
  EXPECT_EQ(camera.Far, 9000.0f);
}

TEST_F(LevelFile, ALevelKeepsWhatTheFileBeforeItSetAndItLeavesOut) {
  // LevelInfo is deliberately not cleared between these two loads. The cell size of 32 survives
  // the second one, while the wave amplitude of 9 goes back to 5.
  EXPECT_EQ(LoadPlain(LevelOf({Word(kCellSize, 32), Waves(9, 9, 9, 9, 9, 9)})), 1);
  EXPECT_EQ(LoadPlain(LevelOf({Word(kViewRange, 4)})), 1);
  EXPECT_EQ(LevelInfo.CellSize, 32u);
  EXPECT_EQ(LevelInfo.ViewRange, 4);
  EXPECT_EQ(LevelInfo.WaveAmplitude[0], 5.0f) << "the defaults are set again";
}

TEST_F(LevelFile, TheFileComesFromTheOpenArchiveOrElseFromTheFolder) {
  EXPECT_EQ(LoadMember(LevelOf({Word(kCellSize, 16)})), 1);
  EXPECT_EQ(LevelInfo.CellSize, 16u);
  // An archive without the member: nothing is read, and it is no error.
  std::vector<NTK_WriteMember> members{{"notes.txt", "abc", 3}};
  ASSERT_TRUE(NTK_WriteLibrary("nolevel.twl", NTK_LONG_FORM, NTK_DEFAULT_SEED, members.data(), 1));
  // The archive from the first load is still open here; opening this one takes its place, as the
  // missing member shows.
  KXLIB_OpenLibrary("nolevel.twl");
  EXPECT_EQ(TW_LoadLevelInfo("terrain.lvl"), 0);
  EXPECT_EQ(TW_LoadEntityCustoms("terrain.lvl"), 0);
  EXPECT_EQ(LevelInfo.CellSize, 16u);
  EXPECT_TRUE(Fatals().empty());
  // With the archive closed the loader turns to the folder, where this test has put no plain level
  // file.
  KXLIB_CloseLibrary();

  // No archive and no file: the first pass cannot go on, the second does nothing.
  EXPECT_EQ(TW_LoadLevelInfo("terrain.lvl"), 0);
  // The fixture records fatal errors instead of ending the run, so the call returns 0 and the
  // count can be checked. It stays at 1 after the second pass, which raises none.
  ASSERT_EQ(Fatals().size(), 1u);
  EXPECT_EQ(Fatals()[0].message, "Cannot open terrain.lvl");
  EXPECT_EQ(TW_LoadEntityCustoms("terrain.lvl"), 0);
  EXPECT_EQ(Fatals().size(), 1u);
}

TEST_F(LevelFile, MorePackagesThanTheTableHoldsAreReadPast) {
  std::vector<std::string> names;
  // The table holds 512 names, p0 to p511. The other 88 still have to be read from the chunk, or
  // the cell size behind them would be read from the wrong place.
  for (int i = 0; i < 600; ++i) names.push_back("p" + std::to_string(i));
  EXPECT_EQ(LoadPlain(LevelOf({Packages(names), Word(kCellSize, 77)})), 1);
  EXPECT_EQ(LevelInfo.PackageCount, 512u);
  EXPECT_STREQ(LevelInfo.Packages[511], "p511");
  EXPECT_EQ(LevelInfo.CellSize, 77u);
}

TEST_F(LevelFile, AFileEndingBeforeItsEndChunkKeepsWhatWasRead) {
  KX_Settings.LogEnabled = 1;
  levelmake::Level level = LevelOf({Word(kCellSize, 12), Word(kHeightScale, 3)});
  // Without the end chunk the first pass answers 0, yet it keeps both values and reports the early
  // end in the log.
  level.EndChunk = false;
  EXPECT_EQ(LoadPlain(level), 0);
  EXPECT_EQ(LevelInfo.CellSize, 12u);
  EXPECT_EQ(LevelInfo.HeightScale, 3u);
  EXPECT_TRUE(LogHas("ends before its end chunk"));
}

// --- Custom values ---

class LevelCustoms : public LevelFileTest {
 protected:
  // Integer "Count" at 0, float "Speed" at 4, string "Sound" at 8, node
  // "Next" at 136, integer "Last" at 200: a 204-byte block.
  OM_Object* CrateType() {
    OM_Object* t = AddType("Crate");
    // Each text has the room up to the next field: "Sound" has 136 - 8 = 128 bytes and "Next" has
    // 200 - 136 = 64. The last field ends with the block, at 200 + 4 = 204.
    static const OM_CustomField fields[] = {{OM_FIELD_INTEGER, 0, "Count"},
                                            {OM_FIELD_FLOAT, 4, "Speed"},
                                            {OM_FIELD_STRING, 8, "Sound"},
                                            {OM_FIELD_NODE, 136, "Next"},
                                            {OM_FIELD_INTEGER, 200, "Last"}};
    t->CustomCount = 5;
    t->CustomFields = static_cast<OM_CustomField*>(KX_malloc(sizeof fields));
    std::memcpy(t->CustomFields, fields, sizeof fields);
    t->CustomSize = 204;
    return t;
  }

  // Loads the file's instances, gives them the type as loading objects
  // would, and reads the custom values.
  void Load(const std::vector<Chunk>& chunks, OM_Object* type) {
    // A failed ASSERT leaves this function only, not the test that called it.
    ASSERT_EQ(LoadPlain(LevelOf(chunks)), 1);
    for (OM_Entity* e = Terrain_Globals.Entities; e; e = e->Next) e->Object = type;
    EXPECT_EQ(LoadCustoms(), 1);
  }

  // Gives the custom data of the instance at this place in the list, counted from 0. It is null
  // while no values have been stored for the instance, so tests check that before reading through
  // it.
  static const uint8_t* Block(int index) { return OM_FindEntityIndex(index, Terrain_Globals.Entities)->CustomData; }
};

TEST_F(LevelCustoms, ValuesGoToTheirNamedFields) {
  OM_Object* type = CrateType();
  std::vector<Chunk> chunks = InstanceChunks(Instance{"Crate"});
  chunks.push_back(CustomInteger("Count", 3));
  chunks.push_back(CustomFloat("Speed", 1.5f));
  chunks.push_back(CustomString("Sound", "wind.wav"));
  chunks.push_back(CustomNode("Next", "Crate2"));
  chunks.push_back(CustomInteger("count", 99));  // names are exact
  chunks.push_back(CustomInteger("Missing", 99));
  for (auto& c : InstanceChunks(Instance{"Crate"})) chunks.push_back(c);
  chunks.push_back(CustomInteger("Count", 8));
  Load(chunks, type);
  const uint8_t* a = Block(0);
  ASSERT_NE(a, nullptr);
  int32_t count;
  float speed;
  // The block is raw bytes, so the numbers are copied out rather than read through a cast pointer.
  std::memcpy(&count, a, 4);
  std::memcpy(&speed, a + 4, 4);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(speed, 1.5f);
  EXPECT_STREQ(reinterpret_cast<const char*>(a + 8), "wind.wav");
  EXPECT_STREQ(reinterpret_cast<const char*>(a + 136), "Crate2");
  // The second crate has a block of its own: its 8 leaves the first crate's 3 untouched.
  std::memcpy(&count, Block(1), 4);
  EXPECT_EQ(count, 8);
}

TEST_F(LevelCustoms, TextsAreCutToTheirFieldAndTerminated) {
  OM_Object* type = CrateType();
  std::vector<Chunk> chunks = InstanceChunks(Instance{"Crate"});
  chunks.push_back(CustomString("Sound", std::string(128, 's')));  // no terminator in the chunk
  chunks.push_back(CustomNode("Next", std::string(60, 'n')));      // none either
  chunks.push_back(CustomString("Last", "overflowing"));          // a 4-byte last field
  Load(chunks, type);
  const char* a = reinterpret_cast<const char*>(Block(0));
  // The text is cut by the size of its field, 128 bytes with one kept for the terminator. The 60
  // characters of "Next" fit in 64 and stay whole.
  EXPECT_EQ(std::string(a + 8), std::string(127, 's'));
  EXPECT_EQ(std::string(a + 136), std::string(60, 'n'));
  // "Last" is an integer field, yet a text chunk may name it. Its room ends with the block, so 4
  // bytes hold three characters and the terminator.
  EXPECT_EQ(std::string(a + 200), "ove");
}

TEST_F(LevelCustoms, ChunksWithoutAnInstanceOrTypeAreSkipped) {
  OM_Object* type = CrateType();
  std::vector<Chunk> chunks{CustomInteger("Count", 5)};  // before any instance
  for (auto& c : InstanceChunks(Instance{"Crate"})) chunks.push_back(c);
  chunks.push_back(CustomInteger("Count", 6));
  ASSERT_EQ(LoadPlain(LevelOf(chunks)), 1);
  // Reading the values without a type is no error: the pass still gets to the end chunk and
  // answers 1, and no block is made.
  EXPECT_EQ(LoadCustoms(), 1) << "no type yet: nothing is stored";
  EXPECT_EQ(Terrain_Globals.Entities->CustomData, nullptr);
  Terrain_Globals.Entities->Object = type;
  EXPECT_EQ(LoadCustoms(), 1);
  int32_t count;
  std::memcpy(&count, Block(0), 4);
  // The 5 stood before the first instance chunk and belongs to no instance, so the crate has the 6
  // that follows its own chunk.
  EXPECT_EQ(count, 6);
  EXPECT_EQ(LoadCustoms(), 1) << "a block from an earlier pass is replaced";
}

}  // namespace
