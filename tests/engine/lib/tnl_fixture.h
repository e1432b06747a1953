// The transform-and-light tests: a 64 x 64 device with the pipeline on, an
// orthographic view where one unit is one pixel, a material table, scene
// lights, a counting rendering method, and quads built as model readers
// build them.
#pragma once

#include <array>
#include <cstring>
#include <vector>

#include "KX_Entity.h"
#include "KX_Light.h"
#include "KX_Material.h"
#include "KX_Memory.h"
#include "KX_Object.h"
#include "KX_TnL.h"
#include "KX_VertexBuffer.h"
#include "method_fixture.h"
#include "scene_fixture.h"

class TnLTest : public MethodTest {
 protected:
  // A method id no engine method uses: it counts its calls and shows the
  // lit vertex colour.
  static constexpr int32_t kCountingMethod = 250;
  static inline int g_calls = 0;

  static void CountingMethod() {
    ++g_calls;
    IDirect3DDevice8* d = KX_Globals.Device;
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  }

  void StartTnL() {
    ASSERT_NO_FATAL_FAILURE(StartWithMode());
    KX_AllocMaterials(16);
    KX_LightMethod[kCountingMethod] = CountingMethod;
    g_calls = 0;
    IDirect3DDevice8* d = KX_Globals.Device;
    D3DMATRIX identity{};
    identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
    D3DMATRIX projection{};
    projection._11 = projection._22 = 2.0f / kSize;
    projection._33 = 1.0f / 1000.0f;
    projection._43 = 0.5f;
    projection._44 = 1.0f;
    d->SetTransform(D3DTS_VIEW, &identity);
    d->SetTransform(D3DTS_PROJECTION, &projection);
    d->SetRenderState(D3DRS_AMBIENT, 0);
    d->SetRenderState(D3DRS_ZENABLE, FALSE);
    KX_Settings.MaxActiveLights = 8;
    KX_Settings.LogEnabled = 0;
    KX_AllocLights(&KX_Globals.SceneLights, 8);
    KX_SetD3DPipeline(1);
    LastVertexProcessing = -1;
  }

  void TearDown() override {
    for (KX_Entity* e : entities_) KX_FreeEntity(e);
    for (KX_Object* o : objects_) KX_FreeObject(o);
    if (KX_Globals.SceneLights.LightArray) KX_FreeLights(&KX_Globals.SceneLights);
    if (KX_Globals.MaterialTable) KX_DeleteAllMaterials();
    kxp::d3dtest::ClearInjectedFailures();
    KX_Globals.D3DPipeline = 0;
    KX_Settings.Index32 = 0;
    LastVertexProcessing = -1;
    KX_InitializeStreams();
    MethodTest::TearDown();
  }

  static int32_t AddMaterial(int32_t method, float r, float g, float b, float power = 0.0f) {
    KX_Material m{};
    static int serial = 0;
    std::snprintf(m.Name, sizeof m.Name, "t%d", serial++);
    m.Method = method;
    m.Texture = -1;
    for (int32_t& t : m.StageTextures) t = -1;
    m.Color[0] = r, m.Color[1] = g, m.Color[2] = b;
    m.Alpha = 255.0f;
    m.SpecularPower = power;
    return KX_AddMaterial(&m);
  }

  // A light of the scene list, on, at unit strength.
  KX_Light& AddLight(int32_t type, std::array<float, 3> position) {
    KX_LightList& list = KX_Globals.SceneLights;
    KX_Light& l = list.LightArray[list.NumUsed++];
    l.Type = type;
    std::memcpy(l.Position, position.data(), sizeof l.Position);
    l.Strength = 1.0f / 1024.0f;
    l.On = 1;
    return l;
  }

  // A square of side 2 x half around (cx, cy) at depth 0, facing the viewer
  // (normal -z), four shared vertices, two faces of the material.
  static SegmentShape Square(float cx, float cy, float half) {
    return {{{cx - half, cy + half, 0}, {cx + half, cy + half, 0}, {cx - half, cy - half, 0}, {cx + half, cy - half, 0}},
            {{0, 1, 2}, {1, 3, 2}}};
  }

  // The object of the segments with every face given the material, white
  // corners and normals towards the viewer, converted and shown by an entity
  // with its segments visible at identity.
  KX_Entity* Converted(const std::vector<SegmentShape>& shapes, int32_t material) {
    KX_Object* object = SceneTest::BuildObject(shapes);
    objects_.push_back(object);
    for (int32_t s = 0; s < object->NumSegments; ++s) {
      KX_Segment& seg = object->Segments[s];
      for (int32_t v = 0; v < seg.NumVertices; ++v) {
        seg.Vertices[v].Normal[0] = seg.Vertices[v].Normal[1] = 0;
        seg.Vertices[v].Normal[2] = -1024;
      }
      for (int32_t f = 0; f < seg.NumFaces; ++f) {
        seg.Faces[f].Material = uint16_t(material);
        for (KX_Shade& shade : seg.Faces[f].Shade) shade.Color = 0xFFFFFF;
      }
    }
    KX_ConvertObjectToTnL(object);
    KX_Entity* entity = KX_CreateEntity(object, nullptr);
    entities_.push_back(entity);
    for (int32_t s = 0; s < object->NumSegments; ++s) {
      KX_Segment& seg = object->Segments[s];
      seg.Flags |= KX_SEGMENT_VISIBLE;
      KX_MatrixIdentity(seg.WorldMatrix);
    }
    return entity;
  }

  void Clear() { KX_Globals.Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0); }
  static D3DCOLOR Pixel(UINT x, UINT y) { return kxp::d3dtest::ReadPixel(KX_Globals.Device, x, y); }

  std::vector<KX_Object*> objects_;
  std::vector<KX_Entity*> entities_;
};

// Expects a pixel's red, green and blue within 2 of the values given.
#define EXPECT_LIT(pixel, r, g, b)                             \
  do {                                                         \
    const D3DCOLOR p_ = (pixel);                               \
    EXPECT_NEAR(double((p_ >> 16) & 0xFF), (r), 2.0) << "red";  \
    EXPECT_NEAR(double((p_ >> 8) & 0xFF), (g), 2.0) << "green"; \
    EXPECT_NEAR(double(p_ & 0xFF), (b), 2.0) << "blue";         \
  } while (0)
