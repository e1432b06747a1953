// Many small batches with state changes between them, as the engine draws:
// one material batch at a time, and the software path's triangles through
// DrawPrimitiveUP. Reports triangles and draw calls per second, and checks
// that state changes reuse the generated programs. The batch scenes (small
// draws each changing texture, stage operation, blending, depth writes,
// material and world matrix; and large draws) run against a plain-OpenGL
// peer drawing the same frames, whose pixels must match ours: in one process
// (each side in a context of its own) and with each side in a process of its
// own. The ratio is the peer's time over ours (1.0: no cost beyond the peer's).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "d3d8.h"
#include "gl_peer.h"
#include "kxp/d3d_test.h"
#include "paired_rounds.h"
#include "plain_device.h"
#include "short_round.h"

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
    if (!OpenPlainDevice(320, 240, &d3d, &dev)) return false;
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
  auto frame = [&] {
    f.dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.f, 0);
    f.dev->BeginScene();
    for (int b = 0; b < batches; ++b) {
      f.MaterialStates(b);
      f.dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, (UINT)trisPerBatch, verts.data(), sizeof(TLVertex));
    }
    f.dev->EndScene();
    f.dev->Present(nullptr, nullptr, nullptr, nullptr);
  };
  // The first frame builds the programs, untimed; none may be built after it.
  frame();
  const uint64_t builds = kxp::d3dtest::GetCounters(f.dev).programBuilds;
  for (auto _ : state) frame();
  auto c = kxp::d3dtest::GetCounters(f.dev);
  if (c.programBuilds != builds) state.SkipWithError("state changes rebuilt programs");
  state.counters["triangles/s"] =
      benchmark::Counter((double)state.iterations() * batches * trisPerBatch, benchmark::Counter::kIsRate);
  state.counters["draws/s"] = benchmark::Counter((double)state.iterations() * batches, benchmark::Counter::kIsRate);
  state.counters["programs"] = (double)c.programBuilds;
}
BENCHMARK(BM_SoftwarePathTrianglesFromMemory)->Arg(1)->Arg(16)->Arg(128)->Unit(benchmark::kMillisecond)->MinTime(kxbench::Seconds(1.0));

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
  auto frame = [&] {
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
  };
  // The first frame builds the programs and sends the buffers, untimed;
  // nothing may be built or sent after it.
  frame();
  const uint64_t builds = kxp::d3dtest::GetCounters(f.dev).programBuilds;
  const uint64_t uploads = kxp::d3dtest::GetCounters(f.dev).bufferUploads;
  for (auto _ : state) frame();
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
BENCHMARK(BM_MaterialBatchesFromBuffers)->Unit(benchmark::kMillisecond)->MinTime(kxbench::Seconds(1.0));

// ---- the batch scene against plain OpenGL -----------------------------------------

constexpr int kSceneSide = 256;  // 1 / 256 is exact: no rounding apart from the peer's
constexpr int kSceneTextures = 4, kSceneMaterials = 5, kSceneWorlds = 61;

// Every position, colour and matrix below is a small multiple of a power of
// two, so both sides compute each vertex and colour exactly and their
// pixels can be compared bit for bit.
struct SceneVertex {
  float x, y, z, u, v;
};

// trianglesPerDraw small triangles on a grid, each sampling one texel centre.
std::vector<SceneVertex> SceneVertices(int trianglesPerDraw) {
  std::vector<SceneVertex> v;
  const int columns = (int)std::ceil(std::sqrt((double)trianglesPerDraw));
  for (int t = 0; t < trianglesPerDraw; ++t) {
    const float x = -0.25f + (float)(t % columns) / 64.f, y = -0.25f + (float)(t / columns) / 64.f;
    const float u = ((float)(t % 16) + 0.5f) / 16.f, w = ((float)(t / 16 % 16) + 0.5f) / 16.f;
    v.push_back({x, y, 0.f, u, w});
    v.push_back({x + 3.f / 64.f, y, 0.f, u, w});
    v.push_back({x, y + 3.f / 64.f, 0.f, u, w});
  }
  return v;
}

D3DMATRIX SceneWorld(int i) {
  D3DMATRIX m{};
  m._11 = m._22 = m._33 = m._44 = 1.f;
  m._41 = (float)(i % 37 - 18) / 32.f;
  m._42 = (float)(i % 29 - 14) / 32.f;
  m._43 = (float)(i % 7) / 8.f;  // depths repeat: equal depths meet
  return m;
}

D3DMATERIAL8 SceneMaterial(int i) {
  D3DMATERIAL8 m{};
  const float k = (float)(i + 1) / 8.f;
  m.Ambient = {k, 1.f - k, 0.5f, 1.f};
  m.Diffuse = {0.f, 0.f, 0.f, i % 2 ? 0.5f : 1.f};
  m.Emissive = {0.125f, 0.f, 0.25f * (float)(i % 3), 0.f};
  return m;
}

uint32_t SceneTexel(int texture, int x, int y) {
  return (texture % 2 ? 0x80000000u : 0xFF000000u) | (uint32_t)(x * 16) << 16 | (uint32_t)(y * 16) << 8 |
         (uint32_t)(texture * 64);
}

// The draw's states, as both sides set them.
struct DrawStates {
  int texture, material, world;
  bool modulate2x, blend, depthWrite;
};
DrawStates StatesOf(int i) {
  return {i % kSceneTextures, i % kSceneMaterials, i % kSceneWorlds, ((i >> 1) & 1) != 0, ((i >> 2) & 1) != 0,
          ((i >> 3) & 1) == 0};
}

struct StandIn {
  IDirect3D8* d3d = nullptr;
  IDirect3DDevice8* dev = nullptr;
  IDirect3DTexture8* tex[kSceneTextures] = {};
  IDirect3DVertexBuffer8* vb = nullptr;
  D3DMATERIAL8 materials[kSceneMaterials];
  D3DMATRIX worlds[kSceneWorlds];

  bool Open(const std::vector<SceneVertex>& vertices, int width, int height) {
    if (!OpenPlainDevice((UINT)width, (UINT)height, &d3d, &dev)) return false;
    for (int i = 0; i < kSceneTextures; ++i) {
      dev->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex[i]);
      D3DLOCKED_RECT lr;
      tex[i]->LockRect(0, &lr, nullptr, 0);
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
          reinterpret_cast<DWORD*>(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch)[x] = SceneTexel(i, x, y);
      tex[i]->UnlockRect(0);
    }
    const UINT bytes = (UINT)(vertices.size() * sizeof(SceneVertex));
    dev->CreateVertexBuffer(bytes, D3DUSAGE_WRITEONLY, D3DFVF_XYZ | D3DFVF_TEX1, D3DPOOL_MANAGED, &vb);
    BYTE* p = nullptr;
    vb->Lock(0, 0, &p, 0);
    std::memcpy(p, vertices.data(), bytes);
    vb->Unlock();
    for (int i = 0; i < kSceneMaterials; ++i) materials[i] = SceneMaterial(i);
    for (int i = 0; i < kSceneWorlds; ++i) worlds[i] = SceneWorld(i);
    // Lit by the global ambient light alone: no normals, no lights.
    dev->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_TEX1);
    dev->SetStreamSource(0, vb, sizeof(SceneVertex));
    return true;
  }
  ~StandIn() {
    if (dev) dev->SetStreamSource(0, nullptr, 0), dev->SetTexture(0, nullptr);
    if (vb) vb->Release();
    for (auto* t : tex)
      if (t) t->Release();
    if (dev) dev->Release();
    if (d3d) d3d->Release();
  }
  void Frame(int draws, int trianglesPerDraw) {
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF203040, 1.f, 0);
    dev->BeginScene();
    for (int i = 0; i < draws; ++i) {
      const DrawStates d = StatesOf(i);
      dev->SetTexture(0, tex[d.texture]);
      dev->SetTextureStageState(0, D3DTSS_COLOROP, d.modulate2x ? D3DTOP_MODULATE2X : D3DTOP_MODULATE);
      dev->SetRenderState(D3DRS_ALPHABLENDENABLE, d.blend);
      dev->SetRenderState(D3DRS_ZWRITEENABLE, d.depthWrite);
      dev->SetMaterial(&materials[d.material]);
      dev->SetTransform(D3DTS_WORLD, &worlds[d.world]);
      dev->DrawPrimitive(D3DPT_TRIANGLELIST, 0, (UINT)trianglesPerDraw);
    }
    dev->EndScene();
    glFinish();
  }
  // The picture as A8R8G8B8 words, rows top first.
  std::vector<uint32_t> Pixels() {
    std::vector<uint32_t> argb;
    UINT w = 0, h = 0;
    kxp::d3dtest::ReadPixels(dev, argb, w, h);
    return argb;
  }
};

// The same frame in plain OpenGL: one program with the lighting and the two
// stage operations, the states set for every draw.
constexpr const char* kSceneVertex = R"(#version 130
uniform mat4 uWorld;
uniform vec4 uAmbient, uEmissive, uDiffuse, uShift;
in vec3 aPos;
in vec2 aUV;
out vec4 vColour;
out vec2 vUV;
void main() {
  vec4 c = uWorld * vec4(aPos, 1.0);
  // Direct3D's pixel centres, rows top first, depth from 0.
  gl_Position = vec4(c.x + c.w * uShift.x, -c.y + c.w * uShift.y, 2.0 * c.z - c.w, c.w);
  vColour = vec4(clamp(uEmissive.rgb + uAmbient.rgb, 0.0, 1.0), clamp(uDiffuse.a, 0.0, 1.0));
  vUV = aUV;
}
)";
constexpr const char* kSceneFragment = R"(#version 130
uniform sampler2D uTexture;
uniform float uScale;
in vec4 vColour;
in vec2 vUV;
void main() {
  vec4 t = texture(uTexture, vUV);
  gl_FragColor = clamp(vec4(clamp(uScale * t.rgb * vColour.rgb, 0.0, 1.0), t.a), 0.0, 1.0);
}
)";

struct PlainPeer {
  GLuint program = 0, vao = 0, vbo = 0, tex[kSceneTextures] = {};
  GLint uWorld = -1, uAmbient = -1, uEmissive = -1, uDiffuse = -1, uScale = -1;
  benchpeer::Target target;
  D3DMATERIAL8 materials[kSceneMaterials];
  D3DMATRIX worlds[kSceneWorlds];

  PlainPeer(const std::vector<SceneVertex>& vertices, int width, int height) : target(width, height) {
    target.Bind();
    program = benchpeer::LinkProgram(kSceneVertex, kSceneFragment, {{0, "aPos"}, {1, "aUV"}});
    uWorld = glGetUniformLocation(program, "uWorld");
    uAmbient = glGetUniformLocation(program, "uAmbient");
    uEmissive = glGetUniformLocation(program, "uEmissive");
    uDiffuse = glGetUniformLocation(program, "uDiffuse");
    uScale = glGetUniformLocation(program, "uScale");
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "uTexture"), 0);
    glUniform4f(glGetUniformLocation(program, "uShift"), 1.f / (float)width, 1.f / (float)height, 0.f, 0.f);
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(vertices.size() * sizeof(SceneVertex)), vertices.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(SceneVertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(SceneVertex), reinterpret_cast<const void*>(12));
    glGenTextures(kSceneTextures, tex);
    std::vector<uint32_t> texels(16 * 16);
    for (int i = 0; i < kSceneTextures; ++i) {
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) texels[(size_t)y * 16 + x] = SceneTexel(i, x, y);
      glBindTexture(GL_TEXTURE_2D, tex[i]);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 16, 16, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
    }
    for (int i = 0; i < kSceneMaterials; ++i) materials[i] = SceneMaterial(i);
    for (int i = 0; i < kSceneWorlds; ++i) worlds[i] = SceneWorld(i);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  }
  ~PlainPeer() {
    glDeleteTextures(kSceneTextures, tex);
    glDeleteBuffers(1, &vbo);
    glDeleteVertexArrays(1, &vao);
    glDeleteProgram(program);
  }
  void Frame(int draws, int trianglesPerDraw) {
    glDepthMask(GL_TRUE);
    glClearColor(0x20 / 255.f, 0x30 / 255.f, 0x40 / 255.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (int i = 0; i < draws; ++i) {
      const DrawStates d = StatesOf(i);
      glBindTexture(GL_TEXTURE_2D, tex[d.texture]);
      glUniform1f(uScale, d.modulate2x ? 2.f : 1.f);
      if (d.blend)
        glEnable(GL_BLEND);
      else
        glDisable(GL_BLEND);
      glDepthMask(d.depthWrite ? GL_TRUE : GL_FALSE);
      const D3DMATERIAL8& m = materials[d.material];
      glUniform4fv(uAmbient, 1, &m.Ambient.r);
      glUniform4fv(uDiffuse, 1, &m.Diffuse.r);
      glUniform4fv(uEmissive, 1, &m.Emissive.r);
      glUniformMatrix4fv(uWorld, 1, GL_FALSE, &worlds[d.world]._11);
      glDrawArrays(GL_TRIANGLES, 0, trianglesPerDraw * 3);
    }
    glFinish();
  }
  // The picture as A8R8G8B8 words, rows top first.
  std::vector<uint32_t> Pixels() {
    std::vector<uint8_t> rgba((size_t)target.width * target.height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, target.width, target.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    std::vector<uint32_t> argb(rgba.size() / 4);
    for (size_t i = 0; i < argb.size(); ++i)
      argb[i] = (uint32_t)rgba[i * 4 + 3] << 24 | (uint32_t)rgba[i * 4] << 16 | (uint32_t)rgba[i * 4 + 1] << 8 |
                rgba[i * 4 + 2];
    return argb;
  }
};

// A picture's colours without alpha (the back buffer has none).
uint64_t Checksum(const std::vector<uint32_t>& argb) {
  uint64_t h = 1469598103934665603ull;
  for (uint32_t p : argb) h = (h ^ (p & 0xFFFFFF)) * 1099511628211ull;
  return h;
}

// Arguments: draws per frame, triangles per draw. Both sides in this process,
// each in an OpenGL context of its own on the device's window.
void BM_BatchesAgainstOpenGL(benchmark::State& state) {
  const int draws = (int)state.range(0), triangles = (int)state.range(1);
  const std::vector<SceneVertex> vertices = SceneVertices(triangles);
  StandIn ours;
  if (!ours.Open(vertices, kSceneSide, kSceneSide)) {
    state.SkipWithError("no device");
    return;
  }
  benchpeer::Context context;
  if (!context.ok()) {
    state.SkipWithError("no second OpenGL context");
    return;
  }
  // The first frame of each side builds what it needs; their pixels must agree.
  ours.Frame(draws, triangles);
  const uint64_t oursSum = Checksum(ours.Pixels());
  const uint64_t builds = kxp::d3dtest::GetCounters(ours.dev).programBuilds;
  context.Peer();
  {
    PlainPeer peer(vertices, kSceneSide, kSceneSide);
    peer.Frame(draws, triangles);
    const uint64_t peerSum = Checksum(peer.Pixels());
    context.Device();
    if (oursSum != peerSum) {
      state.SkipWithError("the peer's pixels differ from ours");
      context.Peer();
      return;
    }
    paired::RunRounds(
        state, "draws " + std::to_string(draws) + " x " + std::to_string(triangles) + " triangles, one process",
        paired::Direction::PeerOverOurs,
        [&] {
          context.Device();
          ours.Frame(draws, triangles);
        },
        [&] {
          context.Peer();
          peer.Frame(draws, triangles);
          context.Device();
        });
    context.Peer();
  }
  context.Device();
  if (kxp::d3dtest::GetCounters(ours.dev).programBuilds != builds)
    state.SkipWithError("programs built after the first frame");
}
BENCHMARK(BM_BatchesAgainstOpenGL)
    ->ArgNames({"draws", "triangles"})
    ->Args({10000, 20})
    ->Args({100, 2000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    // A fixed count of rounds: run once, with enough rounds for a steady median.
    ->Iterations(kxbench::Rounds(31));

// ---- each side in a process of its own ----------------------------------------------
//
// Each side's heap then is its own: what one side's driver allocates and
// frees no longer shapes the other's. The benchmark starts this program
// again as a child, once for our side and once for the peer's in every
// round; a child opens its side at the scene size, draws a first frame
// (programs built, pictures compared), times the frames that follow and
// prints what they cost. Our device keeps the heap it grows (the driver
// allocates and frees memory for every draw); the peer runs as a plain
// program with the C library's defaults, or asked to keep its heap the same
// way, which shows what is left once both sides do.

constexpr int kProcessWidth = 800, kProcessHeight = 600;
constexpr int kProcessFrames = 6;

struct ChildReport {
  bool ok = false;
  uint64_t checksum = 0;
  paired::Cost cost;
};

// The child's part: one side, drawn and timed; the report on standard output.
int RunSide(bool oursSide, int draws, int triangles, bool peerKeepsHeap) {
  const std::vector<SceneVertex> vertices = SceneVertices(triangles);
  uint64_t sum = 0;
  paired::Cost cost;
  if (oursSide) {
    StandIn ours;
    if (!ours.Open(vertices, kProcessWidth, kProcessHeight)) return 1;
    ours.Frame(draws, triangles);
    sum = Checksum(ours.Pixels());
    cost = paired::Measure([&] {
      for (int f = 0; f < kProcessFrames; ++f) ours.Frame(draws, triangles);
    });
  } else {
    // Plain OpenGL on a hidden SDL window: nothing of our layer is made.
    if (peerKeepsHeap) paired::KeepHeapAsTheDevice();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_Window* window = SDL_CreateWindow("peer", 0, 0, kProcessWidth, kProcessHeight,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) return 1;
    {
      PlainPeer peer(vertices, kProcessWidth, kProcessHeight);
      peer.Frame(draws, triangles);
      sum = Checksum(peer.Pixels());
      cost = paired::Measure([&] {
        for (int f = 0; f < kProcessFrames; ++f) peer.Frame(draws, triangles);
      });
    }
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
  }
  std::printf("checksum %llu wall %.9f cpu %.9f\n", (unsigned long long)sum, cost.wall, cost.cpu);
  return 0;
}

// Starts this program as a child for one side and reads its report.
ChildReport SpawnSide(bool oursSide, int draws, int triangles, bool peerKeepsHeap) {
  ChildReport report;
  int out[2];
  if (pipe(out) != 0) return report;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::string side = oursSide ? "--side=ours" : "--side=peer", d = "--draws=" + std::to_string(draws),
              t = "--triangles=" + std::to_string(triangles);
  std::string keep = "--peer-keeps-heap=" + std::to_string(peerKeepsHeap ? 1 : 0);
  char* argv[] = {const_cast<char*>("bench_d3d8_batches"), side.data(), d.data(), t.data(), keep.data(), nullptr};
  pid_t child = -1;
  const int spawned = posix_spawn(&child, "/proc/self/exe", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  char buffer[256];
  for (ssize_t n; spawned == 0 && (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, (size_t)n);
  close(out[0]);
  int status = 0;
  if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return report;
  unsigned long long sum = 0;
  if (std::sscanf(text.c_str(), "checksum %llu wall %lf cpu %lf", &sum, &report.cost.wall, &report.cost.cpu) == 3) {
    report.checksum = sum;
    report.ok = true;
  }
  return report;
}

// Arguments: draws per frame, triangles per draw, whether the peer keeps its
// heap as ours does. A round is one child of each side, in turns.
void BM_BatchesInSeparateProcesses(benchmark::State& state) {
  const int draws = (int)state.range(0), triangles = (int)state.range(1);
  const bool keep = state.range(2) != 0;
  paired::Rounds& rounds = paired::FreshRounds("draws " + std::to_string(draws) + " x " + std::to_string(triangles) +
                                                   " triangles, 800 x 600, a process each, peer " +
                                                   (keep ? "keeping its heap" : "with the C library's defaults"),
                                               paired::Direction::PeerOverOurs);
  bool oursFirst = true;
  for (auto _ : state) {
    ChildReport a, b;
    if (oursFirst) {
      a = SpawnSide(true, draws, triangles, keep);
      b = SpawnSide(false, draws, triangles, keep);
    } else {
      b = SpawnSide(false, draws, triangles, keep);
      a = SpawnSide(true, draws, triangles, keep);
    }
    oursFirst = !oursFirst;
    if (!a.ok || !b.ok) {
      state.SkipWithError("a side's process failed");
      return;
    }
    if (a.checksum != b.checksum) {
      state.SkipWithError("the peer's pixels differ from ours");
      return;
    }
    rounds.Add(a.cost, b.cost);
  }
  paired::SetRatioCounters(state, rounds, paired::Direction::PeerOverOurs);
}
BENCHMARK(BM_BatchesInSeparateProcesses)
    ->ArgNames({"draws", "triangles", "peer_keeps_heap"})
    ->Args({10000, 20, 0})
    ->Args({10000, 20, 1})
    ->Iterations(kxbench::Rounds(7))
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// The value of --name=value among the arguments, or fallback.
int IntArgument(int argc, char** argv, const char* name, int fallback) {
  const std::string prefix = std::string("--") + name + "=";
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0) return std::atoi(argv[i] + prefix.size());
  return fallback;
}

}  // namespace

int main(int argc, char** argv) {
  benchpeer::UseOffscreenDrawing();
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--side=", 7) == 0)
      return RunSide(std::strcmp(argv[i] + 7, "ours") == 0, IntArgument(argc, argv, "draws", 10000),
                     IntArgument(argc, argv, "triangles", 20), IntArgument(argc, argv, "peer-keeps-heap", 0) != 0);
  return paired::Main(argc, argv);
}
