// The methods' shared procedures: vertex and flat lighting, the fog fade
// and the copy of the current vertices with their stage coordinates.
#include <cmath>
#include <vector>

#include "KX_Light.h"
#include "KX_Material.h"
#include "KX_MethodLighting.h"
#include "scene_fixture.h"

namespace {

class MethodLighting : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    material_.Color[0] = material_.Color[1] = material_.Color[2] = 100;
    KX_Globals.MethodMaterial = &material_;
    KX_Globals.Ambient[0] = KX_Globals.Ambient[1] = KX_Globals.Ambient[2] = 0;
    KX_Globals.MethodFrontLightOnly = 1;
    KX_Globals.SceneLights = {0, 1, &light_};
    vertex_.Normal[2] = 1024;
    vertex_.ViewNormal[2] = 1024;
    drawn_.ViewZ = 50;
  }

  // One light that is on, of the type, white, falloff 100 and step 0.01.
  KX_Light& Light(int32_t type) {
    light_ = KX_Light{};
    light_.Type = type;
    light_.On = 1;
    light_.LightColor[0] = light_.LightColor[1] = light_.LightColor[2] = 1;
    light_.Falloff = 100;
    light_.Step = 0.01f;
    KX_Globals.SceneLights.NumUsed = 1;
    return light_;
  }

  float Red() {
    KX_CalcVertexLighting(&vertex_, &drawn_);
    return KX_Globals.MethodLitColor[0];
  }

  KX_Material material_{};
  KX_Light light_{};
  KX_Vertex vertex_{};
  KX_TransformedVertex drawn_{};
};

TEST_F(MethodLighting, AmbientAloneIsLimitedToOneThroughTwoFiftyFive) {
  KX_Globals.Ambient[0] = 300, KX_Globals.Ambient[1] = 10, KX_Globals.Ambient[2] = 0;
  KX_CalcVertexLighting(&vertex_, &drawn_);
  EXPECT_EQ(KX_Globals.MethodLitColor[0], 255);
  EXPECT_EQ(KX_Globals.MethodLitColor[1], 10);
  EXPECT_EQ(KX_Globals.MethodLitColor[2], 1);
}

TEST_F(MethodLighting, SegmentLightsUseTheIntegerProduct) {
  KX_Light& l = Light(KX_LIGHT_SEGMENT);
  l.SegmentDir[2] = 1024;
  l.Strength = 0.001f;
  // (1024 x 1024) >> 10 = 1024; 1024 x 0.001 x colour 100.
  EXPECT_FLOAT_EQ(Red(), 102.4f);
  vertex_.Normal[2] = -1024;
  EXPECT_FLOAT_EQ(Red(), 1);  // behind a face lit from the front only
  KX_Globals.MethodFrontLightOnly = 0;
  EXPECT_FLOAT_EQ(Red(), 102.4f);
  // A product that is not a multiple of 1024 shifts toward minus infinity.
  vertex_.Normal[2] = -1;
  l.SegmentDir[2] = 1;
  l.Strength = 1;
  EXPECT_FLOAT_EQ(Red(), 100);  // -1 >> 10 is -1, turned to 1 for a face lit from both sides
  l.Strength = 0;
  l.On = 0;
  EXPECT_FLOAT_EQ(Red(), 1);
}

TEST_F(MethodLighting, SpecularTermFromTheHalfVector) {
  KX_Light& l = Light(KX_LIGHT_SEGMENT);
  material_.SpecularPower = 2;
  material_.Specular[0] = 10;
  EXPECT_FLOAT_EQ(Red(), 10);  // H = (0, 0, 1), t = 1
  // A fractional power of a negative t gives no number: no highlight.
  material_.SpecularPower = 0.5f;
  vertex_.ViewNormal[2] = -1024;
  EXPECT_FLOAT_EQ(Red(), 1);
  (void)l;
}

TEST_F(MethodLighting, PointLightsFallOffInsideTheirBox) {
  Light(KX_LIGHT_POINT);
  const struct {
    float dx, dy, dz, red;
  } cases[] = {
      {0, 0, 0, 100},              // at the vertex: F x step
      {30, 0, 0, 70},              // (100 - 30) x 0.01 x 100
      {100, 0, 0, 1},              // on the box's face: outside
      {0, -100.5f, 0, 1},          // beyond it along one axis
      {60, 60, 60, 1},             // inside the box, beyond the falloff
  };
  for (const auto& c : cases) {
    light_.ViewPosition[0] = drawn_.ViewX + c.dx;
    light_.ViewPosition[1] = drawn_.ViewY + c.dy;
    light_.ViewPosition[2] = drawn_.ViewZ + c.dz;
    EXPECT_NEAR(Red(), c.red, 1e-3) << c.dx << " " << c.dy << " " << c.dz;
  }
}

TEST_F(MethodLighting, SpotLightsBlendBetweenTheirCones) {
  KX_Light& l = Light(KX_LIGHT_SPOT);
  l.ViewDirection[2] = 1;  // the light at the origin looks down +z
  l.InnerCone = 0.5f, l.OuterCone = 1.0f;
  l.Strength = 0.002f;
  const float co = std::cos(0.5f), ci = std::cos(0.25f);
  const float full = 0.5f * 0.002f * 1024 * 100;  // a = (100 - 50) x 0.01 at distance 50
  const struct {
    float angle, red;
  } cases[] = {
      {0.0f, full},
      {0.2f, full},
      {0.375f, full * (std::cos(0.375f) - co) / (ci - co)},
      {0.51f, 1},
  };
  for (const auto& c : cases) {
    drawn_.ViewX = 50 * std::sin(c.angle), drawn_.ViewY = 0, drawn_.ViewZ = 50 * std::cos(c.angle);
    EXPECT_NEAR(Red(), std::fmax(c.red, 1.0f), 1e-2) << c.angle;
  }
  // At the light itself there is no direction: nothing is added.
  drawn_.ViewX = drawn_.ViewY = drawn_.ViewZ = 0;
  EXPECT_FLOAT_EQ(Red(), 1);
}

TEST_F(MethodLighting, FlatLightingFromTheFaceNormalAndTheFirstVertex) {
  KX_Face face{};
  face.Normal[2] = -1024;
  KX_TransformedVertex first{};
  first.ViewZ = 50;
  KX_Globals.MethodVertices[0] = &first;
  KX_Light& l = Light(KX_LIGHT_SEGMENT);
  l.SegmentDir[2] = 1024;
  l.Strength = 0.001f;
  KX_CalcFlatLighting(&face);
  EXPECT_FLOAT_EQ(KX_Globals.MethodLitColor[0], 1);
  face.FaceFlags = KX_FACE_TWOSIDED;
  KX_CalcFlatLighting(&face);
  EXPECT_FLOAT_EQ(KX_Globals.MethodLitColor[0], 102.4f);
  // Any other type: a point light measured from the first vertex, no box.
  Light(KX_LIGHT_SPOT);
  light_.ViewPosition[0] = 30, light_.ViewPosition[2] = 50;
  KX_CalcFlatLighting(&face);
  EXPECT_NEAR(KX_Globals.MethodLitColor[0], 70, 1e-3);
}

TEST_F(MethodLighting, FogFadeBetweenStartAndEnd) {
  KX_Settings.FogStart = 100, KX_Settings.FogEnd = 200, KX_Settings.FogScale = 0.01f;
  KX_TransformedVertex v[3]{};
  for (int i = 0; i < 3; ++i) KX_Globals.MethodVertices[i] = &v[i];
  int32_t (*fade[3])(void) = {KX_FogMethodVertex0, KX_FogMethodVertex1, KX_FogMethodVertex2};
  const struct {
    float z, alpha;
    int32_t result;
  } cases[] = {{100, 200, 0}, {150, 100, 1}, {200, 0, 1}, {250, 0, 1}, {50, 200, 0}};
  for (const auto& c : cases)
    for (int i = 0; i < 3; ++i) {
      v[i].ViewZ = c.z;
      v[i].LitAlpha = 200;
      EXPECT_EQ(fade[i](), c.result) << c.z;
      EXPECT_FLOAT_EQ(v[i].LitAlpha, c.alpha) << c.z;
    }
}

TEST_F(MethodLighting, CopiesCarryTheFacesStageCoordinates) {
  KX_TransformedVertex v[3]{};
  for (int i = 0; i < 3; ++i) {
    v[i].ProjU = float(i), v[i].ProjV = float(10 + i), v[i].LitAlpha = 5;
    KX_Globals.MethodVertices[i] = &v[i];
  }
  float first[6] = {1, 2, 3, 4, 5, 6}, second[6] = {7, 8, 9, 10, 11, 12};
  KX_Globals.MethodUVSetCount = 2;
  KX_Globals.MethodUVSets[0] = first;
  KX_Globals.MethodUVSets[1] = second;
  KX_CopyMethodVertices();
  const KX_StagedVertex& c1 = KX_Globals.MethodVertexCopies[1];
  EXPECT_EQ(c1.Vertex.LitAlpha, 5);
  EXPECT_EQ(c1.Stage[0][0], 1);
  EXPECT_EQ(c1.Stage[0][1], 11);
  EXPECT_EQ(c1.Stage[1][0], 2);
  EXPECT_EQ(c1.Stage[1][1], 5);
  EXPECT_EQ(c1.Stage[2][0], 8);
  EXPECT_EQ(c1.Stage[2][1], 11);

  // A segment's device buffers may count more sets than its faces carry
  // (their entries are null): those stages get 0.
  KX_Globals.MethodUVSetCount = 3;
  KX_Globals.MethodUVSets[1] = nullptr;
  KX_Globals.MethodUVSets[2] = nullptr;
  KX_CopyMethodVertices();
  EXPECT_EQ(c1.Stage[1][0], 2);
  for (int k : {2, 3}) EXPECT_EQ(c1.Stage[k][0] + c1.Stage[k][1], 0) << k;
}

}  // namespace
