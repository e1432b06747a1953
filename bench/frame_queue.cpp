// How fast does the software path draw lit, textured faces? 5,000 faces a
// frame (a fifth of them partly outside the view, so clipped) go through
// KX_AddElement and KX_RenderFrame: lighting per vertex, culling, clipping,
// building device vertices and one DrawPrimitiveUP per triangle. The peer
// draws the same triangles as ready pre-transformed device vertices, one
// DrawPrimitiveUP each, with the same states. The ratio is our faces per
// second over the peer's (1.0 = no cost beyond the draws themselves).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <windows.h>

#include <d3d8.h>

#include "KX_Camera.h"
#include "KX_Clip.h"
#include "KX_D3D.h"
#include "KX_Device.h"
#include "KX_Frame.h"
#include "KX_FrameInternal.h"
#include "KX_Globals.h"
#include "KX_Init.h"
#include "KX_Light.h"
#include "KX_Material.h"
#include "KX_Memory.h"
#include "KX_Object.h"
#include "KX_Texture.h"
#include "KX_Transform.h"
#include "gl_peer.h"

namespace {

constexpr int kFaces = 5000;
constexpr int kClippedEvery = 5;  // one face in five crosses the left side
constexpr int kWidth = 320, kHeight = 240;
constexpr int32_t kGouraudTextured = 30;
constexpr float kNear = 1, kFar = 1000;

struct Scene {
  bool ok = false;
  HWND window = nullptr;
  KX_Camera* camera = nullptr;
  std::vector<KX_Vertex> vertices;
  std::vector<KX_TransformedVertex> drawn;
  std::vector<KX_Face> faces;
  std::vector<float> peer;  // 8 words per device vertex, three per face
  KX_Light light{};

  Scene() {
    if (!benchpeer::OpenEngineScreen("KXFrameBench", kWidth, kHeight, kFaces, &window)) return;
    KX_Viewport& vp = KX_Globals.Viewport;
    vp.Width = kWidth, vp.Height = kHeight;
    vp.CentreX = vp.HalfWidth = kWidth / 2.0f;
    vp.CentreY = vp.HalfHeight = kHeight / 2.0f;
    camera = KX_AllocCamera();
    KX_InitializeCamera(camera);
    camera->Near = kNear, camera->Far = kFar;
    KX_Globals.ActiveCamera = camera;
    KX_Globals.Device->SetRenderState(D3DRS_ZENABLE, FALSE);

    KX_AllocTextures(4);
    KX_SetTextureFormat(16);
    uint8_t* pixels = static_cast<uint8_t*>(KX_malloc(16 * 16 * 4));
    for (int i = 0; i < 16 * 16 * 4; ++i) pixels[i] = uint8_t(i * 7);
    const int32_t texture = KX_AddTexture32("bench", pixels, 16, 16);
    KX_AllocMaterials(4);
    KX_Material m{};
    std::strcpy(m.Name, "lit");
    m.Method = kGouraudTextured;
    m.Texture = texture;
    m.Color[0] = m.Color[1] = m.Color[2] = 200;
    m.Alpha = 255;
    KX_AddMaterial(&m);

    light.Type = KX_LIGHT_POINT;
    light.On = 1;
    light.LightColor[0] = light.LightColor[1] = light.LightColor[2] = 1;
    light.Falloff = 500;
    light.Step = 0.002f;
    light.ViewPosition[2] = 50;

    BuildFaces();
    ok = true;
  }

  // A grid of small faces at depth 100 facing the viewer; every fifth one
  // reaches past the left side of the view.
  void BuildFaces() {
    vertices.resize(3 * kFaces);
    drawn.resize(3 * kFaces);
    faces.resize(kFaces);
    for (int f = 0; f < kFaces; ++f) {
      const float z = 100;
      float x = -90 + float(f % 60) * 3, y = 70 - float(f / 60 % 50) * 3;
      if (f % kClippedEvery == 0) x = -105;  // half outside x = -z
      const float corner[3][3] = {{x, y, z}, {x + 8, y, z}, {x, y - 8, z}};
      const float uv[3][2] = {{0, 0}, {1, 0}, {0, 1}};
      KX_Face& face = faces[f];
      face.Material = 0;
      for (int i = 0; i < 3; ++i) {
        KX_TransformedVertex& v = drawn[3 * f + i];
        v.ViewX = corner[i][0], v.ViewY = corner[i][1], v.ViewZ = corner[i][2];
        KX_ComputeVertexOutcode(&v, &kFar);
        v.Rhw = v.InvZ;
        if (v.Outcode == 0) {
          v.ScreenX = kWidth / 2.0f + kWidth / 2.0f * v.ViewX * v.InvZ;
          v.ScreenY = kHeight / 2.0f - kHeight / 2.0f * v.ViewY * v.InvZ;
        }
        vertices[3 * f + i].Normal[2] = -1024;
        vertices[3 * f + i].Transformed = &v;
        face.Corners[i] = &vertices[3 * f + i];
        face.CornerIndex[i] = 3 * f + i;
        face.U[i] = uv[i][0], face.V[i] = uv[i][1];
      }
    }
  }

  // Lights the scene as the transform leaves it for a frame.
  void StartFrame() {
    for (KX_TransformedVertex& v : drawn) v.LitMaterial = 0xFBFF;
    KX_NewFrame();
    KX_Globals.SceneLights = {1, 1, &light};
  }

  ~Scene() {
    if (camera) {
      KX_Globals.ActiveCamera = nullptr;
      KX_FreeCamera(camera);
    }
    KX_DeleteAllMaterials();
    KX_DeleteAllTextures();
    KX_ShutDown();
    if (window) DestroyWindow(window);
  }
};

Scene& TheScene() {
  static Scene s;
  return s;
}

// The engine's own frame once, to take its device vertices as the peer's
// ready vertices (clipped faces are drawn whole: the device clips them in
// rasterising).
void PreparePeer(Scene& s) {
  if (!s.peer.empty()) return;
  s.StartFrame();
  KX_Globals.MethodUVSetCount = 0;
  KX_AddElement(s.faces.data(), s.vertices.data(), nullptr, kFaces);
  KX_RenderFrame();
  for (int f = 0; f < kFaces; ++f) {
    KXGFX_LoadTriangle(&s.drawn[3 * f], &s.drawn[3 * f + 1], &s.drawn[3 * f + 2]);
    KX_DrawLoadedTriangle();
    const float* d = KX_LastDeviceVertices(1);
    s.peer.insert(s.peer.end(), d, d + 24);
  }
}

void PeerFrame(Scene& s) {
  IDirect3DDevice8* device = KX_Globals.Device;
  device->BeginScene();
  device->SetVertexShader(kKX_ClipVertexFormat);
  for (int f = 0; f < kFaces; ++f)
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, &s.peer[size_t(f) * 24], kKX_ClipVertexStride);
  device->EndScene();
  device->Present(nullptr, nullptr, nullptr, nullptr);
}

void OursFrame(Scene& s) {
  s.StartFrame();
  KX_Globals.MethodUVSetCount = 0;
  KX_AddElement(s.faces.data(), s.vertices.data(), nullptr, kFaces);
  KX_RenderFrame();
  KX_Globals.Device->Present(nullptr, nullptr, nullptr, nullptr);
}

double Seconds(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

void BM_FramePeer(benchmark::State& state) {
  Scene& s = TheScene();
  if (!s.ok) {
    state.SkipWithError("no device");
    return;
  }
  PreparePeer(s);
  for (auto _ : state) PeerFrame(s);
  state.SetItemsProcessed(state.iterations() * kFaces);
}
BENCHMARK(BM_FramePeer)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each of our frames is followed by a peer frame outside the timing, and the
// ratio is taken from these interleaved pairs, so that a busy machine slows
// both sides alike.
void BM_FrameOurs(benchmark::State& state) {
  Scene& s = TheScene();
  if (!s.ok) {
    state.SkipWithError("no device");
    return;
  }
  PreparePeer(s);
  double ours = 0, peer = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    OursFrame(s);
    const auto middle = std::chrono::steady_clock::now();
    state.PauseTiming();
    PeerFrame(s);
    peer += Seconds(middle, std::chrono::steady_clock::now());
    state.ResumeTiming();
    ours += Seconds(start, middle);
  }
  state.SetItemsProcessed(state.iterations() * kFaces);
  if (ours > 0) state.counters["ratio"] = peer / ours;  // our faces per second over the peer's
}
BENCHMARK(BM_FrameOurs)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
