// How fast does the world frame draw a field of crates? 300 instances of a
// 12-triangle crate (converted for the transform-and-light path) stand on
// an indoor level seen from above; each frame is one TW_DrawWorld: clocks,
// the scene pass with its clear, lights and entity drawing (visibility, view
// range, level of detail, pipeline choice), the alpha pass and the frame's
// end. The peer draws the same crate's vertex and index data with plain
// OpenGL in a context of its own on the same window: one buffer pair, one
// glDrawElements per crate with its offset, the same clear. The two draw
// frames in alternating rounds, so a busy machine slows both alike; the
// ratio is the peer's time over ours (1.0 = no cost beyond the peer's own
// draws). Our frames a second at 800 x 600 are printed too.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include <windows.h>

#include <SDL.h>
#include <d3d8.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include "KX_Bounds.h"
#include "KX_Camera.h"
#include "KX_Entity.h"
#include "KX_Globals.h"
#include "KX_Init.h"
#include "KX_Light.h"
#include "KX_Material.h"
#include "KX_Memory.h"
#include "KX_Object.h"
#include "KX_RenderMethods.h"
#include "KX_TnL.h"
#include "KX_VertexBuffer.h"
#include "OM_ObjectManager.h"
#include "TW_Engine.h"
#include "TW_Level.h"
#include "TW_LevelInfo.h"
#include "engine_scene.h"
#include "gl_peer.h"
#include "paired_rounds.h"
#include "short_round.h"

namespace {

constexpr int kWidth = 800, kHeight = 600;
constexpr int kColumns = 20, kRows = 15;  // 300 crates
constexpr float kSpacing = 80.0f, kHalf = 20.0f, kHeightAbove = 900.0f;

// A box of side 2 x kHalf standing on the ground, its faces outward.
KX_Object* Crate() {
  const float h = kHalf;
  const float p[8][3] = {{-h, 0, -h}, {h, 0, -h}, {h, 0, h}, {-h, 0, h},
                         {-h, 2 * h, -h}, {h, 2 * h, -h}, {h, 2 * h, h}, {-h, 2 * h, h}};
  const int faces[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                            {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
  KX_Object* o = KX_AllocObject();
  o->NumSegments = 1;
  o->Segments = static_cast<KX_Segment*>(KX_malloc(sizeof(KX_Segment)));
  o->LastFrame = -1;
  KX_Segment& seg = o->Segments[0];
  KX_MatrixIdentity(seg.Matrix);
  seg.NumVertices = 8;
  seg.NumFaces = 12;
  seg.Vertices = static_cast<KX_Vertex*>(KX_malloc(sizeof(KX_Vertex) * 8));
  seg.Transformed = static_cast<KX_TransformedVertex*>(KX_malloc(sizeof(KX_TransformedVertex) * 8));
  seg.Faces = static_cast<KX_Face*>(KX_malloc(sizeof(KX_Face) * 12));
  for (int v = 0; v < 8; ++v) {
    std::memcpy(seg.Vertices[v].Position, p[v], sizeof p[v]);
    for (int k = 0; k < 3; ++k) seg.Vertices[v].Normal[k] = int16_t(p[v][k] - (k == 1 ? h : 0) > 0 ? 591 : -591);
    seg.Vertices[v].Transformed = &seg.Transformed[v];
  }
  for (int f = 0; f < 12; ++f) {
    KX_Face& face = seg.Faces[f];
    face.Material = 0;
    for (int c = 0; c < 3; ++c) {
      face.Corners[c] = &seg.Vertices[faces[f][c]];
      face.CornerIndex[c] = faces[f][c];
      face.Shade[c].Color = 0xFFFFFF;
    }
  }
  KX_ObjectCalcBoundingBox(o);
  return o;
}

struct Scene {
  bool ok = false;
  HWND window = nullptr;
  KX_Object* crate = nullptr;
  KX_Camera* camera = nullptr;

  Scene() {
    if (!benchpeer::OpenEngineScreen("KXWorldBench", kWidth, kHeight, 1000, &window)) return;
    benchscene::RegisterShowDiffuse();
    KX_AllocMaterials(16);
    benchscene::AddPlainMaterial("crate", 192, 144, 48);
    KX_Settings.MaxActiveLights = 8;
    KX_AllocLights(&KX_Globals.SceneLights, 8);
    KX_AllocLights(&EngineLights, 1);
    KX_Light& light = EngineLights.LightArray[0];
    light.Type = KX_LIGHT_SEGMENT;
    light.Position[0] = 4000, light.Position[1] = 4000, light.Position[2] = 4000;
    light.Strength = 1.0f / 1024.0f;
    light.On = 1;
    EngineLights.NumUsed = 1;

    std::memset(&LevelInfo, 0, sizeof LevelInfo);
    LevelInfo.Indoor = 1;
    LevelInfo.FogRed = 0x20, LevelInfo.FogGreen = 0x40, LevelInfo.FogBlue = 0x80;
    LevelInfo.FogColor = 0x204080FF;  // as the load packs them
    Terrain_Globals.DrawMode = 1;
    Terrain_Globals.Outdoors = 1;

    camera = KX_AllocCamera();
    KX_InitializeCamera(camera);
    KX_PositionCameraSource(camera, 0, kHeightAbove, 0);
    KX_PositionCameraTarget(camera, 0, 0, 0.001f);
    camera->FOV = float(M_PI / 2);
    camera->Aspect = float(kWidth) / float(kHeight);
    camera->Near = 1.0f;
    camera->Far = 10000.0f;
    KX_SetActiveCamera(camera);
    EngineCamera = camera;

    crate = Crate();
    KX_SetD3DPipeline(1);
    KX_ConvertObjectToTnL(crate);
    OM_Object* type = OM_AppendObject(&Terrain_Globals.Objects);
    std::strcpy(type->Name, "Crate");
    type->Flags = OM_HARDWARETNL;
    type->Flags2 = OM_VISIBLE_OUTDOORS | OM_VISIBLE_INDOORS;
    type->LODMeshes[0] = crate;
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kColumns; ++c) {
        const float p[3] = {(float(c) - (kColumns - 1) / 2.0f) * kSpacing, 0,
                            (float(r) - (kRows - 1) / 2.0f) * kSpacing};
        OM_AddInstance(type, p);
      }
    ok = crate->SegmentBuffers && crate->SegmentBuffers[0].BatchCount == 1;
  }

  ~Scene() {
    TW_FreeLevel();
    EngineCamera = nullptr;
    if (camera) KX_FreeCamera(camera);
    if (EngineLights.LightArray) KX_FreeLights(&EngineLights);
    benchscene::CloseEngineScreen(window);
  }
};

Scene& TheScene() {
  static Scene s;
  return s;
}

constexpr const char* kPeerVertex = R"(#version 130
uniform mat4 uViewProjection;
uniform vec3 uOffset;
uniform vec3 uLightDir;
uniform vec4 uMatDiffuse;
in vec3 aPosition;
in vec3 aNormal;
out vec4 vColour;
void main() {
  gl_Position = uViewProjection * vec4(aPosition + uOffset, 1.0);
  float ndl = max(dot(normalize(aNormal), -uLightDir), 0.0);
  vColour = vec4(clamp(uMatDiffuse.rgb * ndl, 0.0, 1.0), 1.0);
}
)";
constexpr const char* kPeerFragment = R"(#version 130
in vec4 vColour;
out vec4 oColour;
void main() { oColour = vColour; }
)";

// The same crates in plain OpenGL, in the context current when it is made.
struct Peer {
  benchscene::ChunkBuffers crate;
  GLuint program = 0;
  GLint offset = -1;
  benchpeer::Target target{kWidth, kHeight};
  std::vector<float> offsets;

  explicit Peer(const Scene& s) {
    program = benchpeer::LinkProgram(kPeerVertex, kPeerFragment, {{0, "aPosition"}, {1, "aNormal"}});
    crate.Upload(*s.crate->SegmentBuffers[0].Batches[0].First);
    target.Bind();
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glUseProgram(program);
    // Looking straight down from the camera's height with the same 90 degree
    // view: x across, z up the screen (column-major).
    const float f = 1.0f, aspect = float(kWidth) / float(kHeight), n = 1.0f, far = 10000.0f;
    const float a = (far + n) / (n - far), b = 2 * far * n / (n - far), h = kHeightAbove;
    const float vp[16] = {f / aspect, 0, 0, 0, 0, 0, a, -1, 0, f, 0, 0, 0, 0, -a * h + b, h};
    glUniformMatrix4fv(glGetUniformLocation(program, "uViewProjection"), 1, GL_FALSE, vp);
    glUniform3f(glGetUniformLocation(program, "uLightDir"), -0.577f, -0.577f, -0.577f);
    glUniform4f(glGetUniformLocation(program, "uMatDiffuse"), 192 / 255.0f, 144 / 255.0f, 48 / 255.0f, 1);
    offset = glGetUniformLocation(program, "uOffset");
    for (const OM_Entity* e = Terrain_Globals.Entities; e; e = e->Next) offsets.insert(offsets.end(), e->Pos, e->Pos + 3);
  }

  void Frame() const {
    glClearColor(0x20 / 255.0f, 0x40 / 255.0f, 0x80 / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (size_t i = 0; i + 2 < offsets.size(); i += 3) {
      glUniform3fv(offset, 1, &offsets[i]);
      glDrawElements(GL_TRIANGLES, crate.indices, GL_UNSIGNED_SHORT, nullptr);
    }
    glFinish();
  }

  ~Peer() {
    glBindVertexArray(0);
    crate.Delete();
    glDeleteProgram(program);
  }
};

void BM_WorldFrameAgainstOpenGL(benchmark::State& state) {
  Scene& s = TheScene();
  if (!s.ok) {
    state.SkipWithError("no device");
    return;
  }
  auto ours = [] {
    TW_DrawWorld(1.0f);
    glFinish();
  };
  ours();
  benchpeer::Context context;
  if (!context.ok()) {
    state.SkipWithError("no second OpenGL context");
    return;
  }
  context.Peer();
  {
    const Peer peer(s);
    peer.Frame();
    paired::Rounds& rounds = paired::RunRounds(
        state, "world frame, 300 crates at 800 x 600", paired::Direction::PeerOverOurs,
        [&] {
          context.Device();
          ours();
        },
        [&] {
          context.Peer();
          peer.Frame();
          context.Device();
        });
    const double seconds = rounds.OursWall().median;
    if (seconds > 0) state.counters["fps"] = 1.0 / seconds;
    context.Peer();  // the peer's objects go with its own context
  }
  context.Device();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WorldFrameAgainstOpenGL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(kxbench::Seconds(2.0));

}  // namespace

int main(int argc, char** argv) {
  benchpeer::UseOffscreenDrawing();
  const int result = paired::Main(argc, argv);
  for (const paired::Result& r : paired::Results())
    if (!r.rounds.Empty() && r.rounds.OursWall().median > 0)
      std::printf("TW_DrawWorld, 300 crates at 800 x 600: %.1f frames a second\n", 1.0 / r.rounds.OursWall().median);
  return result;
}
