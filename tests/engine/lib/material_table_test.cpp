// The material table: allocation, growth, look-up, deletion, the setters and
// the assignment of a material to faces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <string>

#include "KX_Globals.h"
#include "KX_Material.h"
#include "KX_MaterialInternal.h"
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

// The look-ups as the table's own definition states them: the lowest slot
// whose name, read within its 20 bytes, equals the name with both
// upper-cased; free slots carry an empty name.
int32_t MaterialWalkFind(const char* name) {
  for (int32_t i = 0; i < KX_Globals.MaterialCount; ++i) {
    const char* stored = KX_Globals.MaterialTable[i].Name;
    size_t n = 0;
    while (n < KX_MATERIAL_NAME_SIZE && stored[n]) ++n;
    if (strlen(name) != n) continue;
    bool same = true;
    for (size_t k = 0; k < n && same; ++k) same = toupper((unsigned char)stored[k]) == toupper((unsigned char)name[k]);
    if (same) return i;
  }
  return KX_MATERIAL_NOT_FOUND;
}

int32_t MaterialWalkFree() {
  for (int32_t i = 0; i < KX_Globals.MaterialCount; ++i)
    if (!KX_Globals.MaterialTable[i].Name[0]) return i;
  return -1;
}

// Names that collide without regard to case, share long beginnings, fill the
// field or overflow it.
const char* const kMaterialNamePool[] = {"stone", "STONE", "Stone", "grass", "", "a_long_name_19_chr",
                                         "a_long_name_19_chrX", "ABCDEFGHIJKLMNOPQRST", "abcdefghijklmnopqrstu"};

// Every way the functions put a name into a slot or take it out (adding,
// renaming a slot in place, deleting by name or index, growing) keeps the
// answers those of a walk over the table, duplicates and case included.
TEST_F(MaterialTable, LookUpsAnswerAsAWalkOverTheTableThroughEveryChange) {
  KX_AllocMaterials(5);
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  const int32_t poolSize = int32_t(sizeof kMaterialNamePool / sizeof kMaterialNamePool[0]);
  for (int step = 0; step < 3000; ++step) {
    SCOPED_TRACE(step);
    const char* name = kMaterialNamePool[next(poolSize)];
    switch (next(6)) {
      case 0:
      case 1: {  // the field holds the first 20 bytes, terminated or not
        KX_Material m = {};
        memcpy(m.Name, name, std::min(strlen(name), sizeof m.Name));
        const int32_t expected = MaterialWalkFree() >= 0 ? MaterialWalkFree() : KX_Globals.MaterialCount;
        ASSERT_EQ(KX_AddMaterial(&m), expected);
        break;
      }
      case 2: {
        const int32_t found = MaterialWalkFind(name);
        ASSERT_EQ(KX_DeleteMaterial(name), found < 0 ? KX_MATERIAL_NOT_FOUND : KX_MATERIAL_DELETED);
        if (found >= 0) ASSERT_EQ(Table()[found].Name[0], 0);
        break;
      }
      case 3:
        KX_DeleteMaterialByIndex(int32_t(next(uint32_t(KX_Globals.MaterialCount + 2))) - 1);
        break;
      case 4:  // as the 3DS reader renames a palette slot
        KX_SetMaterialName(&Table()[next(uint32_t(KX_Globals.MaterialCount))], name);
        break;
      default:
        if (next(20) == 0) ASSERT_TRUE(KX_GrowMaterialTable());
        break;
    }
    for (const char* probe : kMaterialNamePool) ASSERT_EQ(KX_FindMaterial(probe), MaterialWalkFind(probe)) << probe;
  }
  EXPECT_GT(KX_Globals.MaterialCount, 100);  // the table grew along the way
}

// Records a caller writes straight into the table: before its first
// look-up, behind the back of a name already found, after the table was
// swapped for another and back, and in an array of its own.
TEST_F(MaterialTable, NamesWrittenStraightIntoTheTableAreFound) {
  KX_AllocMaterials(4);
  Table()[2] = Named("wood");
  Table()[3] = Named("Wood");
  EXPECT_EQ(KX_FindMaterial("WOOD"), 2);
  EXPECT_EQ(KX_FindMaterial(""), 0);

  // The slot found is renamed in place: the next look-up does not trust it.
  strcpy(Table()[2].Name, "oak");
  EXPECT_EQ(KX_FindMaterial("wood"), 3);
  EXPECT_EQ(KX_FindMaterial("oak"), 2);
  // A free slot the index knew is filled in place: adding does not take it.
  strcpy(Table()[0].Name, "pine");
  EXPECT_EQ(AddNamed("ash"), 1);
  EXPECT_EQ(KX_FindMaterial("pine"), 0);

  // Another table for a while, as the tools' writers put one in, then the
  // first one back with a name changed meanwhile.
  KX_Material* first = Table();
  const int32_t firstCount = KX_Globals.MaterialCount;
  KX_AllocMaterials(2);
  EXPECT_EQ(KX_FindMaterial("ash"), KX_MATERIAL_NOT_FOUND);
  EXPECT_EQ(AddNamed("ash"), 0);
  KX_DeleteAllMaterials();
  KX_Globals.MaterialTable = first;
  KX_Globals.MaterialCount = firstCount;
  strcpy(first[1].Name, "elm");
  EXPECT_EQ(KX_FindMaterial("elm"), 1);
  EXPECT_EQ(KX_FindMaterial("ash"), KX_MATERIAL_NOT_FOUND);

  // A caller's own array is read as it stands at every look-up.
  KX_Material own[3] = {Named("x"), Named("y"), Named("y")};
  KX_Globals.MaterialTable = own;
  KX_Globals.MaterialCount = 3;
  EXPECT_EQ(KX_FindMaterial("Y"), 1);
  strcpy(own[0].Name, "y");
  EXPECT_EQ(KX_FindMaterial("y"), 0);
  KX_Globals.MaterialTable = first;
  KX_Globals.MaterialCount = firstCount;
}

// Growing a table whose count the caller lowered gives free all-zero slots
// again, whatever the memory and the look-ups held for them before, even at
// the size the table had.
TEST_F(MaterialTable, GrowingAfterTheCountWasLoweredGivesZeroSlots) {
  KX_AllocMaterials(0);
  for (int i = 0; i < 300; ++i) AddNamed(("m" + std::to_string(i)).c_str());
  ASSERT_EQ(KX_Globals.MaterialCount, 300);
  EXPECT_EQ(KX_FindMaterial("m250"), 250);
  KX_Globals.MaterialCount = 200;
  ASSERT_TRUE(KX_GrowMaterialTable());
  EXPECT_EQ(KX_Globals.MaterialCount, 300);
  for (int i = 200; i < 300; ++i) {
    EXPECT_EQ(Table()[i].Name[0], 0) << i;
    EXPECT_EQ(Table()[i].Alpha, 0.0f) << i;
  }
  EXPECT_EQ(AddNamed("next"), 200);
  EXPECT_EQ(KX_FindMaterial("m250"), KX_MATERIAL_NOT_FOUND);
  EXPECT_EQ(KX_FindMaterial("m199"), 199);
}

}  // namespace
