// How fast does the software path draw lit, textured faces? 5,000 faces a
// frame (a fifth of them partly outside the view, so clipped) go through
// KX_AddElement and KX_RenderFrame: lighting per vertex, culling, clipping,
// building device vertices and one DrawPrimitiveUP per triangle. The peer
// draws the same triangles as ready pre-transformed device vertices, one
// DrawPrimitiveUP each, with the same states. The ratio is our faces per
// second over the peer's (1.0 = no cost beyond the draws themselves).
#include <benchmark/benchmark.h>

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
#include "paired_rounds.h"
#include "software_frame.h"
#include "short_round.h"

namespace {

constexpr int kFaces = 5000;
constexpr int kClippedEvery = 5;  // one face in five crosses the left side
constexpr int kWidth = 320, kHeight = 240;
constexpr int32_t kGouraudTextured = 30;

struct Scene : SoftwareFrameScene {
  std::vector<float> peer;  // 8 words per device vertex, three per face

  Scene() : SoftwareFrameScene("KXFrameBench", kWidth, kHeight, kFaces) {
    if (!ok) return;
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
    BuildFaces(kFaces, 0, kClippedEvery);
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

// Ours and the peer in alternating rounds of five frames each; each round
// waits for OpenGL to finish its frames. The ratio is our faces per second
// over the peer's.
void BM_Frame(benchmark::State& state) {
  Scene& s = TheScene();
  if (!s.ok) {
    state.SkipWithError("no device");
    return;
  }
  PreparePeer(s);
  constexpr int kFramesARound = 5;
  paired::RunRounds(
      state, "5,000 lit faces a frame, our faces per second over the peer's", paired::Direction::PeerOverOurs,
      [&] {
        for (int f = 0; f < kFramesARound; ++f) OursFrame(s);
        glFinish();
      },
      [&] {
        for (int f = 0; f < kFramesARound; ++f) PeerFrame(s);
        glFinish();
      });
  state.SetItemsProcessed(state.iterations() * kFramesARound * kFaces);
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kxbench::Rounds(21));

}  // namespace

int main(int argc, char** argv) { return paired::Main(argc, argv); }
