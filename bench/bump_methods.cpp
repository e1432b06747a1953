// What does a second texture cost on the software path? 10,000 lit faces a
// frame go through KX_AddElement and KX_RenderFrame drawn by the modulate
// method (base times lighting times a second texture read from the face's
// extra coordinate set), in one pass and in its two-pass form, against the
// plain Gouraud-textured method on the same faces in alternating rounds. The
// ratios are faces per second over the plain method's. Two scenes: a mesh
// (a model's surface of squares on shared corners, no two faces on one
// pixel) and stacked faces (a grid of overlapping faces, each position three
// or four times over), where no two faces in a row may have their passes
// drawn together.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "KX_Frame.h"
#include "KX_Globals.h"
#include "KX_Material.h"
#include "KX_Memory.h"
#include "KX_MethodModulate.h"
#include "KX_RenderMethods.h"
#include "KX_Texture.h"
#include "paired_rounds.h"
#include "software_frame.h"
#include "short_round.h"

namespace {

constexpr int kFaces = 10000;
constexpr int kWidth = 320, kHeight = 240;
constexpr int32_t kGouraudTextured = 30;
constexpr int32_t kModulate = 110;

enum class Layout { Mesh, Stacked };

struct Scene : SoftwareFrameScene {
  // One layout's faces, kept aside while the other is in use.
  struct Geometry {
    std::vector<KX_Vertex> vertices;
    std::vector<KX_TransformedVertex> drawn;
    std::vector<KX_Face> faces;
    std::vector<float> secondSet;  // six floats per face
  };
  Geometry other;
  Layout inUse = Layout::Mesh;
  std::vector<float> secondSet;
  int32_t material = -1;

  Scene() : SoftwareFrameScene("KXBumpBench", kWidth, kHeight, kFaces) {
    if (!ok) return;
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
    BuildFaces(kFaces, uint16_t(material));
    SecondSet();
    Swap();
    BuildMesh(100, kFaces / 200, uint16_t(material));
    SecondSet();
  }

  // The second texture's coordinates: the face's own, exchanged.
  void SecondSet() {
    secondSet.resize(6 * faces.size());
    for (size_t f = 0; f < faces.size(); ++f)
      for (int i = 0; i < 3; ++i) {
        secondSet[6 * f + i] = faces[f].V[i];
        secondSet[6 * f + 3 + i] = faces[f].U[i];
      }
  }

  // Exchanges the faces in use with those kept aside; the records stay
  // where they are, so the faces' corner pointers hold.
  void Swap() {
    vertices.swap(other.vertices);
    drawn.swap(other.drawn);
    faces.swap(other.faces);
    secondSet.swap(other.secondSet);
  }

  void Use(Layout layout) {
    if (layout != inUse) Swap();
    inUse = layout;
  }

  static int32_t Texture(const char* name, int32_t stage, int step) {
    uint8_t* pixels = static_cast<uint8_t*>(KX_malloc(16 * 16 * 4));
    for (int i = 0; i < 16 * 16 * 4; ++i) pixels[i] = uint8_t(i * step);
    KX_SetTextureStage(stage);
    const int32_t index = KX_AddTexture32(name, pixels, 16, 16);
    KX_SetTextureStage(0);
    return index;
  }

  // One frame of the faces drawn by the method id, with the second texture's
  // coordinate set when it reads one.
  void Frame(int32_t id) {
    KX_Globals.MaterialTable[material].Method = id;
    StartFrame();
    const bool second = id == kModulate;
    KX_Globals.MethodUVSetCount = second ? 1 : 0;
    KX_Globals.MethodUVSets[0] = second ? secondSet.data() : nullptr;
    KX_AddElement(faces.data(), vertices.data(), nullptr, int32_t(faces.size()));
    KX_RenderFrame();
    KX_Globals.MethodUVSetCount = 0;
    KX_Globals.MethodUVSets[0] = nullptr;
    KX_Globals.Device->Present(nullptr, nullptr, nullptr, nullptr);
  }
};

Scene& TheScene() {
  static Scene s;
  return s;
}

// The method's frames against plain frames in alternating rounds of five
// frames each; each round waits for OpenGL to finish its frames. passes 1:
// the single-pass member; 2: the two-pass form. The ratio is faces per
// second over the plain method's. Scene 0: the mesh; 1: stacked faces.
void BM_Modulate(benchmark::State& state) {
  const Layout layout = state.range(1) == 0 ? Layout::Mesh : Layout::Stacked;
  Scene& s = TheScene();
  if (!s.ok) {
    state.SkipWithError("no device");
    return;
  }
  s.Use(layout);
  const int32_t passes = int32_t(state.range(0));
  KX_LightMethod[kModulate] = passes == 1 ? KX_LightFunc_GOURTEX_MODULATE : KX_LightFunc_GOURTEX_MODULATE2pass;
  KX_Globals.MethodTables.PassCount[kModulate] = passes;
  KX_Globals.MethodTables.PassFlag[kModulate] = 0;
  constexpr int kFramesARound = 5;
  const std::string label = std::string("modulate ") +
                            (passes == 1 ? "single pass (at least 0.8)" : "two passes (at least 0.4)") +
                            (layout == Layout::Mesh ? ", mesh" : ", stacked faces") +
                            ", faces per second over the plain method's";
  paired::RunRounds(
      state, label, paired::Direction::PeerOverOurs,
      [&] {
        for (int f = 0; f < kFramesARound; ++f) s.Frame(kModulate);
        glFinish();
      },
      [&] {
        for (int f = 0; f < kFramesARound; ++f) s.Frame(kGouraudTextured);
        glFinish();
      });
  state.SetItemsProcessed(state.iterations() * kFramesARound * kFaces);
}
BENCHMARK(BM_Modulate)->Args({1, 0})->Args({2, 0})->Args({1, 1})->Args({2, 1})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kxbench::Rounds(21));

}  // namespace

int main(int argc, char** argv) { return paired::Main(argc, argv); }
