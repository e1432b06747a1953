// Many small batches drawn with a vertex shader and a ps.1.1 pixel shader
// through the Direct3D stand-in, against the same batches drawn by a
// hand-written GLSL program on plain OpenGL in the same run. Prints the ratio
// of triangles per second and checks that no program is built after the
// first frame.
#include <benchmark/benchmark.h>
#include <d3dx8.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "d3d8.h"
#include "kxp/d3d_test.h"
#include "plain_device.h"
#include "ratio_reporter.h"

namespace {

constexpr int kWidth = 320, kHeight = 240;
constexpr int kBatches = 400;
constexpr int kTexSize = 16;

struct Vertex {
  float x, y, z;
  DWORD colour;
  float u, v;
};

// Small quads scattered over the screen, kTrisPerBatch triangles a batch.
std::vector<Vertex> Mesh(int trisPerBatch) {
  std::vector<Vertex> v;
  for (int b = 0; b < kBatches; ++b)
    for (int t = 0; t < trisPerBatch; ++t) {
      const float x = std::fmod(b * 0.137f + t * 0.031f, 1.8f) - 0.9f, y = std::fmod(b * 0.291f + t * 0.057f, 1.8f) - 0.9f;
      const DWORD c = 0xFF000000u | (DWORD)(b * 2654435761u >> 8);
      v.push_back({x, y, 0.5f, c, 0, 0});
      v.push_back({x + 0.08f, y, 0.5f, c, 1, 0});
      v.push_back({x, y + 0.08f, 0.5f, c, 0, 1});
    }
  return v;
}

// The per-batch matrix: a small rotation about z, rows as constants c0-c3.
void BatchMatrix(int b, float m[16]) {
  const float a = b * 0.01f, c = std::cos(a), s = std::sin(a);
  const float rows[16] = {c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  std::memcpy(m, rows, sizeof(rows));
}

void TexelsOf(int i, std::vector<uint32_t>& out) {
  out.resize(kTexSize * kTexSize);
  for (int k = 0; k < kTexSize * kTexSize; ++k) out[k] = 0xFF000000u | (uint32_t)(i * 0x3F3F3F) | (uint32_t)(k * 7);
}

std::vector<DWORD> Assemble(const char* text) {
  LPD3DXBUFFER code = nullptr;
  std::vector<DWORD> out;
  if (SUCCEEDED(D3DXAssembleShader(text, (UINT)std::strlen(text), 0, nullptr, &code, nullptr)) && code) {
    const DWORD* p = static_cast<const DWORD*>(code->GetBufferPointer());
    out.assign(p, p + code->GetBufferSize() / 4);
    code->Release();
  }
  return out;
}

void BM_ShaderBatchesOurs(benchmark::State& state) {
  PlainDevice d;
  if (!d.Open(kWidth, kHeight)) {
    state.SkipWithError("no device");
    return;
  }
  IDirect3DDevice8* dev = d.dev;
  const int tris = (int)state.range(0);
  const std::vector<Vertex> mesh = Mesh(tris);
  IDirect3DVertexBuffer8* vb = nullptr;
  dev->CreateVertexBuffer((UINT)(mesh.size() * sizeof(Vertex)), D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &vb);
  BYTE* p = nullptr;
  vb->Lock(0, 0, &p, 0);
  std::memcpy(p, mesh.data(), mesh.size() * sizeof(Vertex));
  vb->Unlock();
  IDirect3DTexture8* tex[4] = {};
  std::vector<uint32_t> texels;
  for (int i = 0; i < 4; ++i) {
    dev->CreateTexture(kTexSize, kTexSize, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex[i]);
    D3DLOCKED_RECT lr;
    tex[i]->LockRect(0, &lr, nullptr, 0);
    TexelsOf(i, texels);
    for (int y = 0; y < kTexSize; ++y)
      std::memcpy(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch, texels.data() + y * kTexSize, kTexSize * 4);
    tex[i]->UnlockRect(0);
  }
  const DWORD decl[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(1, D3DVSDT_D3DCOLOR),
                        D3DVSD_REG(2, D3DVSDT_FLOAT2), D3DVSD_END()};
  DWORD vs = 0, ps = 0;
  dev->CreateVertexShader(decl, Assemble("vs.1.1\nm4x4 oPos, v0, c0\nmov oD0, v1\nmov oT0, v2\n").data(), &vs, 0);
  dev->CreatePixelShader(Assemble("ps.1.1\ntex t0\nmul r0, t0, v0\n").data(), &ps);
  if (!vs || !ps) {
    state.SkipWithError("shaders refused");
    return;
  }
  dev->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  dev->SetRenderState(D3DRS_ZENABLE, FALSE);
  dev->SetVertexShader(vs);
  dev->SetPixelShader(ps);
  dev->SetStreamSource(0, vb, sizeof(Vertex));
  uint64_t builds = 0;
  bool warm = false;
  float m[16];
  for (auto _ : state) {
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.f, 0);
    dev->BeginScene();
    for (int b = 0; b < kBatches; ++b) {
      BatchMatrix(b, m);
      dev->SetVertexShaderConstant(0, m, 4);
      dev->SetTexture(0, tex[b & 3]);
      dev->DrawPrimitive(D3DPT_TRIANGLELIST, (UINT)(b * tris * 3), (UINT)tris);
    }
    dev->EndScene();
    glFinish();
    if (!warm) {
      builds = kxp::d3dtest::GetCounters(dev).programBuilds;
      warm = true;
    }
  }
  if (kxp::d3dtest::GetCounters(dev).programBuilds != builds) state.SkipWithError("programs built after the first frame");
  state.SetItemsProcessed((int64_t)state.iterations() * kBatches * tris);
  dev->SetStreamSource(0, nullptr, 0);
  dev->SetTexture(0, nullptr);
  for (auto* t : tex) t->Release();
  vb->Release();
}
BENCHMARK(BM_ShaderBatchesOurs)->Arg(2)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr const char* kPeerVertex = R"(#version 130
uniform vec4 c[4];
in vec3 aPos;
in vec4 aColour;
in vec2 aUV;
out vec4 vColour;
out vec2 vUV;
void main() {
  vec4 p = vec4(aPos, 1.0);
  gl_Position = vec4(dot(p, c[0]), dot(p, c[1]), dot(p, c[2]), dot(p, c[3]));
  vColour = aColour;
  vUV = aUV;
}
)";
constexpr const char* kPeerFragment = R"(#version 130
uniform sampler2D uTex;
in vec4 vColour;
in vec2 vUV;
void main() { gl_FragColor = texture(uTex, vUV) * vColour; }
)";

GLuint Compile(GLenum kind, const char* source) {
  const GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  return s;
}

void BM_ShaderBatchesOpenGL(benchmark::State& state) {
  PlainDevice d;  // for its window
  if (!d.Open(kWidth, kHeight)) {
    state.SkipWithError("no device");
    return;
  }
  SDL_Window* window = SDL_GL_GetCurrentWindow();
  SDL_GLContext deviceContext = SDL_GL_GetCurrentContext();
  SDL_GLContext ctx = SDL_GL_CreateContext(window);
  if (!ctx) {
    state.SkipWithError("no second OpenGL context");
    return;
  }
  SDL_GL_MakeCurrent(window, ctx);
  const int tris = (int)state.range(0);
  const std::vector<Vertex> mesh = Mesh(tris);
  GLuint program = glCreateProgram();
  const GLuint vsh = Compile(GL_VERTEX_SHADER, kPeerVertex), fsh = Compile(GL_FRAGMENT_SHADER, kPeerFragment);
  glAttachShader(program, vsh);
  glAttachShader(program, fsh);
  glBindAttribLocation(program, 0, "aPos");
  glBindAttribLocation(program, 1, "aColour");
  glBindAttribLocation(program, 2, "aUV");
  glLinkProgram(program);
  glDeleteShader(vsh);
  glDeleteShader(fsh);
  glUseProgram(program);
  glUniform1i(glGetUniformLocation(program, "uTex"), 0);
  const GLint uC = glGetUniformLocation(program, "c");
  GLuint vao = 0, vbo = 0, fbo = 0, colour = 0, tex[4] = {};
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  glGenBuffers(1, &vbo);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(mesh.size() * sizeof(Vertex)), mesh.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<const void*>(12));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<const void*>(16));
  glGenTextures(4, tex);
  std::vector<uint32_t> texels;
  for (int i = 0; i < 4; ++i) {
    TexelsOf(i, texels);
    glBindTexture(GL_TEXTURE_2D, tex[i]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kTexSize, kTexSize, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  }
  glGenFramebuffers(1, &fbo);
  glGenRenderbuffers(1, &colour);
  glBindRenderbuffer(GL_RENDERBUFFER, colour);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
  glViewport(0, 0, kWidth, kHeight);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  float m[16];
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT);
    for (int b = 0; b < kBatches; ++b) {
      BatchMatrix(b, m);
      glUniform4fv(uC, 4, m);
      glBindTexture(GL_TEXTURE_2D, tex[b & 3]);
      glDrawArrays(GL_TRIANGLES, b * tris * 3, tris * 3);
    }
    glFinish();
  }
  state.SetItemsProcessed((int64_t)state.iterations() * kBatches * tris);
  glDeleteFramebuffers(1, &fbo);
  glDeleteRenderbuffers(1, &colour);
  glDeleteTextures(4, tex);
  glDeleteBuffers(1, &vbo);
  glDeleteVertexArrays(1, &vao);
  glDeleteProgram(program);
  SDL_GL_MakeCurrent(window, deviceContext);
  SDL_GL_DeleteContext(ctx);
}
BENCHMARK(BM_ShaderBatchesOpenGL)->Arg(2)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (int tris : {2, 32}) {
    const std::string suffix = "/" + std::to_string(tris) + "/real_time";
    const double ours = reporter.rates["BM_ShaderBatchesOurs" + suffix];
    const double peer = reporter.rates["BM_ShaderBatchesOpenGL" + suffix];
    if (ours > 0 && peer > 0)
      std::printf("ratio ours / OpenGL (triangles per second, %d a batch): %.2f\n", tris, ours / peer);
  }
  benchmark::Shutdown();
  return 0;
}
