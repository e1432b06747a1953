// Lights: list defaults, setters, gathering into the scene list, segment
// lighting and face light levels.
#include <gtest/gtest.h>

#include <cmath>

#include "KX_Light.h"
#include "engine_device.h"
#include "present.h"
#include "scene_fixture.h"

namespace {

class SceneLight : public SceneTest {
 protected:
  // The base SetUp has to save the globals before SceneLights is emptied. Emptying it makes each
  // test start without scene lights and keeps TearDown from freeing an array that belongs to the
  // saved record.
  void SetUp() override {
    SceneTest::SetUp();
    KX_Settings.ScaledLightStrength = 0;
    KX_Globals.SceneLights = {};
  }
  // Both lists are freed before the base class puts the old globals back; afterwards SceneLights
  // would name the saved array and the test's own would be lost. Tests that never filled a list
  // rely on KX_FreeLights accepting an empty one.
  void TearDown() override {
    KX_FreeLights(&list_);
    KX_FreeLights(&KX_Globals.SceneLights);
    SceneTest::TearDown();
  }
  KX_Light& L(int i) { return list_.LightArray[i]; }
  KX_LightList list_{};
};

// ScaledLightStrength scales what callers give KX_SetLightStrength; a new
// light's strength is stored as it stands, 1 with step 1024, either way.
TEST_F(SceneLight, NewLightsAreOffWhiteAtTheOriginWithUnitStrength) {
  for (const uint8_t scaled : {0, 1}) {
    SCOPED_TRACE(int(scaled));
    KX_Settings.ScaledLightStrength = scaled;
    KX_AllocLights(&list_, 3);
    EXPECT_EQ(list_.NumAllocated, 3);
    EXPECT_EQ(list_.NumUsed, 0);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(L(i).On, 0);
      EXPECT_EQ(L(i).LightColor[1], 1.0f);
      EXPECT_EQ(L(i).Position[2], 0.0f);
      EXPECT_EQ(L(i).Strength, 1.0f);
      EXPECT_EQ(L(i).Falloff, 1.0f);
      // Step is Strength x 1024 / Falloff, here 1 x 1024 / 1.
      EXPECT_EQ(L(i).Step, 1024.0f);
      EXPECT_EQ(L(i).Type, 0);
      EXPECT_FLOAT_EQ(L(i).Attenuation[1], 0.0027f);
    }
    // Must leave the list empty, since the next round allocates into it and TearDown frees it once
    // more.
    KX_FreeLights(&list_);
  }
}

// The device's ambient colour is one word: alpha 255, then red, green and
// blue, each truncated to an integer.
TEST_F(SceneLight, AmbientReachesTheDeviceAsAnOpaqueColourWord) {
  IDirect3D8* d3d = nullptr;
  IDirect3DDevice8* device = nullptr;
  // A fatal failure inside the helper returns from the helper alone; the wrapper stops this test
  // too, before a null device is used.
  ASSERT_NO_FATAL_FAILURE(InstallEngineDevice(kxtest::WindowedPresent(16, 16), &d3d, &device));
  const struct {
    float r, g, b;
    // Truncation, not rounding: 10.9 becomes 0x0A, 0.5 becomes 0 and 254.99 becomes 0xFE.
    DWORD word;
  } cases[] = {{255, 128, 0, 0xFFFF8000u}, {10.9f, 0.5f, 254.99f, 0xFF0A00FEu}};
  for (const auto& c : cases) {
    KX_SetAmbientLight(c.r, c.g, c.b);
    DWORD ambient = 0;
    device->GetRenderState(D3DRS_AMBIENT, &ambient);
    EXPECT_EQ(ambient, c.word) << std::hex << c.word;
    // The globals keep the colour as the caller gave it, fractions included; just the device word
    // is truncated.
    EXPECT_EQ(KX_Globals.Ambient[1], c.g);
  }
  RemoveEngineDevice(d3d, device);
}

TEST_F(SceneLight, SettersAndTheStepRelation) {
  KX_AllocLights(&list_, 2);
  KX_SetLightFalloff(&list_, 0, 100);
  KX_SetLightStrength(&list_, 0, 2);
  // Setting the strength works the step out again from the falloff already stored: 2 x 1024 / 100
  // = 20.48.
  EXPECT_FLOAT_EQ(L(0).Step, 2 * 1024 / 100.0f);
  KX_Settings.ScaledLightStrength = 1;
  // With scaling on, callers pass strength in units of 1024, so 2048 is stored as 2 and the step
  // comes out the same as before.
  KX_SetLightStrength(&list_, 0, 2048);
  EXPECT_EQ(L(0).Strength, 2.0f);
  EXPECT_FLOAT_EQ(L(0).Step, 2 * 1024 / 100.0f);
  KX_SetLightPosition(&list_, 1, 1, 2, 3);
  // The view position is filled along with the world position, before any transform has run.
  EXPECT_EQ(L(1).ViewPosition[2], 3.0f);
  // Targets and cones belong to spot lights only.
  KX_SetLightType(&list_, 1, KX_LIGHT_POINT);
  KX_SetLightTarget(&list_, 1, 5, 5, 5);
  KX_SetLightCone(&list_, 1, 0.5f, 0.7f);
  EXPECT_EQ(L(1).SpotTarget[0], 0.0f);
  EXPECT_EQ(L(1).OuterCone, 0.0f);
  // The same calls are repeated once the type is a spot light, so the zeros above show that they
  // were ignored and not merely stored elsewhere.
  KX_SetLightType(&list_, 1, KX_LIGHT_SPOT);
  KX_SetLightTarget(&list_, 1, 5, 5, 5);
  KX_SetLightCone(&list_, 1, 0.5f, 0.7f);
  EXPECT_EQ(L(1).SpotTarget[0], 5.0f);
  EXPECT_EQ(L(1).OuterCone, 0.7f);
}

TEST_F(SceneLight, GatheringStopsWhenTheSceneIsFullAndSkipsLightsThatAreOff) {
  KX_AllocLights(&KX_Globals.SceneLights, 2);
  KX_AllocLights(&list_, 4);
  // Allocation leaves NumUsed at 0, so the test has to say how many lights are in use.
  list_.NumUsed = 4;
  KX_AddLightsToScene(&list_);
  EXPECT_EQ(KX_Globals.SceneLights.NumUsed, 0);
  for (int i = 0; i < 4; ++i) {
    KX_SetLightOn(&list_, i);
    // The strengths 1 to 4 serve as labels. With light 0 off and room for two, those labelled 2
    // and 3 go in and 4 finds the list full.
    KX_SetLightStrength(&list_, i, float(i + 1));
  }
  KX_SetLightOff(&list_, 0);
  KX_AddLightsToScene(&list_);
  ASSERT_EQ(KX_Globals.SceneLights.NumUsed, 2);
  EXPECT_EQ(KX_Globals.SceneLights.LightArray[0].Strength, 2.0f);
  EXPECT_EQ(KX_Globals.SceneLights.LightArray[1].Strength, 3.0f);
}

TEST_F(SceneLight, TransformLightsMovesPositionsAndSpotDirectionsToView) {
  KX_AllocLights(&KX_Globals.SceneLights, 4);
  KX_MatrixTranslate(KX_Globals.ViewMatrix, 0, 0, 100);
  KX_AllocLights(&list_, 2);
  KX_LightList empty{};
  // An empty list has no array at all, so the call must return without reading a light.
  KX_TransformLights(&empty);
  list_.NumUsed = 2;
  KX_SetLightPosition(&list_, 0, 1, 2, 3);
  KX_SetLightType(&list_, 1, KX_LIGHT_SPOT);
  KX_SetLightPosition(&list_, 1, 0, 0, 0);
  KX_SetLightTarget(&list_, 1, 0, 10, 0);
  KX_SetLightOn(&list_, 1);
  KX_TransformLights(&list_);
  // Light 0 is off and still gets its view position, 3 + 100 = 103. Being on matters just for
  // entry to the scene list, which this same call fills.
  EXPECT_EQ(L(0).ViewPosition[2], 103.0f);
  EXPECT_EQ(L(1).ViewPosition[2], 100.0f);
  // Target minus position is (0, 10, 0), normalised to (0, 1, 0). A direction takes no part in the
  // view's translation.
  EXPECT_FLOAT_EQ(L(1).ViewDirection[1], 1.0f);
  EXPECT_EQ(KX_Globals.SceneLights.NumUsed, 1);
}

TEST_F(SceneLight, FaceLevelsFromSegmentAndPointLights) {
  KX_AllocLights(&KX_Globals.SceneLights, 2);
  KX_LightList& scene = KX_Globals.SceneLights;
  KX_Face face{};
  // Normals and segment directions are fixed point with 1024 for one.
  face.Normal[2] = 1024;
  KX_TransformedVertex first{};
  first.ViewZ = 30;
  // The face's first vertex is read through this global for the distance to a point light. It
  // points at a local, and the base TearDown restores the old value.
  KX_Globals.MethodVertices[0] = &first;
  // For a segment light the level is (normal . direction) >> 10, made positive unless front only,
  // times strength: 513 x 0.5 = 256.5 becomes 256. For a point light it is (Falloff - distance) x
  // Step: (100 - 30) x 10.24 = 716.8 becomes 716. Results stop at 1023.
  struct Case {
    const char* what;
    int type;
    int16_t normal;  // face Normal z
    int dir;         // SegmentDir z
    float strength;
    float falloff;
    int frontOnly;
    int expected;
  } cases[] = {
      {"straight along the normal, clamped", KX_LIGHT_SEGMENT, 1024, 1024, 1, 1, 0, 1023},
      {"straight behind, both sides", KX_LIGHT_SEGMENT, 1024, -1024, 1, 1, 0, 1023},
      {"straight behind, front only", KX_LIGHT_SEGMENT, 1024, -1024, 1, 1, 1, 0},
      {"half strength, truncated", KX_LIGHT_SEGMENT, 1024, 513, 0.5f, 1, 0, 256},
      // -1 >> 10 is -1 (a division would give 0): reversed, 1 x 100.
      {"arithmetic shift of a small negative dot", KX_LIGHT_SEGMENT, 1, -1, 100, 1, 0, 100},
      {"point light 30 away, falloff 100", KX_LIGHT_POINT, 1024, 0, 1, 100, 0, 716},
      {"point light beyond its falloff", KX_LIGHT_POINT, 1024, 0, 1, 20, 0, 0},
  };
  for (const auto& c : cases) {
    scene.NumUsed = 1;
    KX_Light& l = scene.LightArray[0];
    // Wiped first, so no field of the case before carries over.
    l = {};
    l.On = 1;
    l.Type = c.type;
    face.Normal[2] = c.normal;
    l.SegmentDir[2] = c.dir;
    l.Strength = c.strength;
    l.Falloff = c.falloff;
    // The fields are written directly, without the setters, so the step has to be kept in line by
    // hand.
    l.Step = c.strength * 1024 / c.falloff;
    KX_Globals.MethodFrontLightOnly = c.frontOnly;
    EXPECT_EQ(KX_CalcFaceLighting(&face), c.expected) << c.what;
  }
  // Two strong lights sum past the limit; lights that are off add nothing.
  face.Normal[2] = 1024;
  scene.NumUsed = 2;
  // Copies the point light left by the last case. At distance 30 with falloff 1000 and step 1 each
  // light gives 970; two make 1940, cut to 1023.
  scene.LightArray[1] = scene.LightArray[0];
  scene.LightArray[0].Falloff = scene.LightArray[1].Falloff = 1000;
  scene.LightArray[0].Step = scene.LightArray[1].Step = 1;
  EXPECT_EQ(KX_CalcFaceLighting(&face), 1023);
  scene.LightArray[1].On = 0;
  EXPECT_EQ(KX_CalcFaceLighting(&face), 970);
}

TEST_F(SceneLight, SegmentLightingExpressesTheLightInTheSegmentsFrame) {
  KX_AllocLights(&KX_Globals.SceneLights, 2);
  KX_LightList& scene = KX_Globals.SceneLights;
  scene.NumUsed = 2;
  // Light 0 keeps type 0 from allocation and is handled as a segment light; light 1 becomes a
  // point light at the same place.
  for (int i = 0; i < 2; ++i) {
    scene.LightArray[i].On = 1;
    scene.LightArray[i].Position[0] = 10;
    scene.LightArray[i].Position[1] = 13;
  }
  scene.LightArray[1].Type = KX_LIGHT_POINT;
  KX_Object* object = BuildObject({{}});
  KX_Entity* entity = KX_CreateEntity(object, nullptr);
  KX_PositionEntity(entity, 4, 0, 0);
  KX_PositionSegment(entity, 0, 2, 5, 0);
  // The segment's world rows: x and y swapped.
  KX_Segment& seg = object->Segments[0];
  // The translation here stays zero, so the segment's origin (6, 5, 0) must come from the entity's
  // and the block's positions added together.
  KX_MatrixIdentity(seg.WorldMatrix);
  seg.WorldMatrix[0] = 0;
  seg.WorldMatrix[1] = 1;
  seg.WorldMatrix[4] = 1;
  seg.WorldMatrix[5] = 0;
  KX_SetSegmentLighting(entity, &seg, &entity->SegmentBlocks[0]);
  // d = (10, 13, 0) - (6, 5, 0) = (4, 8, 0); in the segment (8, 4, 0).
  const KX_Light& l = scene.LightArray[0];
  EXPECT_FLOAT_EQ(l.SegmentDistance, std::sqrt(80.0f));
  // Each component is the difference dotted with a world row, divided by the length and scaled to
  // 1024, then rounded to nearest: 915.9 gives 916, where truncation would give 915.
  EXPECT_EQ(l.SegmentDir[0], int(std::lrint(1024 * 8 / std::sqrt(80.0))));
  EXPECT_EQ(l.SegmentDir[1], int(std::lrint(1024 * 4 / std::sqrt(80.0))));
  EXPECT_EQ(scene.LightArray[1].SegmentDistance, 0.0f);  // not a segment light
  KX_FreeEntity(entity);
  KX_FreeObject(object);
}

}  // namespace
