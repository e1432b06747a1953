#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "KX_Camera.h"
#include "KX_Entity.h"
#include "KX_Globals.h"
#include "KX_Init.h"
#include "KX_Cg.h"
#include "KX_Material.h"
#include "KX_PixelShader.h"
#include "KX_Terrain.h"
#include "KX_VertexShader.h"
#include "OM_DetailInternal.h"
#include "TW_TerrainShadows.h"
#include "TW_Level.h"
#include "fatal_record.h"
#include "levelmake/LevelScript.h"
#include "BspLevels.h"
#include "KXBSP.h"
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

// The demo level turns every piece of the world on: its 2048-pixel colour
// image makes 256 tiles (terrain shadows want 16 x 16), the best water the
// device allows with its reflection, the sky dome and cloud plane, the wash,
// four flares, vegetation on both sides of the water, characters (one of
// them morphing) and a box casting stencil shadows.
TEST_F(LevelScript, TheDemoLevelIsTheSameEveryRunAndLoadsEveryPiece) {
  const std::string script = Text(Scripts() / "demo.txt");
  ASSERT_FALSE(script.empty());
  std::string error;
  ASSERT_TRUE(levelmake::MakeFromScript(script, "one", &error)) << error;
  ASSERT_TRUE(levelmake::MakeFromScript(script, "two", &error)) << error;
  for (const char* file : {"Levels/Meadow.twl", "Data/crates.lib", "Data/plants.lib", "Data/Slime.chr", "Data/Beast.chr",
                           "Data/Guardian.chr", "Data/Archer.chr"}) {
    SCOPED_TRACE(file);
    const std::string a = Text(fs::path("one") / file);
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, Text(fs::path("two") / file));
  }
  // The build's demo data holds the same level.
  if (const char* demo = std::getenv("KX_DEMO_DATA"); demo && fs::exists(fs::path(demo) / "Levels")) {
    EXPECT_EQ(Text("one/Levels/Meadow.twl"), Text(fs::path(demo) / "Levels" / "Meadow.twl"));
  }

  StartCharacters();
  struct StencilOn {
    int32_t was = Terrain_Globals.StencilShadows;
    StencilOn() { Terrain_Globals.StencilShadows = 1; }
    ~StencilOn() { Terrain_Globals.StencilShadows = was; }
  } stencil;
  std::snprintf(Terrain_Globals.LevelFolder, sizeof Terrain_Globals.LevelFolder, "%s",
                fs::absolute("one/Levels").c_str());
  // The game makes its camera current before it loads a level; the still
  // stencil volumes take their place from the transform that allows.
  struct Camera {
    KX_Camera* camera = KX_AllocCamera();
    Camera() {
      KX_InitializeCamera(camera);
      KX_SetActiveCamera(camera);
    }
    ~Camera() { KX_FreeCamera(camera); }
  } camera;
  std::snprintf(Terrain_Globals.PackageFolder, sizeof Terrain_Globals.PackageFolder, "%s",
                fs::absolute("one/Data").c_str());
  TW_LoadLevel("Meadow.twl");
  ASSERT_TRUE(Fatals().empty()) << Fatals().front().message;
  const TW_GlobalsRecord& g = Terrain_Globals;
  const TW_LevelInfoRecord& li = LevelInfo;
  EXPECT_EQ(g.TileCount, 256);  // 2048 pixels in tiles of 128
  EXPECT_EQ(TW_TerrainShadowsOn(), 1);
  // The detail texture through a second coordinate set, and a tile window
  // smaller than the heightfield, so it moves with the camera.
  EXPECT_NE(li.DetailTexture, 0u);
  EXPECT_GE(g.DetailTexture, 0);
  EXPECT_EQ(KX_TerrainGlobals.TexCoordSets, 2);
  ASSERT_NE(g.Terrain, nullptr);
  EXPECT_LT(2 * li.ViewRange, g.Terrain->Width);
  EXPECT_LT(li.FogEnd, float(li.ViewRange) * float(li.CellSize));
  EXPECT_LT(li.FadeEnd, float(li.ViewRange) * float(li.CellSize));
  // Water: the bump form where the device has the bump format, else the
  // reflective one; a reflection either way.
  ASSERT_NE(li.WaterEntity, nullptr);
  EXPECT_GE(g.WaterMaterial, 0);
  EXPECT_GE(g.ReflectionTexture, 0);
  if (KX_Globals.FormatV8U8 >= 0) {
    EXPECT_NE(g.BumpWaterBuffer, nullptr);
    EXPECT_GE(g.BumpTexture, 0);
  }
  EXPECT_NE(li.SkyDomeEntity, nullptr);
  EXPECT_NE(li.SkyPlaneEntity, nullptr);
  EXPECT_NE(li.PlaneBlend, 0);  // the plane multiplies
  EXPECT_NE(g.WashEntity, nullptr);
  EXPECT_EQ(li.FogFlags & 1u, 1u);
  ASSERT_EQ(li.Flares.Count, 4);
  EXPECT_NE(li.Flares.Entities[3], nullptr);
  EXPECT_GT(li.Flares.LinePositions[0], 0.0f);
  EXPECT_LT(li.Flares.LinePositions[3], 0.0f);
  // Vegetation: a pool, and a map with spots of both layers.
  const OM_DetailPoolRecord& pool = OM_DetailPool();
  EXPECT_EQ(pool.Count, 300);
  ASSERT_NE(pool.Map, nullptr);
  EXPECT_EQ(pool.MapWidth, g.Terrain->Width);  // the heightfield's size
  int above = 0, below = 0;
  for (int32_t i = 0; i < pool.MapWidth * pool.MapHeight; ++i) {
    above += pool.Map[i] == li.VegetationLayers[0].ColorKey;
    below += pool.Map[i] == li.VegetationLayers[1].ColorKey;
  }
  EXPECT_GT(above, 0);
  EXPECT_GT(below, 0);
  EXPECT_EQ(li.VegetationLayers[1].BelowWaterOnly, 1);
  for (const char* plant : {"Grass", "Flower", "Weed"}) EXPECT_NE(Type(plant), nullptr) << plant;
  // Characters and shadow casters.
  for (const char* name : {"Slime", "Beast", "Guardian", "Archer"}) {
    ASSERT_NE(Type(name), nullptr) << name;
    EXPECT_EQ(Type(name)->Flags & OM_CHARACTER, OM_CHARACTER) << name;
  }
  ASSERT_NE(Type("Pillar"), nullptr);
  EXPECT_NE(Type("Pillar")->Flags2 & OM_STENCIL_SHADOW, 0);
  EXPECT_NE(Type("Slime")->Flags2 & OM_STENCIL_SHADOW, 0);
  int characters = 0, volumes = 0, moving = 0, still = 0;
  for (OM_Entity* e = g.Entities; e; e = e->Next) {
    characters += e->Character != nullptr;
    volumes += e->HasVolume;
    moving += (e->Flags & OM_SHADOW_DYNAMIC) != 0;
    still += (e->Flags & OM_SHADOW_STATIC) != 0;
  }
  EXPECT_EQ(characters, 4);
  EXPECT_EQ(volumes, 3);  // two pillars and the slime
  // A still volume is built once, at load, where its instance stands.
  for (OM_Entity* e = g.Entities; e; e = e->Next) {
    if (!e->HasVolume || !e->Entity) continue;
    ASSERT_GT(e->Volume.PartCount, 0);
    for (int32_t i = 0; i < e->Volume.PartCount; ++i) {
      const KXSE_SegmentVolume& part = e->Volume.Parts[i];
      EXPECT_GT(part.TriangleCount, 0) << e->ObjectName << e->Number;
      for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(part.DrawMatrix[12 + k], e->Entity->Transform.Position[k]) << e->ObjectName << e->Number;
      EXPECT_FLOAT_EQ(part.DrawMatrix[15], 1.0f);
    }
  }
  EXPECT_EQ(moving, 7);   // the crates and the characters cast terrain shadows every frame
  EXPECT_EQ(still, 6);    // the pillars', the rocks' and the wall's are burnt in at load
  // The wall collides through its octree; the mound carries its collapse
  // order and is drawn at a level of detail of its own.
  ASSERT_NE(Type("Wall"), nullptr);
  ASSERT_NE(Type("Wall")->LODMeshes[0], nullptr);
  EXPECT_NE(Type("Wall")->LODMeshes[0]->Collision, nullptr);
  ASSERT_NE(Type("Mound"), nullptr);
  EXPECT_EQ(Type("Mound")->LODMode, OM_LOD_DYNAMIC);
  ASSERT_NE(Type("Mound")->LODMeshes[0], nullptr);
  const KX_Segment& mound = Type("Mound")->LODMeshes[0]->Segments[0];
  EXPECT_NE(mound.CollapseMap, nullptr);
  EXPECT_EQ(mound.Reordered, 1);
  for (OM_Entity* e = g.Entities; e; e = e->Next)
    if (e->Object == Type("Mound")) {
      EXPECT_EQ(e->LODMode, OM_LOD_DYNAMIC);
      EXPECT_LT(e->LODBias, 0.0f);
    }
  // The props: a material of each method family, and the shaders, made
  // again from the models and bound to their materials.
  const struct {
    const char* type;
    int32_t method;
    bool second, vertexShader, cg, pixelShader;
  } props[] = {
      {"Plain", 30, false, false, false, false},     {"Fogged", 82, false, false, false, false},
      {"Shiny", 107, false, false, false, false},    {"Bumpy", 97, true, false, false, false},
      {"Modulated", 110, true, false, false, false}, {"BumpBlend", 130, true, false, false, false},
      {"Blended", 133, true, false, false, false},   {"VShaded", 30, false, true, false, false},
      {"PShaded", 30, false, false, false, true},    {"CgShaded", 30, false, true, true, false},
  };
  for (const auto& p : props) {
    SCOPED_TRACE(p.type);
    ASSERT_NE(Type(p.type), nullptr);
    const KX_Object* mesh = Type(p.type)->LODMeshes[0];
    ASSERT_NE(mesh, nullptr);
    ASSERT_GT(mesh->Segments[0].NumFaces, 0);
    const KX_Material& m = KX_Globals.MaterialTable[mesh->Segments[0].Faces[0].Material];
    EXPECT_EQ(m.Method, p.method);
    EXPECT_GE(m.Texture, 0);
    EXPECT_EQ(m.StageTextures[0] >= 0, p.second);
    // A coordinate set for each stage texture, as the methods read them.
    EXPECT_EQ(mesh->Segments[0].NumUVSets, (m.StageTextures[0] >= 0) + (m.StageTextures[1] >= 0));
    EXPECT_EQ(m.VertexShader != nullptr, p.vertexShader);
    // Each shader's text went through its compiler.
    if (m.VertexShader && p.cg) {
      ASSERT_NE(m.VertexShader->Cg, nullptr);
      EXPECT_NE(m.VertexShader->Cg->Program, nullptr);
    } else if (m.VertexShader) {
      EXPECT_NE(m.VertexShader->DeviceShader, 0u);
    }
    EXPECT_EQ(m.PixelShader != nullptr, p.pixelShader);
    if (m.PixelShader) {
      EXPECT_NE(m.PixelShader->DeviceShader, 0u);
    }
  }
  EXPECT_GT(KX_Globals.MaterialTable[Type("Shiny")->LODMeshes[0]->Segments[0].Faces[0].Material].SpecularPower, 0.0f);
  // The bump map loads in the bump format where the device has one.
  const KX_Material& bumpy = KX_Globals.MaterialTable[Type("Bumpy")->LODMeshes[0]->Segments[0].Faces[0].Material];
  ASSERT_GE(bumpy.StageTextures[0], 0);
  EXPECT_EQ(KX_Globals.Textures[bumpy.StageTextures[0]].Format, 15);
  EXPECT_GE(bumpy.StageTextures[1], 0);
  TW_FreeLevel();
  EXPECT_TRUE(Fatals().empty());
}

// The hall: an indoor level around the demo building, which bspmake writes
// into the same data folder: lightmaps, shader stages, curved patches,
// billboards and a sky, two clusters, and the step as a solid brush.
TEST_F(LevelScript, TheHallIsTheSameEveryRunAndStandsInsideTheBuilding) {
  const std::string script = Text(Scripts() / "hall.txt");
  ASSERT_FALSE(script.empty());
  std::string error;
  ASSERT_TRUE(levelmake::MakeFromScript(script, "one", &error)) << error;
  ASSERT_TRUE(levelmake::MakeFromScript(script, "two", &error)) << error;
  const std::string hall = Text("one/Levels/Hall.twl");
  EXPECT_FALSE(hall.empty());
  EXPECT_EQ(hall, Text("two/Levels/Hall.twl"));
  if (const char* demo = std::getenv("KX_DEMO_DATA"); demo && fs::exists(fs::path(demo) / "Levels")) {
    EXPECT_EQ(hall, Text(fs::path(demo) / "Levels" / "Hall.twl"));
    EXPECT_EQ(Text(fs::path(demo) / "Data" / bspmake::kBuildingArchive).empty(), false);
  }
  ASSERT_TRUE(bspmake::WriteDemoBuilding(fs::absolute("one")));
  // The exit's package, as the first level's script writes it.
  ASSERT_TRUE(levelmake::MakeFromScript(Text(Scripts() / "demo.txt"), "one", &error)) << error;

  StartCharacters();
  std::snprintf(Terrain_Globals.LevelFolder, sizeof Terrain_Globals.LevelFolder, "%s",
                fs::absolute("one/Levels").c_str());
  std::snprintf(Terrain_Globals.PackageFolder, sizeof Terrain_Globals.PackageFolder, "%s",
                fs::absolute("one/Data").c_str());
  // The pictures are found in "leveltex" of the start folder, the game's own.
  const fs::path caseFolder = fs::current_path();
  fs::current_path("one");
  KX_InitPath(nullptr);
  struct BackToTheCase {
    fs::path folder;
    ~BackToTheCase() {
      fs::current_path(folder);
      KX_InitPath(nullptr);
    }
  } back{caseFolder};
  TW_LoadLevel("Hall.twl");
  ASSERT_TRUE(Fatals().empty()) << Fatals().front().message;
  EXPECT_EQ(LevelInfo.Indoor, 1u);
  EXPECT_EQ(Terrain_Globals.Terrain, nullptr);
  const OM_Object* building = Type("building");
  ASSERT_NE(building, nullptr);
  const KXBSP_Level* level = building->BSPLevel;
  ASSERT_NE(level, nullptr);
  int bspInstances = 0;
  for (OM_Entity* e = Terrain_Globals.Entities; e; e = e->Next) bspInstances += e->BSPEntity != nullptr;
  EXPECT_EQ(bspInstances, 1);
  EXPECT_NE(Type("Exit"), nullptr);

  EXPECT_EQ(level->NumLightmaps, 2u);
  int faces[5] = {};
  for (uint32_t f = 0; f < level->NumFaces; ++f) {
    const int type = level->Faces[f].Type;
    if (type >= 0 && type < 5) ++faces[type];
  }
  EXPECT_GT(faces[KXBSP_FACE_PATCH], 0);
  EXPECT_GT(faces[KXBSP_FACE_BILLBOARD], 0);
  int shaders = 0, stages = 0, skies = 0;
  for (uint32_t t = 0; t < level->NumTextures; ++t) {
    EXPECT_GT(level->TextureImages[t], 0) << level->Textures[t].Name;
    skies += (level->Textures[t].SurfaceFlags & 0x4) != 0;
    if (level->TextureShaders[t] < 0) continue;
    ++shaders;
    stages += KXBSP_Globals.Shaders[level->TextureShaders[t]].Record->NumStages;
  }
  EXPECT_GT(stages, shaders) << "shaders of several stages";
  EXPECT_EQ(skies, 1);
  int clusters = 0;
  for (uint32_t l = 0; l < level->NumLeaves; ++l) clusters = std::max(clusters, level->Leaves[l].Cluster + 1);
  EXPECT_EQ(clusters, 2);
  // The step: a solid reaching kBuildingStepHeight, its front a ramp up
  // from kBuildingRampFrom on the floor to kBuildingStepFrom on its top.
  bool step = false;
  for (uint32_t b = 0; b < level->NumBrushes; ++b) {
    const KXBSP_Brush& brush = level->Brushes[b];
    bool top = false, ramp = false;
    for (int32_t i = 0; i < brush.NumSides; ++i) {
      const KXBSP_Plane& p = level->Planes[level->BrushSides[brush.FirstSide + i].Plane];
      top = top || (p.Normal[2] == 1 && p.Distance == bspmake::kBuildingStepHeight);
      auto on = [&p](float y, float z) { return std::fabs(p.Normal[1] * y + p.Normal[2] * z - p.Distance) < 0.01f; };
      ramp = ramp || (p.Normal[1] < 0 && p.Normal[2] > 0 && on(bspmake::kBuildingRampFrom, 0) &&
                      on(bspmake::kBuildingStepFrom, bspmake::kBuildingStepHeight));
    }
    step = step || (top && ramp);
  }
  EXPECT_TRUE(step);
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
      {"package p.lib\n  prop a.kxo 10 30 FFFFFF - vs none\nend\n", "line 2: no shader none"},
      {"package p.lib\n  prop a.kxo 10 30 FFFFFF - shine 4\nend\n", "line 2: unknown prop option \"shine\""},
      {"package p.lib\n  vshader v glsl\nend\n", "line 2: unknown vertex shader kind \"glsl\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    std::string error;
    EXPECT_FALSE(levelmake::MakeFromScript(c.script, "out", &error));
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
