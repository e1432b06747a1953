// The character data writers: every fixture archive comes out the same on
// every run, whatever the engine's own tables hold while it is made; the
// demo's characters load, name a particle file on every layer that fires
// events, and play every motion they were given to its end.
#include <strings.h>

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

bool HasMember(const kxchr::Archive& archive, const char* name) {
  for (const kxchr::Member& m : archive)
    if (strcasecmp(m.name.c_str(), name) == 0) return true;
  return false;
}

TEST_F(CharsFixtures, TheDemoCharactersLoadAndPlayEveryMotion) {
  const std::vector<std::string> motions = {"STAND", "WALK", "ATTACK"};
  using Maker = kxchr::Archive (*)(const std::string&, const std::vector<std::string>&);
  const struct {
    const char* name;
    Maker make;
    int32_t layers;
  } kinds[] = {{"HERO", kxchr::DemoHero, 2}, {"BEAST", kxchr::DemoCreature, 1}, {"SLIME", kxchr::DemoMorphCreature, 1}};
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    const kxchr::Archive archive = kind.make(kind.name, motions);
    const kxchr::Archive again = kind.make(kind.name, motions);
    ASSERT_EQ(archive.size(), again.size());
    for (size_t i = 0; i < archive.size(); ++i) {
      EXPECT_EQ(archive[i].name, again[i].name);
      EXPECT_EQ(archive[i].bytes, again[i].bytes) << archive[i].name;
    }
    const int32_t index = Load(archive, kind.name);
    ASSERT_GE(index, 0);
    const CHR_CharacterType& type = Type(index);
    ASSERT_EQ(type.NumLayers, kind.layers);
    for (int32_t i = 0; i < type.NumLayers; ++i) {
      const CHR_CharacterLayer& layer = type.Layers[i];
      if (!layer.Active || layer.AnimationType == CHR_ANIM_ATTACHED) continue;
      EXPECT_NE(layer.PartFile[0], 0) << i;
      EXPECT_TRUE(HasMember(archive, layer.PartFile)) << layer.PartFile;
    }
    CHR_CharacterEntity* e = Create(kind.name);
    ASSERT_NE(e, nullptr);
    for (size_t m = 0; m < motions.size(); ++m) {
      std::string name = motions[m];
      ASSERT_EQ(CHR_FindMotion(name.data(), index, 0), int32_t(m));
      CHR_InitiateMotion(e, int32_t(m));
      CHR_AnimateCharacter(e, 1.0f);
      EXPECT_EQ(e->CurrentMotion, int32_t(m));
      CHR_AnimateCharacter(e, 1000.0f);
      EXPECT_EQ(e->CurrentMotion, CHR_NO_MOTION) << name;
    }
  }
  EXPECT_TRUE(Fatals().empty());
}

}  // namespace
