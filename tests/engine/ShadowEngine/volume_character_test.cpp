#include <cmath>
#include <string>

#include "CHR_Animate.h"
#include "CHR_Character.h"
#include "CHR_MotionData.h"
#include "CHR_Particle.h"
#include "chrdata/ChrArchive.h"
#include "chrdata/ChrFixtures.h"
#include "shadow_fixture.h"

namespace {

// The morphing blob (a square of half size 5 at frame 0, 10 at frame 10)
// as a shadow caster.
class ShadowCharacter : public ShadowTest {
 protected:
  void SetUp() override {
    ShadowTest::SetUp();
    savedCharacterGlobals_ = KX_CharacterGlobals;
  }
  void TearDown() override {
    ShadowTest::TearDown();
    if (blob_) CHR_FreeCharacterEntity(blob_);
    CHR_FreeParticles();
    CHR_FreeEmitters();
    CHR_FreeCharacterTypes();
    KX_CharacterGlobals = savedCharacterGlobals_;
  }

  void Begin() {
    ASSERT_NO_FATAL_FAILURE(StartTnL());
    CHR_AllocateCharacterTypes(4);
    ASSERT_TRUE(kxchr::WriteArchive("BLOB.chr", kxchr::MorphBlob()));
    ASSERT_GE(CHR_LoadCharacterType("BLOB"), 0);
    blob_ = CHR_CreateCharacterEntity("BLOB");
    ASSERT_NE(blob_, nullptr);
    ASSERT_EQ(blob_->Type->Layers[0].AnimationType, CHR_ANIM_MRP);
    KX_Object* mesh = blob_->Type->Layers[0].Mesh;
    for (int32_t s = 0; s < mesh->NumSegments; ++s) KX_MatrixIdentity(mesh->Segments[s].WorldMatrix);
  }

  // The largest |x| among the volume's vertices that stay in the blob's
  // plane (the caps' and quads' unpushed corners).
  static float Reach(const KXSE_SegmentVolume& part) {
    float reach = 0;
    for (int32_t i = 0; i < part.VertexCount; ++i) {
      const auto p = At(part, i);
      if (std::fabs(p[2]) < 1e-3f) reach = std::max(reach, std::fabs(p[0]));
    }
    return reach;
  }

  CHR_CharacterEntity* blob_ = nullptr;
  KX_CharacterGlobalsRecord savedCharacterGlobals_{};
};

// A morphed character's volume is rebuilt from its current pose, in memory,
// whatever flags the caller gave.
TEST_F(ShadowCharacter, AMorphedCharactersVolumeFollowsItsPose) {
  ASSERT_NO_FATAL_FAILURE(Begin());
  KXSE_SetLightMode(KXSE_DIRECTIONAL_LIGHT);
  KXSE_Volume* v = NewVolume();
  KXSE_InitializeCharacterVolume(v, blob_, KXSE_STATIC | KXSE_FAR_CAP, 50.0f);
  ASSERT_GE(v->PartCount, 1);
  EXPECT_EQ(v->Character, blob_);
  EXPECT_EQ(v->Entity, nullptr);
  EXPECT_EQ(v->Flags & (KXSE_STATIC | KXSE_DYNAMIC), uint32_t(KXSE_DYNAMIC));
  EXPECT_EQ(v->Parts[0].VertexBuffer, nullptr);
  struct Case {
    float frame, half;
  } cases[] = {{10, 10}, {0, 5}, {5, 7.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    CHR_InitiateMotion(blob_, kxchr::blob::kPulse);
    CHR_AnimateCharacter(blob_, c.frame);
    // One side of the square faces the light.
    float lit = 0;
    for (float z : {1.0f, -1.0f}) {
      KXSE_BuildVolume(v, 0, 0, z);
      if (v->Parts[0].VertexCount > 0) lit = z;
    }
    ASSERT_NE(lit, 0.0f);
    KXSE_BuildVolume(v, 0, 0, lit);
    EXPECT_NEAR(Reach(v->Parts[0]), c.half, 0.01);
    EXPECT_EQ(KX_Globals.D3DPipeline, 1);  // posed with the pipeline off, on again after
  }
}

}  // namespace
