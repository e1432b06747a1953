// How fast does the transform-and-light path draw a converted model? A
// 100-batch model (one material per batch, 800 triangles each) lit by one
// light goes through KX_RenderEntity with the pipeline on. The peer draws
// the same vertex and index data with plain OpenGL: a buffer pair and a
// vertex array per batch, one glDrawElements per batch and a shader lighting
// each vertex the same way, in an OpenGL context of its own on the same
// window. The two draw frames in alternating rounds, so a busy machine slows
// both alike; the ratio is the peer's time over ours, that is our triangles
// per second over the peer's (1.0 = no cost beyond the peer's own draws).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <windows.h>

#include <SDL.h>
#include <d3d8.h>
#include <kxp/d3d_test.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include "KX_D3D.h"
#include "KX_Device.h"
#include "KX_Entity.h"
#include "KX_Frame.h"
#include "KX_Globals.h"
#include "KX_Init.h"
#include "KX_Light.h"
#include "KX_Material.h"
#include "KX_Memory.h"
#include "KX_Object.h"
#include "KX_RenderMethods.h"
#include "KX_TnL.h"
#include "KX_VertexBuffer.h"
#include "engine_scene.h"
#include "gl_peer.h"
#include "paired_rounds.h"
#include "short_round.h"

namespace {

constexpr int kWidth = 320, kHeight = 240;
constexpr int kBatches = 100;
constexpr int kGrid = 20;  // quads per side of each batch's grid
constexpr int kTrianglesPerBatch = kGrid * kGrid * 2;
constexpr int kTriangles = kBatches * kTrianglesPerBatch;

struct Scene {
  bool ok = false;
  HWND window = nullptr;
  KX_Object* object = nullptr;
  KX_Entity* entity = nullptr;

  Scene() {
    if (!benchpeer::OpenEngineScreen("KXTnLBench", kWidth, kHeight, 1000, &window)) return;
    benchscene::RegisterShowDiffuse();
    KX_AllocMaterials(kBatches);
    for (int b = 0; b < kBatches; ++b) {
      char name[16];
      std::snprintf(name, sizeof name, "batch%d", b);
      benchscene::AddPlainMaterial(name, float(b * 2), 200, float(255 - b));
    }
    KX_Settings.MaxActiveLights = 8;
    KX_AllocLights(&KX_Globals.SceneLights, 1);
    KX_Light& light = KX_Globals.SceneLights.LightArray[0];
    light.Type = KX_LIGHT_SEGMENT;
    light.Position[0] = 100, light.Position[1] = -100, light.Position[2] = -500;
    light.Strength = 1.0f / 1024.0f;
    light.On = 1;
    KX_Globals.SceneLights.NumUsed = 1;

    IDirect3DDevice8* d = KX_Globals.Device;
    D3DMATRIX identity{}, projection{};
    identity._11 = identity._22 = identity._33 = identity._44 = 1;
    projection._11 = 2.0f / kWidth, projection._22 = 2.0f / kHeight;
    projection._33 = 1.0f / 1000, projection._43 = 0.5f, projection._44 = 1;
    d->SetTransform(D3DTS_VIEW, &identity);
    d->SetTransform(D3DTS_PROJECTION, &projection);
    d->SetRenderState(D3DRS_ZENABLE, FALSE);
    d->SetRenderState(D3DRS_AMBIENT, 0);

    BuildObject();
    KX_SetD3DPipeline(1);
    KX_ConvertObjectToTnL(object);
    entity = KX_CreateEntity(object, nullptr);
    KX_Segment& seg = object->Segments[0];
    seg.Flags |= KX_SEGMENT_VISIBLE;
    KX_MatrixIdentity(seg.WorldMatrix);
    ok = entity && object->SegmentBuffers && object->SegmentBuffers[0].BatchCount == kBatches;
  }

  // One segment: batch b is a grid of kGrid x kGrid quads in cell b of a
  // 10 x 10 layout over the screen, facing the viewer.
  void BuildObject() {
    constexpr int kSide = kGrid + 1;
    object = KX_AllocObject();
    object->NumSegments = 1;
    object->Segments = static_cast<KX_Segment*>(KX_malloc(sizeof(KX_Segment)));
    object->LastFrame = -1;
    KX_Segment& seg = object->Segments[0];
    KX_MatrixIdentity(seg.Matrix);
    seg.NumVertices = kBatches * kSide * kSide;
    seg.NumFaces = kTriangles;
    seg.Vertices = static_cast<KX_Vertex*>(KX_malloc(sizeof(KX_Vertex) * size_t(seg.NumVertices)));
    seg.Transformed =
        static_cast<KX_TransformedVertex*>(KX_malloc(sizeof(KX_TransformedVertex) * size_t(seg.NumVertices)));
    seg.Faces = static_cast<KX_Face*>(KX_malloc(sizeof(KX_Face) * size_t(seg.NumFaces)));
    const float cellW = float(kWidth) / 10, cellH = float(kHeight) / 10;
    int face = 0;
    for (int b = 0; b < kBatches; ++b) {
      const float x0 = -kWidth / 2.0f + float(b % 10) * cellW, y0 = kHeight / 2.0f - float(b / 10) * cellH;
      const int base = b * kSide * kSide;
      for (int j = 0; j < kSide; ++j)
        for (int i = 0; i < kSide; ++i) {
          KX_Vertex& v = seg.Vertices[base + j * kSide + i];
          v.Position[0] = x0 + float(i) * (cellW - 2) / kGrid;
          v.Position[1] = y0 - float(j) * (cellH - 2) / kGrid;
          v.Normal[0] = int16_t((i - kGrid / 2) * 20);
          v.Normal[2] = -1000;
          v.Transformed = &seg.Transformed[base + j * kSide + i];
        }
      for (int j = 0; j < kGrid; ++j)
        for (int i = 0; i < kGrid; ++i) {
          const int a = base + j * kSide + i;
          const int quad[2][3] = {{a, a + 1, a + kSide}, {a + 1, a + kSide + 1, a + kSide}};
          for (const auto& corners : quad) {
            KX_Face& f = seg.Faces[face++];
            f.Material = uint16_t(b);
            for (int c = 0; c < 3; ++c) {
              f.Corners[c] = &seg.Vertices[corners[c]];
              f.CornerIndex[c] = corners[c];
              f.Shade[c].Color = 0xFFFFFF;
            }
          }
        }
    }
  }

  ~Scene() {
    if (entity) KX_FreeEntity(entity);
    if (object) KX_FreeObject(object);
    benchscene::CloseEngineScreen(window);
  }
};

Scene& TheScene() {
  static Scene s;
  return s;
}

constexpr const char* kPeerVertex = R"(#version 130
uniform mat4 uWVP;
uniform mat3 uNormalMat;
uniform vec3 uLightDir;
uniform vec4 uLightDiffuse;
uniform vec4 uGlobalAmbient;
uniform vec4 uMatDiffuse;
uniform vec4 uMatAmbient;
in vec3 aPosition;
in vec3 aNormal;
out vec4 vColour;
void main() {
  vec4 p = vec4(aPosition, 1.0);
  gl_Position = uWVP * p;
  vec3 n = uNormalMat * aNormal;
  float ndl = max(dot(n, -uLightDir), 0.0);
  vColour = vec4(clamp(uMatAmbient.rgb * uGlobalAmbient.rgb + uMatDiffuse.rgb * ndl * uLightDiffuse.rgb, 0.0, 1.0),
                 clamp(uMatDiffuse.a, 0.0, 1.0));
}
)";
constexpr const char* kPeerFragment = R"(#version 130
in vec4 vColour;
out vec4 oColour;
void main() { oColour = clamp(vColour, 0.0, 1.0); }
)";

// The same batches in plain OpenGL, in the context current when it is made.
struct Peer {
  struct Batch {
    benchscene::ChunkBuffers buffers;
    float diffuse[4];
  };
  std::vector<Batch> batches;
  GLuint program = 0;
  benchpeer::Target target{kWidth, kHeight};
  GLint diffuse = -1;

  explicit Peer(const Scene& s) {
    program = benchpeer::LinkProgram(kPeerVertex, kPeerFragment, {{0, "aPosition"}, {1, "aNormal"}});
    const KX_D3DSegmentBuffer& record = s.object->SegmentBuffers[0];
    for (int b = 0; b < record.BatchCount; ++b) {
      const KX_TnLBuffer* t = record.Batches[b].First;
      const KX_Material& m = KX_Globals.MaterialTable[record.Batches[b].Material];
      Batch batch;
      for (int k = 0; k < 3; ++k) batch.diffuse[k] = m.Color[k] / 255.0f;
      batch.diffuse[3] = m.Alpha / 255.0f;
      batch.buffers.Upload(*t);
      batches.push_back(batch);
    }
    glBindVertexArray(0);
    target.Bind();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);  // every triangle faces the viewer: none is culled on either side
    glUseProgram(program);
    // Column-major; view and world are the identity, as on our side.
    const float wvp[16] = {2.0f / kWidth, 0, 0, 0, 0, 2.0f / kHeight, 0, 0, 0, 0, 2.0f / 1000, 0, 0, 0, 0, 1};
    const float identity3[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    glUniformMatrix4fv(glGetUniformLocation(program, "uWVP"), 1, GL_FALSE, wvp);
    glUniformMatrix3fv(glGetUniformLocation(program, "uNormalMat"), 1, GL_FALSE, identity3);
    // The direction from the light to the segment, as the engine sets it.
    const KX_Light& light = KX_Globals.SceneLights.LightArray[0];
    float direction[3] = {-light.Position[0], -light.Position[1], -light.Position[2]};
    const float length =
        std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2]);
    for (float& c : direction) c /= length;
    glUniform3fv(glGetUniformLocation(program, "uLightDir"), 1, direction);
    glUniform4f(glGetUniformLocation(program, "uLightDiffuse"), 1, 1, 1, 1);
    glUniform4f(glGetUniformLocation(program, "uGlobalAmbient"), 0, 0, 0, 0);
    glUniform4f(glGetUniformLocation(program, "uMatAmbient"), 1, 1, 1, 1);
    diffuse = glGetUniformLocation(program, "uMatDiffuse");
  }

  void Frame() const {
    glClear(GL_COLOR_BUFFER_BIT);
    for (const Batch& b : batches) {
      glUniform4fv(diffuse, 1, b.diffuse);
      glBindVertexArray(b.buffers.vao);
      glDrawElements(GL_TRIANGLES, b.buffers.indices, GL_UNSIGNED_SHORT, nullptr);
    }
    glFinish();
  }

  ~Peer() {
    glBindVertexArray(0);
    for (Batch& b : batches) b.buffers.Delete();
    glDeleteProgram(program);
  }
};

void BM_TnLEntityAgainstOpenGL(benchmark::State& state) {
  Scene& s = TheScene();
  if (!s.ok) {
    state.SkipWithError("no device");
    return;
  }
  IDirect3DDevice8* d = KX_Globals.Device;
  auto ours = [&] {
    d->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1, 0);
    KX_RenderEntity(s.entity);
    glFinish();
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
  {
    const Peer peer(s);
    peer.Frame();
    paired::RunRounds(
        state, "T&L entity, 100 batches of 800 triangles", paired::Direction::PeerOverOurs,
        [&] {
          context.Device();
          ours();
        },
        [&] {
          context.Peer();
          peer.Frame();
          context.Device();
        });
    state.SetItemsProcessed(state.iterations() * kTriangles);
    context.Peer();  // the peer's objects go with its own context
  }
  context.Device();
  if (kxp::d3dtest::GetCounters(d).programBuilds != builds) state.SkipWithError("programs built after the first frame");
}
BENCHMARK(BM_TnLEntityAgainstOpenGL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(kxbench::Seconds(2.0));

}  // namespace

int main(int argc, char** argv) {
  benchpeer::UseOffscreenDrawing();
  return paired::Main(argc, argv);
}
