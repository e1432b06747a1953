#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "KX_Globals.h"
#include "KX_Material.h"
#include "KX_Terrain.h"
#include "TW_Level.h"
#include "fatal_record.h"
#include "levelmake/LevelScript.h"
#include "package_fixture.h"

namespace {

namespace fs = std::filesystem;
using LevelScript = PackageTest;
using kxtest::Fatals;

std::string Text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The level scripts beside the level writer in the sources.
fs::path Scripts() {
  const char* data = std::getenv("KX_TEST_DATA");
  return fs::path(data ? data : ".") / ".." / ".." / "tools" / "levelmake" / "levels";
}

TEST_F(LevelScript, TheFlatLevelIsTheSameEveryRunAndLoads) {
  const std::string script = Text(Scripts() / "flat.txt");
  ASSERT_FALSE(script.empty());
  std::string error;
  ASSERT_TRUE(levelmake::MakeFromScript(script, "one", &error)) << error;
  ASSERT_TRUE(levelmake::MakeFromScript(script, "two", &error)) << error;
  // The build made the tests' copy with the program: the same bytes again.
  const char* built = std::getenv("KX_LEVEL_DATA");
  ASSERT_NE(built, nullptr);
  for (const char* file : {"flat.twl", "crates.lib"}) {
    SCOPED_TRACE(file);
    const std::string a = Text(fs::path("one") / file);
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, Text(fs::path("two") / file));
    EXPECT_EQ(a, Text(fs::path(built) / file));
  }
  EXPECT_FALSE(fs::exists("one/levelmake.work"));

  std::snprintf(Terrain_Globals.LevelFolder, sizeof Terrain_Globals.LevelFolder, "%s", fs::absolute("one").c_str());
  std::snprintf(Terrain_Globals.PackageFolder, sizeof Terrain_Globals.PackageFolder, "%s",
                fs::absolute("one").c_str());
  TW_LoadLevel("flat.twl");
  ASSERT_NE(Terrain_Globals.Terrain, nullptr);
  EXPECT_EQ(Terrain_Globals.Terrain->Width, 64);
  EXPECT_EQ(Terrain_Globals.TileCount, 4);
  ASSERT_NE(Type("Crate"), nullptr);
  EXPECT_NE(Type("Crate")->LODMeshes[0], nullptr);
  OM_Entity* crate = Terrain_Globals.Entities;
  ASSERT_NE(crate, nullptr);
  ASSERT_NE(crate->Entity, nullptr);
  ASSERT_NE(crate->CustomData, nullptr);
  EXPECT_EQ(*reinterpret_cast<int32_t*>(crate->CustomData), 7);
  EXPECT_NE(crate->VisNode, nullptr);
  TW_FreeLevel();
  EXPECT_TRUE(Fatals().empty());
}

TEST_F(LevelScript, TheDemoLevelIsTheSameEveryRunWithItsTwoHundredAndFiftySixTiles) {
  const std::string script = Text(Scripts() / "demo.txt");
  ASSERT_FALSE(script.empty());
  std::string error;
  ASSERT_TRUE(levelmake::MakeFromScript(script, "one", &error)) << error;
  ASSERT_TRUE(levelmake::MakeFromScript(script, "two", &error)) << error;
  EXPECT_EQ(Text("one/demo.twl"), Text("two/demo.twl"));
  EXPECT_EQ(Text("one/crates.lib"), Text("two/crates.lib"));

  std::snprintf(Terrain_Globals.LevelFolder, sizeof Terrain_Globals.LevelFolder, "%s", fs::absolute("one").c_str());
  std::snprintf(Terrain_Globals.PackageFolder, sizeof Terrain_Globals.PackageFolder, "%s",
                fs::absolute("one").c_str());
  TW_LoadLevel("demo.twl");
  EXPECT_EQ(Terrain_Globals.TileCount, 256);  // 2048 pixels in tiles of 128
  TW_FreeLevel();
  EXPECT_TRUE(Fatals().empty());
}

TEST_F(LevelScript, LinesItCannotReadAreNamed) {
  const struct {
    const char* script;
    const char* error;
  } cases[] = {
      {"level a.twl\n  weather rain\nend\n", "line 2: unknown level line \"weather\""},
      {"package p.lib\n  description d.tw\n    NAME: X\n", "line 3: description d.tw has no enddescription"},
      {"\n# note\nlevel\n", "line 3: \"level\" without a file name"},
      {"level a.twl\n  cell 64\n", "line 2: level a.twl has no end"},
      {"texture t.tga\n", "line 1: unknown line \"texture\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    std::string error;
    EXPECT_FALSE(levelmake::MakeFromScript(c.script, "out", &error));
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
