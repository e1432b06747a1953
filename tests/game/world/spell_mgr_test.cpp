/*
 * Runs the spell manager against the real engine pools. A test fills a section tree, the fixture
 * writes it to a description file, and the manager reads that back and builds one particle type
 * and one emitter type per usable spell, both under the effect's index. Effects are then started
 * by name, each giving a handle to an emitter record from a fixed pool. The pools are global and
 * the engine may end or reuse a record by itself, so the later tests check which handles still
 * reach their emitter. Pools must be made before a load, and remaking them calls for a new load.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "IOArchive.h"
#include "KXLIB.h"
#include "KX_Globals.h"
#include "KX_Init.h"
#include "KX_KXO.h"
#include "KX_Material.h"
#include "KX_Math.h"
#include "KX_Object.h"
#include "KX_Particle.h"
#include "Section.h"
#include "SpellMgr.h"
#include "temp_folder.h"

namespace {

// Spells in the test's folder (an effects folder "Fx" holding a model), the
// engine's particle pools made by the manager, and the pools and materials
// freed afterwards.
class SpellTest : public kxtest::TempFolderTest {
 protected:
  // The prefix sets this fixture's temporary folders apart by name.
  SpellTest() : TempFolderTest("kx_spells_") {}

  void SetUp() override {
    TempFolderTest::SetUp();
    // The library and its math tables come up before any material or object is made, and the model
    // file must be on disk before a test loads a spell that names it.
    KXLIB_Initialize();
    KX_InitializeMath();
    KX_InitPath(nullptr);
    std::filesystem::create_directory(dir_ / "Fx");
    // The model effect's model, written by the engine's own writer.
    KX_Material plain{};
    KX_SetMaterialName(&plain, "plain");
    KX_Object* model = KX_AllocSpriteExact(KX_AddMaterial(&plain));
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(KX_SaveKXO((dir_ / "Fx" / "orb.kxo").c_str(), model, 0), 1);
    // Only the saved file is needed from here on; the manager loads its own copy of the model.
    KX_FreeObject(model);
    spells = std::make_unique<SpellMgr>();
    spells->SetEffectFolder("Fx");
    // Makes the pools that Load fills. A test may call it again to act out a new level start.
    spells->InitParticles();
  }
  void TearDown() override {
    // The manager goes first, while the pools and materials it built on still exist; the library
    // closes after everything made with it is freed.
    spells.reset();
    KX_FreeParticles();
    KX_FreeEmitters();
    KX_DeleteAllMaterials();
    KXLIB_CloseLibrary();
    TempFolderTest::TearDown();
  }

  // A spell section with its three sub-sections, the optional keys left out.
  static Section* Spell(Section& root, const std::string& name, const std::string& texture,
                        const std::string& mesh = "") {
    // The returned section still belongs to the root, so a test can add or remove keys before
    // calling Load. The texture key is written even when empty, the mesh key only when one is
    // given.
    Section* s = root.AddSection(name);
    Section* material = s->AddSection("Material");
    material->AddString("Texture", texture);
    if (!mesh.empty()) material->AddString("Mesh", mesh);
    Section* particles = s->AddSection("Particles");
    particles->AddInt("Movement", 1);
    particles->AddDouble("Gravity", -0.5);
    Section* emitter = s->AddSection("Emitter");
    emitter->AddInt("EmitDelay", 4);
    emitter->AddInt("Movement", 0);
    emitter->AddDouble("Gravity", 0);
    emitter->AddInt("TimeLimit", 20);
    return s;
  }
  // Writes the root as Spells.desc and loads it.
  bool Load(Section& root) {
    // The archive has a root of its own, so the test's tree is copied into it. The bare file name
    // lands in the test's folder because that is the current directory.
    std::unique_ptr<TextFileIOArchive> out(CreateTextFileIOArchive("Spells.desc"));
    CopyInto(root, *out->root);
    out->Write();
    return spells->Load("Spells.desc", false);
  }
  static void CopyInto(const Section& from, Section& to) {
    // Each accessor's result is dereferenced without a check, which holds because the case has
    // already matched the value's type. Sub-sections are copied by recursion into a new section of
    // the same key.
    for (const auto& [key, value] : from.Values()) {
      switch (value.type) {
        case Section::TypeString: to.AddString(key, *value.AsString()); break;
        case Section::TypeInt: to.AddInt(key, *value.AsInt()); break;
        case Section::TypeDouble: to.AddDouble(key, *value.AsDouble()); break;
        case Section::TypeSection: CopyInto(*value.AsSection(), *to.AddSection(key)); break;
      }
    }
  }

  EffectHandle Start(const std::string& name) {
    // Three different coordinates let a test notice swapped axes; one test expects the emitter's
    // third coordinate to be 3.
    const float at[3] = {1, 2, 3}, still[3] = {0, 0, 0};
    return spells->CreateEffect(name, at, still);
  }

  std::unique_ptr<SpellMgr> spells;
};

TEST_F(SpellTest, SpellsBuildInKeyOrderAndNamesFoldCase) {
  Section root;
  // Keys are visited sorted with upper case first: Broken, Lost, NotASpell, Orb, SPARK, Spark. The
  // first three build nothing and use up no index, so Orb gets 0, SPARK 1 and Spark 2.
  Spell(root, "Orb", "ignored.png", "orb.kxo");
  Spell(root, "SPARK", "spark.png");
  Spell(root, "Spark", "spark2.png");
  Spell(root, "Broken", "x.png")->RemoveKey("Particles");
  Spell(root, "Lost", "", "missing.kxo");
  root.AddString("NotASpell", "x");
  ASSERT_TRUE(Load(root));
  // The count is of built types, not of names: SPARK and Spark fold to one name yet fill two
  // indices.
  EXPECT_EQ(spells->GetEffectCount(), 3);
  EXPECT_EQ(spells->FindEffect("orb"), 0);
  EXPECT_EQ(spells->FindEffect("spark"), 2) << "the later section of the name wins";
  EXPECT_EQ(spells->FindEffect("Broken"), -1);
  EXPECT_EQ(spells->FindEffect("Lost"), -1) << "no entity from a model that did not load";
  EXPECT_EQ(spells->GetParticleMaterial(0), -1) << "a model effect makes no material";
  ASSERT_NE(spells->GetParticleEntity(1), nullptr) << "the overwritten type stays built";
  const int material = spells->GetParticleMaterial(2);
  // Checked first because the value indexes the material table just below.
  ASSERT_GE(material, 0);
  const KX_Material& m = KX_Globals.MaterialTable[material];
  EXPECT_STREQ(m.Name, "spark2.png");
  EXPECT_EQ(m.Method, 69);
  EXPECT_EQ(m.Alpha, 255.0f);
  EXPECT_EQ(m.Color[1], 255.0f);
  // One index serves the manager, the particle types and the emitter types, and the emitter must
  // point at the particle type with its own index.
  EXPECT_EQ(KX_Globals.ParticleTypes[2].Entity, spells->GetParticleEntity(2));
  EXPECT_EQ(KX_Globals.ParticleTypes[2].DrawProcedure, &DrawEffectParticle);
  EXPECT_EQ(KX_Globals.EmitterTypes[2].ParticleType, &KX_Globals.ParticleTypes[2]);
  EXPECT_EQ(std::filesystem::current_path(), dir_) << "back in the start folder";
}

TEST_F(SpellTest, OptionalKeysReachTheEngineOnlyWhenPresent) {
  Section root;
  Section* bare = Spell(root, "A", "a.png");
  bare->GetSection("Particles")->AddInt("AlphaDelta", -3);   // without AlphaStart: ignored
  bare->GetSection("Particles")->AddDouble("ScaleDelta", 2);  // without ScaleStart: ignored
  // Every optional key appears here and none in the complete form above, so A shows the defaults
  // and B the values passed on.
  Section* full = Spell(root, "B", "b.png");
  Section* p = full->GetSection("Particles");
  p->AddInt("AlphaStart", 200);
  p->AddInt("AlphaDelta", -3);
  p->AddDouble("ScaleStart", 1.5);
  p->AddDouble("ScaleDelta", 0.25);
  p->AddDouble("Drag", 0.5);
  p->AddInt("TimeLimit", 30);
  Section* e = full->GetSection("Emitter");
  e->AddInt("NumParticles", 7);
  e->AddInt("RandDist", 2);
  e->AddInt("RandSpeed", 3);
  ASSERT_TRUE(Load(root));
  const KX_ParticleType& a = KX_Globals.ParticleTypes[0];
  const KX_ParticleType& b = KX_Globals.ParticleTypes[1];
  EXPECT_FALSE(a.Flags & KX_PARTICLE_ALPHA);
  EXPECT_FALSE(a.Flags & KX_PARTICLE_SCALE);
  EXPECT_FALSE(a.Flags & KX_PARTICLE_DRAG);
  EXPECT_TRUE(b.Flags & KX_PARTICLE_ALPHA);
  EXPECT_EQ(b.StartAlpha, 200);
  EXPECT_EQ(b.AlphaChange, -3);
  EXPECT_TRUE(b.Flags & KX_PARTICLE_SCALE);
  // 1.5 and 0.25 have exact float forms, so the conversion from double can be compared for
  // equality.
  EXPECT_EQ(b.StartScale, 1.5f);
  EXPECT_EQ(b.ScaleChange, 0.25f);
  EXPECT_TRUE(b.Flags & KX_PARTICLE_DRAG);
  EXPECT_TRUE(b.Flags & KX_PARTICLE_TIME_LIMIT);
  EXPECT_TRUE(b.Flags & KX_PARTICLE_MOVEMENT);
  const KX_EmitterType& ea = KX_Globals.EmitterTypes[0];
  const KX_EmitterType& eb = KX_Globals.EmitterTypes[1];
  EXPECT_EQ(eb.ParticlesPerSpawn, 7);
  // The engine's own default is not fixed by this test; it only has to differ from B's value.
  EXPECT_NE(ea.ParticlesPerSpawn, 7);
  EXPECT_TRUE(eb.Flags & KX_EMITTER_RANDOM_DISTANCE);
  EXPECT_FALSE(ea.Flags & KX_EMITTER_RANDOM_DISTANCE);
  EXPECT_TRUE(eb.Flags & KX_EMITTER_RANDOM_VELOCITY);
  // No key of the emitter section mentions rotation, yet the flag is expected.
  EXPECT_TRUE(eb.Flags & KX_EMITTER_ROTATION);
}

TEST_F(SpellTest, EveryLevelStartGivesTheSameIndicesAndStaleHandles) {
  Section root;
  Spell(root, "Orb", "", "orb.kxo");
  Spell(root, "Spark", "spark.png");
  ASSERT_TRUE(Load(root));
  EffectHandle kept = Start("Spark");
  ASSERT_NE(kept.Emitter, nullptr);
  EXPECT_EQ(spells->Follow(kept), kept.Emitter);
  EXPECT_EQ(kept.Emitter->Position[2], 3.0f);
  // Remakes the pools while a handle from the old ones is still held, as a level start would.
  spells->InitParticles();
  EXPECT_EQ(spells->Follow(kept), nullptr) << "the old pools are gone";
  EXPECT_EQ(Start("Spark").Emitter, nullptr) << "not built again yet";
  ASSERT_TRUE(spells->Load("Spells.desc", false));
  EXPECT_EQ(spells->FindEffect("Orb"), 0);
  EXPECT_EQ(spells->FindEffect("Spark"), 1);
  EXPECT_NE(Start("Spark").Emitter, nullptr);
  spells->RemoveEffectEmitter(kept);  // stale: nothing given back
  // The one emitter in use is the one started two lines up. A zero would mean the stale handle
  // gave back somebody else's record, and a two that the count had survived the new pools.
  EXPECT_EQ(KX_Globals.EmittersInUse, 1);
}

TEST_F(SpellTest, AFullPoolGivesNoEffect) {
  Section root;
  Spell(root, "Spark", "spark.png");
  ASSERT_TRUE(Load(root));
  // Each start must succeed until the capacity is reached, and the failing round is named by its
  // number.
  for (int i = 0; i < KX_Globals.EmitterCapacity; ++i) ASSERT_NE(Start("Spark").Emitter, nullptr) << i;
  EXPECT_EQ(Start("Spark").Emitter, nullptr);
  EXPECT_EQ(Start("Nothing").Emitter, nullptr);
}

// The engine ends an emitter by its time limit and the next effect gets the
// same record: the first holder's handle no longer reaches it.
TEST_F(SpellTest, AnEmitterEndedAndReusedIsNoLongerItsOldHoldersToGiveBack) {
  // Both handles will hold the same address, so the pointer alone cannot tell the old holder from
  // the new one.
  Section root;
  Spell(root, "Spark", "spark.png");
  ASSERT_TRUE(Load(root));
  EffectHandle first = Start("Spark");
  ASSERT_NE(first.Emitter, nullptr);
  KX_UpdateEmitters(25);  // past its time limit of 20
  ASSERT_EQ(KX_Globals.EmittersInUse, 0);
  EXPECT_EQ(spells->Follow(first), nullptr);
  EffectHandle second = Start("Spark");
  ASSERT_EQ(second.Emitter, first.Emitter) << "the same record, handed on";
  spells->RemoveEffectEmitter(first);
  // Giving back clears the handle even when it is stale and nothing is freed, so the holder is
  // left without a dangling pointer.
  EXPECT_EQ(first.Emitter, nullptr);
  EXPECT_EQ(KX_Globals.EmittersInUse, 1) << "the second holder's emitter runs on";
  EXPECT_EQ(spells->Follow(second), second.Emitter);
  spells->RemoveEffectEmitter(second);
  EXPECT_EQ(KX_Globals.EmittersInUse, 0);
  spells->RemoveEffectEmitter(second);  // twice: nothing more
  EXPECT_EQ(KX_Globals.EmittersInUse, 0);
  // A record put on the free list twice could be handed out twice, so two further starts follow
  // the double removal and must count as two.
  EXPECT_NE(Start("Spark").Emitter, nullptr);
  EXPECT_NE(Start("Spark").Emitter, nullptr) << "the free list holds each record once";
  EXPECT_EQ(KX_Globals.EmittersInUse, 2);
}

TEST_F(SpellTest, BadFilesAndTooManySpellsLoadWhatTheyCan) {
  EXPECT_FALSE(spells->Load("Missing.desc", false));
  std::filesystem::path garbage = dir_ / "Garbage.desc";
  { std::ofstream(garbage) << "<not an archive"; }
  EXPECT_FALSE(spells->Load(garbage.string(), false));
  // The same broken file is tried with both values of the flag, and neither may leave a half-built
  // effect behind.
  EXPECT_FALSE(spells->Load(garbage.string(), true));
  EXPECT_EQ(spells->GetEffectCount(), 0);

  Section root;
  // Makes Sa to St, so with Odd there are 21 spells. Odd sorts first and takes 0, Sa takes 1 and
  // So, the fifteenth letter, takes 15, which fills the table.
  for (int i = 0; i < 20; ++i) Spell(root, "S" + std::string(1, char('a' + i)), "s.png");
  Section* odd = Spell(root, "Odd", "odd.png");
  odd->GetSection("Emitter")->RemoveKey("EmitDelay");
  odd->GetSection("Emitter")->AddString("EmitDelay", "soon");  // wrong type: read as 0
  // The largest float is about 3.4e38, so this value cannot be converted; the spell must be built
  // all the same.
  odd->GetSection("Particles")->AddDouble("ScaleStart", 1e300);  // past a float
  ASSERT_TRUE(Load(root));
  EXPECT_EQ(spells->GetEffectCount(), SpellMgr::kMaxEffects);
  EXPECT_EQ(spells->FindEffect("Odd"), 0) << "key order: upper case first";
  EXPECT_EQ(spells->FindEffect("Sa"), 1);
  EXPECT_EQ(spells->FindEffect("So"), 15);
  EXPECT_EQ(spells->FindEffect("Sp"), -1) << "the 17th and later are left out";
}

}  // namespace
