// The frame's element queue: opening a frame, and handing the faces of
// entities and segments to their rendering methods, drawn at once (two-pass
// faces a run at a time), clipped or kept for sorted drawing.
#include <d3d8.h>

#include <cmath>

#include "KX_Clip.h"
#include "KX_Entity.h"
#include "KX_Frame.h"
#include "KX_FrameInternal.h"
#include "KX_Globals.h"
#include "KX_Light.h"
#include "KX_Log.h"
#include "KX_LogInternal.h"
#include "KX_Material.h"
#include "KX_MethodLighting.h"
#include "KX_Object.h"
#include "KX_RenderMethods.h"
#include "KX_TnL.h"
#include "KX_VertexBuffer.h"

// Vertex budget of the segment being drawn, set by KX_RenderSegment and used by QueueFace as the
// limit for collapsing corners. It stays behind after the segment, so a direct caller of
// KX_AddElement gets the last value.
int32_t KX_ActiveVertexCount;

namespace {

// Detection state once Direct3D detection has completed.
constexpr int32_t kDetected = 6;
constexpr int32_t kFrameStreams = 8;
constexpr int32_t kWireMethod = 1;
// Methods below this id draw one texture layer.
constexpr int32_t kFirstLayeredMethod = 96;
constexpr int kFaceCoordinates = 6;  // u of the three corners, then v

// One side of a face for the wire method: the face flag that makes it visible and the two corner
// indices it joins.
struct Edge {
  uint8_t Flag;
  int From, To;
};
constexpr Edge kEdges[] = {{KX_FACE_EDGE12, 0, 1}, {KX_FACE_EDGE23, 1, 2}, {KX_FACE_EDGE31, 2, 0}};

// Picks the face's material and method; false when the material number or
// method id is out of range.
bool TakeMaterial(const KX_Face& face) {
  KX_GlobalsRecord& g = KX_Globals;
  // A material number from a model file that names no material draws
  // nothing rather than reading past the table.
  if (!g.MaterialTable || face.Material >= g.MaterialCount) return false;
  // These globals are written before the id is checked, and KX_IsCulled and TakeLayers read them,
  // so TakeMaterial has to run first for each face.
  KX_Material* m = &g.MaterialTable[face.Material];
  g.MethodMaterial = m;
  g.MethodMaterialNumber = face.Material;
  g.MethodId = m->Method;
  // A method id indexes 256-entry tables: any other id is skipped like 0.
  return m->Method >= 0 && m->Method <= 255;
}

// Records the layers the method draws; false for method id 0.
bool TakeLayers() {
  KX_GlobalsRecord& g = KX_Globals;
  KX_Material* m = g.MethodMaterial;
  // The count is written into the material, which other faces share, so it holds only for the
  // latest face queued with it. DrawStore therefore keeps its own count per triangle and takes the
  // smaller one.
  m->TexLayers = uint8_t(m->Method < kFirstLayeredMethod ? 1 : g.MethodUVSetCount + 1);
  return m->Method != 0;
}

void PointAtFace(KX_Face& face, KX_Vertex* const (&source)[3], KX_TransformedVertex* const (&drawn)[3]) {
  KX_GlobalsRecord& g = KX_Globals;
  g.MethodFace = &face;
  g.MethodFaceUV = face.U;
  for (int i = 0; i < 3; ++i) {
    g.MethodSourceVertices[i] = source[i];
    g.MethodVertices[i] = drawn[i];
  }
  // Raised once per face; CallMethod lowers it after the first call, so a second pass finds it at
  // 0.
  g.MethodLightVertices = 1;
  g.MethodPassCount = g.MethodTables.PassCount[g.MethodId];
  g.MethodPassFlag = g.MethodTables.PassFlag[g.MethodId];
}

// Runs the method for one pass. An id without an entry in the table is passed over, yet the caller
// still draws the face.
void CallMethod(int32_t pass) {
  KX_GlobalsRecord& g = KX_Globals;
  g.MethodPass = pass;
  if (KX_LightMethod[g.MethodId]) KX_LightMethod[g.MethodId]();
  g.MethodLightVertices = 0;
}

void DrawWhole(KX_TransformedVertex* const (&v)[3], bool hasKey, int32_t key, int32_t pass) {
  KX_GlobalsRecord& g = KX_Globals;
  const uint8_t layers = g.MethodMaterial->TexLayers;
  // QueueFace sets this to 0 for translucent faces: they go to the triangle store, and DrawStore
  // runs their method again with the flag at 1.
  if (!g.MethodSetStates) {
    if (layers >= 2) {
      KX_CopyMethodVertices();
      KX_StoreStagedTriangle(&g.MethodVertexCopies[0], &g.MethodVertexCopies[1], &g.MethodVertexCopies[2], hasKey,
                             key);
    } else {
      KX_StoreTriangle(v[0], v[1], v[2], hasKey, key);
    }
  } else if (g.MethodId == kWireMethod) {
    for (const Edge& e : kEdges) {
      if (!(g.MethodFace->FaceFlags & e.Flag)) continue;
      // A line is loaded as a triangle whose last two corners are the same vertex.
      KXGFX_LoadTriangle(v[e.From], v[e.To], v[e.To]);
      KX_DrawLoadedLine();
    }
  } else if (layers < 2) {
    KXGFX_LoadTriangle(v[0], v[1], v[2]);
    KX_DrawLoadedTriangle();
  } else if (g.MethodPassCount < 2) {
    KXGFX_LoadTriangleStaged(v[0], v[1], v[2]);
  } else {
    KXGFX_LoadTriangleStagedPass(v[0], v[1], v[2], pass);
  }
}

void ClipPartial(KX_TransformedVertex* const (&v)[3], int32_t pass) {
  KX_GlobalsRecord& g = KX_Globals;
  if (g.MethodId == kWireMethod) {
    KX_ClipAndRenderWire(v[0], v[1], v[2], kKX_FirstPlane);
  } else if (g.MethodMaterial->TexLayers < 2) {
    KX_ClipAndRenderTri(v[0], v[1], v[2], kKX_FirstPlane);
  } else {
    // The copies are made afresh on each pass, after CallMethod has run, because the staged
    // clipper works on them and not on the vertices in v.
    KX_CopyMethodVertices();
    KX_StagedVertex* c = g.MethodVertexCopies;
    if (g.MethodPassCount < 2)
      KX_ClipAndRenderTriStaged(&c[0], &c[1], &c[2], kKX_FirstPlane);
    else
      KX_ClipAndRenderTriStagedPass(&c[0], &c[1], &c[2], kKX_FirstPlane, pass);
  }
}

// Takes one face from its corners to the screen, the clipper or the store. The cheap rejections
// come first; once PointAtFace has run, the methods and draw helpers find the face through the
// globals.
void QueueFace(KX_Face& face, KX_Vertex* vertices) {
  KX_GlobalsRecord& g = KX_Globals;
  KX_Vertex* source[3];
  if (g.ProgressiveMap && g.ProgressiveMeshEnabled && vertices) {
    int32_t mapped[3];
    for (int i = 0; i < 3; ++i)
      mapped[i] = KX_MapProgressiveVertex(face.CornerIndex[i], KX_ActiveVertexCount, g.ProgressiveMode);
    // Corners that collapsed onto the same vertex leave a face without area, so it is dropped
    // before any other work.
    if (mapped[0] == mapped[1] || mapped[1] == mapped[2] || mapped[0] == mapped[2]) return;
    for (int i = 0; i < 3; ++i) source[i] = &vertices[mapped[i]];
  } else {
    for (int i = 0; i < 3; ++i) source[i] = face.Corners[i];
  }
  KX_TransformedVertex* const drawn[3] = {source[0]->Transformed, source[1]->Transformed, source[2]->Transformed};
  // Each outcode bit marks a plane the corner lies outside of. Codes 1, 2 and 4 give OR 7 and AND
  // 0, so the face is clipped; codes 1, 3 and 1 give AND 1, so all corners are beyond one plane
  // and the face is dropped.
  const uint16_t o0 = drawn[0]->Outcode, o1 = drawn[1]->Outcode, o2 = drawn[2]->Outcode;
  const bool whole = (o0 | o1 | o2) == 0;
  if (!whole && (o0 & o1 & o2)) return;
  if (!TakeMaterial(face)) return;
  // Only whole faces are tested here, since the test needs usable screen positions for all three
  // corners.
  if (whole && KX_IsCulled(drawn[0], drawn[1], drawn[2])) return;
  if (!TakeLayers()) return;
  PointAtFace(face, source, drawn);
  const bool translucent = g.MethodTables.Translucent[g.MethodId] != 0;
  g.MethodSetStates = translucent ? 0 : 1;
  const bool runnable = whole && KX_CanRunPasses();
  // A face that cannot join the current run closes it first, so that the waiting passes are drawn
  // before this face and not after it.
  if (!runnable) KX_FlushPassRun();
  if (!whole) {
    for (int32_t pass = 1; pass <= g.MethodPassCount; ++pass) {
      CallMethod(pass);
      ClipPartial(drawn, pass);
    }
    return;
  }
  int32_t key = 0;
  // Without a sort mode KX_SortKey returns false and key stays 0; the store then leaves the key
  // slot alone.
  const bool hasKey = translucent && KX_SortKey(drawn[0]->ViewZ, drawn[1]->ViewZ, drawn[2]->ViewZ, &key);
  ++g.ElementsDrawn;
  const bool held = runnable && KX_HoldPassesOfFace(drawn);
  KX_HoldPassDraws(held);
  for (int32_t pass = 1; pass <= g.MethodPassCount; ++pass) {
    CallMethod(pass);
    DrawWhole(drawn, hasKey, key, pass);
  }
  // Holding must end with this face, or the draws of the next one would be held as well.
  KX_HoldPassDraws(false);
}

}  // namespace

// Twice the signed area of the triangle on screen decides. Corners (0,0), (10,0), (0,10) give 10 *
// 10 - 0 * 0 = 100, which is clockwise with y pointing down, and are culled when CullClockwise is
// set. MethodMaterial must already be the face's own.
bool KX_IsCulled(const KX_TransformedVertex* a, const KX_TransformedVertex* b, const KX_TransformedVertex* c) {
  if (KX_Globals.MethodMaterial->TwoSided) return false;
  const float area =
      (b->ScreenX - a->ScreenX) * (c->ScreenY - a->ScreenY) - (c->ScreenX - a->ScreenX) * (b->ScreenY - a->ScreenY);
  // The sign bit decides, so an area of -0 is culled too.
  const bool negative = std::signbit(area);
  return KX_Settings.CullClockwise ? !negative : negative;
}

void KX_NewFrame(void) {
  KX_GlobalsRecord& g = KX_Globals;
  g.ElementsDrawn = 0;
  g.ElementCount = 0;
  g.SceneLights.NumUsed = 0;
  // No material or state matches these values, so nothing remembered from the last frame is taken
  // for current.
  g.LastMethodMaterial = nullptr;
  g.LastMethodState = -1;
  if (g.DetectOK == kDetected && g.Device) {
    const HRESULT hr = g.Device->BeginScene();
    if (FAILED(hr)) KX_LOG("%i File: %s\nLine: %d\nError: %s\n", int(hr), __FILE__, __LINE__, KX_getErrorString(hr));
  }
  // The counter restarts at 0 before it can overflow. The textures' stamps go back with it, as old
  // ones would otherwise lie far ahead of the new frame numbers.
  if (g.FrameNumber == INT32_MAX) {
    g.FrameNumber = 0;
    for (int32_t i = 0; g.Textures && i < g.NumTextures; ++i) g.Textures[i].LastUsedFrame = 0;
  } else {
    ++g.FrameNumber;
  }
  for (int32_t stream = 0; stream < kFrameStreams; ++stream) KX_SetStreamSource(stream, nullptr, 0);
  LastVertexProcessing = -1;
}

// Queues the faces in order. The transformed vertices are reached through each corner's own
// pointer, hence the unnamed parameter. MethodUVSets must point at the first face's coordinates on
// entry and are left past the last face's.
void KX_AddElement(KX_Face* faces, KX_Vertex* vertices, KX_TransformedVertex*, int32_t count) {
  KX_GlobalsRecord& g = KX_Globals;
  for (int32_t f = 0; f < count; ++f) {
    QueueFace(faces[f], vertices);
    // The stage coordinates advance with every face, drawn or not.
    for (int32_t k = 0; k < g.MethodUVSetCount && k < 8; ++k)
      if (g.MethodUVSets[k]) g.MethodUVSets[k] += kFaceCoordinates;
  }
  // Passes still held would otherwise wait beyond the end of this batch.
  KX_FlushPassRun();
}

int32_t KX_MapProgressiveVertex(int32_t vertex, int32_t limit, int32_t mode) {
  const KX_GlobalsRecord& g = KX_Globals;
  // With no vertices left every corner maps to 0, so QueueFace drops each face as collapsed.
  if (limit < 1) return 0;
  if (!g.ProgressiveMap) return vertex;
  const int32_t bound = g.ProgressiveBound;
  int32_t v = vertex;
  // Follows the collapse map until a vertex falls within the limit. With limit 100, mode 1,
  // map[150] = 120 and map[120] = 80, vertex 150 goes to 120 and then 80. The step count is
  // bounded, so a map that loops still ends.
  for (int32_t step = 0; step < bound; ++step) {
    if (v < 0 || v >= bound) break;
    const int32_t order = mode ? v : (g.ProgressiveRank ? g.ProgressiveRank[v] : v);
    if (order < limit) break;
    const int32_t target = g.ProgressiveMap[v];
    if (target == v) break;
    v = target;
  }
  return v;
}

int32_t KX_StatElementsDrawn(void) { return KX_Globals.ElementsDrawn; }

int32_t KX_StatScansDrawn(void) { return 0; }

int32_t KX_StatPixelsDrawn(void) { return 0; }

void KX_RenderSegment(KX_Entity* entity, KX_Segment* segment) {
  if (!(segment->Flags & KX_SEGMENT_VISIBLE)) return;
  KX_GlobalsRecord& g = KX_Globals;
  KX_SetSegmentLighting(entity, segment, &entity->SegmentBlocks[segment->Number]);
  g.MethodUVSetCount = segment->NumUVSets;
  // Slot 7 stays null even for eight sets, and unused slots are cleared so that KX_AddElement does
  // not advance pointers of an earlier segment.
  for (int32_t k = 0; k < 8; ++k) g.MethodUVSets[k] = k < 7 && k < segment->NumUVSets ? segment->UVSets[k] : nullptr;
  g.ProgressiveMap = segment->CollapseMap;
  g.ProgressiveRank = segment->VertexRank;
  // The fraction is cut off: 101 vertices at level 0.5 leave 50.
  KX_ActiveVertexCount = int32_t(float(segment->NumVertices) * g.LODLevel);
  g.ProgressiveBound = segment->NumVertices;
  g.ProgressiveMode = uint8_t(segment->Reordered);
  KX_AddElement(segment->Faces, segment->Vertices, segment->Transformed, segment->NumFaces);
}

void KX_RenderEntity(KX_Entity* entity) {
  KX_GlobalsRecord& g = KX_Globals;
  KX_Object* object = entity->Object;
  // Entities with device buffers are drawn by the device's transform and
  // lighting while the pipeline is on.
  if (g.D3DPipeline && object && object->SegmentBuffers) {
    KX_RenderEntityTnL(entity);
    return;
  }
  if (entity->Flags & KX_ENTITY_NODRAW) return;
  const int32_t pipeline = g.D3DPipeline;
  // The segments are drawn with the pipeline off, and the value saved above is put back after the
  // loop.
  if (pipeline) KX_SetD3DPipeline(0);
  for (int32_t s = 0; object && s < object->NumSegments; ++s) KX_RenderSegment(entity, &object->Segments[s]);
  KX_SetD3DPipeline(pipeline);
}
