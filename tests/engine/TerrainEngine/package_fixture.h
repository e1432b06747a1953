// Package and description tests: the world started on a small window (the
// meshes load with the hardware pipeline on), descriptions and packages
// written by the level writer into the case's folder, a crate model saved by
// the engine's own writer, and the world's lists emptied afterwards.
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../lib/scene_fixture.h"
#include "KXLIB.h"
#include "KX_KXO.h"
#include "KX_Object.h"
#include "OM_ObjectManagerInternal.h"
#include "TW_LevelInfo.h"
#include "TW_Package.h"
#include "datawriters/DataFile.h"
#include "datawriters/TgaFile.h"
#include "levelmake/Package.h"
#include "world_fixture.h"

class PackageTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(StartWorld(64, 64, 64, 64, 0));
    Terrain_Globals.Objects = nullptr;
    Terrain_Globals.CurrentObject = nullptr;
    Terrain_Globals.Entities = nullptr;
    ObjectQuadTree = nullptr;
  }

  void TearDown() override {
    KXLIB_CloseLibrary();
    while (Terrain_Globals.Objects) OM_DeleteObject(0, &Terrain_Globals.Objects);
    Terrain_Globals.CurrentObject = nullptr;
    WorldTest::TearDown();
  }

  // A box of half-size h as a KXO file's bytes, written by the engine.
  static levelmake::Bytes CrateBytes(float h = 50.0f) {
    KX_Object* crate = SceneTest::BuildObject({{{{-h, 0, -h}, {h, 0, -h}, {h, 2 * h, -h}, {-h, 2 * h, -h}},
                                                {{0, 1, 2}, {0, 2, 3}}}});
    EXPECT_EQ(KX_SaveKXO("made.kxo", crate, 0), 1);
    KX_FreeObject(crate);
    std::ifstream in("made.kxo", std::ios::binary);
    return levelmake::Bytes(std::istreambuf_iterator<char>(in), {});
  }

  // The description's lines (and the closing line) as a plain file, read
  // with no package open.
  static void Describe(const std::vector<std::string>& lines, bool closing = true,
                       const char* file = "OBJ.TW") {
    ASSERT_TRUE(kxdata::WriteBytes(file, levelmake::DescriptionBytes(lines, closing)));
    TW_LoadObjectDescription(file, "test.lib");
  }

  static OM_Object* Type(const char* name) { return OM_FindObjectName(name, Terrain_Globals.Objects); }

  static int32_t CountTypes() {
    int32_t n = 0;
    for (OM_Object* o = Terrain_Globals.Objects; o; o = o->Next) ++n;
    return n;
  }
};
