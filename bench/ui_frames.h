// Shared by the interface benchmarks: an 800 x 600 headless device, frames
// timed and checked for rebuilt programs and re-uploaded textures, and the
// peer's states, set once a frame as a plain OpenGL program would.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include <d3d8.h>

#include "Image.h"
#include "kxp/d3d_test.h"
#include "plain_device.h"

struct UiDevice : PlainDevice {
  bool Open() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    return PlainDevice::Open(800, 600);
  }
};

// Runs frames of draw() and gives the seconds a frame took; fails the run
// when a frame after the first builds a program or uploads a texture.
template <typename Draw>
double RunUiFrames(benchmark::State& state, IDirect3DDevice8* dev, Draw draw) {
  bool warm = false;
  kxp::d3dtest::Counters first{};
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.f, 0);
    dev->BeginScene();
    draw();
    dev->EndScene();
    dev->Present(nullptr, nullptr, nullptr, nullptr);
    if (!warm) {
      first = kxp::d3dtest::GetCounters(dev);
      warm = true;
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                         (double)std::max<benchmark::IterationCount>(state.iterations(), 1);
  const auto c = kxp::d3dtest::GetCounters(dev);
  if (c.programBuilds != first.programBuilds) state.SkipWithError("programs were built after the first frame");
  if (c.textureUploads != first.textureUploads) state.SkipWithError("textures were uploaded after the first frame");
  state.counters["frames/s"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
  return seconds;
}

// The peer's states for textured pre-transformed quads, set once.
inline void SetPeerQuadStates(IDirect3DDevice8* d) {
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  d->SetVertexShader(Image::kVertexFormat);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
}

// One picture's quad with its texture, as the peer draws it.
inline void DrawPeerQuad(IDirect3DDevice8* d, Image* image) {
  d->SetTexture(0, image->GetTexture());
  d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, image->GetQuad(), sizeof(Image::Vertex));
}
