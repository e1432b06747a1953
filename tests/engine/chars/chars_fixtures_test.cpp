// The character data writers: every fixture archive comes out the same on
// every run, whatever the engine's own tables hold while it is made (the
// demo's characters, whose particle pictures need a device, are played in
// the drawing tests).
#include <filesystem>
#include <fstream>
#include <iterator>

#include "chars_fixture.h"

namespace {

using CharsFixtures = CharsTest;

Bytes FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

TEST_F(CharsFixtures, TheSameBytesOnEveryRun) {
  ASSERT_TRUE(kxchr::WriteFixtures("first"));
  // Engine tables in another state: a material and a camera the writer must not save.
  KX_Material m{};
  std::snprintf(m.Name, sizeof m.Name, "stranger");
  KX_AddMaterial(&m);
  ASSERT_TRUE(kxchr::WriteFixtures("second"));
  for (const char* name : {"FIGURE.chr", "RIGID.chr", "BLOB.chr"}) {
    const Bytes a = FileBytes(std::filesystem::path("first") / name);
    EXPECT_FALSE(a.empty()) << name;
    EXPECT_EQ(a, FileBytes(std::filesystem::path("second") / name)) << name;
  }
  EXPECT_EQ(KX_FindMaterial("stranger"), 0);  // the engine's table is as it was
  EXPECT_EQ(KX_FindMaterial("figuremat"), KX_MATERIAL_NOT_FOUND);
  EXPECT_FALSE(std::filesystem::exists("chrdata-model.tmp"));
}

}  // namespace
