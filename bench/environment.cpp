// What does the level environment cost a frame? Two questions on an
// 800 x 600 screen:
// - Bump water: the 47 x 47 grid (4,418 triangles) drawn by TW_DrawBumpWater
//   through its vertex shader, a V8U8 bump map shifting the lookup into a
//   512 x 512 reflection texture. The peer draws the same vertices in plain
//   OpenGL with a GLSL program that does what the shader's lines do, in an
//   OpenGL context of its own on the same window. The ratio is the peer's
//   time over ours, our frames per second over the peer's (at least 0.8).
// - Lens flares: the two back-buffer samples at the sun and the flare
//   sprites added to the same bump-water frame, against that frame without
//   them. The ratio is the plain frame's time over the flared one's (at
//   least 0.9: the flares add at most 10%).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include <windows.h>

#include <SDL.h>
#include <d3d8.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include "KX_Camera.h"
#include "KX_D3D.h"
#include "KX_Device.h"
#include "KX_Frame.h"
#include "KX_Globals.h"
#include "KX_Image.h"
#include "KX_Init.h"
#include "KX_Material.h"
#include "KX_Surface.h"
#include "KX_Texture.h"
#include "KX_TnL.h"
#include "KX_VertexShader.h"
#include "TW_Engine.h"
#include "TW_EnvironmentInternal.h"
#include "TW_LensFlare.h"
#include "TW_Level.h"
#include "TW_LevelInfo.h"
#include "gl_peer.h"
#include "paired_rounds.h"
#include "short_round.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 800, kHeight = 600;
constexpr int kBumpSide = 64;
constexpr int kTables = 64;

// An 8-bit picture through the engine's PCX writer: a grey ramp palette and
// the values the function gives.
template <class Value>
bool WritePicture(const char* name, int side, Value value) {
  KX_Surface* s = KX_AllocateSurface(side, side, 41);
  if (!s) return false;
  int32_t pitch = 0;
  auto* bits = static_cast<uint8_t*>(KX_LockSurface(s, &pitch));
  if (bits)
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) bits[y * pitch + x] = uint8_t(value(x, y));
  KX_UnlockSurface(s);
  uint8_t palette[768];
  for (int i = 0; i < 256; ++i) palette[3 * i] = palette[3 * i + 1] = palette[3 * i + 2] = uint8_t(i >> 2);
  const bool ok = bits && KX_SavePCX(name, s, palette) == 0;
  KX_FreeSurface(s);
  return ok;
}

int Ripple(int x, int y) {
  const float r = std::hypot(float(x) - kBumpSide / 2.0f, float(y) - kBumpSide / 2.0f);
  return int(127.5f + 127.5f * std::sin(r * 0.8f));
}

struct Scene {
  bool ok = false;
  HWND window = nullptr;
  KX_Camera* camera = nullptr;
  fs::path folder;

  Scene() {
    if (!benchpeer::OpenEngineScreen("KXEnvironmentBench", kWidth, kHeight, 1000, &window)) return;
    folder = fs::temp_directory_path() / "kx_environment_bench";
    fs::create_directories(folder);
    fs::current_path(folder);
    if (!WritePicture("bump.pcx", kBumpSide, Ripple) ||
        !WritePicture("flare.pcx", 32, [](int, int) { return 255; }))
      return;
    KX_AllocTextures(kTables);
    KX_AllocMaterials(kTables);
    camera = KX_AllocCamera();
    KX_InitializeCamera(camera);
    camera->Mode |= KX_CAMERA_TARGET;
    KX_PositionCameraSource(camera, 0, 300, 0);
    KX_PositionCameraTarget(camera, 0, 0, 800);
    camera->FOV = float(M_PI / 2);
    camera->Aspect = float(kWidth) / kHeight;
    camera->Near = 1, camera->Far = 20000;
    KX_SetActiveCamera(camera);

    TW_LevelInfoRecord& li = LevelInfo;
    li.WaterScale = 40, li.WaterHeight = 0, li.WaterAlpha = 255;
    li.WaterOffsetU = 0.3f, li.WaterOffsetV = 0.3f;
    Terrain_Globals.ReflectionTexture = KX_CreateRenderTexture(TW_REFLECTION_SLOT, 512, 512, "render");
    KX_SetD3DPipeline(1);
    TW_LoadBumpWater();
    TW_LensFlares& f = li.Flares;
    std::memset(&f, 0, sizeof f);
    std::strcpy(f.TextureNames[0], "flare.pcx");
    std::strcpy(f.TextureNames[1], "flare.pcx");
    f.Sizes[0] = 1, f.Sizes[1] = 2;
    f.LinePositions[0] = 1, f.LinePositions[1] = -0.5f;
    f.SunOffset[0] = 300, f.SunOffset[1] = 100, f.SunOffset[2] = 2000;
    f.On = 1;
    KX_CreateLensFlares(&f, "LENSFLARE");
    Terrain_Globals.FlareBrightness = 1;
    ok = Terrain_Globals.BumpWaterBuffer && Terrain_Globals.ReflectionTexture >= 0 &&
         KX_FindVertexShader(TW_BUMP_SHADER_NAME) && f.Entities[1];
  }

  // One frame: cleared, the bump water, and with flares the sun's two
  // samples and the sprites.
  void Frame(bool flares) {
    IDirect3DDevice8* d = KX_Globals.Device;
    KX_NewFrame();
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF203040, 1, 0);
    if (flares) TW_SampleSun();
    TW_DrawBumpWater();
    if (flares) TW_DrawLensFlares();
    KX_RenderFrame();
    glFinish();
  }

  ~Scene() {
    KX_FreeLensFlare(&LevelInfo.Flares);
    TW_FreeBumpWater();
    KX_FreeAllVertexShaders();
    KX_FreeUserTexture(TW_REFLECTION_SLOT);
    if (camera) KX_FreeCamera(camera);
    KX_DeleteAllMaterials();
    KX_DeleteAllTextures();
    KX_ShutDown();
    if (window) DestroyWindow(window);
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
};

Scene& TheScene() {
  static Scene s;
  return s;
}

// The shader's lines in GLSL: the clip position, the bump coordinates moved
// by the offsets, the reflection's coordinates from the squeezed camera-space
// rows clamped to 0..1, and the water alpha.
constexpr const char* kPeerVertex = R"(#version 130
uniform mat4 uWVP;
uniform mat4 uWV;
uniform vec2 uOffsets;
uniform float uAlpha;
in vec3 aPosition;
in vec2 aBump;
out vec2 vBump;
out vec2 vReflection;
out float vAlpha;
void main() {
  vec4 p = vec4(aPosition, 1.0);
  gl_Position = uWVP * p;
  vec3 c = (uWV * p).xyz;
  float rz = 1.0 / c.z;
  vReflection = clamp(vec2(0.8 * c.x * rz + 0.5, (1.0 - 1.2 * c.y) * rz + 0.5), 0.0, 1.0);
  vBump = aBump + uOffsets;
  vAlpha = uAlpha;
}
)";
constexpr const char* kPeerFragment = R"(#version 130
uniform sampler2D uBump;
uniform sampler2D uReflection;
in vec2 vBump;
in vec2 vReflection;
in float vAlpha;
out vec4 oColour;
void main() {
  vec2 shift = texture(uBump, vBump).xy;
  oColour = vec4(texture(uReflection, vReflection + shift).rgb, vAlpha);
}
)";

// The pixels of the current frame that are not the clear colour.
long CoveredPixels() {
  std::vector<uint32_t> pixels(size_t(kWidth) * kHeight);
  glReadPixels(0, 0, kWidth, kHeight, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
  long n = 0;
  for (uint32_t p : pixels) n += (p & 0xFFFFFF) != 0x203040;
  return n;
}

// The same grid, bump map and reflection in plain OpenGL, in the context
// current when it is made.
struct Peer {
  GLuint vao = 0, vbo = 0, program = 0, bump = 0, reflection = 0;
  benchpeer::Target target{kWidth, kHeight};

  Peer() {
    program = benchpeer::LinkProgram(kPeerVertex, kPeerFragment, {{0, "aPosition"}, {1, "aBump"}});
    std::vector<float> grid(size_t(TW_BUMP_GRID_VERTICES) * 5);
    TW_WriteBumpWaterGrid(grid.data());
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(grid.size() * sizeof(float)), grid.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, TW_BUMP_GRID_STRIDE, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, TW_BUMP_GRID_STRIDE, reinterpret_cast<const void*>(12));
    // Signed texel pairs of the ripple's slopes, and a reflection picture.
    std::vector<int8_t> dudv(size_t(kBumpSide) * kBumpSide * 2);
    for (int y = 0; y < kBumpSide; ++y)
      for (int x = 0; x < kBumpSide; ++x) {
        dudv[size_t(y * kBumpSide + x) * 2] = int8_t((Ripple((x + 1) % kBumpSide, y) - Ripple(x, y)) / 2);
        dudv[size_t(y * kBumpSide + x) * 2 + 1] = int8_t((Ripple(x, (y + 1) % kBumpSide) - Ripple(x, y)) / 2);
      }
    glGenTextures(1, &bump);
    glBindTexture(GL_TEXTURE_2D, bump);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RG8_SNORM, kBumpSide, kBumpSide, 0, GL_RG, GL_BYTE, dudv.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    std::vector<uint32_t> picture(512 * 512);
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
    glGenTextures(1, &reflection);
    glBindTexture(GL_TEXTURE_2D, reflection);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 512, 512, 0, GL_BGRA, GL_UNSIGNED_BYTE, picture.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    target.Bind();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "uBump"), 0);
    glUniform1i(glGetUniformLocation(program, "uReflection"), 1);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, bump);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, reflection);
  }

  // The matrices the engine's draw sends, per frame as it does.
  void Frame() const {
    const KX_GlobalsRecord& g = KX_Globals;
    const KX_Camera* c = g.ActiveCamera;
    float world[16] = {LevelInfo.WaterScale, 0, 0, 0, 0, 1, 0, 0, 0, 0, LevelInfo.WaterScale, 0,
                       c->Source[0], LevelInfo.WaterHeight, c->Source[2], 1};
    float view[16], wv[16], wvp[16];
    std::memcpy(view, g.CameraRotation, sizeof view);
    view[15] = 1;
    auto then = [](const float* a, const float* b, float* out) {
      for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) {
          float s = 0;
          for (int m = 0; m < 4; ++m) s += a[r * 4 + m] * b[m * 4 + k];
          out[r * 4 + k] = s;
        }
    };
    then(world, view, wv);
    then(wv, g.D3DProjection, wvp);
    glClearColor(0.125f, 0.1875f, 0.25f, 1);
    // The depth mask holds for clears too: open it for the clear only.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDepthMask(GL_FALSE);
    // Row vectors in rows are column vectors in columns: the same floats.
    glUniformMatrix4fv(glGetUniformLocation(program, "uWVP"), 1, GL_FALSE, wvp);
    glUniformMatrix4fv(glGetUniformLocation(program, "uWV"), 1, GL_FALSE, wv);
    glUniform2f(glGetUniformLocation(program, "uOffsets"), LevelInfo.WaterOffsetU, LevelInfo.WaterOffsetV);
    glUniform1f(glGetUniformLocation(program, "uAlpha"), LevelInfo.WaterAlpha / 255.0f);
    glBindVertexArray(vao);
    glDrawArrays(GL_TRIANGLES, 0, TW_BUMP_GRID_VERTICES);
    glFinish();
  }

  ~Peer() {
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(1, &vbo);
    glDeleteTextures(1, &bump);
    glDeleteTextures(1, &reflection);
    glDeleteProgram(program);
  }
};

void BM_BumpWater(benchmark::State& state) {
  Scene& s = TheScene();
  if (!s.ok) {
    state.SkipWithError("no device, shader or bump texture");
    return;
  }
  s.Frame(false);
  benchpeer::Context context;
  if (!context.ok()) {
    state.SkipWithError("no second OpenGL context");
    return;
  }
  context.Peer();
  {
    const Peer peer;
    peer.Frame();
    // Both must cover the same pixels, or one side does less work than the
    // other (a peer whose depth buffer was never cleared draws nothing).
    const long peerCovered = CoveredPixels();
    context.Device();
    s.Frame(false);
    const long ourCovered = CoveredPixels();
    context.Peer();
    if (peerCovered == 0 || std::labs(peerCovered - ourCovered) > ourCovered / 100) {
      char why[96];
      std::snprintf(why, sizeof why, "the water covers %ld pixels, the peer's %ld", ourCovered, peerCovered);
      state.SkipWithError(why);
      return;
    }
    paired::RunRounds(
        state, "bump water, 4,418 triangles (at least 0.8)", paired::Direction::PeerOverOurs,
        [&] {
          context.Device();
          s.Frame(false);
        },
        [&] {
          context.Peer();
          peer.Frame();
          context.Device();
        });
    state.SetItemsProcessed(state.iterations() * TW_BUMP_GRID_TRIANGLES);
    context.Peer();  // the peer's objects go with its own context
  }
  context.Device();
}
BENCHMARK(BM_BumpWater)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(kxbench::Seconds(2.0));

// The flared frame against the plain one, in turns.
void BM_LensFlareSamples(benchmark::State& state) {
  Scene& s = TheScene();
  if (!s.ok) {
    state.SkipWithError("no device, shader or bump texture");
    return;
  }
  s.Frame(true);
  paired::RunRounds(
      state, "lens flares on an 800 x 600 frame (at least 0.9)", paired::Direction::PeerOverOurs,
      [&] { s.Frame(true); }, [&] { s.Frame(false); });
}
BENCHMARK(BM_LensFlareSamples)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(kxbench::Seconds(2.0));

}  // namespace

int main(int argc, char** argv) {
  benchpeer::UseOffscreenDrawing();
  return paired::Main(argc, argv);
}
