// The frame queue's tests: a 64 x 64 windowed device with the methods
// registered, a material table, an active camera, and faces built from clip
// vertices placed in view space as the transform leaves them.
#pragma once

#include <deque>
#include <vector>

#include <kxp/d3d_test.h>

#include "KX_Camera.h"
#include "KX_Frame.h"
#include "KX_FrameInternal.h"
#include "KX_Material.h"
#include "KX_Object.h"
#include "KX_Transform.h"
#include "method_fixture.h"

// Faces and their corners; records keep their addresses as they are added.
struct FrameMesh {
  std::deque<KX_Vertex> vertices;
  std::deque<KX_TransformedVertex> drawn;
  std::vector<KX_Face> faces;
};

class FrameTest : public MethodTest {
 protected:
  static constexpr float kNear = 1.0f;
  static constexpr float kFar = 1000.0f;
  static constexpr D3DCOLOR kBlack = 0xFF000000;

  void StartFrames() {
    ASSERT_NO_FATAL_FAILURE(StartWithMode());
    KX_AllocMaterials(16);
    camera_ = KX_AllocCamera();
    KX_InitializeCamera(camera_);
    camera_->Near = kNear;
    camera_->Far = kFar;
    KX_Globals.ActiveCamera = camera_;
    KX_Viewport& vp = KX_Globals.Viewport;
    vp.Width = vp.Height = float(kSize);
    vp.CentreX = vp.CentreY = vp.HalfWidth = vp.HalfHeight = kSize / 2.0f;
    vp.X2 = vp.Y2 = kSize - 1;
    KX_Globals.Device->SetRenderState(D3DRS_ZENABLE, FALSE);
    KX_Globals.MethodUVSetCount = 0;
  }

  // StartFrames, with the method context on the only pass of a one-pass member.
  void StartOnePass() {
    ASSERT_NO_FATAL_FAILURE(StartFrames());
    KX_Globals.MethodPassCount = 1;
    KX_Globals.MethodPass = 1;
    KX_Globals.MethodPassFlag = 0;
  }

  void TearDown() override {
    if (camera_) {
      KX_Globals.ActiveCamera = nullptr;
      KX_FreeCamera(camera_);
    }
    if (KX_Globals.MaterialTable) KX_DeleteAllMaterials();
    MethodTest::TearDown();
  }

  // A material drawn by the method, with a colour and an opacity.
  static int32_t AddMaterial(int32_t method, float r, float g, float b, float alpha = 255.0f,
                             uint8_t twoSided = 0) {
    KX_Material m{};
    static int serial = 0;
    std::snprintf(m.Name, sizeof m.Name, "m%d", serial++);
    m.Method = method;
    m.Texture = -1;
    for (int32_t& t : m.StageTextures) t = -1;
    m.Color[0] = r, m.Color[1] = g, m.Color[2] = b;
    m.Alpha = alpha;
    m.TwoSided = twoSided;
    return KX_AddMaterial(&m);
  }

  // A clip vertex at view (x, y, z) as the transform leaves it: outcode,
  // reciprocal depth and, inside the view, the screen position.
  static KX_TransformedVertex At(float x, float y, float z) {
    KX_TransformedVertex v{};
    v.ViewX = x, v.ViewY = y, v.ViewZ = z;
    const float far = kFar;
    KX_ComputeVertexOutcode(&v, &far);
    if (z < kNear) v.Outcode |= 0x20;
    v.Rhw = v.InvZ;
    v.LitMaterial = 0xFBFF;
    if (v.Outcode == 0) {
      const KX_Viewport& vp = KX_Globals.Viewport;
      v.ScreenX = vp.CentreX + vp.HalfWidth * x * v.InvZ;
      v.ScreenY = vp.CentreY - vp.HalfHeight * y * v.InvZ;
    }
    return v;
  }

  // Adds a face of the material with corners a, b, c (each with the normal
  // facing the viewer) and corner shades of 1.
  static KX_Face& AddFace(FrameMesh& mesh, int32_t material, const KX_TransformedVertex& a,
                          const KX_TransformedVertex& b, const KX_TransformedVertex& c) {
    KX_Face face{};
    face.Material = uint16_t(material);
    const KX_TransformedVertex* corners[3] = {&a, &b, &c};
    for (int i = 0; i < 3; ++i) {
      mesh.drawn.push_back(*corners[i]);
      KX_Vertex v{};
      v.Normal[2] = -1024;
      v.Transformed = &mesh.drawn.back();
      mesh.vertices.push_back(v);
      face.Corners[i] = &mesh.vertices.back();
      face.CornerIndex[i] = int32_t(mesh.vertices.size() - 1);
      face.Shade[i].Intensity = 1.0f;
    }
    face.Normal[2] = -1024;
    face.FaceFlags = KX_FACE_EDGE12 | KX_FACE_EDGE23 | KX_FACE_EDGE31;
    mesh.faces.push_back(face);
    return mesh.faces.back();
  }

  // A square of view-space half size s at depth z centred on (cx, cy), as
  // two front-facing faces.
  static void AddSquare(FrameMesh& mesh, int32_t material, float cx, float cy, float s, float z) {
    const KX_TransformedVertex tl = At(cx - s, cy + s, z), tr = At(cx + s, cy + s, z), bl = At(cx - s, cy - s, z),
                               br = At(cx + s, cy - s, z);
    AddFace(mesh, material, tl, tr, bl);
    AddFace(mesh, material, tr, br, bl);
  }

  static void Clear(D3DCOLOR colour = kBlack) {
    KX_Globals.Device->Clear(0, nullptr, D3DCLEAR_TARGET, colour, 1.0f, 0);
  }

  // One frame of the mesh's faces.
  static void DrawFrame(FrameMesh& mesh) {
    Clear();
    KX_NewFrame();
    Queue(mesh);
    KX_RenderFrame();
  }

  static void Queue(FrameMesh& mesh) {
    KX_AddElement(mesh.faces.data(), nullptr, nullptr, int32_t(mesh.faces.size()));
  }

  static D3DCOLOR Pixel(UINT x, UINT y) { return kxp::d3dtest::ReadPixel(KX_Globals.Device, x, y); }

  static uint64_t Draws() { return kxp::d3dtest::GetCounters(KX_Globals.Device).drawCalls; }
  static uint64_t StateChanges() { return kxp::d3dtest::GetCounters(KX_Globals.Device).stateChanges; }

  // Points the method context at face f of the mesh, with material m.
  static void Point(FrameMesh& mesh, size_t f, int32_t m) {
    KX_GlobalsRecord& g = KX_Globals;
    KX_Face& face = mesh.faces[f];
    g.MethodMaterial = &g.MaterialTable[m];
    g.MethodMaterialNumber = uint16_t(m);
    g.MethodFace = &face;
    g.MethodFaceUV = face.U;
    for (int i = 0; i < 3; ++i) {
      g.MethodSourceVertices[i] = face.Corners[i];
      g.MethodVertices[i] = face.Corners[i]->Transformed;
    }
  }

  // The device's render state, and a texture stage's state, as set now.
  static DWORD Rs(D3DRENDERSTATETYPE s) {
    DWORD v = 0;
    KX_Globals.Device->GetRenderState(s, &v);
    return v;
  }
  static DWORD Tss(DWORD stage, D3DTEXTURESTAGESTATETYPE s) {
    DWORD v = 0;
    KX_Globals.Device->GetTextureStageState(stage, s, &v);
    return v;
  }

  KX_Camera* camera_ = nullptr;
};
