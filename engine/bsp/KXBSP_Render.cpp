// Drawing a BSP entity: the camera's leaf and cluster, the front-to-back
// walk that gathers the faces of visible leaves inside the view volume,
// their sort by texture and shader, and one indexed draw per face and stage.
#include <algorithm>
#include <cmath>
#include <cstring>

#include <d3d8.h>
#include <kxp/byte_order.h>

#include "KXBSP_Internal.h"
#include "KXCL.h"
#include "KX_Camera.h"
#include "KX_Globals.h"
#include "KX_Material.h"
#include "KX_Math.h"
#include "KX_RenderMethods.h"
#include "KX_RenderMethodsInternal.h"
#include "KX_Texture.h"
#include "KX_TnL.h"
#include "KX_Transform.h"
#include "KX_TransformInternal.h"
#include "KX_VertexBuffer.h"

namespace {

constexpr int32_t kShaderKeyBase = 100000;
constexpr float kTicksPerSecond = 60.0f;
constexpr int32_t kNoMethod = -1;
constexpr int32_t kExtraCoordinateSets = 1;

// What one draw works with.
struct DrawWork {
  KXBSP_Entity* Entity = nullptr;
  KXBSP_Level* Level = nullptr;
  float Camera[3] = {};  // level axes, unscaled
  float Scale = 1.0f;
  KX_Matrix Clip = {};   // world x view: level corners to the view volume
};

DrawWork g_work;

float PlaneSide(const KXBSP_Plane& plane, const float* p, float scale) {
  return plane.Normal[0] * p[0] + plane.Normal[1] * p[1] + plane.Normal[2] * p[2] - scale * plane.Distance;
}

// True when the box (level axes, unscaled: the world matrix scales it) lies
// wholly outside the view volume.
bool BoxOutside(const int32_t* min, const int32_t* max) {
  float corners[8][3], out[8][4];
  int32_t codes[8];
  for (int i = 0; i < 8; ++i) {
    const float x = float(i & 1 ? max[0] : min[0]);
    const float y = float(i & 2 ? max[1] : min[1]);
    const float z = float(i & 4 ? max[2] : min[2]);
    corners[i][0] = x;
    corners[i][1] = z;
    corners[i][2] = y;
  }
  KX_TransformBoundingBox(&corners[0][0], &out[0][0], codes, 8, g_work.Clip);
  int32_t all = codes[0];
  for (int i = 1; i < 8; ++i) all &= codes[i];
  return all != 0;
}

// The camera point moved into the level when it lies outside the root box
// shrunk by the margin: 12 units past where the line to the box's centre
// enters the box.
void PlaceCamera(const KXBSP_Level& level, KXBSP_Entity* entity) {
  const KXBSP_GlobalsRecord& b = KXBSP_Globals;
  const KXBSP_Node& root = level.Nodes[0];
  const float s = g_work.Scale;
  float* p = g_work.Camera;
  bool inside = true;
  for (int k = 0; k < 3; ++k)
    inside = inside && p[k] > (float(root.Min[k]) + b.RootBoxMargin) * s && p[k] < (float(root.Max[k]) - b.RootBoxMargin) * s;
  if (inside) {
    entity->CameraInside = 1;
    return;
  }
  KXCL_ExtentBox box;
  float centre[3];
  for (int k = 0; k < 3; ++k) {
    box.Min[k] = float(root.Min[k]) * s;
    box.Max[k] = float(root.Max[k]) * s;
    centre[k] = (box.Min[k] + box.Max[k]) / 2;
  }
  KXCL_Ray ray;
  if (!KXCL_RayFromPoints(&ray, p, centre)) return;
  float t = 0.0f;
  if (!KXCL_RayIntersectsBox(&box, &ray, &t)) return;
  for (int k = 0; k < 3; ++k) p[k] = ray.Start[k] + ray.Direction[k] * (t + b.CameraPushMargin);
}

int32_t FindCameraCluster(const KXBSP_Level& level) {
  int32_t n = 0;
  while (n >= 0) {
    const KXBSP_Node& node = level.Nodes[n];
    n = PlaneSide(level.Planes[node.Plane], g_work.Camera, g_work.Scale) >= 0 ? node.Front : node.Back;
  }
  return level.Leaves[-1 - n].Cluster;
}

bool ClusterVisible(const KXBSP_Level& level, int32_t cluster) {
  const int32_t from = level.CameraCluster;
  if (from < 0 || level.NumVisibilityUnits == 0 || !level.Visibility) return true;
  if (cluster < 0) return false;
  const int32_t clusters = int32_t(kxp::LE32(level.Visibility));
  const int32_t rowBytes = int32_t(kxp::LE32(level.Visibility + 4));
  if (from >= clusters || cluster >= clusters) return false;
  const uint8_t* row = level.Visibility + 8 + size_t(from) * size_t(rowBytes);
  return (row[cluster / 8] >> (cluster % 8)) & 1;
}

void OfferFace(KXBSP_Level& level, int32_t f) {
  KXBSP_GlobalsRecord& b = KXBSP_Globals;
  KXBSP_FaceDraw& draw = level.FaceDraws[f];
  if (draw.Visited) return;
  draw.Visited = 1;
  if (b.VisibleCount < b.VisibleCapacity - 1 && draw.Triangles > 0) b.VisibleFaces[b.VisibleCount++] = f;
}

void VisitLeaf(KXBSP_Level& level, int32_t l) {
  ++KXBSP_Globals.LeavesVisited;
  const KXBSP_Leaf& leaf = level.Leaves[l];
  if (!ClusterVisible(level, leaf.Cluster)) return;
  if (BoxOutside(leaf.Min, leaf.Max)) return;
  for (int32_t i = 0; i < leaf.NumLeafFaces; ++i) OfferFace(level, level.LeafFaces[leaf.FirstLeafFace + i]);
}

void Walk(KXBSP_Level& level, int32_t n) {
  while (n >= 0) {
    ++KXBSP_Globals.NodesVisited;
    const KXBSP_Node& node = level.Nodes[n];
    if (BoxOutside(node.Min, node.Max)) return;
    const float s = PlaneSide(level.Planes[node.Plane], g_work.Camera, g_work.Scale);
    // The camera's side first: front to back. No number counts as behind.
    if (!(s > 0)) {
      Walk(level, node.Back);
      n = node.Front;
    } else {
      Walk(level, node.Front);
      n = node.Back;
    }
  }
  VisitLeaf(level, -1 - n);
}

const KXBSP_ShaderRecord* ShaderRecord(int32_t shader) {
  if (shader < 0 || shader >= KXBSP_MAX_SHADERS) return nullptr;
  return KXBSP_Globals.Shaders[shader].Record;
}

int64_t SortKey(const KXBSP_Level& level, int32_t f) {
  const int32_t shader = level.FaceDraws[f].Shader;
  int64_t key = level.Faces[f].Texture;
  if (shader != KXBSP_NO_SHADER) {
    const KXBSP_ShaderRecord* record = ShaderRecord(shader);
    key += int64_t(shader) + (record ? int64_t(record->Flags) : 0) + kShaderKeyBase;
  }
  return key;
}

void DrawFace(IDirect3DDevice8* device, const KXBSP_Level& level, int32_t f) {
  const KXBSP_FaceDraw& draw = level.FaceDraws[f];
  const KXBSP_Batch* batch = draw.Batch;
  if (!batch || !batch->IndexBuffer) return;
  KXBSP_GlobalsRecord& b = KXBSP_Globals;
  KX_SetStreamSource(0, batch->VertexBuffer, uint32_t(batch->VertexSize));
  device->SetIndices(batch->IndexBuffer, 0);
  if (level.Faces[f].Type == KXBSP_FACE_PATCH) {
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, UINT(batch->NumVertices), 0, draw.Triangles);
    b.VerticesDrawn += batch->NumVertices;
  } else {
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, draw.BaseVertex, 3 * draw.Triangles, draw.FirstIndex,
                                 draw.Triangles);
    b.VerticesDrawn += int32_t(draw.Triangles) + 2;
  }
}

// True when binding the texture puts a picture on device stage 0.
bool BindsOnStageZero(int32_t texture) {
  const KX_GlobalsRecord& g = KX_Globals;
  if (texture < 0 || texture >= g.NumTextures || !g.Textures) return false;
  const KX_Texture& t = g.Textures[texture];
  return t.DeviceTexture && t.Stage == 0;
}

// A face whose picture is missing (texture 0 then, often a lightmap made
// for stage 1, or no texture at all) would show the picture of the face
// drawn before it: it binds none, and an empty stage reads white.
void LeaveNoStalePicture(IDirect3DDevice8* device, int32_t texture) {
  if (!BindsOnStageZero(texture)) device->SetTexture(0, nullptr);
}

void CallMethod(int32_t method) {
  if (method >= 0 && method < 256 && KX_LightMethod[method]) KX_LightMethod[method]();
}

// The picture a stage shows now: the frame of its animation, its picture,
// or the face's lightmap.
int32_t StageTexture(const KXBSP_Stage& stage, int32_t lightmapTexture) {
  if (stage.NumFrames > 1) {
    const int32_t frames = std::min(stage.NumFrames, int32_t(KXBSP_MAX_FRAMES));
    const double at = std::floor(double(stage.Frequency) * KXBSP_Globals.ShaderClock / kTicksPerSecond);
    // The remainder taken towards minus infinity keeps a backward
    // animation's frame in range too.
    double frame = std::fmod(at, double(frames));
    if (!(frame >= 0)) frame = frame < 0 ? frame + frames : 0;
    return stage.FrameTextures[int32_t(frame) % frames];
  }
  if (stage.NumFrames == 1) return stage.FrameTextures[0];
  return lightmapTexture >= 0 ? lightmapTexture : 0;
}

void DrawSortedFaces(IDirect3DDevice8* device, KXBSP_Level& level, KXBSP_Entity* entity) {
  KX_GlobalsRecord& g = KX_Globals;
  KXBSP_GlobalsRecord& b = KXBSP_Globals;
  for (int32_t i = 0; i < b.VisibleCount; ++i) {
    const int32_t f = b.VisibleFaces[i];
    const KXBSP_FaceDraw& draw = level.FaceDraws[f];
    ++b.FacesDrawn;
    const bool hasShader = draw.Shader != KXBSP_NO_SHADER;
    const KXBSP_ShaderRecord* record = hasShader ? ShaderRecord(draw.Shader) : nullptr;
    if (hasShader) {
      b.CurrentShader = draw.Shader;
      if (record && (record->Flags & KXBSP_SHADER_SKY) && b.SkySwitch == 0) {
        entity->SkySeen = 1;
        continue;
      }
    }
    if (!g.MaterialTable || draw.Material >= g.MaterialCount) continue;
    KX_Material* material = &g.MaterialTable[draw.Material];
    g.MethodMaterial = material;
    g.MethodMaterialNumber = draw.Material;
    g.MethodId = material->Method;
    if (material->Method == 0) continue;
    g.MethodSetStates = 1;
    g.MethodLightVertices = 0;
    // The face is drawn once: a two-pass member (a single-texture device's
    // lightmap method) draws its first pass.
    KX_BeginFirstMethodPass(material->Method);
    // The lightmap's coordinates are the vertices' one set beyond the first:
    // the methods bind the stage textures up to it.
    g.MethodUVSetCount = kExtraCoordinateSets;
    KX_SetD3DMaterial(material);
    g.LastMethodMaterial = nullptr;
    device->SetVertexShader(DWORD(draw.Batch ? draw.Batch->VertexFormat : KXBSP_VERTEX_FORMAT));
    const KXBSP_Face& face = level.Faces[f];
    if (hasShader) {
      const int32_t lightmapTexture =
          face.Lightmap >= 0 && level.LightmapTextures ? level.LightmapTextures[face.Lightmap] : -1;
      const int32_t stages = record ? std::min(record->NumStages, int32_t(KXBSP_MAX_STAGES)) : 0;
      for (int32_t s = 0; s < stages; ++s) {
        b.CurrentStage = s;
        material->Texture = StageTexture(record->Stages[s], lightmapTexture);
        CallMethod(material->Method);
        DrawFace(device, level, f);
        device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
      }
      device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
      device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
      if (!g.DepthFunctionLock) device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    } else if (face.Type == KXBSP_FACE_PATCH) {
      LeaveNoStalePicture(device, material->Texture);
      CallMethod(material->Method);
      device->SetVertexShader(DWORD(draw.Batch ? draw.Batch->VertexFormat : KXBSP_VERTEX_FORMAT));
      DrawFace(device, level, f);
    } else {
      device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
      LeaveNoStalePicture(device, material->Texture);
      CallMethod(material->Method);
      DrawFace(device, level, f);
    }
    g.LastMethodMaterial = nullptr;
    g.LastMethodState = kNoMethod;
  }
}

}  // namespace

KXBSP_Entity*& KXBSP_CurrentEntity(void) {
  static KXBSP_Entity* entity = nullptr;
  return entity;
}

void KXBSP_RenderEntity(KXBSP_Entity* entity) {
  KX_GlobalsRecord& g = KX_Globals;
  IDirect3DDevice8* device = g.Device;
  if (!entity || !entity->Level || !device || !g.ActiveCamera) return;
  KXBSP_Level& level = *entity->Level;
  if (!level.FaceDraws || level.NumNodes == 0 || level.NumLeaves == 0) return;
  KXBSP_StartEngineOnce();
  KXBSP_GlobalsRecord& b = KXBSP_Globals;

  KXBSP_ApplyLights(entity);
  for (uint32_t i = 0; i < level.NumFaces; ++i) level.FaceDraws[i].Visited = level.FaceDraws[i].Mark = 0;
  KXBSP_CurrentEntity() = entity;
  entity->SkySeen = 0;
  entity->CameraInside = 0;
  device->SetRenderState(D3DRS_COLORVERTEX, FALSE);
  device->SetRenderState(D3DRS_LIGHTING, TRUE);

  g_work.Entity = entity;
  g_work.Level = &level;
  g_work.Scale = entity->Scale;
  KXBSP_WorldToLevel(entity, g.ActiveCamera->Source, g_work.Camera);

  // The device's view transform already holds the camera: the device world
  // is the entity's own matrix, and boxes are tested with world x view.
  KX_Matrix scale, rotation, move, turned;
  KX_MatrixScale(scale, entity->Scale, entity->Scale, entity->Scale);
  KXBSP_EntityRotation(entity, rotation);
  KX_MatrixTranslate(move, entity->Position[0], entity->Position[1], entity->Position[2]);
  KX_MatrixThen(scale, rotation, turned);
  KX_MatrixThen(turned, move, entity->Matrix);
  KX_MatrixThen(entity->Matrix, g.ViewMatrix, g_work.Clip);
  KX_SetWorldMatrix(entity->Matrix);

  PlaceCamera(level, entity);
  level.CameraCluster = FindCameraCluster(level);
  b.VerticesDrawn = b.FacesDrawn = b.LeavesVisited = b.NodesVisited = 0;
  b.VisibleCount = 0;
  if (b.VisibleFaces) Walk(level, 0);

  std::stable_sort(b.VisibleFaces, b.VisibleFaces + b.VisibleCount,
                   [&level](int32_t x, int32_t y) { return SortKey(level, x) < SortKey(level, y); });
  KX_SetVertexProcessing(0, 0);
  DrawSortedFaces(device, level, entity);
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
}
