// Converted models drawn by the device's transform and lighting: lit pixels
// under each light type, the light budget, scaled axes, the material and
// shader branches, the lightmap method and level-of-detail index buffers.
#include <cmath>

#include "KX_Frame.h"
#include "KX_PixelShader.h"
#include "KX_RenderMethods.h"
#include "KX_TnLInternal.h"
#include "KX_VertexShader.h"
#include "method_pass.h"
#include "tnl_fixture.h"
#include "KX_KXO.h"
#include "KX_MethodPlain.h"
#include "datawriters/DataFile.h"
#include "levelmake/EnvironmentPieces.h"

namespace {

constexpr float kR = 255, kG = 128, kB = 64;
constexpr UINT kCentre = 32;  // the middle of the 64 x 64 target

class TnLDraw : public TnLTest {
 protected:
  void SetUp() override {
    TnLTest::SetUp();
    profile_.vertexShaderVersion = 0;  // a device that runs no vertex shaders: software processing for them
    ASSERT_NO_FATAL_FAILURE(StartTnL());
    material_ = AddMaterial(kCountingMethod, kR, kG, kB);
  }
  void TearDown() override {
    KX_Globals.UseVertexShaders = KX_Globals.UsePixelShaders = 0;
    KX_Globals.ProgressiveMeshEnabled = 0;
    TnLTest::TearDown();
  }

  // Draws the entity in a cleared frame through the frame's entity call.
  void Draw(KX_Entity* entity) {
    Clear();
    KX_RenderEntity(entity);
  }

  // The lit colour of the material for a diffuse light factor per channel.
  static void ExpectLit(D3DCOLOR pixel, float fr, float fg, float fb) {
    EXPECT_LIT(pixel, std::min(kR * fr, 255.0f), std::min(kG * fg, 255.0f), std::min(kB * fb, 255.0f));
  }

  int32_t material_ = 0;
};

TEST_F(TnLDraw, DirectionalLightFromThePointToTheSegment) {
  KX_Entity* entity = Converted({Square(0, 0, 20)}, material_);
  AddLight(KX_LIGHT_SEGMENT, {0, -100, -100});
  Draw(entity);
  const float f = std::sqrt(0.5f);  // light 45 degrees off the normal
  ExpectLit(Pixel(kCentre, kCentre), f, f, f);
  EXPECT_EQ(Pixel(2, 2), 0xFF000000u);
  EXPECT_EQ(g_calls, 1);
  // The direction is kept with the light.
  EXPECT_NEAR(KX_Globals.SceneLights.LightArray[0].ViewDirection[1], f, 1e-6);
  EXPECT_EQ(RenderState(D3DRS_CULLMODE), DWORD(D3DCULL_NONE));
  EXPECT_EQ(RenderState(D3DRS_LIGHTING), DWORD(TRUE));
  EXPECT_EQ(RenderState(D3DRS_COLORVERTEX), DWORD(FALSE));
  EXPECT_EQ(KX_Globals.LastMethodState, -1);
}

TEST_F(TnLDraw, PointLightWithRangeAndAttenuation) {
  KX_Entity* entity = Converted({Square(0, 0, 20)}, material_);
  KX_Light& light = AddLight(KX_LIGHT_POINT, {0, 0, -50});
  light.Falloff = 1000;
  light.Attenuation[0] = 2, light.Attenuation[1] = 0, light.Attenuation[2] = 0;
  Draw(entity);
  // Every corner sees the light at 50 / |(20, 20, 50)| off the normal, halved.
  const float f = 50.0f / std::sqrt(20.0f * 20 + 20 * 20 + 50 * 50) / 2;
  ExpectLit(Pixel(kCentre, kCentre), f, f, f);

  light.Falloff = 40;  // the corners are out of range
  Draw(entity);
  EXPECT_EQ(Pixel(kCentre, kCentre), 0xFF000000u);
}

TEST_F(TnLDraw, SpotLightLightsInsideItsCone) {
  KX_Entity* entity = Converted({Square(0, 0, 5), Square(-26, 26, 4)}, material_);
  KX_Light& light = AddLight(KX_LIGHT_SPOT, {0, 0, -50});
  light.Falloff = 1000;
  light.Attenuation[0] = 1, light.Attenuation[1] = 0, light.Attenuation[2] = 0;
  light.SpotTarget[0] = light.SpotTarget[1] = light.SpotTarget[2] = 0;
  light.InnerCone = 0.6f;
  light.OuterCone = 0.8f;
  Draw(entity);
  const float f = 50.0f / std::sqrt(5.0f * 5 + 5 * 5 + 50 * 50);
  ExpectLit(Pixel(kCentre, kCentre), f, f, f);
  EXPECT_EQ(Pixel(6, 6), 0xFF000000u);  // the corner square lies outside the cone
  D3DLIGHT8 device{};
  KX_Globals.Device->GetLight(0, &device);
  EXPECT_EQ(device.Type, D3DLIGHT_SPOT);
  EXPECT_EQ(device.Falloff, 1.0f);
  EXPECT_EQ(device.Direction.z, 1.0f);
  EXPECT_EQ(KX_Globals.SceneLights.LightArray[0].SegmentDistance, 50.0f);
}

TEST_F(TnLDraw, OnlyTheActiveLightBudgetIsEnabled) {
  KX_Settings.MaxActiveLights = 2;
  KX_Entity* entity = Converted({Square(0, 0, 20)}, material_);
  AddLight(KX_LIGHT_SEGMENT, {0, 0, 0});  // at the segment: neither set nor enabled
  const float colours[3][3] = {{0.25f, 0, 0}, {0, 0.5f, 0}, {0, 0, 1}};
  for (const auto& c : colours) {
    KX_Light& l = AddLight(KX_LIGHT_SEGMENT, {0, 0, -100});
    std::memcpy(l.LightColor, c, sizeof l.LightColor);
  }
  KX_Globals.Device->LightEnable(3, TRUE);
  Draw(entity);
  ExpectLit(Pixel(kCentre, kCentre), 0.25f, 0.5f, 0);
  BOOL on = TRUE;
  for (DWORD i : {0u, 3u}) {
    KX_Globals.Device->GetLightEnable(i, &on);
    EXPECT_FALSE(on) << "light " << i;
  }
  KX_Globals.Device->GetLightEnable(2, &on);
  EXPECT_TRUE(on);
}

TEST_F(TnLDraw, ScaledAxisNormalisesNormalsForThatSegmentOnly) {
  struct Case {
    float scale;
    bool scaled;
  };
  for (const Case c : {Case{1.0f, false}, Case{1.001f, true}, Case{1.0000001f, false}, Case{0.5f, true}}) {
    KX_Matrix m;
    KX_MatrixIdentity(m);
    m[5] = c.scale;
    EXPECT_EQ(KX_MatrixHasScale(m), c.scaled) << c.scale;
  }
  KX_Entity* entity = Converted({Square(0, 0, 20)}, material_);
  AddLight(KX_LIGHT_SEGMENT, {0, 0, -100});
  entity->Object->Segments[0].WorldMatrix[10] = 2.0f;  // depth doubled: normals would shrink
  Draw(entity);
  ExpectLit(Pixel(kCentre, kCentre), 1, 1, 1);
  EXPECT_EQ(RenderState(D3DRS_NORMALIZENORMALS), DWORD(FALSE));
}

TEST_F(TnLDraw, HiddenEntitiesAndSegmentsOutsideTheViewDrawNothing) {
  KX_Entity* entity = Converted({Square(0, 0, 20)}, material_);
  IDirect3DDevice8* d = KX_Globals.Device;
  D3DMATRIX marker{};
  marker._11 = 3;
  d->SetTransform(D3DTS_WORLD, &marker);
  kxp::d3dtest::ResetCounters(d);
  entity->Flags |= KX_ENTITY_NODRAW;
  Draw(entity);
  entity->Flags &= ~KX_ENTITY_NODRAW;
  entity->Object->Segments[0].Flags &= ~KX_SEGMENT_VISIBLE;
  Draw(entity);
  EXPECT_EQ(kxp::d3dtest::GetCounters(d).drawCalls, 0u);
  D3DMATRIX world{};
  d->GetTransform(D3DTS_WORLD, &world);
  EXPECT_EQ(world._11, 3.0f);

  entity->Object->Segments[0].Flags |= KX_SEGMENT_VISIBLE;
  entity->Object->SegmentBuffers[0].Batches[0].Material = 200;  // past the table: the batch is not drawn
  Draw(entity);
  EXPECT_EQ(kxp::d3dtest::GetCounters(d).drawCalls, 0u);
}

TEST_F(TnLDraw, DeviceMaterialFromTheEngineMaterial) {
  KX_Material& m = KX_Globals.MaterialTable[material_];
  m.Alpha = 51;
  m.Specular[0] = 255, m.Specular[3] = 102;
  m.SpecularPower = 8;
  KX_SetD3DMaterial(&m);
  D3DMATERIAL8 got{};
  KX_Globals.Device->GetMaterial(&got);
  EXPECT_FLOAT_EQ(got.Diffuse.g, kG * 0.003921569f);
  EXPECT_FLOAT_EQ(got.Diffuse.a, 0.2f);
  EXPECT_EQ(got.Ambient.r, 1.0f);
  EXPECT_EQ(got.Ambient.a, 0.0f);
  EXPECT_FLOAT_EQ(got.Specular.a, 0.4f);
  EXPECT_EQ(got.Emissive.r, 0.0f);
  EXPECT_EQ(got.Power, 8.0f);
  EXPECT_EQ(RenderState(D3DRS_SPECULARENABLE), DWORD(TRUE));
  m.SpecularPower = 0;
  KX_SetD3DMaterial(&m);
  EXPECT_EQ(RenderState(D3DRS_SPECULARENABLE), DWORD(FALSE));
}

TEST_F(TnLDraw, PixelShaderBatchCallsThePixelShaderMethodOnly) {
  static int32_t texgen = -1;
  texgen = -1;
  KX_PixelShaderMethod = [](int32_t t) {
    texgen = t;
    TnLTest::CountingMethod();
  };
  KX_PixelShader shader{};
  shader.DeviceShader = 7;
  KX_Globals.MaterialTable[material_].PixelShader = &shader;
  KX_Globals.UsePixelShaders = 1;
  KX_Entity* entity = Converted({Square(0, 0, 20)}, material_);
  AddLight(KX_LIGHT_SEGMENT, {0, 0, -100});
  Draw(entity);
  EXPECT_EQ(texgen, 1);
  EXPECT_EQ(g_calls, 1);  // the pixel-shader method's own call
  ExpectLit(Pixel(kCentre, kCentre), 1, 1, 1);

  shader.DeviceShader = 0;  // no device shader: the material's own method
  g_calls = 0;
  texgen = -1;
  Draw(entity);
  EXPECT_EQ(texgen, -1);
  EXPECT_EQ(g_calls, 1);
  KX_Globals.MaterialTable[material_].PixelShader = nullptr;
}

TEST_F(TnLDraw, VertexShaderWithoutDeviceShaderStopsTheSegment) {
  KX_VertexShader shader{};
  const int32_t shaded = AddMaterial(kCountingMethod, kR, kG, kB);
  const int32_t plain = AddMaterial(kCountingMethod, kR, kG, kB);
  KX_Globals.MaterialTable[shaded].VertexShader = &shader;
  KX_Globals.UseVertexShaders = 1;
  // The shaded material sorts first; the plain one after it is not drawn.
  KX_Entity* entity = Converted({Square(0, 0, 20)}, plain);
  entity->Object->Segments[0].Faces[0].Material = uint16_t(shaded);
  KX_ConvertObjectToTnL(entity->Object);
  AddLight(KX_LIGHT_SEGMENT, {0, 0, -100});
  kxp::d3dtest::ResetCounters(KX_Globals.Device);
  Draw(entity);
  EXPECT_EQ(kxp::d3dtest::GetCounters(KX_Globals.Device).drawCalls, 0u);

  // A device shader the device cannot run: drawn with the vertex format.
  shader.DeviceShader = 5;
  Draw(entity);
  EXPECT_EQ(kxp::d3dtest::GetCounters(KX_Globals.Device).drawCalls, 2u);
  ExpectLit(Pixel(kCentre - 8, kCentre - 8), 1, 1, 1);
  ExpectLit(Pixel(kCentre + 8, kCentre + 8), 1, 1, 1);
  KX_Globals.MaterialTable[shaded].VertexShader = nullptr;
}

TEST_F(TnLDraw, BuffersForSoftwareProcessingDrawInSoftware) {
  std::strcpy(KX_Globals.MaterialTable[material_].VertexShaderName, "missing");
  KX_Entity* entity = Converted({Square(0, 0, 20)}, material_);
  AddLight(KX_LIGHT_SEGMENT, {0, 0, -100});
  Draw(entity);
  const kxp::d3dtest::DrawInfo info = kxp::d3dtest::LastDrawInfo(KX_Globals.Device);
  EXPECT_TRUE(info.softwareProcessing);
  EXPECT_TRUE(info.softwareBuffers);
  ExpectLit(Pixel(kCentre, kCentre), 1, 1, 1);
}

TEST_F(TnLDraw, LightmapBatchRestoresDepthWritesAndFogButNotOnLevelOfDetail) {
  KX_LightMethod[KX_METHOD_LIGHTMAPA] = CountingMethod;
  const int32_t lightmap = AddMaterial(KX_METHOD_LIGHTMAPA, kR, kG, kB);
  KX_Entity* entity = Converted({Square(0, 0, 20)}, lightmap);
  AddLight(KX_LIGHT_SEGMENT, {0, 0, -100});
  KX_Settings.FogEnabled = 1;
  KX_Globals.CanFogVertex = 1;
  IDirect3DDevice8* d = KX_Globals.Device;
  d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  d->SetRenderState(D3DRS_FOGENABLE, FALSE);
  Draw(entity);
  EXPECT_EQ(RenderState(D3DRS_ZWRITEENABLE), DWORD(TRUE));
  EXPECT_EQ(RenderState(D3DRS_FOGENABLE), DWORD(TRUE));

  KX_MakeLODBuffers(entity);
  KX_Globals.ProgressiveMeshEnabled = 1;
  KX_Globals.ProgressiveSet = 1;
  KX_LODIndexBuffer* node = entity->LODBuffers[1][0][0];
  ASSERT_NE(node, nullptr);
  const KX_TnLBuffer* record = entity->Object->SegmentBuffers[0].Batches[0].First;
  auto* indices = static_cast<uint16_t*>(KX_LockIndexBuffer(node->IndexBuffer, 0));
  std::memcpy(indices, record->IndexCopy, 6 * sizeof(uint16_t));
  KX_UnlockIndexBuffer(node->IndexBuffer);
  node->IndexCount = 3;  // the first face only
  d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  d->SetRenderState(D3DRS_FOGENABLE, FALSE);
  Draw(entity);
  EXPECT_EQ(RenderState(D3DRS_ZWRITEENABLE), DWORD(FALSE));
  EXPECT_EQ(RenderState(D3DRS_FOGENABLE), DWORD(TRUE));
  ExpectLit(Pixel(kCentre - 8, kCentre - 8), 1, 1, 1);  // upper left: the first face
  EXPECT_EQ(Pixel(kCentre + 8, kCentre + 8), 0xFF000000u);

  node->IndexCount = 100;  // more than the buffer holds: what fits is drawn
  Draw(entity);
  ExpectLit(Pixel(kCentre + 8, kCentre + 8), 1, 1, 1);
}

// A batch is drawn once, as the first pass of its method with that id's pass
// count and flag, whatever the software path's last face left.
TEST_F(TnLDraw, ABatchIsTheFirstPassOfItsMethod) {
  static kxtest::MethodPassFields seen;
  KX_LightMethod[kCountingMethod] = [] {
    seen = kxtest::MethodPassFieldsNow();
    CountingMethod();
  };
  KX_Globals.MethodTables.PassCount[kCountingMethod] = 2;
  KX_Globals.MethodTables.PassFlag[kCountingMethod] = 1;
  KX_Entity* entity = Converted({Square(0, 0, 20)}, material_);
  kxtest::SetMethodPassFields({2, 1, 0});
  Draw(entity);
  EXPECT_EQ(seen, (kxtest::MethodPassFields{1, 2, 1}));
}

// The level writer's block, loaded and converted as a level's packages are,
// on its two-sided material drawn by a lit method: the side facing the camera
// takes the light falling on it at 45 degrees, and hides the far side.
TEST_F(TnLDraw, LevelWriterBlockIsLitOnTheSideFacingTheLight) {
  KX_LightMethod[5] = KX_LightFunc_GOURAUD;
  levelmake::ModelMaterial m;
  m.Name = "block";
  m.Method = 5;
  m.Rgb = uint32_t(kR) << 16 | uint32_t(kG) << 8 | uint32_t(kB);
  ASSERT_TRUE(kxdata::WriteBytes("block.kxo", levelmake::BlockModel(20, 40, 20, m)));
  KX_Object* object = KX_LoadKXO("block.kxo", 0);
  ASSERT_NE(object, nullptr);
  objects_.push_back(object);
  ASSERT_NE(object->SegmentBuffers, nullptr);
  KX_Entity* entity = KX_CreateEntity(object, nullptr);
  entities_.push_back(entity);
  KX_Segment& seg = object->Segments[0];
  seg.Flags |= KX_SEGMENT_VISIBLE;
  KX_MatrixIdentity(seg.WorldMatrix);
  seg.WorldMatrix[13] = -20;  // standing on y = -20: its middle at the centre
  AddLight(KX_LIGHT_SEGMENT, {0, 100, -100});
  IDirect3DDevice8* d = KX_Globals.Device;
  d->SetRenderState(D3DRS_ZENABLE, TRUE);
  d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  KX_RenderEntity(entity);
  const float f = std::sqrt(0.5f);
  ExpectLit(Pixel(kCentre, kCentre), f, f, f);
  EXPECT_EQ(Pixel(2, 2), 0xFF000000u);
}

}  // namespace
