// The level writer's standing box as a shadow caster: the demo's pillars.
#include <cmath>

#include "KX_KXO.h"
#include "datawriters/DataFile.h"
#include "levelmake/EnvironmentPieces.h"
#include "shadow_fixture.h"

namespace {

using ShadowStandingBox = ShadowTest;

// Wound as the engine winds faces (their normals point out): lit from above
// and from +x and +z, the volume's near cap is made of the sides turned away
// from the light, its bottom, -x and -z sides (two triangles each); the rest
// of the volume is the sides pushed away from the light.
TEST_F(ShadowStandingBox, TheLevelWritersBoxCapsTheSidesTurnedFromTheLight) {
  ASSERT_NO_FATAL_FAILURE(StartTnL());
  KXSE_SetLightMode(KXSE_DIRECTIONAL_LIGHT);
  levelmake::ModelMaterial m;
  m.Name = "pillar";
  m.Method = kCountingMethod;
  ASSERT_TRUE(kxdata::WriteBytes("pillar.kxo", levelmake::StandingBoxModel(10, m)));
  KX_Object* o = KX_LoadKXO("pillar.kxo", 0);
  ASSERT_NE(o, nullptr);
  objects_.push_back(o);
  ASSERT_EQ(o->NumSegments, 1);
  EXPECT_EQ(o->Segments[0].NumFaces, 12);
  KX_ConvertObjectToTnL(o);
  KX_Entity* e = KX_CreateEntity(o, nullptr);
  entities_.push_back(e);
  o->Segments[0].Flags |= KX_SEGMENT_VISIBLE;
  KX_MatrixIdentity(o->Segments[0].WorldMatrix);

  KXSE_Volume* v = NewVolume();
  KXSE_InitializeEntityVolume(v, e, KXSE_DYNAMIC, 100.0f);
  ASSERT_EQ(v->PartCount, 1);
  KXSE_BuildVolume(v, 0.2f, 1.0f, 0.3f);
  const KXSE_SegmentVolume& part = v->Parts[0];
  const auto onBox = [](const std::array<float, 3>& p) {
    return std::fabs(p[0]) <= 10 && p[1] >= 0 && p[1] <= 20 && std::fabs(p[2]) <= 10;
  };
  int caps = 0, quads = 0;
  for (int i = 0; i < part.VertexCount; i += 3) {
    const std::array<float, 3> t[3] = {At(part, i), At(part, i + 1), At(part, i + 2)};
    if (onBox(t[0]) && onBox(t[1]) && onBox(t[2])) {
      ++caps;
      // On one of the dark sides: all corners at y 0, or x -10, or z -10.
      const bool bottom = t[0][1] == 0 && t[1][1] == 0 && t[2][1] == 0;
      const bool nx = t[0][0] == -10 && t[1][0] == -10 && t[2][0] == -10;
      const bool nz = t[0][2] == -10 && t[1][2] == -10 && t[2][2] == -10;
      EXPECT_TRUE(bottom || nx || nz) << i;
    } else {
      ++quads;
    }
  }
  EXPECT_EQ(caps, 6);
  EXPECT_GT(quads, 0);
}

}  // namespace
