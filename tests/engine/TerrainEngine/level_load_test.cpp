#include <filesystem>

#include "KX_Globals.h"
#include "KX_Material.h"
#include "KX_Texture.h"
#include "TW_Level.h"
#include "fatal_record.h"
#include "levelmake/LevelChunks.h"
#include "package_fixture.h"

namespace {

using LevelLoad = PackageTest;
using kxtest::Fatals;
namespace fs = std::filesystem;

// A crate package in "data" and an indoor level in "levels" placing a crate
// with a custom value and an instance of a type no package describes.
void WriteIndoorLevel(const levelmake::Bytes& crate) {
  using namespace levelmake;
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
  for (auto& c : InstanceChunks(box)) level.Chunks.push_back(c);
  level.Chunks.push_back(CustomInteger("Count", 7));
  for (auto& c : InstanceChunks(ghost)) level.Chunks.push_back(c);
  ASSERT_TRUE(WriteLevelArchive("levels/hall.twl", level));
}

void Folders() {
  std::snprintf(Terrain_Globals.PackageFolder, sizeof Terrain_Globals.PackageFolder, "%s",
                fs::absolute("data").c_str());
  std::snprintf(Terrain_Globals.LevelFolder, sizeof Terrain_Globals.LevelFolder, "%s",
                fs::absolute("levels").c_str());
}

TEST_F(LevelLoad, IndoorLevelLoadsAndFreesToEmptyTables) {
  ASSERT_NO_FATAL_FAILURE(WriteIndoorLevel(CrateBytes()));
  Folders();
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

TEST_F(LevelLoad, MissingLevelIsFatal) {
  fs::create_directories("levels");
  Folders();
  TW_LoadLevel("nowhere.twl");
  ASSERT_EQ(Fatals().size(), 1u);
  EXPECT_EQ(Fatals()[0].message, "Level not found");
  EXPECT_EQ(Fatals()[0].title, "nowhere.twl");
  EXPECT_EQ(Terrain_Globals.Entities, nullptr);
}

}  // namespace
