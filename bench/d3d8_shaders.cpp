// Many small batches drawn with a vertex shader and a ps.1.1 pixel shader
// through the Direct3D stand-in, against the same batches drawn by a
// hand-written GLSL program on plain OpenGL in a context of its own on the
// device's window, in the same run. The two draw in alternating rounds of
// ten frames a side, each finished before the next (paired_rounds.h); the
// ratio is our triangles per second over the peer's. Fails when a program
// is built after the first frames.
#include <benchmark/benchmark.h>
#include <d3dx8.h>

// Draws one mesh on two sides: Mesh, BatchMatrix and TexelsOf give Ours and Peer the same
// vertices, rotations and texels, so only the path to the driver differs. Each constructor uploads
// its data and sets the lasting state, and each Frame then changes just the matrix and texture
// before a draw. GL objects belong to the context that made them, so BM_ShaderBatches switches
// contexts around the peer's construction, rounds and destruction, and returns to the device's
// before Ours is destroyed. The define must precede the GL headers, which otherwise leave out
// prototypes such as glGenBuffers.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "d3d8.h"
#include "kxp/d3d_test.h"
#include "gl_peer.h"
#include "paired_rounds.h"
#include "plain_device.h"
#include "short_round.h"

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
  // Three vertices a triangle, without indices, in batch order: batch b starts at vertex b *
  // trisPerBatch * 3, which both Frame methods rely on.
  std::vector<Vertex> v;
  for (int b = 0; b < kBatches; ++b)
    for (int t = 0; t < trisPerBatch; ++t) {
      // fmod wraps each coordinate into -0.9 to 0.9, so with the 0.08 edge a triangle stays inside
      // clip space before rotation. Batch 10, triangle 0: x is 1.37 - 0.9 = 0.47, y is 2.91 - 1.8
      // - 0.9 = 0.21.
      const float x = std::fmod(b * 0.137f + t * 0.031f, 1.8f) - 0.9f, y = std::fmod(b * 0.291f + t * 0.057f, 1.8f) - 0.9f;
      // The product wraps at 32 bits and its top 24 become the colour, under an opaque alpha:
      // batch 0 is black, batch 1 is 0xFF9E3779.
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
  // Each row is dotted with the position, giving x' = c * x - s * y. Both sides take these 16
  // floats as four vectors, so the order must not be transposed for one alone.
  const float rows[16] = {c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  std::memcpy(m, rows, sizeof(rows));
}

void TexelsOf(int i, std::vector<uint32_t>& out) {
  out.resize(kTexSize * kTexSize);
  // The largest grey, 3 * 0x3F3F3F = 0xBDBDBD, leaves alpha alone. k * 7 reaches 1785 (0x6F9), so
  // it runs past blue into the low bits of green.
  for (int k = 0; k < kTexSize * kTexSize; ++k) out[k] = 0xFF000000u | (uint32_t)(i * 0x3F3F3F) | (uint32_t)(k * 7);
}

// Returns the shader's tokens, or an empty vector when assembly fails. The buffer's size is in
// bytes, hence the division by 4.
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

// Our side: the batches' buffer, textures and shaders on the device.
struct Ours {
  // Borrowed, never released here: the device must outlive this object.
  IDirect3DDevice8* dev;
  int tris;
  IDirect3DVertexBuffer8* vb = nullptr;
  IDirect3DTexture8* tex[4] = {};
  DWORD vs = 0, ps = 0;

  Ours(IDirect3DDevice8* device, int trisPerBatch) : dev(device), tris(trisPerBatch) {
    const std::vector<Vertex> mesh = Mesh(tris);
    // The format code is 0 because the shader's declaration describes the layout instead.
    dev->CreateVertexBuffer((UINT)(mesh.size() * sizeof(Vertex)), D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &vb);
    BYTE* p = nullptr;
    vb->Lock(0, 0, &p, 0);
    std::memcpy(p, mesh.data(), mesh.size() * sizeof(Vertex));
    vb->Unlock();
    std::vector<uint32_t> texels;
    for (int i = 0; i < 4; ++i) {
      dev->CreateTexture(kTexSize, kTexSize, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex[i]);
      D3DLOCKED_RECT lr;
      tex[i]->LockRect(0, &lr, nullptr, 0);
      TexelsOf(i, texels);
      // Copied row by row, since the pitch may be wider than the 64 bytes of a row.
      for (int y = 0; y < kTexSize; ++y)
        std::memcpy(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch, texels.data() + y * kTexSize, kTexSize * 4);
      tex[i]->UnlockRect(0);
    }
    // Elements are packed in order, at offsets 0, 12 and 16, so this must change together with
    // Vertex. Registers 0 to 2 are v0 to v2 in the shader.
    const DWORD decl[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(1, D3DVSDT_D3DCOLOR),
                          D3DVSD_REG(2, D3DVSDT_FLOAT2), D3DVSD_END()};
    dev->CreateVertexShader(decl, Assemble("vs.1.1\nm4x4 oPos, v0, c0\nmov oD0, v1\nmov oT0, v2\n").data(), &vs, 0);
    dev->CreatePixelShader(Assemble("ps.1.1\ntex t0\nmul r0, t0, v0\n").data(), &ps);
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev->SetRenderState(D3DRS_ZENABLE, FALSE);
    dev->SetVertexShader(vs);
    dev->SetPixelShader(ps);
    dev->SetStreamSource(0, vb, sizeof(Vertex));
  }
  ~Ours() {
    // Unbinding first drops the device's own references, so the releases below can free the buffer
    // and textures.
    dev->SetStreamSource(0, nullptr, 0);
    dev->SetTexture(0, nullptr);
    for (auto* t : tex)
      if (t) t->Release();
    if (vb) vb->Release();
  }
  // The constructor doesn't check the creation calls; a shader that failed shows up here as a
  // handle still 0.
  bool ok() const { return vs && ps; }

  void Frame() {
    float m[16];
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.f, 0);
    dev->BeginScene();
    for (int b = 0; b < kBatches; ++b) {
      BatchMatrix(b, m);
      dev->SetVertexShaderConstant(0, m, 4);
      dev->SetTexture(0, tex[b & 3]);
      // Takes a first vertex and a count of triangles: with 2 triangles a batch, batch 5 starts at
      // vertex 30. The peer's glDrawArrays counts vertices instead.
      dev->DrawPrimitive(D3DPT_TRIANGLELIST, (UINT)(b * tris * 3), (UINT)tris);
    }
    dev->EndScene();
  }
};

// Four dot products do what m4x4 does on our side, so the rows of BatchMatrix go in as they are.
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

// The peer's side, made and drawn in its own context.
struct Peer {
  int tris;
  GLuint program = 0, vao = 0, vbo = 0, tex[4] = {};
  GLint uC = -1;
  // Made before the constructor's body runs and destroyed after the destructor's, so the peer's
  // context must be current around both.
  benchpeer::Target target{kWidth, kHeight};

  explicit Peer(int trisPerBatch) : tris(trisPerBatch) {
    const std::vector<Vertex> mesh = Mesh(tris);
    program = benchpeer::LinkProgram(kPeerVertex, kPeerFragment, {{0, "aPos"}, {1, "aColour"}, {2, "aUV"}});
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "uTex"), 0);
    uC = glGetUniformLocation(program, "c");
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(mesh.size() * sizeof(Vertex)), mesh.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
    glEnableVertexAttribArray(1);
    // GL_BGRA reads the colour's bytes in their little-endian memory order, blue first; it
    // requires unsigned bytes, normalised to 0 to 1.
    glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<const void*>(12));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<const void*>(16));
    glGenTextures(4, tex);
    std::vector<uint32_t> texels;
    for (int i = 0; i < 4; ++i) {
      TexelsOf(i, texels);
      glBindTexture(GL_TEXTURE_2D, tex[i]);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kTexSize, kTexSize, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
      // The default minifying filter needs mipmaps; with level 0 alone the texture would be
      // incomplete.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    target.Bind();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
  }
  ~Peer() {
    glDeleteTextures(4, tex);
    glDeleteBuffers(1, &vbo);
    glDeleteVertexArrays(1, &vao);
    glDeleteProgram(program);
  }

  // Binds no program, vertex array or target: it relies on what the constructor left bound in this
  // context.
  void Frame() const {
    float m[16];
    glClear(GL_COLOR_BUFFER_BIT);
    for (int b = 0; b < kBatches; ++b) {
      BatchMatrix(b, m);
      glUniform4fv(uC, 4, m);
      glBindTexture(GL_TEXTURE_2D, tex[b & 3]);
      glDrawArrays(GL_TRIANGLES, b * tris * 3, tris * 3);
    }
  }
};

// Argument: triangles a batch.
void BM_ShaderBatches(benchmark::State& state) {
  // Declared before ours, so it is destroyed after it and the device is still there for the
  // unbinding.
  PlainDevice d;
  if (!d.Open(kWidth, kHeight)) {
    state.SkipWithError("no device");
    return;
  }
  const int tris = (int)state.range(0);
  Ours ours(d.dev, tris);
  if (!ours.ok()) {
    state.SkipWithError("shaders refused");
    return;
  }
  benchpeer::Context context;
  if (!context.ok()) {
    state.SkipWithError("no second OpenGL context");
    return;
  }
  context.Peer();
  {
    Peer peer(tris);
    // The rounds begin with our side, which draws in the device's context.
    context.Device();
    constexpr int kFramesARound = 10;
    uint64_t builds = 0;
    bool warm = false;
    paired::RunPreparedRounds(
        state, std::to_string(tris) + " triangles a batch, triangles a second", paired::Direction::PeerOverOurs,
        [] {},
        [&] {
          for (int f = 0; f < kFramesARound; ++f) ours.Frame();
          // Waits inside the drawing callback, so the work queued by all ten frames is finished
          // before the other side draws.
          glFinish();
        },
        [] {}, [&] { context.Peer(); },
        [&] {
          for (int f = 0; f < kFramesARound; ++f) peer.Frame();
          glFinish();
        },
        [&] {
          // Counters are read once, on the first pass; later passes keep that figure for the check
          // after the rounds.
          context.Device();
          // After the untimed first round of each side no program is built.
          if (!warm) builds = kxp::d3dtest::GetCounters(d.dev).programBuilds;
          warm = true;
        });
    if (kxp::d3dtest::GetCounters(d.dev).programBuilds != builds)
      state.SkipWithError("programs built after the first frames");
    context.Peer();  // the peer's objects go with its own context
  }
  // The destructor of ours makes device calls, so the device's context has to be current when the
  // function ends.
  context.Device();
}
// With 400 batches a frame, the two cases draw 800 and 12800 triangles, in the same number of draw
// calls.
BENCHMARK(BM_ShaderBatches)->ArgName("tris")->Arg(2)->Arg(32)->Iterations(kxbench::Rounds(21))->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return paired::Main(argc, argv); }
