// The material table: allocation, growth, look-up, deletion, the setters and
// the assignment of a material to faces.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "KX_Globals.h"
#include "KX_Material.h"
#include "KX_Memory.h"
#include "KX_Object.h"
#include "core_fixture.h"

namespace {

class MaterialTable : public ::testing::Test {
 protected:
  void SetUp() override { KX_InitMemoryTracking(); }
  void TearDown() override {
    KX_DeleteAllMaterials();
    KX_EndMemoryTracking();
  }

  static KX_Material Named(const char* name) {
    KX_Material m = {};
    KX_SetMaterialName(&m, name);
    m.Alpha = 255;
    return m;
  }
  static int32_t AddNamed(const char* name) {
    const KX_Material m = Named(name);
    return KX_AddMaterial(&m);
  }
  static KX_Material* Table() { return KX_Globals.MaterialTable; }
};

TEST_F(MaterialTable, AllocClearsToWhite) {
  KX_AllocMaterials(3);
  ASSERT_NE(Table(), nullptr);
  EXPECT_EQ(KX_Globals.MaterialCount, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Table()[i].Name[0], 0);
    EXPECT_EQ(Table()[i].Color[0], 255.0f);
    EXPECT_EQ(Table()[i].Color[2], 255.0f);
    EXPECT_EQ(Table()[i].Alpha, 0.0f);
    EXPECT_EQ(Table()[i].TexLayers, 0);
    EXPECT_EQ(Table()[i].VertexShader, nullptr);
  }
  KX_DeleteAllMaterials();
  EXPECT_EQ(Table(), nullptr);
  EXPECT_EQ(KX_Globals.MaterialCount, 0);
}

// Tracked blocks still held when tracking ends are logged as leaks.
using MaterialTableMemory = CoreTest;

TEST_F(MaterialTableMemory, AllocatingAgainLeavesTheTableHeldBeforeToTheCaller) {
  DebugMemory = 1;
  KX_InitMemoryTracking();
  KX_AllocMaterials(3);
  KX_Material* before = KX_Globals.MaterialTable;
  KX_AllocMaterials(5);
  EXPECT_EQ(KX_Globals.MaterialCount, 5);
  EXPECT_EQ(KX_Globals.MaterialTable[4].Color[0], 255.0f);
  EXPECT_EQ(before[2].Color[0], 255.0f);  // still the caller's, still readable
  KX_free(before);
  KX_DeleteAllMaterials();
  KX_EndMemoryTracking();
  EXPECT_FALSE(LogHas("leak"));
}

TEST_F(MaterialTable, AddingGrowsTheTableByAHundred) {
  KX_AllocMaterials(0);
  EXPECT_EQ(AddNamed("first"), 0);
  EXPECT_EQ(KX_Globals.MaterialCount, 100);

  // Fill the table, then one more grows it and keeps every earlier record.
  for (int i = 1; i < 100; ++i) EXPECT_EQ(AddNamed(("m" + std::to_string(i)).c_str()), i);
  KX_Material extra = Named("extra");
  extra.Method = 42;
  EXPECT_EQ(KX_AddMaterial(&extra), 100);
  EXPECT_EQ(KX_Globals.MaterialCount, 200);
  EXPECT_STREQ(Table()[0].Name, "first");
  EXPECT_STREQ(Table()[57].Name, "m57");
  EXPECT_EQ(Table()[100].Method, 42);
  // New slots are free and all zero, not white.
  EXPECT_EQ(Table()[150].Name[0], 0);
  EXPECT_EQ(Table()[150].Color[0], 0.0f);

  // Without any table at all.
  KX_DeleteAllMaterials();
  EXPECT_EQ(KX_AddMaterial(&extra), 0);
  EXPECT_EQ(KX_Globals.MaterialCount, 100);
}

TEST_F(MaterialTable, FindAndDeleteGiveTheStatusCodes) {
  EXPECT_EQ(KX_FindMaterial("anything"), KX_MATERIAL_NOT_FOUND);  // no table
  KX_AllocMaterials(10);
  EXPECT_EQ(AddNamed("stone"), 0);
  EXPECT_EQ(AddNamed("grass"), 1);
  EXPECT_EQ(AddNamed("water"), 2);

  EXPECT_EQ(KX_FindMaterial("GRASS"), 1);
  EXPECT_EQ(KX_FindMaterial("Water"), 2);
  EXPECT_EQ(KX_FindMaterial("gras"), KX_MATERIAL_NOT_FOUND);
  EXPECT_EQ(KX_FindMaterial("grassy"), KX_MATERIAL_NOT_FOUND);
  EXPECT_EQ(KX_FindMaterial(nullptr), KX_MATERIAL_NOT_FOUND);
  EXPECT_EQ(KX_FindMaterial(""), 3);  // free slots carry an empty name

  EXPECT_EQ(KX_DeleteMaterial("mud"), KX_MATERIAL_NOT_FOUND);
  EXPECT_STREQ(Table()[0].Name, "stone");
  EXPECT_EQ(KX_DeleteMaterial("GRASS"), KX_MATERIAL_DELETED);
  EXPECT_EQ(KX_FindMaterial("grass"), KX_MATERIAL_NOT_FOUND);
  EXPECT_EQ(Table()[1].Alpha, 255.0f);  // only the name is cleared
  EXPECT_EQ(AddNamed("sand"), 1);  // the freed slot is reused

  EXPECT_EQ(KX_DeleteMaterialByIndex(2), KX_MATERIAL_DELETED);
  EXPECT_EQ(KX_FindMaterial("water"), KX_MATERIAL_NOT_FOUND);
  EXPECT_EQ(KX_DeleteMaterialByIndex(5000), KX_MATERIAL_DELETED);  // outside: nothing happens
  EXPECT_EQ(KX_DeleteMaterialByIndex(-1), KX_MATERIAL_DELETED);
}

TEST_F(MaterialTable, NamesStayWithinTheirField) {
  KX_Material m = {};
  memset(&m, 'Z', sizeof(m));
  KX_SetMaterialName(&m, "a_name_that_is_far_longer_than_twenty");
  EXPECT_STREQ(m.Name, "a_name_that_is_far_");
  EXPECT_EQ(m.Method, 0x5A5A5A5A);  // the next field is untouched
  KX_SetMaterialName(&m, nullptr);
  EXPECT_STREQ(m.Name, "");

  // A record whose name fills all 20 bytes without a terminator.
  KX_AllocMaterials(2);
  KX_Material full = {};
  memcpy(full.Name, "ABCDEFGHIJKLMNOPQRST", 20);
  full.Method = 0x41;  // would read as a 21st character
  EXPECT_EQ(KX_AddMaterial(&full), 0);
  EXPECT_EQ(KX_FindMaterial("abcdefghijklmnopqrst"), 0);
  EXPECT_EQ(KX_FindMaterial("abcdefghijklmnopqrstA"), KX_MATERIAL_NOT_FOUND);
  EXPECT_EQ(KX_FindMaterial("abcdefghijklmnopqrs"), KX_MATERIAL_NOT_FOUND);
}

TEST_F(MaterialTable, SettersWriteOneFieldEach) {
  KX_Material m = {};
  m.Specular[3] = 77.0f;
  KX_SetMaterialMethod(&m, 133);
  KX_SetMaterialTexture(&m, 9);
  KX_SetMaterialColor(&m, 10, 20, 30);
  KX_SetMaterialAlpha(&m, 128);
  KX_SetMaterialSpecular(&m, 1, 2, 3, 40);
  KX_SetMaterialEnvironmentMap(&m, 1);
  KX_SetMaterialEnvironmentAxis(&m, 2);
  KX_SetMaterialTwoSided(&m, 1);
  EXPECT_EQ(m.Method, 133);
  EXPECT_EQ(m.Texture, 9);
  EXPECT_EQ(m.StageTextures[0], 0);
  EXPECT_EQ(m.Color[1], 20.0f);
  EXPECT_EQ(m.Alpha, 128.0f);
  EXPECT_EQ(m.Specular[0], 1.0f);
  EXPECT_EQ(m.Specular[2], 3.0f);
  EXPECT_EQ(m.Specular[3], 77.0f);  // the specular alpha is left alone
  EXPECT_EQ(m.SpecularPower, 40.0f);
  EXPECT_EQ(m.EnvMap[0], 1);
  EXPECT_EQ(m.EnvMap[1], 0);
  EXPECT_EQ(m.EnvAxis[0], 2);
  EXPECT_EQ(m.TwoSided, 1);
}

TEST_F(MaterialTable, MethodNamesCoverEveryId) {
  EXPECT_STREQ(KX_ReturnMethodName(0), "NULL_TYPE");
  EXPECT_STREQ(KX_ReturnMethodName(68), "T_SOURCETRANSFORM");
  EXPECT_STREQ(KX_ReturnMethodName(96), "T_GOURTEX_BUMP_ADD");
  EXPECT_STREQ(KX_ReturnMethodName(133), "T_TEX_BLEND");
  std::set<std::string> names;
  for (int i = 0; i < KX_NUM_METHOD_NAMES; ++i) names.insert(KX_ReturnMethodName(i));
  EXPECT_EQ(names.size(), 134u);
  EXPECT_STREQ(KX_ReturnMethodName(134), "");
  EXPECT_STREQ(KX_ReturnMethodName(-1), "");
}

TEST_F(MaterialTable, ObjectMaterialReachesEveryFace) {
  KX_Face faces[5] = {};
  KX_Segment segments[2] = {};
  segments[0].Faces = faces;
  segments[0].NumFaces = 2;
  segments[1].Faces = faces + 2;
  segments[1].NumFaces = 3;
  KX_Object object = {};
  object.Segments = segments;
  object.NumSegments = 2;

  KX_SetObjectMaterial(&object, 7);
  for (const auto& f : faces) EXPECT_EQ(f.Material, 7);
  KX_SetSegmentMaterial(&segments[1], 0x12345);  // cut to 16 bits
  EXPECT_EQ(faces[1].Material, 7);
  EXPECT_EQ(faces[4].Material, 0x2345);
  EXPECT_EQ(faces[4].Material2, 0);
}

}  // namespace
