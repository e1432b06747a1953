// How fast are indoor levels drawn and collided with? A row of 1,024 lit
// rooms from bspmake, seen from 200 views along it over a 256 x 256 window:
// (a) drawing, (b) drawing with 8 moving lights on the lightmaps. The peer
// is plain OpenGL in a context of its own drawing the same visible faces in
// the same order, one glDrawElements each, picture times lightmap, and for
// (b) sending the lightmaps our side changed with glTexSubImage2D; the ratio
// is our frames per second over the peer's (aim: at least 0.5, and no
// program built after the first frame). (c) collision: KXBSP_CollisionCheck
// for random moves against a brute force trace of the same moves over every
// brush of the level; the ratio is our moves per second over the brute
// force's (aim: at least 10). Each runs in alternating rounds
// (paired_rounds.h): ten views a side a round for drawing, every move for
// collision.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <string>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <vector>

#include <windows.h>

#include <d3d8.h>
#include <kxp/d3d_test.h>
#include <unistd.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include "BspLevels.h"
#include "KXBSP_Internal.h"
#include "KX_Camera.h"
#include "KX_Globals.h"
#include "KX_Init.h"
#include "KX_Material.h"
#include "KX_Math.h"
#include "KX_TnL.h"
#include "KX_Texture.h"
#include "KX_TransformInternal.h"
#include "gl_peer.h"
#include "paired_rounds.h"
#include "short_round.h"

namespace {

constexpr int kSize = 256;
constexpr int32_t kRooms = 1024;
constexpr int kViews = 200;
constexpr int kLights = 8;
constexpr int kMoves = 2000;
constexpr float kRoom = 256;
constexpr float kBox[6] = {-16, -16, -24, 16, 16, 24};

struct Scene {
  bool ok = false;
  HWND window = nullptr;
  KX_Camera* camera = nullptr;
  KXBSP_Level* level = nullptr;
  KXBSP_Entity* entity = nullptr;
  std::filesystem::path folder;

  Scene() {
    if (!benchpeer::OpenEngineScreen("KXBspBench", kSize, kSize, 1000, &window)) return;
    KX_AllocTextures(64);
    KX_AllocMaterials(64);
    folder = std::filesystem::temp_directory_path() / ("kx_bsp_render_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    KX_InitPath(nullptr);
    if (!bspmake::WriteHalls(folder, kRooms)) return;
    level = KXBSP_Load(bspmake::kHallsArchive);
    if (!level) return;
    entity = KXBSP_CreateEntity(level);
    IDirect3DDevice8* d = KX_Globals.Device;
    d->SetRenderState(D3DRS_ZENABLE, TRUE);
    KX_SetD3DPipeline(1);
    camera = KX_AllocCamera();
    KX_InitializeCamera(camera);
    camera->FOV = float(M_PI / 2);
    camera->Aspect = 1;
    camera->Near = 1;
    camera->Far = 1e5f;
    ok = true;
  }

  ~Scene() {
    KXBSP_FreeEntity(entity);
    KXBSP_Free(level);
    if (camera) KX_FreeCamera(camera);
    KXBSP_CloseEngine();
    KX_DeleteAllMaterials();
    KX_ShutDown();
    if (window) DestroyWindow(window);
    std::error_code ignored;
    std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
    std::filesystem::remove_all(folder, ignored);
  }
};

Scene& TheScene() {
  static Scene s;
  return s;
}

// View v: in room 4 + v % (rooms - 8), looking along the row, turned a little.
void Look(Scene& s, int v) {
  const int room = 4 + v % (kRooms - 8);
  const float x = float(room) * kRoom + 40 + float(v % 7) * 20, angle = float((v % 9) - 4) * 0.08f;
  // Engine axes: (x, up, level y).
  KX_PositionCameraSource(s.camera, x, 64, 128);
  KX_PositionCameraTarget(s.camera, x + 100 * std::cos(angle), 64, 128 + 100 * std::sin(angle));
  KX_SetActiveCamera(s.camera);
}

void MoveLights(int frame, float x) {
  KXBSP_GlobalsRecord& b = KXBSP_Globals;
  b.NumLights = kLights;
  for (int i = 0; i < kLights; ++i) {
    KXBSP_Light& l = b.Lights[i];
    const float a = float(frame) * 0.05f + float(i) * 0.8f;
    l.Position[0] = x + float(i) * 96 + 60 * std::cos(a);
    l.Position[1] = 64;
    l.Position[2] = 128 + 80 * std::sin(a);
    l.Radius = 200;
    l.Red = 255;
    l.Green = 128 + 16 * i;
    l.Blue = 64;
    l.Enabled = 1;
    l.Intensity = 4;
  }
}

constexpr const char* kPeerVertex = R"(#version 130
uniform mat4 uWVP;
in vec3 aPosition;
in vec2 aUV;
in vec2 aLightmapUV;
out vec2 vUV;
out vec2 vLightmapUV;
void main() {
  gl_Position = uWVP * vec4(aPosition, 1.0);
  vUV = aUV;
  vLightmapUV = aLightmapUV;
}
)";
constexpr const char* kPeerFragment = R"(#version 130
uniform sampler2D uPicture;
uniform sampler2D uLightmap;
in vec2 vUV;
in vec2 vLightmapUV;
out vec4 oColour;
void main() { oColour = texture(uPicture, vUV) * texture(uLightmap, vLightmapUV); }
)";

// Every polygon and mesh face of the level in one buffer pair, the
// pictures and the lightmaps as OpenGL textures.
struct Peer {
  struct Vertex {
    float p[3], uv[2], lightmapUV[2];
  };
  struct Range {
    GLsizei first = 0, count = 0;
  };
  GLuint program = 0, vao = 0, vbo = 0, ibo = 0;
  std::vector<Range> faces;
  std::vector<GLuint> pictures, lightmaps;
  benchpeer::Target target{kSize, kSize};

  explicit Peer(const KXBSP_Level& level) {
    program = benchpeer::LinkProgram(kPeerVertex, kPeerFragment, {{0, "aPosition"}, {1, "aUV"}, {2, "aLightmapUV"}});
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
    faces.resize(level.NumFaces);
    for (uint32_t f = 0; f < level.NumFaces; ++f) {
      const KXBSP_Face& face = level.Faces[f];
      if (face.Type != KXBSP_FACE_POLYGON && face.Type != KXBSP_FACE_MESH) continue;
      faces[f].first = GLsizei(indices.size());
      for (int32_t j = 0; j < face.NumMeshVertices; ++j) {
        const KXBSP_Vertex& v = level.Vertices[face.FirstVertex + level.MeshVertices[face.FirstMeshVertex + j]];
        vertices.push_back({{v.Position[0], v.Position[2], v.Position[1]},
                            {v.TexCoord[0], v.TexCoord[1]},
                            {v.LightmapCoord[0], v.LightmapCoord[1]}});
        indices.push_back(uint32_t(vertices.size() - 1));
      }
      faces[f].count = GLsizei(indices.size()) - faces[f].first;
    }
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(Vertex)), vertices.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 4), indices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<const void*>(12));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<const void*>(20));

    for (const bspmake::Picture& p : bspmake::HallsPictures()) pictures.push_back(Texture(p.width, p.height, p.argb.data()));
    for (uint32_t i = 0; i < level.NumLightmaps; ++i)
      lightmaps.push_back(Texture(KXBSP_LIGHTMAP_SIZE, KXBSP_LIGHTMAP_SIZE, level.Lightmaps[i].Unlit));
    target.Bind();
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "uPicture"), 0);
    glUniform1i(glGetUniformLocation(program, "uLightmap"), 1);
  }

  // Texels of bytes blue, green, red, alpha (the engine's order).
  static GLuint Texture(int width, int height, const void* texels) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels);
    return t;
  }

  // The given lightmaps, as our side left them.
  void SendLightmaps(const KXBSP_Level& level, const std::vector<uint32_t>& which) {
    for (uint32_t i : which) {
      glBindTexture(GL_TEXTURE_2D, lightmaps[i]);
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, KXBSP_LIGHTMAP_SIZE, KXBSP_LIGHTMAP_SIZE, GL_BGRA, GL_UNSIGNED_BYTE,
                      level.Lightmaps[i].Working);
    }
  }

  void Frame(const KXBSP_Level& level, const std::vector<int32_t>& visible, const float* wvp) const {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glUniformMatrix4fv(glGetUniformLocation(program, "uWVP"), 1, GL_FALSE, wvp);
    glBindVertexArray(vao);
    for (int32_t f : visible) {
      const KXBSP_Face& face = level.Faces[f];
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, pictures[size_t(face.Texture) % pictures.size()]);
      glActiveTexture(GL_TEXTURE1);
      glBindTexture(GL_TEXTURE_2D, lightmaps[size_t(std::max(face.Lightmap, 0))]);
      glDrawElements(GL_TRIANGLES, faces[size_t(f)].count, GL_UNSIGNED_INT,
                     reinterpret_cast<const void*>(size_t(faces[size_t(f)].first) * 4));
    }
    glActiveTexture(GL_TEXTURE0);
    glFinish();
  }

  ~Peer() {
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(1, &vbo);
    glDeleteBuffers(1, &ibo);
    glDeleteTextures(GLsizei(pictures.size()), pictures.data());
    glDeleteTextures(GLsizei(lightmaps.size()), lightmaps.data());
    glDeleteProgram(program);
  }
};

// The lightmaps our side wrote this frame: lit ones, and ones it restored.
// shown holds each lightmap's shows-light flag after the frame before.
void ChangedLightmaps(const KXBSP_Level& level, std::vector<uint8_t>& shown, std::vector<uint32_t>& out) {
  out.clear();
  shown.resize(level.NumLightmaps, 0);
  for (uint32_t i = 0; i < level.NumLightmaps; ++i) {
    const KXBSP_Lightmap& l = level.Lightmaps[i];
    if (l.Touched || (shown[i] && !l.ShowsLight)) out.push_back(i);
    shown[i] = l.ShowsLight ? 1 : 0;
  }
}

// The device's view and projection as one matrix (row vectors: the array
// read column-major by OpenGL is the same transform).
void ViewProjection(float* out) {
  const KX_GlobalsRecord& g = KX_Globals;
  KX_Matrix view;
  std::copy(g.CameraRotation, g.CameraRotation + 16, view);
  view[15] = 1.0f;
  KX_MatrixThen(view, g.D3DProjection, out);
}

void BM_BspDrawAgainstOpenGL(benchmark::State& state) {
  Scene& s = TheScene();
  if (!s.ok) {
    state.SkipWithError("no device or level");
    return;
  }
  const bool lights = state.range(0) != 0;
  IDirect3DDevice8* d = KX_Globals.Device;
  KXBSP_Globals.NumLights = 0;
  int frame = 0;
  std::vector<int32_t> visible;
  auto ours = [&] {
    Look(s, frame);
    if (lights) MoveLights(frame, s.camera->Source[0]);
    ++frame;
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1, 0);
    KXBSP_RenderEntity(s.entity);
    glFinish();
    visible.assign(KXBSP_Globals.VisibleFaces, KXBSP_Globals.VisibleFaces + KXBSP_Globals.VisibleCount);
  };
  // The first frame builds the programs; none may be built after it.
  ours();
  const uint64_t builds = kxp::d3dtest::GetCounters(d).programBuilds;
  benchpeer::Context context;
  if (!context.ok()) {
    state.SkipWithError("no second OpenGL context");
    return;
  }
  context.Peer();
  double drawn = 0, frames = 0;
  {
    Peer peer(*s.level);
    context.Device();
    // The peer draws the views our side drew last round, in the same order.
    constexpr int kViewsARound = 10;
    std::vector<std::vector<int32_t>> views(kViewsARound);
    std::vector<std::array<float, 16>> matrices(kViewsARound);
    std::vector<std::vector<uint32_t>> changed(kViewsARound);
    std::vector<uint8_t> shown;
    paired::RunPreparedRounds(
        state, std::string(lights ? "8 moving lights" : "no lights") + ", frames a second",
        paired::Direction::PeerOverOurs, [] {},
        [&] {
          for (int v = 0; v < kViewsARound; ++v) {
            ours();
            views[size_t(v)].swap(visible);
            ViewProjection(matrices[size_t(v)].data());
            if (lights) ChangedLightmaps(*s.level, shown, changed[size_t(v)]);
          }
        },
        [&] {
          for (const auto& v : views) drawn += double(v.size());
          frames += kViewsARound;
        },
        [&] { context.Peer(); },
        [&] {
          for (int v = 0; v < kViewsARound; ++v) {
            if (lights) peer.SendLightmaps(*s.level, changed[size_t(v)]);
            peer.Frame(*s.level, views[size_t(v)], matrices[size_t(v)].data());
          }
        },
        [&] { context.Device(); });
    state.counters["faces a frame"] = frames > 0 ? drawn / frames : 0;
    context.Peer();  // the peer's objects go with its own context
  }
  context.Device();
  KXBSP_Globals.NumLights = 0;
  if (kxp::d3dtest::GetCounters(d).programBuilds != builds) state.SkipWithError("programs built after the first frame");
}
BENCHMARK(BM_BspDrawAgainstOpenGL)
    ->ArgName("lights")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(kxbench::Rounds(kViews / 10))
    ->Unit(benchmark::kMillisecond);

// --- Collision ---

using Vec = std::array<float, 3>;

// The brute force: the sphere's straight trace against every brush side of
// the level, the first entry kept.
float BruteForceTrace(const KXBSP_Level& level, const Vec& a, const Vec& b, float radius) {
  float best = 1.0f;
  for (uint32_t i = 0; i < level.NumBrushes; ++i) {
    const KXBSP_Brush& brush = level.Brushes[i];
    float enter = -1.0f, leave = 1.0f;
    bool missed = false;
    for (int32_t j = 0; j < brush.NumSides && !missed; ++j) {
      const KXBSP_Plane& p = level.Planes[level.BrushSides[brush.FirstSide + j].Plane];
      const float d1 = p.Normal[0] * a[0] + p.Normal[1] * a[1] + p.Normal[2] * a[2] - p.Distance - radius;
      const float d2 = p.Normal[0] * b[0] + p.Normal[1] * b[1] + p.Normal[2] * b[2] - p.Distance - radius;
      if (d1 >= 0 && d2 >= 0) missed = true;
      else if (d1 >= 0 && d2 < 0) enter = std::max(enter, d1 / (d1 - d2));
      else if (d1 < 0 && d2 >= 0) leave = std::min(leave, d1 / (d1 - d2));
    }
    if (!missed && enter < leave && enter >= 0) best = std::min(best, enter);
  }
  return best;
}

struct Move {
  Vec start, end;  // engine axes
};

std::vector<Move> RandomMoves() {
  std::mt19937 random(1234);
  std::uniform_real_distribution<float> along(300, float(kRooms - 1) * kRoom), across(40, 216), up(30, 100),
      step(-40, 40);
  std::vector<Move> moves;
  for (int i = 0; i < kMoves; ++i) {
    const Vec a{along(random), up(random), across(random)};
    moves.push_back({a, {a[0] + step(random), a[1] + step(random) - 10, a[2] + step(random)}});
  }
  return moves;
}

void BM_BspCollision(benchmark::State& state) {
  Scene& s = TheScene();
  if (!s.ok) {
    state.SkipWithError("no device or level");
    return;
  }
  const std::vector<Move> moves = RandomMoves();
  const float radius = (kBox[3] - kBox[0]) / 2;
  paired::RunRounds(
      state, std::to_string(kMoves) + " moves in " + std::to_string(kRooms) + " rooms, moves a second",
      paired::Direction::PeerOverOurs,
      [&] {
        for (const Move& m : moves) {
          Vec end = m.end;
          benchmark::DoNotOptimize(KXBSP_CollisionCheck(s.entity, m.start.data(), end.data(), kBox, 24));
        }
      },
      [&] {
        for (const Move& m : moves) {
          const Vec a{m.start[0], m.start[2], m.start[1]}, b{m.end[0], m.end[2], m.end[1]};
          benchmark::DoNotOptimize(BruteForceTrace(*s.level, a, b, radius));
        }
      });
}
BENCHMARK(BM_BspCollision)->Iterations(kxbench::Rounds(15))->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return paired::Main(argc, argv); }
