/*
 * Checks what an update does to an instance that is a character: waves tilt and lift its layer
 * entity, and a finished motion starts again in the editor. The fixture writes a character
 * archive, loads it as a type and places one instance, which both tests drive through
 * OM_UpdateEntities.
 */
#include "CHR_Animate.h"
#include "CHR_Character.h"
#include "KXLIB.h"
#include "KX_Entity.h"
#include "KX_Material.h"
#include "chrdata/ChrArchive.h"
#include "chrdata/ChrFixtures.h"
#include "object_fixture.h"

namespace {

// A character instance of the rigid figure ("rigid.chr" in the test's folder).
class ObjectUpdateCharacter : public ObjectTest {
 protected:
  // The character type has to be loaded and the file name and flag set before Add, which creates
  // the character.
  void SetUp() override {
    ObjectTest::SetUp();
    KXLIB_Initialize();
    KX_AllocMaterials(32);
    CHR_AllocateCharacterTypes(4);
    ASSERT_TRUE(kxchr::WriteArchive("rigid.chr", kxchr::RigidFigure()));
    ASSERT_GE(CHR_LoadCharacterType("rigid"), 0);
    OM_Object* type = AddType("Rigid");
    std::strcpy(type->LODMeshFiles[0], "RIGID.CHR");
    type->Flags = OM_CHARACTER;
    figure_ = Add(type, 0, 0, 0);
    ASSERT_NE(figure_->Character, nullptr);
  }
  void TearDown() override {
    while (Terrain_Globals.Entities) OM_DeleteEntity(0, &Terrain_Globals.Entities);
    // Characters refer to their types, so the instances go first.
    CHR_FreeCharacterTypes();
    KX_DeleteAllMaterials();
    ObjectTest::TearDown();
  }
  OM_Entity* figure_ = nullptr;
};

TEST_F(ObjectUpdateCharacter, ACharacterAddsTheWavePhaseBeforeTheFrequency) {
  TW_LevelInfoRecord& li = LevelInfo;
  li.WaterHeight = 30;
  for (int w = 0; w < 2; ++w) {
    li.WaveAmplitude[w] = 5;
    li.WaveFrequency[w] = 0.001f;
    li.WavePhase[w] = 1.5708f;
  }
  OM_PositionEntity(figure_, 1570.8f, 500, 0);
  figure_->PhysicsMode = OM_PHYSICS_FLOAT_WAVE;
  OM_UpdateEntities(figure_, 0);
  const KX_Entity* layer = figure_->Character->LayerEntities[0];
  // x: 5 sin((1570.8 + 1.5708) x 0.001); z: 5 sin(1.5708 x 0.001).
  EXPECT_NEAR(layer->Transform.Angles[0], 5 * std::sin(1572.3708 * 0.001), 1e-3);
  // At z = 0 the phase is scaled down with the position, leaving about 0.008 degrees. Added after
  // the frequency, it would give the full 5.
  EXPECT_NEAR(layer->Transform.Angles[2], 5 * std::sin(1.5708 * 0.001), 1e-4);
  EXPECT_FLOAT_EQ(layer->Transform.Position[1], 30.0f);
}

TEST_F(ObjectUpdateCharacter, InTheEditorAFinishedMotionStartsAgain) {
  CHR_CharacterEntity* c = figure_->Character;
  for (int32_t editor : {0, 1}) {
    Terrain_Globals.EditorMode = editor;
    c->CurrentMotion = CHR_NO_MOTION;
    c->Animate = 0;
    OM_UpdateEntities(figure_, 1);
    EXPECT_EQ(c->Animate, 1);
    EXPECT_EQ(c->CurrentMotion, editor ? 0 : CHR_NO_MOTION) << "editor " << editor;
  }
}

}  // namespace
