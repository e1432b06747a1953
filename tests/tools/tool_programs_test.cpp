// The data tools run as programs, the way the build and a person run them:
// ntkpack's archives are the library writer's bytes for the names, record
// form and seed its arguments give, and every mode of bspmake that writes
// writes its package (or map) where it says, one the engine's library reader
// opens, and its conversion of a map gives the level the map was made from;
// a bad command line gets the usage text and a failing exit code.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "../engine/lib/file_layer_fixture.h"
#include "KXBSP.h"
#include "KXBSP_Internal.h"
#include "KX_NTKInternal.h"
#include "tool_process.h"

namespace {

namespace fs = std::filesystem;

Bytes FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

class ToolProgramTest : public FileLayerTest {
 protected:
  ToolProgramTest() : FileLayerTest("kx_tool_programs_") {}

  // Runs a tool in `folder` (the test's own by default) with its stderr in
  // err_; the exit code, or -signal.
  int Run(const char* tool, const std::vector<std::string>& args, const fs::path& folder = {}) {
    const kxtest::ToolRun run = kxtest::RunTool(tool, args, folder.empty() ? dir_ : folder, dir_ / "stderr.txt");
    err_ = run.err;
    return run.code;
  }

  // The member names of a library, in its order, as the engine reads them.
  static std::vector<std::string> Members(const fs::path& archive) {
    std::vector<std::string> names;
    if (!KXLIB_DefaultOpenLibrary(archive.c_str())) return names;
    for (int32_t i = 0; i < KXLIB_DefaultGetNumFiles(); ++i) {
      char name[NTK_NAME_SIZE] = {};
      KXLIB_DefaultGetFileName(i, name);
      names.push_back(name);
    }
    KXLIB_DefaultCloseLibrary();
    return names;
  }

  static bool Has(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  }

  std::string err_;
};

// --- ntkpack ---

TEST_F(ToolProgramTest, NtkpackWritesTheLibraryWritersBytesForItsArguments) {
  const Bytes first = {'f', 'i', 'r', 's', 't'}, second(300, 0x5A);
  fs::create_directories(dir_ / "in");
  std::ofstream(dir_ / "in" / "first.txt", std::ios::binary).write("first", 5);
  std::ofstream(dir_ / "in" / "Second.bin", std::ios::binary).write(reinterpret_cast<const char*>(second.data()), 300);
  const std::string longName(119, 'n');
  struct Case {
    const char* what;
    std::vector<std::string> args;  // before the archive
    std::string secondName;         // as given with NAME=, else the file's name
    int32_t form, seed;
  } cases[] = {
      {"long records, the default seed", {}, "", NTK_LONG_FORM, NTK_DEFAULT_SEED},
      {"short records", {"-s"}, "", 0, NTK_DEFAULT_SEED},
      {"a seed of its own", {"-seed", "0x1234"}, "", NTK_LONG_FORM, 0x1234},
      {"a member named on the command line", {}, "data/renamed.dat", NTK_LONG_FORM, NTK_DEFAULT_SEED},
      {"the longest long name", {}, longName, NTK_LONG_FORM, NTK_DEFAULT_SEED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = c.args;
    args.push_back("out.lib");
    args.push_back("in/first.txt");
    args.push_back(c.secondName.empty() ? "in/Second.bin" : c.secondName + "=in/Second.bin");
    ASSERT_EQ(Run("ntkpack", args), 0) << err_;
    const std::string secondName = c.secondName.empty() ? "Second.bin" : c.secondName;
    const NTK_WriteMember members[] = {{"first.txt", first.data(), uint32_t(first.size())},
                                       {secondName.c_str(), second.data(), uint32_t(second.size())}};
    Bytes expected;
    ASSERT_TRUE(NTK_EncodeLibrary(expected, c.form, c.seed, members, 2));
    EXPECT_EQ(FileBytes(dir_ / "out.lib"), expected);
  }
  // And the engine reads the members back by their upper-cased names.
  ASSERT_EQ(Run("ntkpack", {"out.lib", "in/first.txt", "in/Second.bin"}), 0) << err_;
  EXPECT_EQ(Members(dir_ / "out.lib"), (std::vector<std::string>{"FIRST.TXT", "SECOND.BIN"}));
  ASSERT_EQ(KXLIB_DefaultOpenLibrary((dir_ / "out.lib").c_str()), 1);
  ASSERT_EQ(KXLIB_DefaultGetFileSize("SECOND.BIN"), 300);
  void* data = KXLIB_DefaultLoadToMemory("SECOND.BIN");
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(Bytes(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + 300), second);
  KX_free(data);
  KXLIB_DefaultCloseLibrary();
  EXPECT_TRUE(Fatals().empty());
}

TEST_F(ToolProgramTest, NtkpackRefusesWhatItCannotWriteAndWritesNothing) {
  std::ofstream(dir_ / "a.txt") << "a";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int code;
    const char* message;
  } cases[] = {
      {"no archive", {}, 2, "usage: ntkpack"},
      {"an unknown option", {"-x", "out.lib", "a.txt"}, 2, "usage: ntkpack"},
      {"a seed without its number", {"-seed"}, 2, "usage: ntkpack"},
      {"a file that is not there", {"out.lib", "missing.txt"}, 1, "cannot read missing.txt"},
      {"a name too long for short records", {"-s", "out.lib", "fifteen_chars_x=a.txt"}, 1, "names must have 1 to 14"},
      {"a name too long for long records", {"out.lib", std::string(120, 'n') + "=a.txt"}, 1, "names must have 1 to 119"},
      {"an empty name", {"out.lib", "=a.txt"}, 1, "cannot write out.lib"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Run("ntkpack", c.args), c.code);
    EXPECT_NE(err_.find(c.message), std::string::npos) << err_;
    EXPECT_FALSE(fs::exists(dir_ / "out.lib"));
  }
}

// --- bspmake ---

TEST_F(ToolProgramTest, EveryModeOfBspmakeWritesItsPackage) {
  struct Case {
    std::vector<std::string> args;  // after the folder
    const char* archive;            // under the folder
    std::vector<const char*> members;
    std::vector<const char*> files;  // more under the folder
  } cases[] = {
      {{"rooms"}, "rooms.pbs", {"BSP.DAT", "SHADERS.DAT", "RMLM0.TGA", "RMLM1.TGA"}, {"leveltex/floor.tga", "scripts"}},
      {{"building"}, "building.pbs", {"BSP.DAT", "SHADERS.DAT"}, {"leveltex"}},
      {{"demo"}, "Data/building.pbs", {"BSP.DAT", "SHADERS.DAT"}, {"leveltex"}},
      {{"generated", "64", "4"}, "generated.pbs", {"BSP.DAT", "SHADERS.DAT"}, {}},
      {{"halls", "4"}, "halls.pbs", {"BSP.DAT", "SHADERS.DAT"}, {"leveltex"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    const fs::path out = dir_ / c.args.front();
    std::vector<std::string> args = {out.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ASSERT_EQ(Run("bspmake", args), 0) << err_;
    const std::vector<std::string> members = Members(out / c.archive);
    for (const char* m : c.members) EXPECT_TRUE(Has(members, m)) << m;
    for (const char* f : c.files) EXPECT_TRUE(fs::exists(out / f)) << f;
  }
  EXPECT_TRUE(Fatals().empty());
}

// The rooms as a map with its source tree, as a level maker starts from.
TEST_F(ToolProgramTest, BspmakeWritesTheRoomsMapWithItsSourceTree) {
  const fs::path tree = dir_ / "tree";
  ASSERT_EQ(Run("bspmake", {tree.string(), "map", "rooms"}), 0) << err_;
  EXPECT_GT(fs::file_size(tree / "maps" / "rooms.bsp"), 0u);
  EXPECT_TRUE(fs::exists(tree / "scripts"));
  EXPECT_TRUE(fs::exists(tree / "textures" / "rooms" / "floor.tga"));
}

// A map converted in its source tree, as a level maker converts one: the
// package holds the level the rooms mode builds, its lightmaps and its
// description, read back by the engine's readers, and the pictures the
// level names are copied into "leveltex".
TEST_F(ToolProgramTest, BspmakeConvertsTheRoomsMapIntoTheRoomsLevel) {
  const fs::path tree = dir_ / "tree", built = dir_ / "built";
  ASSERT_EQ(Run("bspmake", {tree.string(), "map", "rooms"}), 0) << err_;
  ASSERT_EQ(Run("bspmake", {"convert", "maps/rooms.bsp", "rooms.pbs", "rm"}, tree), 0) << err_;
  EXPECT_EQ(Members(tree / "rooms.pbs"),
            (std::vector<std::string>{"RMLM0.TGA", "RMLM1.TGA", "BSP.DAT", "SHADERS.DAT", "ROOMS.TW"}));
  for (const char* f : {"floor.tga", "Wall_Fuzz.jpg", "glow_a.tga", "glow_b.tga", "stars.jpg", "plain.jpg"})
    EXPECT_TRUE(fs::exists(tree / "leveltex" / f)) << f;
  // No work files are left beside the package.
  for (const char* f : {"BSP.DAT", "SHADERS.DAT", "rmlm0.tga", "rooms.tw"}) EXPECT_FALSE(fs::exists(tree / f)) << f;

  // The level data is the rooms mode's, array for array.
  ASSERT_EQ(Run("bspmake", {built.string(), "rooms"}), 0) << err_;
  const auto member = [](const fs::path& archive, const char* name) {
    Bytes bytes;
    if (!KXLIB_DefaultOpenLibrary(archive.c_str())) return bytes;
    const int32_t size = KXLIB_DefaultGetFileSize(name);
    if (void* data = size > 0 ? KXLIB_DefaultLoadToMemory(name) : nullptr) {
      bytes.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
      KX_free(data);
    }
    KXLIB_DefaultCloseLibrary();
    return bytes;
  };
  const Bytes converted = member(tree / "rooms.pbs", "BSP.DAT");
  EXPECT_FALSE(converted.empty());
  EXPECT_EQ(converted, member(built / "rooms.pbs", "BSP.DAT"));
  KXBSP_Level level = {};
  KXLIB_OpenLibrary((tree / "rooms.pbs").c_str());
  ASSERT_EQ(KXBSP_ReadLevelData(&level, "BSP.DAT"), 1);
  KXLIB_CloseLibrary();
  EXPECT_STREQ(level.Id, "rm");
  EXPECT_GT(level.NumFaces, 0u);
  EXPECT_EQ(level.NumLightmaps, 2u);
  KXBSP_FreeLevelData(&level);
  EXPECT_TRUE(Fatals().empty());
}

// The map and the archive's folder named as the engine's files layer finds
// them, with backslashes and in another letter case, convert as well.
TEST_F(ToolProgramTest, BspmakeConvertsAMapNamedWithBackslashesInAnyCase) {
  const fs::path tree = dir_ / "tree";
  ASSERT_EQ(Run("bspmake", {tree.string(), "map", "rooms"}), 0) << err_;
  fs::create_directories(tree / "Data");
  ASSERT_EQ(Run("bspmake", {"convert", "MAPS\\Rooms.bsp", "DATA\\r.pbs", "rm"}, tree), 0) << err_;
  EXPECT_EQ(Members(tree / "Data" / "r.pbs"),
            (std::vector<std::string>{"RMLM0.TGA", "RMLM1.TGA", "BSP.DAT", "SHADERS.DAT", "R.TW"}));
}

TEST_F(ToolProgramTest, BspmakeRefusesABadCommandLine) {
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* message;
  } cases[] = {
      {{}, 2, "usage: bspmake"},
      {{"out"}, 2, "usage: bspmake"},
      {{"out", "castle"}, 2, "usage: bspmake"},
      {{"out", "generated", "10"}, 2, "usage: bspmake"},
      {{"out", "halls"}, 2, "usage: bspmake"},
      {{"out", "map", "castle"}, 2, "usage: bspmake"},
      {{"convert", "maps/none.bsp", "none.pbs", "no"}, 1, "MAP \"maps/none.bsp\": cannot be read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? std::string("no arguments") : c.args.back());
    EXPECT_EQ(Run("bspmake", c.args), c.code);
    EXPECT_NE(err_.find(c.message), std::string::npos) << err_;
    EXPECT_FALSE(fs::exists(dir_ / "none.pbs"));
  }
}

}  // namespace
