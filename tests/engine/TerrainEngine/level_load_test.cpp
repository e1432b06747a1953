/*
 * Loads small generated levels and checks what the loader leaves in the engine's global tables,
 * both while a level is up and after TW_FreeLevel. A case writes its packages and level to disk,
 * points the folder settings in Terrain_Globals at them, loads, inspects the lists and frees.
 * Loading also moves the process's current folder, so a case that writes relative paths after a
 * load must go back to its own folder first. Fatal errors are recorded and control returns to the
 * case, which is why the cases read Fatals() themselves.
 */
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "../music/media_files.h"
#include "CD_Audio.h"
#include "KX_Bounds.h"
#include "KX_Globals.h"
#include "KX_Init.h"
#include "KX_MP3.h"
#include "KX_Material.h"
#include "KX_Texture.h"
#include "TW_Level.h"
#include "fatal_record.h"
#include "kxp/paths.h"
#include "long_folder.h"
#include "levelmake/LevelChunks.h"
#include "kxp/cdaudio_test.h"
#include "kxp/sound_test.h"
#include "package_fixture.h"
#include "sound_measure.h"

namespace {

using LevelLoad = PackageTest;
using kxtest::Fatals;
namespace fs = std::filesystem;

// A crate package in "data" and an indoor level in "levels" placing a crate
// with a custom value and an instance of a type no package describes.
void WriteIndoorLevel(const levelmake::Bytes& crate, std::vector<levelmake::Chunk> more = {}) {
  using namespace levelmake;
  // The paths are relative, so the files land in whatever folder is current at the call. A failed
  // ASSERT here leaves just this helper; callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as
  // well.
  fs::create_directories("data");
  fs::create_directories("levels");
  ASSERT_TRUE(WritePackage("data/crates.lib",
                           {{"crate.tw", DescriptionBytes({"NAME: Crate", "LODMESH1: crate.kxo", "INTEGER: Count"})},
                            {"crate.kxo", crate}}));
  Instance box;
  box.Object = "Crate";
  box.Number = 1;
  box.Placement = std::array<float, 12>{10, 0, 20, 0, 0, 0, 1, 1, 1, 0, 0, 0};
  Instance ghost;
  ghost.Object = "Ghost";
  ghost.Number = 1;
  Level level;
  level.Chunks = {Indoor(1, "hall"), Packages({"crates.lib"})};
  for (auto& c : more) level.Chunks.push_back(c);
  for (auto& c : InstanceChunks(box)) level.Chunks.push_back(c);
  // The custom value stands after the box's chunks and before the ghost's, which ties it to the
  // box: the load case reads the 7 back from the first entity.
  level.Chunks.push_back(CustomInteger("Count", 7));
  for (auto& c : InstanceChunks(ghost)) level.Chunks.push_back(c);
  ASSERT_TRUE(WriteLevelArchive("levels/hall.twl", level));
}

// The start folder is the case's folder, as the game's is its own.
void Folders() {
  // fs::absolute resolves against the current folder now, so this must run while the case's folder
  // is current. The absolute settings then hold through later loads, wherever those leave the
  // process.
  KX_InitPath(nullptr);
  std::snprintf(Terrain_Globals.PackageFolder, sizeof Terrain_Globals.PackageFolder, "%s",
                fs::absolute("data").c_str());
  std::snprintf(Terrain_Globals.LevelFolder, sizeof Terrain_Globals.LevelFolder, "%s",
                fs::absolute("levels").c_str());
}

TEST_F(LevelLoad, IndoorLevelLoadsAndFreesToEmptyTables) {
  ASSERT_NO_FATAL_FAILURE(WriteIndoorLevel(CrateBytes()));
  Folders();
  // The second round repeats the load on the tables the first one freed, so an entry left behind
  // by the first shows up in the same checks.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    TW_LoadLevel("hall.twl");
    EXPECT_EQ(KXLIB_Settings.LibraryOpen, 0);
    EXPECT_EQ(Terrain_Globals.Terrain, nullptr);
    ASSERT_NE(Type("Crate"), nullptr);
    EXPECT_EQ(Terrain_Globals.CurrentObject, Terrain_Globals.Objects);
    OM_Entity* box = Terrain_Globals.Entities;
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->Next, nullptr);
    EXPECT_EQ(box->Object, Type("Crate"));
    ASSERT_NE(box->Entity, nullptr);
    EXPECT_EQ(box->Entity->Transform.Position[0], 10.0f);
    ASSERT_NE(box->CustomData, nullptr);
    // Count is the one custom field the crate's description declares, so its integer lies at the
    // start of the data.
    EXPECT_EQ(*reinterpret_cast<int32_t*>(box->CustomData), 7);
    EXPECT_EQ(box->Next->Object, nullptr);  // no type: no entity, no node
    EXPECT_EQ(box->Next->Entity, nullptr);

    TW_FreeLevel();
    EXPECT_EQ(Terrain_Globals.Entities, nullptr);
    EXPECT_EQ(Terrain_Globals.Objects, nullptr);
    EXPECT_EQ(KX_Globals.MaterialCount, 1024);
    EXPECT_EQ(KX_Globals.NumTextures, 1024);
    EXPECT_LT(KX_FindMaterial("crate.kxo"), 0);
  }
  EXPECT_TRUE(Fatals().empty());
}

// A game whose folder is longer than the engine's records of folders: the
// level and its packages load from below it, and the loader comes back to
// the level's folder, whole.
TEST_F(LevelLoad, ALevelLoadsBelowAStartFolderOfAnyLength) {
  for (std::size_t length : {300u, 1000u, 4000u}) {
    SCOPED_TRACE(length);
    const fs::path game = kxtest::MakeLongFolder(dir_ / "game", length);
    // Makes the relative "data" and "levels" of WriteIndoorLevel land inside the long folder.
    fs::current_path(game);
    ASSERT_NO_FATAL_FAILURE(WriteIndoorLevel(CrateBytes()));
    // The last part stands for the program's name and the part before it is the start folder. The
    // two settings below stay relative, unlike those of Folders(), so they resolve through that
    // start folder.
    KX_InitPath((kxp::ToWindowsPath(game.string()) + "\\TaleOfVarn").c_str());
    std::snprintf(Terrain_Globals.PackageFolder, sizeof Terrain_Globals.PackageFolder, "data");
    std::snprintf(Terrain_Globals.LevelFolder, sizeof Terrain_Globals.LevelFolder, "levels");
    fs::current_path(dir_);  // only the start folder leads there
    TW_LoadLevel("hall.twl");
    EXPECT_TRUE(Fatals().empty()) << (Fatals().empty() ? "" : Fatals()[0].message);
    ASSERT_NE(Terrain_Globals.Entities, nullptr);
    EXPECT_EQ(Terrain_Globals.Entities->Object, Type("Crate"));
    EXPECT_EQ(fs::current_path(), game / "levels");
    TW_FreeLevel();
    // The load left the process in game/levels; step out before the tree is removed, so the next
    // length starts with a fresh "game".
    fs::current_path(dir_);
    fs::remove_all(dir_ / "game");
  }
}

// The folder exists and just the file is missing. The load reports one fatal error titled with the
// level's name, then returns with no entities made.
TEST_F(LevelLoad, MissingLevelIsFatal) {
  fs::create_directories("levels");
  Folders();
  TW_LoadLevel("nowhere.twl");
  ASSERT_EQ(Fatals().size(), 1u);
  EXPECT_EQ(Fatals()[0].message, "Level not found");
  EXPECT_EQ(Fatals()[0].title, "nowhere.twl");
  EXPECT_EQ(Terrain_Globals.Entities, nullptr);
}

// A single triangle at y = 0, built in memory, with its bounding box computed here because no
// package load does it.
KX_Object* Square() {
  KX_Object* o = SceneTest::BuildObject({{{{0, 0, 0}, {1, 0, 0}, {1, 0, 1}}, {{0, 1, 2}}}});
  KX_ObjectCalcBoundingBox(o);
  return o;
}

// The start callback is a plain function pointer and can't carry state, so it reports through
// these globals; the case zeroes the count before loading.
int g_starts = 0;
OM_Entity* g_lastStarted = nullptr;
void CountStart(OM_Entity* e) {
  ++g_starts;
  g_lastStarted = e;
}

TEST_F(LevelLoad, StartCallbacksRunOncePerInstanceOfTheirType) {
  ASSERT_NO_FATAL_FAILURE(WriteIndoorLevel(CrateBytes()));
  Folders();
  // A type known before the level: the package's description of it is
  // skipped and the instance takes this one.
  OM_Object* crate = OM_AppendObject(&Terrain_Globals.Objects);
  std::strcpy(crate->Name, "Crate");
  crate->LODMeshes[0] = Square();
  crate->Start = CountStart;
  crate->CallbackMask = OM_CALLBACK_START;
  g_starts = 0;
  TW_LoadLevel("hall.twl");
  // The level holds two instances, but the ghost has no type and so no callback: one start, for
  // the crate at the head of the list.
  EXPECT_EQ(g_starts, 1);
  EXPECT_EQ(g_lastStarted, Terrain_Globals.Entities);
  crate->CallbackMask = 0;
  TW_FreeLevel();
}

TEST_F(LevelLoad, EditorModeReadsTheCurrentFolderAndShowsIcons) {
  using namespace levelmake;
  fs::create_directories("data");
  ASSERT_TRUE(kxdata::WriteTga("lamp.tga", kxdata::Canvas(8, 8, 0xFFFFFF00)));
  std::ifstream in("lamp.tga", std::ios::binary);
  const Bytes icon{std::istreambuf_iterator<char>(in), {}};
  ASSERT_TRUE(WritePackage("data/lamps.lib", {{"lamp.tw", DescriptionBytes({"NAME: Lamp", "ICON: lamp.tga",
                                                                             "FLAGS: SHADOW_DYNAMIC"})},
                                              {"lamp.tga", icon}}));
  Instance lamp;
  lamp.Object = "Lamp";
  lamp.Number = 1;
  lamp.Flags = OM_SHADOW_DYNAMIC;
  Level level;
  level.Chunks = {Indoor(1, "hall"), Packages({"lamps.lib"})};
  for (auto& c : InstanceChunks(lamp)) level.Chunks.push_back(c);
  // A loose level file in the current folder, which editor mode reads whatever name it is given;
  // the game round needs the archive written below.
  ASSERT_TRUE(WriteLevel("terrain.lvl", level));
  Folders();
  for (int editor = 1; editor >= 0; --editor) {
    SCOPED_TRACE(editor);
    Terrain_Globals.EditorMode = editor;
    if (!editor) {
      ASSERT_TRUE(WriteLevelArchive("levels/lamp.twl", level));
    }
    TW_LoadLevel(editor ? "ignored" : "lamp.twl");
    OM_Entity* e = Terrain_Globals.Entities;
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->Object, nullptr);
    // The lamp has an icon and no mesh, so it gets an entity in the editor and none in the game.
    EXPECT_EQ(e->Entity != nullptr, editor == 1);
    // Both the type and the instance ask for a dynamic shadow, yet the loaded instance must carry
    // the no-shadow flag alone of the three.
    EXPECT_EQ(e->Flags & (OM_SHADOW_NONE | OM_SHADOW_DYNAMIC | OM_SHADOW_STATIC), OM_SHADOW_NONE);
    TW_FreeLevel();
    // The next round writes "levels/lamp.twl" by a relative path, so the case's folder must be
    // current again.
    fs::current_path(dir_);
  }
  // The mode is global and would otherwise carry over into later cases.
  Terrain_Globals.EditorMode = 0;
  EXPECT_TRUE(Fatals().empty());
}

TEST_F(LevelLoad, MusicByItsType) {
  fs::create_directories("music");
  ASSERT_TRUE(kxtest::MakeToneMp3("music/song.mp3", 1.0));
  levelmake::Music mp3;
  mp3.Type = 2, mp3.File = "song.mp3";
  ASSERT_NO_FATAL_FAILURE(WriteIndoorLevel(CrateBytes(), {levelmake::MusicChunk(mp3)}));
  Folders();
  TW_LoadLevel("hall.twl");
  EXPECT_EQ(KXMP3_Globals.Playing, 1);
  EXPECT_EQ(KXMP3_Globals.Loop, 1);
  EXPECT_EQ(KXMP3_Globals.Volume, 32);
  // Renders a stretch of output and measures its level, so the song must really sound, beyond the
  // Playing flag being set.
  EXPECT_GT(kxtest::ChannelRms(kxp::soundtest::Render(4410), 0), 0.01);
  TW_FreeLevel();
  EXPECT_EQ(KXMP3_Globals.Graph, nullptr);
  fs::current_path(dir_);  // the loader leaves the process in the music folder

  // Two tracks of 75 * 4 = 300 frames, four seconds at an audio CD's 75 frames a second, so that
  // the level's track 2 exists.
  kxp::cdtest::InsertDisc({{true, 75 * 4, {}}, {true, 75 * 4, {}}});
  levelmake::Music cd;
  cd.Type = 1, cd.CDTrack = 2;
  // Overwrites hall.twl with the CD version; the folder settings from Folders() are absolute and
  // still lead to it.
  ASSERT_NO_FATAL_FAILURE(WriteIndoorLevel(CrateBytes(), {levelmake::MusicChunk(cd)}));
  TW_LoadLevel("hall.twl");
  EXPECT_EQ(LevelInfo.MusicType, 1u);
  EXPECT_EQ(LevelInfo.CDTrack, 2u);
  EXPECT_EQ(CD_Globals.Initialised, 1);
  EXPECT_EQ(CD_Globals.CurrentTrack, 2);
  EXPECT_EQ(CD_Globals.Playing, 1);
  EXPECT_FLOAT_EQ(CD_Globals.Volume, 0.5f);
  TW_FreeLevel();
  EXPECT_EQ(CD_Globals.Playing, 0);
  kxp::cdtest::EjectDisc();
  EXPECT_TRUE(Fatals().empty());
}

}  // namespace
