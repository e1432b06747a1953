// Many small batches with state changes between them, as the engine draws:
// one material batch at a time, and the software path's triangles through
// DrawPrimitiveUP. Reports triangles and draw calls per second, and checks
// that state changes reuse the generated programs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "d3d8.h"
#include "kxp/d3d_test.h"

namespace {

struct TLVertex {
  float x, y, z, rhw;
  DWORD diffuse, specular;
  float u, v;
};
struct MeshVertex {
  float x, y, z, nx, ny, nz, u, v;
};

struct Fixture {
  IDirect3D8* d3d = nullptr;
  IDirect3DDevice8* dev = nullptr;
  IDirect3DTexture8* tex[4] = {};

  bool Open() {
    d3d = Direct3DCreate8(D3D_SDK_VERSION);
    if (!d3d) return false;
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = 320;
    pp.BackBufferHeight = 240;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    if (FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev)))
      return false;
    for (int i = 0; i < 4; ++i) {
      dev->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex[i]);
      D3DLOCKED_RECT lr;
      tex[i]->LockRect(0, &lr, nullptr, 0);
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
          reinterpret_cast<DWORD*>(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch)[x] = 0x80000000 | (i * 0x3F3F3F) | (x * 8);
      tex[i]->UnlockRect(0);
    }
    return true;
  }
  ~Fixture() {
    for (auto* t : tex)
      if (t) t->Release();
    if (dev) dev->Release();
    if (d3d) d3d->Release();
  }
  // The states a material batch sets, varied by batch number.
  void MaterialStates(int b) {
    dev->SetTexture(0, tex[b & 3]);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, (b & 4) ? D3DTOP_MODULATE : D3DTOP_MODULATE2X);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, (b & 8) ? TRUE : FALSE);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    dev->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF000000 | (b * 1234567));
    dev->SetRenderState(D3DRS_ZWRITEENABLE, (b & 8) ? FALSE : TRUE);
  }
};

void BM_SoftwarePathTrianglesFromMemory(benchmark::State& state) {
  Fixture f;
  if (!f.Open()) {
    state.SkipWithError("no device");
    return;
  }
  const int batches = 200, trisPerBatch = (int)state.range(0);
  std::vector<TLVertex> verts((size_t)trisPerBatch * 3);
  for (int t = 0; t < trisPerBatch; ++t)
    for (int k = 0; k < 3; ++k) {
      float x = (float)((t * 7) % 300), y = (float)((t * 13) % 220);
      verts[(size_t)t * 3 + k] = {x + (k == 1 ? 16.f : 0.f), y + (k == 2 ? 16.f : 0.f), 0.5f, 1.f, 0xFFFFFFFF,
                                  0x80000000, k == 1 ? 1.f : 0.f, k == 2 ? 1.f : 0.f};
    }
  f.dev->SetRenderState(D3DRS_LIGHTING, FALSE);
  f.dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  f.dev->SetRenderState(D3DRS_FOGENABLE, TRUE);
  f.dev->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1);
  uint64_t builds = 0;
  bool warm = false;
  for (auto _ : state) {
    f.dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.f, 0);
    f.dev->BeginScene();
    for (int b = 0; b < batches; ++b) {
      f.MaterialStates(b);
      f.dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, (UINT)trisPerBatch, verts.data(), sizeof(TLVertex));
    }
    f.dev->EndScene();
    f.dev->Present(nullptr, nullptr, nullptr, nullptr);
    if (!warm) {
      builds = kxp::d3dtest::GetCounters(f.dev).programBuilds;
      warm = true;
    }
  }
  auto c = kxp::d3dtest::GetCounters(f.dev);
  if (c.programBuilds != builds) state.SkipWithError("state changes rebuilt programs");
  state.counters["triangles/s"] =
      benchmark::Counter((double)state.iterations() * batches * trisPerBatch, benchmark::Counter::kIsRate);
  state.counters["draws/s"] = benchmark::Counter((double)state.iterations() * batches, benchmark::Counter::kIsRate);
  state.counters["programs"] = (double)c.programBuilds;
}
BENCHMARK(BM_SoftwarePathTrianglesFromMemory)->Arg(1)->Arg(16)->Arg(128)->Unit(benchmark::kMillisecond);

void BM_MaterialBatchesFromBuffers(benchmark::State& state) {
  Fixture f;
  if (!f.Open()) {
    state.SkipWithError("no device");
    return;
  }
  // A grid mesh in one vertex and index buffer; each batch draws a slice.
  const int n = 32;
  IDirect3DVertexBuffer8* vb = nullptr;
  IDirect3DIndexBuffer8* ib = nullptr;
  f.dev->CreateVertexBuffer(n * n * sizeof(MeshVertex), D3DUSAGE_WRITEONLY, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1,
                            D3DPOOL_MANAGED, &vb);
  f.dev->CreateIndexBuffer((n - 1) * (n - 1) * 6 * 2, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib);
  BYTE* p = nullptr;
  vb->Lock(0, 0, &p, 0);
  auto* mv = reinterpret_cast<MeshVertex*>(p);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x)
      mv[y * n + x] = {x / (float)(n - 1) * 2 - 1, y / (float)(n - 1) * 2 - 1, 0, 0, 0, -1, x / 4.f, y / 4.f};
  vb->Unlock();
  ib->Lock(0, 0, &p, 0);
  auto* idx = reinterpret_cast<uint16_t*>(p);
  for (int y = 0; y < n - 1; ++y)
    for (int x = 0; x < n - 1; ++x) {
      uint16_t a = (uint16_t)(y * n + x);
      uint16_t q[6] = {a, (uint16_t)(a + 1), (uint16_t)(a + n), (uint16_t)(a + 1), (uint16_t)(a + n + 1),
                       (uint16_t)(a + n)};
      std::memcpy(idx, q, sizeof(q));
      idx += 6;
    }
  ib->Unlock();
  D3DLIGHT8 l{};
  l.Type = D3DLIGHT_DIRECTIONAL;
  l.Diffuse = {1, 1, 1, 1};
  l.Direction = {0, 0, 1};
  f.dev->SetLight(0, &l);
  f.dev->LightEnable(0, TRUE);
  f.dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  f.dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
  f.dev->SetStreamSource(0, vb, sizeof(MeshVertex));
  f.dev->SetIndices(ib, 0);
  const int batches = 120, trisPerBatch = 2 * (n - 1) * 2;  // two rows of quads
  uint64_t builds = 0, uploads = 0;
  bool warm = false;
  for (auto _ : state) {
    f.dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.f, 0);
    f.dev->BeginScene();
    for (int b = 0; b < batches; ++b) {
      f.MaterialStates(b);
      D3DMATERIAL8 m{};
      m.Diffuse = {1.f, (b % 5) / 5.f, 1.f, 1.f};
      f.dev->SetMaterial(&m);
      D3DMATRIX w{};
      w._11 = w._22 = w._33 = w._44 = 1.f;
      w._41 = std::sin((float)b) * 0.1f;
      w._43 = 0.5f;
      f.dev->SetTransform(D3DTS_WORLD, &w);
      int row = (b * 2) % (n - 2);
      f.dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, n * n, (UINT)(row * (n - 1) * 6), (UINT)trisPerBatch);
    }
    f.dev->EndScene();
    f.dev->Present(nullptr, nullptr, nullptr, nullptr);
    if (!warm) {
      auto c = kxp::d3dtest::GetCounters(f.dev);
      builds = c.programBuilds;
      uploads = c.bufferUploads;
      warm = true;
    }
  }
  auto c = kxp::d3dtest::GetCounters(f.dev);
  if (c.programBuilds != builds) state.SkipWithError("state changes rebuilt programs");
  if (c.bufferUploads != uploads) state.SkipWithError("unchanged buffers were uploaded again");
  state.counters["triangles/s"] =
      benchmark::Counter((double)state.iterations() * batches * trisPerBatch, benchmark::Counter::kIsRate);
  state.counters["draws/s"] = benchmark::Counter((double)state.iterations() * batches, benchmark::Counter::kIsRate);
  f.dev->SetStreamSource(0, nullptr, 0);
  f.dev->SetIndices(nullptr, 0);
  vb->Release();
  ib->Release();
}
BENCHMARK(BM_MaterialBatchesFromBuffers)->Unit(benchmark::kMillisecond);

}  // namespace
