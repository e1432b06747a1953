/*
 * Runs object descriptions and packages through the loader and checks the object types that end up
 * in the world's list. Tests write their input into the case's folder, either a plain description
 * read with no package open or a whole package, load it, and then look the types up by name or by
 * list position. Keywords apply to the current type, and a name that is already known skips its
 * whole description, so what earlier loads left in the list affects later ones. Fatal errors and
 * message boxes are recorded, which lets a test go on and check what survived a refusal. The final
 * test needs no world and checks file names alone.
 */
#include <functional>

#include <filesystem>

#include "BspLevels.h"
#include "KXBSP.h"
#include "KX_Globals.h"
#include "KXOCT_Octree.h"
#include "KX_Init.h"
#include "fatal_record.h"
#include "file_text.h"
#include "kxp/window_test.h"
#include "levelmake/SquareModel.h"
#include "package_fixture.h"

namespace {

using Package = PackageTest;
using kxtest::Fatals;

// Each case describes one type called Tree in an otherwise empty list, and its check function
// receives that type. The closing field says whether the closing line is written after the given
// lines.
TEST_F(Package, DescriptionKeywordsFillTheType) {
  // The descriptions are read with no package open, so the mesh they name has to exist as a plain
  // file.
  ASSERT_TRUE(kxdata::WriteBytes("crate.kxo", CrateBytes()));
  const struct {
    const char* what;
    std::vector<std::string> lines;
    bool closing;
    std::function<void(const OM_Object&)> check;
  } cases[] = {
      {"the three-line description", {"NAME: Tree", "LODMESH1: crate.kxo"}, true,
       [](const OM_Object& o) {
         EXPECT_NE(o.LODMeshes[0], nullptr);
         // With no FLAGS line a type is visible both outdoors and indoors.
         EXPECT_EQ(o.Flags2, OM_VISIBLE_OUTDOORS | OM_VISIBLE_INDOORS);
         EXPECT_EQ(o.Loaded, 1);
         EXPECT_STREQ(o.PackageName, "test.lib");
       }},
      {"the last line is never read", {"NAME: Tree", "LODMESH1: crate.kxo"}, false,
       [](const OM_Object& o) {
         // Without the closing line LODMESH1 is itself the last line, so it is dropped: no file
         // name is stored and no mesh is loaded.
         EXPECT_STREQ(o.LODMeshFiles[0], "");
         EXPECT_EQ(o.LODMeshes[0], nullptr);
       }},
      {"flag words are substrings of the upper-cased line", {"NAME: Tree", "flags: shadow_dynamic,no_collision"}, true,
       [](const OM_Object& o) { EXPECT_EQ(o.Flags, OM_SHADOW_DYNAMIC | OM_NO_COLLISION); }},
      {"flag lines add up; one visibility bit stays alone",
       {"NAME: Tree", "FLAGS: HIDDEN", "FLAGS: VISIBLE_INDOORS|STENCIL_SHADOW"}, true,
       [](const OM_Object& o) {
         EXPECT_EQ(o.Flags, OM_HIDDEN);
         // Naming one visibility bit replaces the default pair, so the outdoors bit is gone here,
         // while STENCIL_SHADOW from the same line is added.
         EXPECT_EQ(o.Flags2, OM_VISIBLE_INDOORS | OM_STENCIL_SHADOW);
       }},
      {"an unknown LOD word leaves the mode", {"NAME: Tree", "LODMODE: LOD_SOMETIMES"}, true,
       [](const OM_Object& o) { EXPECT_EQ(o.LODMode, 0); }},
      {"mode words are upper-cased", {"NAME: Tree", "LODMODE: lod_dynamic", "physics: physics_float_wave"}, true,
       [](const OM_Object& o) {
         EXPECT_EQ(o.LODMode, OM_LOD_DYNAMIC);
         EXPECT_EQ(o.PhysicsMode, OM_PHYSICS_FLOAT_WAVE);
       }},
      {"custom offsets are unaligned", {"NAME: Tree", "INTEGER: count", "STRING: label", "FLOAT: speed"}, true,
       [](const OM_Object& o) {
         ASSERT_EQ(o.CustomCount, 3);
         EXPECT_EQ(o.CustomFields[0].Offset, 0);
         EXPECT_EQ(o.CustomFields[1].Offset, 4);
         // Fields are packed end to end: the integer takes bytes 0-3, the string 128 bytes from 4,
         // and the float starts at 4 + 128 = 132, which makes 136 in total.
         EXPECT_EQ(o.CustomFields[2].Offset, 132);
         EXPECT_EQ(o.CustomFields[2].Type, OM_FIELD_FLOAT);
         EXPECT_STREQ(o.CustomFields[1].Name, "label");
         EXPECT_EQ(o.CustomSize, 136);
       }},
      {"unreadable floats change nothing, the last value wins",
       {"NAME: Tree", "ANIMATESPEED: fast", "SCALE: 2 3", "LODBIAS: 5", "LODBIAS: 7", "ROTATION: 10 20 30"}, true,
       [](const OM_Object& o) {
         // A word that does not parse leaves the default of 1. SCALE with two numbers likewise
         // sets the first two axes and leaves the third at 1.
         EXPECT_EQ(o.AnimSpeed, 1.0f);
         EXPECT_EQ(o.Scale[0], 2.0f);
         EXPECT_EQ(o.Scale[1], 3.0f);
         EXPECT_EQ(o.Scale[2], 1.0f);
         EXPECT_EQ(o.LODBias, 7.0f);
         EXPECT_EQ(o.Rot[2], 30.0f);
       }},
      {"collision values and names", {"NAME: Tree", "COLLISION: Rock", "COLLISION_RADIUS: 40",
                                      "COLLISION_TOPHEIGHT: 90", "COLLISION_BOTTOMHEIGHT: -5", "SHADOW: s.pcx"}, true,
       [](const OM_Object& o) {
         EXPECT_STREQ(o.CollisionName, "Rock");
         EXPECT_EQ(o.CollisionRadius, 40.0f);
         EXPECT_EQ(o.CollisionTop, 90.0f);
         EXPECT_EQ(o.CollisionBottom, -5.0f);
         EXPECT_STREQ(o.ShadowFile, "s.pcx");
       }},
      {"the first mesh decides the kind: character", {"NAME: Tree", "LODMESH1: HERO.CHR", "LODMESH2: crate.kxo"}, true,
       [](const OM_Object& o) {
         EXPECT_EQ(o.Flags & (OM_CHARACTER | OM_BSP), OM_CHARACTER);
         // The second mesh is a file that loads in the first case, so an empty slot here means
         // that the character kind stopped it from being loaded.
         EXPECT_EQ(o.LODMeshes[1], nullptr);
       }},
      {"the first mesh decides the kind: BSP", {"NAME: Tree", "LODMESH1: hall.pbs", "LODMESH2: crate.kxo"}, true,
       [](const OM_Object& o) {
         EXPECT_EQ(o.Flags & (OM_CHARACTER | OM_BSP), OM_BSP);
         EXPECT_EQ(o.LODMeshes[1], nullptr);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(Describe(c.lines, c.closing));
    ASSERT_EQ(CountTypes(), 1);
    c.check(*Terrain_Globals.Objects);
    // The type has to go before the next case, which uses the same name: a known name would be
    // skipped and the check would see the old type. The current pointer is cleared too, as it
    // would otherwise point at the deleted type.
    OM_DeleteObject(0, &Terrain_Globals.Objects);
    Terrain_Globals.CurrentObject = nullptr;
  }
  EXPECT_TRUE(Fatals().empty());
}

TEST_F(Package, NamesAndFieldsThatDoNotFit) {
  // Keywords before the first NAME: of an empty world have nowhere to go.
  Describe({"SCALE: 5 5 5", "NAME: Box", "INTEGER: a"});
  ASSERT_NE(Type("Box"), nullptr);
  // The scale of 5 came before any type existed and was dropped, so Box starts with the default.
  EXPECT_EQ(Type("Box")->Scale[0], 1.0f);

  // A known name skips the whole member.
  Describe({"NAME: Box", "FLAGS: HIDDEN", "INTEGER: b", "INTEGER: c"});
  EXPECT_EQ(CountTypes(), 1);
  EXPECT_EQ(Type("Box")->Flags & OM_HIDDEN, 0);
  // The count is still 1, from the first description's field; neither b nor c was added to the
  // existing type.
  EXPECT_EQ(Type("Box")->CustomCount, 1);

  // The name has 16 characters, one over the limit. The error is recorded and no type is added, so
  // Box is still alone in the list.
  Describe({"NAME: SixteenCharsLong"});
  ASSERT_EQ(Fatals().size(), 1u);
  EXPECT_EQ(Fatals()[0].message, "Object Name is too long! (15 chars max)");
  EXPECT_EQ(CountTypes(), 1);

  // A field name of 32 characters is refused and one of 31 fits. The refusal costs just that
  // field: the type is made and keeps the second one. Recorded errors add up over the test, hence
  // the count of two.
  Describe({"NAME: Wide", "INTEGER: " + std::string(32, 'x'), "INTEGER: " + std::string(31, 'y')});
  ASSERT_EQ(Fatals().size(), 2u);
  EXPECT_EQ(Fatals()[1].message, "Token name is too long!");
  ASSERT_NE(Type("Wide"), nullptr);
  EXPECT_EQ(Type("Wide")->CustomCount, 1);
}

// Three fields more than the table holds are described, and the surplus is dropped without losing
// the type. At 4 bytes a float the size stops at 4 times the limit.
TEST_F(Package, TheScratchTableRefusesFieldsPastItsSize) {
  std::vector<std::string> lines = {"NAME: Many"};
  for (int i = 0; i < TW_MAX_CUSTOM_FIELDS + 3; ++i) lines.push_back("FLOAT: f" + std::to_string(i));
  Describe(lines);
  ASSERT_NE(Type("Many"), nullptr);
  EXPECT_EQ(Type("Many")->CustomCount, TW_MAX_CUSTOM_FIELDS);
  EXPECT_EQ(Type("Many")->CustomSize, 4 * TW_MAX_CUSTOM_FIELDS);
  // The literal name ties this check to a limit of 512, so it must change along with the constant.
  EXPECT_STREQ(Type("Many")->CustomFields[TW_MAX_CUSTOM_FIELDS - 1].Name, "f511");
}

TEST_F(Package, DamagedDescriptionsLoadWhatTheyCan) {
  // The binary text is built with an explicit length because it contains zero bytes, at which a
  // plain literal would end.
  const std::vector<std::pair<const char*, std::string>> texts = {
      {"empty", ""},
      {"binary", std::string("\0\xff\x01NAME:\0\n\x80\x81", 11)},
      {"long lines", "NAME: Long\n" + std::string(500, 'A') + "\nLODMESH1: " + std::string(300, 'b') + "\n[END]\n"},
      {"a name at the line's end", "NAME:"},
  };
  for (const auto& [what, text] : texts) {
    SCOPED_TRACE(what);
    ASSERT_TRUE(kxdata::WriteBytes("BAD.TW", levelmake::Bytes(text.begin(), text.end())));
    TW_LoadObjectDescription("BAD.TW", "bad.lib");
  }
  TW_LoadObjectDescription("MISSING.TW", "bad.lib");
  // Nothing is deleted between the loads, so this bound covers the five texts and the missing file
  // together.
  ASSERT_LE(CountTypes(), 1);
  // Whether the overlong line lets the type through is left open. If it does, the 300-character
  // mesh name must have been dropped whole, not cut to fit.
  if (OM_Object* o = Type("Long")) {
    EXPECT_STREQ(o->LODMeshFiles[0], "");
  }
  EXPECT_TRUE(Fatals().empty());
}

TEST_F(Package, IconsComeFromTexturesThatLoad) {
  ASSERT_TRUE(kxdata::WriteTga("icon.tga", kxdata::Canvas(16, 16, 0xFF00FF00)));
  Describe({"NAME: Lamp", "ICON: icon.tga"});
  // This file was never written: the type is still made, just without an icon entity, and no fatal
  // error is raised.
  Describe({"NAME: Dark", "ICON: none.tga"});
  const OM_Object* lamp = Type("Lamp");
  ASSERT_NE(lamp, nullptr);
  ASSERT_NE(lamp->IconEntity, nullptr);
  ASSERT_NE(lamp->IconSprite, nullptr);
  EXPECT_STREQ(lamp->IconEntity->Name, "overlay");
  const int32_t m = KX_FindMaterial("icon.tga");
  // Stops the test when the material was not found, since the index is used on the table next.
  ASSERT_GE(m, 0);
  EXPECT_EQ(KX_Globals.MaterialTable[m].Method, 10);
  EXPECT_EQ(KX_Globals.TextureFormat, 0);
  EXPECT_EQ(Type("Dark")->IconEntity, nullptr);
  EXPECT_TRUE(Fatals().empty());
}

// A type's COLLISION file is read as an octree onto its first mesh when it
// ends in ".OCT" or ".oct"; a cut one leaves the mesh without.
TEST_F(Package, OctreesComeFromWholeOctFiles) {
  using levelmake::DescriptionBytes;
  // The last check reads the log file, so logging has to be on before the package is loaded.
  KX_Settings.LogEnabled = 1;
  const levelmake::Bytes square = levelmake::SquareKXOBytes(100, 0xC09030, "work");
  const levelmake::Bytes octree = levelmake::SquareOctreeBytes(100, "work");
  ASSERT_FALSE(square.empty());
  // Makes sure that the half kept below has some bytes in it, so the cut case is a truncated file
  // and not an empty one.
  ASSERT_GT(octree.size(), 8u);
  const levelmake::Bytes cut(octree.begin(), octree.begin() + std::ptrdiff_t(octree.size() / 2));
  const struct {
    const char* type;
    const char* collision;
    bool loaded;
  } cases[] = {{"Lower", "crate.oct", true}, {"Upper", "CRATE.OCT", true}, {"Mixed", "crate.Oct", false},
               {"Cut", "cut.oct", false}, {"Other", "crate.octx", false}};
  // The package holds the octree in lower case only, and CRATE.OCT is still expected to load, so
  // the name is found whatever its case. The ending is stricter: crate.Oct is not taken as an
  // octree.
  std::vector<levelmake::Member> members = {{"crate.kxo", square}, {"crate.oct", octree}, {"cut.oct", cut}};
  for (const auto& c : cases)
    members.push_back({std::string(c.type) + ".tw",
                       DescriptionBytes({std::string("NAME: ") + c.type, "LODMESH1: crate.kxo",
                                         std::string("COLLISION: ") + c.collision})});
  ASSERT_TRUE(levelmake::WritePackage("octrees.lib", members));
  TW_LoadPackage("octrees.lib");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    const OM_Object* type = Type(c.type);
    ASSERT_NE(type, nullptr);
    ASSERT_NE(type->LODMeshes[0], nullptr);
    // The types all load crate.kxo, yet some are expected to have an octree and others none, so
    // each needs its own mesh: a shared one would carry the octree over to the rest.
    const KXOCT_CollisionData* data = type->LODMeshes[0]->Collision;
    EXPECT_EQ(data != nullptr, c.loaded);
    if (data) {
      EXPECT_EQ(data->NumFaces, 4u);
      EXPECT_NE(data->Root, nullptr);
    }
  }
  EXPECT_NE(kxtest::FileText("kx.log").find("Octree file cut.oct not loaded"), std::string::npos);
}

TEST_F(Package, MissingPackageIsShownAndLoadsNothing) {
  // The record of boxes is shared, so it is emptied before the load, for the count, and again at
  // the end.
  kxp::ClearMessageBoxes();
  TW_LoadPackage("nothere.lib");
  ASSERT_EQ(kxp::MessageBoxes().size(), 1u);
  const auto& box = kxp::MessageBoxes()[0];
  EXPECT_EQ(box.owner, nullptr);
  EXPECT_EQ(box.text, "Cannot find package file : nothere.lib");
  EXPECT_EQ(box.caption, "Error");  // no caption given: the system's own
  // The low four bits of the type choose the buttons; the mask leaves icon and other style bits
  // out of the comparison.
  EXPECT_EQ(box.type & 0xF, UINT(MB_OK));
  EXPECT_EQ(Terrain_Globals.Objects, nullptr);
  kxp::ClearMessageBoxes();
}

TEST_F(Package, MembersLoadInDirectoryOrderAndKnownNamesStay) {
  using levelmake::DescriptionBytes;
  const levelmake::Bytes crate = CrateBytes();
  // The order is deliberately not alphabetical: b.tw comes before a.TW, so Crate must come before
  // Barrel in the list. The mesh follows the first description that uses it and must still be
  // found. The text file holds a valid description, but its extension keeps it from being read.
  ASSERT_TRUE(levelmake::WritePackage(
      "first.lib", {{"b.tw", DescriptionBytes({"NAME: Crate", "LODMESH1: crate.kxo", "FLAGS: HIDDEN"})},
                    {"crate.kxo", crate},
                    {"a.TW", DescriptionBytes({"NAME: Barrel", "LODMESH1: crate.kxo"})},
                    {"notes.txt", DescriptionBytes({"NAME: Ignored"})}}));
  // Crate is known by now, so its new scale is ignored and it keeps its first package's name. Rock
  // is new and goes to the end of the list.
  ASSERT_TRUE(levelmake::WritePackage(
      "second.lib", {{"c.tw", DescriptionBytes({"NAME: Crate", "SCALE: 9 9 9"})},
                     {"d.tw", DescriptionBytes({"NAME: Rock", "COLLISION: Crate"})}}));
  TW_LoadPackage("first.lib");
  TW_LoadPackage("second.lib");
  EXPECT_EQ(KXLIB_Settings.LibraryOpen, 0);
  ASSERT_EQ(CountTypes(), 3);
  EXPECT_STREQ(Terrain_Globals.Objects->Name, "Crate");
  EXPECT_STREQ(Terrain_Globals.Objects->Next->Name, "Barrel");
  EXPECT_STREQ(Terrain_Globals.Objects->Next->Next->Name, "Rock");
  const OM_Object* c = Type("Crate");
  EXPECT_NE(c->LODMeshes[0], nullptr);
  EXPECT_EQ(c->Flags & OM_HIDDEN, OM_HIDDEN);
  EXPECT_EQ(c->Scale[0], 1.0f);
  EXPECT_STREQ(c->PackageName, "first.lib");
  EXPECT_NE(Type("Barrel")->LODMeshes[0], nullptr);
  EXPECT_EQ(Type("Rock")->CollisionBSPLevel, nullptr);  // the crate has no BSP level to lend
  EXPECT_EQ(Terrain_Globals.CurrentObject, Type("Rock"));
}

// The description names the character package itself as its mesh. That marks the type as a
// character and leaves the mesh slot empty.
TEST_F(Package, CharacterPackageGivesACharacterType) {
  ASSERT_TRUE(levelmake::WritePackage(
      "hero.chr", {{"hero.tw", levelmake::DescriptionBytes({"NAME: Hero", "LODMESH1: HERO.CHR"})}}));
  TW_LoadPackage("hero.chr");
  ASSERT_NE(Type("Hero"), nullptr);
  EXPECT_EQ(Type("Hero")->Flags & OM_CHARACTER, OM_CHARACTER);
  EXPECT_EQ(Type("Hero")->LODMeshes[0], nullptr);
}

TEST_F(Package, ABSPLevelGoesOnlyToTheTypeItsPackageMade) {
  KX_InitPath(nullptr);
  ASSERT_TRUE(bspmake::WriteGenerated(".", 16, 2));
  // The copy has the same contents under another file name, so loading it later describes a type
  // name that is already taken.
  std::filesystem::copy_file(bspmake::kGeneratedArchive, "again.pbs");
  // Shell asks for the level's type before that type exists; the link to the level is expected
  // once the package has been loaded.
  Describe({"NAME: Shell", "COLLISION: generated"});
  TW_LoadPackage(bspmake::kGeneratedArchive);
  OM_Object* hall = Type("generated");
  ASSERT_NE(hall, nullptr);
  EXPECT_EQ(hall->Flags & OM_BSP, OM_BSP);
  KXBSP_Level* level = hall->BSPLevel;
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(Type("Shell")->CollisionBSPLevel, level);
  // The second package describes a known name: its level belongs to no type
  // of its own and is freed, not put on the type that is current.
  TW_LoadPackage("again.pbs");
  EXPECT_EQ(CountTypes(), 2);
  EXPECT_EQ(hall->BSPLevel, level);
  EXPECT_EQ(Type("Shell")->CollisionBSPLevel, level);
  while (Terrain_Globals.Objects) OM_DeleteObject(0, &Terrain_Globals.Objects);
  // The types, one of which holds the level, are deleted by the loop above while the BSP engine is
  // still up. The fixture's own deletion would come after this call.
  KXBSP_CloseEngine();
}

// The extension must be the very end of the name, so a folder called dir.chr or a longer ending
// does not count, while a bare .chr does. Case is ignored even when mixed, as in hall.Pbs, unlike
// the octree ending above.
TEST(PackageNames, CharacterAndBSPFilesByExtension) {
  const struct {
    const char* name;
    int32_t character, bsp;
  } cases[] = {{"hero.chr", 1, 0}, {"HERO.CHR", 1, 0}, {"dir.chr/hero", 0, 0}, {"hall.Pbs", 0, 1},
               {"hall.pbsx", 0, 0}, {"", 0, 0},       {".chr", 1, 0},         {"a.kxo", 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TW_IsCharacterFile(c.name), c.character);
    EXPECT_EQ(TW_IsBSPFile(c.name), c.bsp);
  }
  EXPECT_EQ(TW_IsCharacterFile(nullptr), 0);
}

}  // namespace
