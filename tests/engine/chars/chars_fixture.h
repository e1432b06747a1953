// The character tests: a fresh temporary folder with the file layer, the
// maths procedures, a type table of 8 and a material table, fatal errors
// recorded; character archives written by the character data writers; and
// everything the loads made freed again afterwards.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CHR_Animate.h"
#include "CHR_Character.h"
#include "CHR_MotionData.h"
#include "CHR_Script.h"
#include "KX_Globals.h"
#include "KX_Material.h"
#include "KX_Math.h"
#include "KX_PixelShader.h"
#include "KX_Texture.h"
#include "KX_VertexShader.h"
#include "chrdata/ChrArchive.h"
#include "chrdata/ChrFixtures.h"
#include "chrdata/ChrMotionFiles.h"
#include "chrdata/ChrScripts.h"
#include "../lib/file_layer_fixture.h"

class CharsTest : public FileLayerTest {
 protected:
  CharsTest() : FileLayerTest("kx_chars_") {}

  void SetUp() override {
    FileLayerTest::SetUp();
    KX_InitializeMath();
    savedCharacterGlobals_ = KX_CharacterGlobals;
    KX_Settings.LogEnabled = 1;
    KX_Globals.D3DPipeline = 0;
    KX_AllocMaterials(32);
    CHR_AllocateCharacterTypes(8);
  }

  void TearDown() override {
    for (CHR_CharacterEntity* e : entities_) CHR_FreeCharacterEntity(e);
    CHR_FreeCharacterTypes();
    KX_DeleteAllMaterials();
    KX_DeleteAllTextures();
    KX_FreeAllVertexShaders();
    KX_FreeAllPixelShaders();
    KX_CharacterGlobals = savedCharacterGlobals_;
    CHR_MaxRotKeys = CHR_MaxPosKeys = CHR_MaxScaleKeys = 0;
    FileLayerTest::TearDown();
  }

  // Writes the archive as "<name>.chr" and loads the type of that name.
  static int32_t Load(const kxchr::Archive& archive, const std::string& name) {
    EXPECT_TRUE(kxchr::WriteArchive(name + ".chr", archive)) << name;
    return CHR_LoadCharacterType(name.c_str());
  }

  // The archive with a member replaced (or added when it has none of that name).
  static kxchr::Archive With(kxchr::Archive archive, const std::string& name, const Bytes& bytes) {
    for (kxchr::Member& m : archive)
      if (m.name == name) {
        m.bytes = bytes;
        return archive;
      }
    archive.push_back({name, bytes});
    return archive;
  }
  static kxchr::Archive With(kxchr::Archive archive, const std::string& name, const std::string& text) {
    return With(std::move(archive), name, Bytes(text.begin(), text.end()));
  }
  static kxchr::Archive Without(kxchr::Archive archive, const std::string& name) {
    std::erase_if(archive, [&](const kxchr::Member& m) { return m.name == name; });
    return archive;
  }

  CHR_CharacterEntity* Create(const char* name) {
    CHR_CharacterEntity* e = CHR_CreateCharacterEntity(name);
    if (e) entities_.push_back(e);
    return e;
  }
  void Free(CHR_CharacterEntity* e) {
    std::erase(entities_, e);
    CHR_FreeCharacterEntity(e);
  }

  static CHR_CharacterType& Type(int32_t index) { return CharacterTypes[index]; }

  static bool LogHas(const std::string& needle) {
    std::ifstream in("kx.log");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.find(needle) != std::string::npos;
  }
  static bool HasFatal(const std::string& message) {
    for (const auto& f : Fatals())
      if (f.message == message) return true;
    return false;
  }

  std::vector<CHR_CharacterEntity*> entities_;

 private:
  KX_CharacterGlobalsRecord savedCharacterGlobals_{};
};
