// Question: what does the engine's software transform of an entity cost per
// vertex? KX_TransformEntity over a three-level segment hierarchy of 100,000
// vertices (matrices through the hierarchy, box tests, every vertex through
// the dispatched maths procedures) against the fair peer: a plain loop doing
// the same work on the same vertices - one matrix product per segment, then
// per vertex the product, the divide, the float-compare outcodes and the
// clamped screen position. The printed ratio is ours / peer in vertices per
// second (1.0 means the dispatch and the engine's bookkeeping cost nothing),
// from alternating rounds of ten transforms a side (paired_rounds.h).
#include <benchmark/benchmark.h>

#include "paired_rounds.h"

#include <algorithm>
#include <vector>

#include "KX_Bounds.h"
#include "KX_Camera.h"
#include "KX_Entity.h"
#include "KX_Globals.h"
#include "KX_Math.h"
#include "KX_Memory.h"
#include "KX_Object.h"
#include "KX_Transform.h"
#include "short_round.h"

namespace {

constexpr int kSegments = 3;
constexpr int kVerticesPerSegment = 33334;  // 100,002 in all

// One entity of a chain root -> child -> grandchild, each segment a cloud of
// points in front of the camera, partly outside the view.
struct Scene {
  KX_Object* object = nullptr;
  KX_Entity* entity = nullptr;
  KX_Camera* camera = nullptr;

  Scene() {
    KX_InitializeMath();
    KX_MatrixIdentity(KX_Globals.SceneMatrix);
    KX_Viewport& vp = KX_Globals.Viewport;
    vp = {640, 480, 320, 240, 0, 0, 639, 479, 320, 240, 0};
    KX_Globals.LODLevel = 1.0f;

    object = KX_AllocObject();
    object->NumSegments = kSegments;
    object->LastFrame = -1;
    object->Segments = static_cast<KX_Segment*>(KX_malloc(sizeof(KX_Segment) * kSegments));
    uint32_t seed = 12345;
    auto next = [&seed]() {
      seed = seed * 1664525u + 1013904223u;
      return float(seed >> 8) / float(1 << 24);  // 0 .. 1
    };
    for (int s = 0; s < kSegments; ++s) {
      KX_Segment& seg = object->Segments[s];
      seg.Number = s;
      KX_MatrixIdentity(seg.Matrix);
      seg.NumVertices = kVerticesPerSegment;
      seg.Vertices = static_cast<KX_Vertex*>(KX_malloc(sizeof(KX_Vertex) * kVerticesPerSegment));
      seg.Transformed =
          static_cast<KX_TransformedVertex*>(KX_malloc(sizeof(KX_TransformedVertex) * kVerticesPerSegment));
      for (int v = 0; v < kVerticesPerSegment; ++v) {
        KX_Vertex& vertex = seg.Vertices[v];
        vertex.Position[0] = next() * 300 - 150;
        vertex.Position[1] = next() * 300 - 150;
        vertex.Position[2] = next() * 300 - 150;
        vertex.Transformed = &seg.Transformed[v];
      }
      if (s > 0) seg.Flags |= KX_SEGMENT_CHILD;
      if (s + 1 < kSegments) seg.Child = &object->Segments[s + 1];
      seg.Matrix[12] = float(10 * s);
      seg.Pivot[1] = 5;
    }
    KX_ObjectCalcBoundingBox(object);
    entity = KX_CreateEntity(object, "bench");
    KX_RotateSegmentAbs(entity, 1, 10, 20, 30);
    KX_RotateSegmentAbs(entity, 2, -5, 15, 0);
    KX_PositionEntity(entity, 0, 0, 50);

    camera = KX_AllocCamera();
    KX_InitializeCamera(camera);
    camera->Mode = KX_CAMERA_TARGET;
    KX_PositionCameraSource(camera, 40, 60, -300);
    KX_PositionCameraTarget(camera, 0, 0, 0);
    camera->Near = 1;
    camera->Far = 1000;
    KX_SetActiveCamera(camera);
    KX_TransformEntity(entity);  // matrices built once, as for a static entity
  }
  ~Scene() {
    KX_Globals.ActiveCamera = nullptr;
    KX_FreeCamera(camera);
    KX_FreeEntity(entity);
    KX_FreeObject(object);
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

// One transform of every vertex by the peer.
void PeerTransform(Scene& s) {
  const KX_Viewport& vp = KX_Globals.Viewport;
  const float nearZ = s.camera->Near, farZ = s.camera->Far;
  int outside = 0;
  for (int i = 0; i < kSegments; ++i) {
    KX_Segment& seg = s.object->Segments[i];
    float full[16];
    KXVIRT_MatrixMultiply(KX_Globals.ViewMatrix, seg.WorldMatrix, full);  // world, then view
    const float* m = full;
    for (int v = 0; v < seg.NumVertices; ++v) {
      const float* p = seg.Vertices[v].Position;
      KX_TransformedVertex& o = seg.Transformed[v];
      const float x = p[0] * m[0] + p[1] * m[4] + p[2] * m[8] + m[12];
      const float y = p[0] * m[1] + p[1] * m[5] + p[2] * m[9] + m[13];
      const float z = p[0] * m[2] + p[1] * m[6] + p[2] * m[10] + m[14];
      o.ViewX = x;
      o.ViewY = y;
      o.ViewZ = z;
      o.LitMaterial = 0xFBFF;
      if (z < nearZ) {
        o.Outcode = 32;
        ++outside;
        continue;
      }
      const float iz = 1.0f / z;
      uint16_t code = 0;
      if (z > farZ) code |= 1;
      if (y < -z) code |= 2;
      if (y > z) code |= 4;
      if (x < -z) code |= 8;
      if (x > z) code |= 16;
      o.Outcode = code;
      o.InvZ = o.Rhw = iz;
      if (code) {
        ++outside;
        continue;
      }
      o.ScreenX = std::clamp(vp.HalfWidth * iz * x + vp.CentreX, float(vp.X1), float(vp.X2));
      o.ScreenY = std::clamp(vp.CentreY - y * iz * vp.HalfHeight, float(vp.Y1), float(vp.Y2));
    }
  }
  benchmark::DoNotOptimize(outside);
  benchmark::ClobberMemory();
}

void BM_Transform(benchmark::State& state) {
  Scene& s = TheScene();
  constexpr int kTransformsARound = 10;
  paired::RunRounds(
      state, "100,002 vertices, vertices a second", paired::Direction::PeerOverOurs,
      [&] {
        for (int k = 0; k < kTransformsARound; ++k) {
          KX_TransformEntity(s.entity);
          benchmark::ClobberMemory();
        }
      },
      [&] {
        for (int k = 0; k < kTransformsARound; ++k) PeerTransform(s);
      });
}
BENCHMARK(BM_Transform)->Iterations(kxbench::Rounds(31))->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return paired::Main(argc, argv); }
