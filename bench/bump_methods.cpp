// What does a second texture cost on the software path? 10,000 lit faces a
// frame go through KX_AddElement and KX_RenderFrame drawn by the modulate
// method (base times lighting times a second texture read from the face's
// extra coordinate set), in one pass and in its two-pass form, against the
// plain Gouraud-textured method on the same faces in the same run. The
// ratios are faces per second over the plain method's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <windows.h>

#include <d3d8.h>

#include "KX_Camera.h"
#include "KX_Clip.h"
#include "KX_D3D.h"
#include "KX_Device.h"
#include "KX_Frame.h"
#include "KX_Globals.h"
#include "KX_Init.h"
#include "KX_Light.h"
#include "KX_Material.h"
#include "KX_Memory.h"
#include "KX_MethodModulate.h"
#include "KX_Object.h"
#include "KX_RenderMethods.h"
#include "KX_Texture.h"
#include "ratio_reporter.h"

namespace {

constexpr int kFaces = 10000;
constexpr int kWidth = 320, kHeight = 240;
constexpr int32_t kGouraudTextured = 30;
constexpr int32_t kModulate = 110;
constexpr float kFar = 1000;

struct Scene {
  bool ok = false;
  HWND window = nullptr;
  KX_Camera* camera = nullptr;
  std::vector<KX_Vertex> vertices;
  std::vector<KX_TransformedVertex> drawn;
  std::vector<KX_Face> faces;
  std::vector<float> secondSet;  // six floats per face
  KX_Light light{};
  int32_t material = -1;

  Scene() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "KXBumpBench";
    RegisterClassA(&wc);
    window = CreateWindowExA(0, "KXBumpBench", "method bench", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight,
                             nullptr, nullptr, nullptr, nullptr);
    KX_Settings.Windowed = 1;
    KX_SetWindow(window, 0);
    KX_Initialize(kFaces);
    if (KX_DetectD3D() != 6) return;
    KX_InitializeD3D();
    if (KX_SetMode(kWidth, kHeight, 60) != 1) return;
    KX_Viewport& vp = KX_Globals.Viewport;
    vp.Width = kWidth, vp.Height = kHeight;
    vp.CentreX = vp.HalfWidth = kWidth / 2.0f;
    vp.CentreY = vp.HalfHeight = kHeight / 2.0f;
    camera = KX_AllocCamera();
    KX_InitializeCamera(camera);
    camera->Near = 1, camera->Far = kFar;
    KX_Globals.ActiveCamera = camera;
    KX_Globals.Device->SetRenderState(D3DRS_ZENABLE, FALSE);

    KX_AllocTextures(4);
    KX_SetTextureFormat(16);
    KX_Material m{};
    std::strcpy(m.Name, "lit");
    m.Texture = Texture("base", 0, 7);
    m.StageTextures[0] = Texture("second", 1, 13);
    m.Color[0] = m.Color[1] = m.Color[2] = 200;
    m.Alpha = 255;
    KX_AllocMaterials(4);
    material = KX_AddMaterial(&m);

    light.Type = KX_LIGHT_POINT;
    light.On = 1;
    light.LightColor[0] = light.LightColor[1] = light.LightColor[2] = 1;
    light.Falloff = 500;
    light.Step = 0.002f;
    light.ViewPosition[2] = 50;

    BuildFaces();
    ok = true;
  }

  static int32_t Texture(const char* name, int32_t stage, int step) {
    uint8_t* pixels = static_cast<uint8_t*>(KX_malloc(16 * 16 * 4));
    for (int i = 0; i < 16 * 16 * 4; ++i) pixels[i] = uint8_t(i * step);
    KX_SetTextureStage(stage);
    const int32_t index = KX_AddTexture32(name, pixels, 16, 16);
    KX_SetTextureStage(0);
    return index;
  }

  // A grid of small faces at depth 100 facing the viewer.
  void BuildFaces() {
    vertices.resize(3 * kFaces);
    drawn.resize(3 * kFaces);
    faces.resize(kFaces);
    secondSet.resize(6 * kFaces);
    for (int f = 0; f < kFaces; ++f) {
      const float z = 100;
      const float x = -90 + float(f % 60) * 3, y = 70 - float(f / 60 % 50) * 3;
      const float corner[3][3] = {{x, y, z}, {x + 8, y, z}, {x, y - 8, z}};
      const float uv[3][2] = {{0, 0}, {1, 0}, {0, 1}};
      KX_Face& face = faces[f];
      face.Material = uint16_t(material);
      for (int i = 0; i < 3; ++i) {
        KX_TransformedVertex& v = drawn[3 * f + i];
        v.ViewX = corner[i][0], v.ViewY = corner[i][1], v.ViewZ = corner[i][2];
        KX_ComputeVertexOutcode(&v, &kFar);
        v.Rhw = v.InvZ;
        v.ScreenX = kWidth / 2.0f + kWidth / 2.0f * v.ViewX * v.InvZ;
        v.ScreenY = kHeight / 2.0f - kHeight / 2.0f * v.ViewY * v.InvZ;
        vertices[3 * f + i].Normal[2] = -1024;
        vertices[3 * f + i].Transformed = &v;
        face.Corners[i] = &vertices[3 * f + i];
        face.CornerIndex[i] = 3 * f + i;
        face.U[i] = uv[i][0], face.V[i] = uv[i][1];
        secondSet[6 * f + i] = uv[i][1];
        secondSet[6 * f + 3 + i] = uv[i][0];
      }
    }
  }

  // One frame of the faces drawn by the method id, with the second texture's
  // coordinate set when it reads one.
  void Frame(int32_t id) {
    KX_Globals.MaterialTable[material].Method = id;
    for (KX_TransformedVertex& v : drawn) v.LitMaterial = 0xFBFF;
    KX_NewFrame();
    KX_Globals.SceneLights = {1, 1, &light};
    const bool second = id == kModulate;
    KX_Globals.MethodUVSetCount = second ? 1 : 0;
    KX_Globals.MethodUVSets[0] = second ? secondSet.data() : nullptr;
    KX_AddElement(faces.data(), vertices.data(), nullptr, kFaces);
    KX_RenderFrame();
    KX_Globals.MethodUVSetCount = 0;
    KX_Globals.MethodUVSets[0] = nullptr;
    KX_Globals.Device->Present(nullptr, nullptr, nullptr, nullptr);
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

double Seconds(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// Each frame of the method is followed by a plain frame outside the timing;
// the ratio comes from these interleaved pairs, so a busy machine slows both
// alike. passes 1: the single-pass member; 2: the two-pass form.
void BM_Modulate(benchmark::State& state) {
  Scene& s = TheScene();
  if (!s.ok) {
    state.SkipWithError("no device");
    return;
  }
  const int32_t passes = int32_t(state.range(0));
  KX_LightMethod[kModulate] = passes == 1 ? KX_LightFunc_GOURTEX_MODULATE : KX_LightFunc_GOURTEX_MODULATE2pass;
  KX_Globals.MethodTables.PassCount[kModulate] = passes;
  KX_Globals.MethodTables.PassFlag[kModulate] = 0;
  double ours = 0, plain = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    s.Frame(kModulate);
    const auto middle = std::chrono::steady_clock::now();
    state.PauseTiming();
    s.Frame(kGouraudTextured);
    plain += Seconds(middle, std::chrono::steady_clock::now());
    state.ResumeTiming();
    ours += Seconds(start, middle);
  }
  state.SetItemsProcessed(state.iterations() * kFaces);
  if (ours > 0) state.counters["ratio"] = plain / ours;  // faces per second over the plain method's
}
BENCHMARK(BM_Modulate)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_Plain(benchmark::State& state) {
  Scene& s = TheScene();
  if (!s.ok) {
    state.SkipWithError("no device");
    return;
  }
  for (auto _ : state) s.Frame(kGouraudTextured);
  state.SetItemsProcessed(state.iterations() * kFaces);
}
BENCHMARK(BM_Plain)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // A run's name carries its options after the argument.
  const auto rate = [&](const std::string& run) {
    for (const auto& [name, value] : reporter.rates)
      if (name == run || name.rfind(run + "/", 0) == 0) return value;
    return 0.0;
  };
  const double plain = rate("BM_Plain");
  const struct {
    const char* name;
    const char* run;
    double floor;
  } forms[] = {{"single pass", "BM_Modulate/1", 0.8}, {"two passes", "BM_Modulate/2", 0.4}};
  std::printf("(the ratio column compares frames interleaved with plain ones; the lines below, separate runs)\n");
  for (const auto& f : forms) {
    const double ours = rate(f.run);
    if (plain > 0 && ours > 0)
      std::printf("modulate %s / plain (faces per second): %.2f (at least %.1f)\n", f.name, ours / plain, f.floor);
  }
  benchmark::Shutdown();
  return 0;
}
