// How fast is the terrain drawn? A 256 x 256 heightfield with cells of 64
// and tiles of 8 cells, seen straight down over a 256 x 256 window, with
// view ranges 20 and 64: (a) drawing only, (b) a tile crossing every frame,
// so the whole window is rebuilt and drawn. The peer is the same grid in
// plain OpenGL in a context of its own: one buffer pair and one triangle
// strip per tile, refilled with glBufferSubData from vertices it computes
// itself in (b). The two draw in alternating rounds of eight frames a side,
// each finished before the next (paired_rounds.h); the ratio is our frames
// per second over the peer's.
#include <benchmark/benchmark.h>

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include <windows.h>

#include <SDL.h>
#include <d3d8.h>
#include <kxp/d3d_test.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include "KX_Camera.h"
#include "KX_D3D.h"
#include "KX_Device.h"
#include "KX_Globals.h"
#include "KX_Image.h"
#include "KX_Init.h"
#include "KX_Material.h"
#include "KX_Memory.h"
#include "KX_RenderMethods.h"
#include "KX_TerrainInternal.h"
#include "KX_TnL.h"
#include "KX_VertexBuffer.h"
#include "engine_scene.h"
#include "gl_peer.h"
#include "paired_rounds.h"
#include "short_round.h"

namespace {

constexpr int kSize = 256;  // window pixels, and heightfield cells per side
constexpr int kCell = 64, kHeightScale = 4, kTile = 8;
constexpr DWORD kAmbient = 0x00806040;

uint8_t HeightAt(int r, int c) {
  return uint8_t(64 + 40 * std::sin(r * 0.11) * std::cos(c * 0.07) + ((r * 31 + c * 17) % 23));
}

struct Scene {
  bool ok = false;
  HWND window = nullptr;
  KX_Camera* camera = nullptr;
  std::filesystem::path folder;

  Scene() {
    if (!benchpeer::OpenEngineScreen("KXTerrainBench", kSize, kSize, 1000, &window)) return;
    benchscene::RegisterShowDiffuse();
    KX_AllocMaterials(4);
    benchscene::AddPlainMaterial("ground", 255, 255, 255);

    // The heightfield and its tile map, written as a level carries them.
    folder = std::filesystem::temp_directory_path() / ("kx_terrain_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    KX_Surface* s = KX_AllocateSurface(kSize, kSize, 41);
    int32_t pitch = 0;
    auto* bits = static_cast<uint8_t*>(KX_LockSurface(s, &pitch));
    for (int r = 0; r < kSize; ++r)
      for (int c = 0; c < kSize; ++c) bits[r * pitch + c] = HeightAt(r, c);
    KX_UnlockSurface(s);
    uint8_t palette[768] = {};
    KX_SavePCX((folder / "h.pcx").c_str(), s, palette);
    KX_FreeSurface(s);
    std::vector<uint8_t> map = {0x0F, 0x23, 0, 1, 0, 1};
    map.resize(map.size() + size_t(kSize) * kSize * 2, 0);
    std::ofstream((folder / "m.wmp").string(), std::ios::binary).write((const char*)map.data(), std::streamsize(map.size()));

    IDirect3DDevice8* d = KX_Globals.Device;
    d->SetRenderState(D3DRS_ZENABLE, TRUE);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetRenderState(D3DRS_AMBIENT, kAmbient);
    KX_SetD3DPipeline(1);
    camera = KX_AllocCamera();
    KX_InitializeCamera(camera);
    camera->FOV = float(M_PI / 2);
    camera->Aspect = 1;
    camera->Near = 1;
    camera->Far = 1e6f;
    ok = true;
  }

  ~Scene() {
    if (camera) KX_FreeCamera(camera);
    benchscene::CloseEngineScreen(window);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
};

Scene& TheScene() {
  static Scene s;
  return s;
}

// Straight down from high enough to see the whole window, its highest
// points included.
float CameraHeight(int viewRange) { return float(viewRange * kCell) * 1.05f + 256.0f * kHeightScale; }

void Look(KX_Camera* camera, float x, float z, int viewRange) {
  const float height = CameraHeight(viewRange);
  KX_PositionCameraSource(camera, x, height, z);
  KX_PositionCameraTarget(camera, x, 0, z);
  KX_SetActiveCamera(camera);
}

constexpr const char* kPeerVertex = R"(#version 130
uniform mat4 uWVP;
uniform vec4 uAmbient;
in vec3 aPosition;
in vec3 aNormal;
out vec4 vColour;
void main() {
  gl_Position = uWVP * vec4(aPosition, 1.0);
  vColour = vec4(uAmbient.rgb + 0.0 * aNormal, 1.0);
}
)";
constexpr const char* kPeerFragment = R"(#version 130
in vec4 vColour;
out vec4 oColour;
void main() { oColour = vColour; }
)";


// The same window of tiles in plain OpenGL: position, normal and texture
// coordinates per vertex (the engine's 36-byte layout), one strip per tile.
struct Peer {
  struct Vertex {
    float p[3], n[3], uv[2], pad;
  };
  struct Tile {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indices = 0;
  };
  std::vector<Tile> tiles;
  std::vector<Vertex> scratch;
  std::vector<uint16_t> strip;
  GLuint program = 0;
  benchpeer::Target target{kSize, kSize};
  int perSide = 0;
  size_t used = 0;  // tiles of the window built last

  explicit Peer(int viewRange) {
    program = benchpeer::LinkProgram(kPeerVertex, kPeerFragment, {{0, "aPosition"}, {1, "aNormal"}});
    perSide = 2 * viewRange / kTile + 2;
    scratch.resize((kTile + 1) * (kTile + 1));
    strip.resize(kTile * kTile * 12);
    tiles.resize(size_t(perSide) * perSide);
    for (Tile& t : tiles) {
      glGenVertexArrays(1, &t.vao);
      glBindVertexArray(t.vao);
      glGenBuffers(1, &t.vbo);
      glBindBuffer(GL_ARRAY_BUFFER, t.vbo);
      glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(scratch.size() * sizeof(Vertex)), nullptr, GL_DYNAMIC_DRAW);
      glGenBuffers(1, &t.ibo);
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, t.ibo);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(strip.size() * 2), nullptr, GL_DYNAMIC_DRAW);
      glEnableVertexAttribArray(0);
      glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
      glEnableVertexAttribArray(1);
      glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<const void*>(12));
    }
    glBindVertexArray(0);
    target.Bind();
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glUseProgram(program);
    glUniform4f(glGetUniformLocation(program, "uAmbient"), 0.5f, 0.375f, 0.25f, 1);
  }

  // The window of 2 x view range cells around a camera cell, cut into tiles
  // at multiples of T as the engine cuts it, heights wrapped.
  void Build(int cameraRow, int cameraColumn, int viewRange) {
    const int r0 = cameraRow - viewRange, c0 = cameraColumn - viewRange;
    const int r1 = r0 + 2 * viewRange, c1 = c0 + 2 * viewRange;
    auto h = [](int r, int c) {
      return float(HeightAt((r % kSize + kSize) % kSize, (c % kSize + kSize) % kSize)) * kHeightScale;
    };
    used = 0;
    for (int fr = r0; fr < r1; fr = std::min((fr / kTile + 1) * kTile, r1))
      for (int fc = c0; fc < c1; fc = std::min((fc / kTile + 1) * kTile, c1)) {
        const int lr = std::min((fr / kTile + 1) * kTile, r1), lc = std::min((fc / kTile + 1) * kTile, c1);
        Tile& t = tiles[used++];
        size_t i = 0;
        for (int r = fr; r <= lr; ++r)
          for (int c = fc; c <= lc; ++c, ++i) {
            Vertex& v = scratch[i];
            v.p[0] = float((r - r0) * kCell), v.p[1] = h(r, c), v.p[2] = float((c - c0) * kCell);
            const float dx = (h(r + 1, c) - h(r - 1, c)) / (2 * kCell), dz = (h(r, c + 1) - h(r, c - 1)) / (2 * kCell);
            const float l = std::sqrt(dx * dx + 1 + dz * dz);
            v.n[0] = -dx / l, v.n[1] = 1 / l, v.n[2] = -dz / l;
            v.uv[0] = float(c % 8) / 8, v.uv[1] = float(r % 8) / 8;
          }
        t.indices = KX_BuildTerrainStrip(strip.data(), lc - fc + 1, lr - fr);
        glBindBuffer(GL_ARRAY_BUFFER, t.vbo);
        glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(i * sizeof(Vertex)), scratch.data());
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, t.ibo);
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, GLsizeiptr(t.indices) * 2, strip.data());
      }
  }

  void Frame(const float* wvp) const {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glUniformMatrix4fv(glGetUniformLocation(program, "uWVP"), 1, GL_FALSE, wvp);
    for (size_t i = 0; i < used; ++i) {
      const Tile& t = tiles[i];
      glBindVertexArray(t.vao);
      glDrawElements(GL_TRIANGLE_STRIP, t.indices, GL_UNSIGNED_SHORT, nullptr);
    }
    glFinish();
  }

  ~Peer() {
    glBindVertexArray(0);
    for (Tile& t : tiles) {
      glDeleteVertexArrays(1, &t.vao);
      glDeleteBuffers(1, &t.vbo);
      glDeleteBuffers(1, &t.ibo);
    }
    glDeleteProgram(program);
  }
};

// A straight-down view of the window with a 90 degree field: clip x = local
// z, clip y = local x, w = the distance below the camera.
void PeerMatrix(int viewRange, float* wvp) {
  const float half = float(viewRange * kCell), height = CameraHeight(viewRange);
  for (int i = 0; i < 16; ++i) wvp[i] = 0;
  // Column-major: x' = (z - half), y' = (x - half), w = height - y.
  wvp[8] = 1, wvp[12] = -half;   // clip x from local z
  wvp[1] = 1, wvp[13] = -half;   // clip y from local x
  wvp[6] = 1.0f / 2e5f, wvp[14] = 0.0f;  // depth
  wvp[7] = -1, wvp[15] = height;  // w = distance below the camera
}

void BM_TerrainAgainstOpenGL(benchmark::State& state) {
  Scene& s = TheScene();
  if (!s.ok) {
    state.SkipWithError("no device");
    return;
  }
  const int viewRange = int(state.range(0));
  const bool rebuild = state.range(1) != 0;
  KX_TerrainGlobals.TileSize = kTile;
  KX_TerrainGlobals.TexCoordSets = 1;
  KX_Terrain* terrain = KX_AllocateTerrain(viewRange, 1, kCell, kHeightScale, 0);
  KX_LoadTerrain(terrain, 1, (s.folder / "h.pcx").c_str(), (s.folder / "m.wmp").c_str(), nullptr, 32);
  IDirect3DDevice8* d = KX_Globals.Device;
  // The camera at a tile corner: the window lies centred under it.
  const float x0 = 96.0f * kCell, z0 = 96.0f * kCell, step = float(kTile * kCell);
  int frame = 0;
  auto ours = [&] {
    if (rebuild) Look(s.camera, x0 + float(frame % 2) * step, z0, viewRange);
    ++frame;
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1, 0);
    KX_UpdateTerrain(terrain);
    KX_TransformTerrain(terrain);
    glFinish();
  };
  Look(s.camera, x0, z0, viewRange);
  // The first frame builds the programs; none may be built after it.
  ours();
  const uint64_t builds = kxp::d3dtest::GetCounters(d).programBuilds;
  benchpeer::Context context;
  if (!context.ok()) {
    state.SkipWithError("no second OpenGL context");
    KX_FreeTerrain(terrain);
    return;
  }
  context.Peer();
  {
    Peer peer(viewRange);
    float wvp[16];
    PeerMatrix(viewRange, wvp);
    const int row = int(x0) / kCell, column = int(z0) / kCell;
    peer.Build(row, column, viewRange);
    int peerFrame = 0;
    constexpr int kFramesARound = 8;  // even: a rebuilding round ends where it began
    context.Device();
    paired::RunPreparedRounds(
        state,
        "view range " + std::to_string(viewRange) + (rebuild ? ", a tile crossed every frame" : ", drawing only") +
            ", frames a second",
        paired::Direction::PeerOverOurs, [] {},
        [&] {
          for (int f = 0; f < kFramesARound; ++f) ours();
        },
        [] {}, [&] { context.Peer(); },
        [&] {
          for (int f = 0; f < kFramesARound; ++f) {
            if (rebuild) peer.Build(row + (peerFrame++ % 2) * kTile, column, viewRange);
            peer.Frame(wvp);
          }
        },
        [&] { context.Device(); });
    state.counters["tiles drawn"] = KX_TerrainGlobals.TilesDrawn;
    state.counters["peer tiles"] = double(peer.used);
    state.counters["present"] = KX_TerrainGlobals.TilesPresent;
    context.Peer();  // the peer's objects go with its own context
  }
  context.Device();
  KX_FreeTerrain(terrain);
  if (kxp::d3dtest::GetCounters(d).programBuilds != builds) state.SkipWithError("programs built after the first frame");
}
BENCHMARK(BM_TerrainAgainstOpenGL)
    ->ArgNames({"view range", "rebuild"})
    ->Args({20, 0})
    ->Args({20, 1})
    ->Args({64, 0})
    ->Args({64, 1})
    ->Iterations(kxbench::Rounds(15))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return paired::Main(argc, argv); }
