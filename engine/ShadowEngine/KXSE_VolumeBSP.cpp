// Volumes of BSP level entities: one part over the whole level, its level
// vertices and their pushed copies in one device buffer and the caps and
// sides of every lit face triangle in an index buffer. Adjacency is not
// used: every edge of a lit triangle gets its quad.
#include "KXBSP.h"
#include "KXBSP_Shader.h"
#include "KXSE_Internal.h"
#include "KX_LogInternal.h"
#include "KX_Memory.h"
#include "KX_VertexBuffer.h"

// Builds the stencil shadow volume of a whole level for one light position.
// KXSE_InitializeBSPVolume sizes and makes the two device buffers and writes the unmoved vertices
// once; KXSE_BuildBSPVolume then rewrites the pushed copies and the index list for each light.
// Vertex i and its pushed copy i + n share one buffer, so a triangle's caps and sides are plain
// index arithmetic. Initialising must come first, because building reads Parts[0], BSPEntity and
// BSPIndexCount without checking them.
void KXSE_BuildBSPVolume(KXSE_Volume* volume, float x, float y, float z);

namespace {

// A triangle has 3 source indices and yields at most 24: near cap 3, far cap 3 and three side
// quads of 6. 24 / 3 = 8.
constexpr int32_t kIndicesPerIndex = 8;
constexpr uint32_t kStride = sizeof(float) * 3;
constexpr int64_t kMaxVertices16 = 65535;

// A level vertex in engine axes: the level's y and z exchanged.
void EnginePosition(const KXBSP_Level& level, uint32_t i, float* out) {
  const float* p = level.Vertices[i].Position;
  out[0] = p[0], out[1] = p[2], out[2] = p[1];
}

// Faces with a script shader whose first flag bit is set cast no shadow.
bool CastsShadow(const KXBSP_Level& level, uint32_t face) {
  if (!level.FaceDraws) return true;
  const int32_t shader = level.FaceDraws[face].Shader;
  // The range test must come before the table is indexed; a face with no usable shader casts a
  // shadow.
  if (shader == KXBSP_NO_SHADER || shader < 0 || shader >= KXBSP_MAX_SHADERS) return true;
  const KXBSP_ShaderRecord* record = KXBSP_Globals.Shaders[shader].Record;
  return !record || !(record->Flags & 1);
}

}  // namespace

void KXSE_InitializeBSPVolume(KXSE_Volume* volume, KXBSP_Entity* entity, uint32_t flags, float extrusion) {
  if (!volume || !entity || !entity->Level) return;
  const KXBSP_Level& level = *entity->Level;
  int64_t indexCount = 0;
  // Negative batch counts add nothing, so they cannot shrink the room worked out for the others.
  for (const KXBSP_Batch* b = level.FirstBatch; b; b = b->Next) indexCount += b->NumIndices > 0 ? b->NumIndices : 0;
  const int64_t vertices = int64_t(level.NumVertices) * 2;
  // Both copies need their own numbers: 32,767 level vertices make 65,534 and pass, 32,768 make
  // 65,536 and are refused.
  if (!KX_Settings.Index32 && vertices > kMaxVertices16) {
    KX_LOG("Shadow volume: a BSP level of %u vertices needs 32-bit indices; it casts no stencil shadow",
           level.NumVertices);
    return;
  }
  // The buffer maker takes a 32-bit count, so the product is tested in 64 bits before it is
  // narrowed. An early return here leaves the volume untouched.
  if (vertices == 0 || indexCount == 0 || indexCount * kIndicesPerIndex > INT32_MAX) return;
  auto* part = static_cast<KXSE_SegmentVolume*>(KX_malloc(sizeof(KXSE_SegmentVolume)));
  if (!part) return;
  // The write-only setting is global, so it is put back after the two buffers are made; otherwise
  // later buffers would inherit it.
  const int32_t wasWriteOnly = KX_Globals.WriteOnlyBuffers;
  KX_Globals.WriteOnlyBuffers = 1;
  part->IndexBuffer = KX_MakeIndexBuffer(int32_t(indexCount * kIndicesPerIndex), 0);
  part->VertexBuffer = KX_MakeVertexBuffer(D3DFVF_XYZ, kStride, int32_t(vertices), 0);
  KX_Globals.WriteOnlyBuffers = wasWriteOnly;
  volume->Parts = part;
  volume->PartCount = 1;
  volume->BSPIndexCount = int32_t(indexCount);
  volume->BSPEntity = entity;
  volume->Flags = flags;
  volume->Extrusion = extrusion;
  ++KXSE_VolumeCount;
  if (auto* out = static_cast<float*>(KX_LockVertexBuffer(part->VertexBuffer))) {
    for (uint32_t i = 0; i < level.NumVertices; ++i) EnginePosition(level, i, out + size_t(i) * 3);
    KX_UnlockVertexBuffer(part->VertexBuffer);
  }
}

void KXSE_BuildBSPVolume(KXSE_Volume* volume, float x, float y, float z) {
  KXSE_SegmentVolume& part = volume->Parts[0];
  const KXBSP_Entity& entity = *volume->BSPEntity;
  if (!entity.Level) return;
  const KXBSP_Level& level = *entity.Level;
  const KXSE_Light light = KXSE_LightInSpace(entity.Matrix, x, y, z, volume->Extrusion);
  std::memcpy(part.DrawMatrix, entity.Matrix, sizeof(KX_Matrix));
  std::memcpy(part.CullMatrix, entity.Matrix, sizeof(KX_Matrix));
  const uint32_t n = level.NumVertices;
  part.VertexCount = int32_t(n) * 2;
  part.TriangleCount = 0;
  const bool cull = (volume->Flags & KXSE_CULL) != 0;
  const bool farCap = (volume->Flags & KXSE_FAR_CAP) != 0;

  auto* vertices = static_cast<float*>(KX_LockVertexBuffer(part.VertexBuffer));
  if (!vertices) return;
  KXSE_Extents extents;
  for (uint32_t i = 0; i < n; ++i) {
    float p[3], e[3];
    EnginePosition(level, i, p);
    light.Extrude(p, e);
    // Just the second half is written; the first half must still hold what initialising put there.
    std::memcpy(vertices + size_t(n + i) * 3, e, sizeof e);
    if (!cull) continue;
    if (i == 0) extents.Start(p);
    extents.Grow(p);
    extents.Grow(e);
  }
  KX_UnlockVertexBuffer(part.VertexBuffer);
  // The box spans all level vertices and their pushed copies, including those of unlit faces.
  if (cull && n > 0) extents.Finish(part.Box);

  const bool wide = KX_Settings.Index32 != 0;
  void* indexData = KX_LockIndexBuffer(part.IndexBuffer, 0);
  if (!indexData) return;
  const int64_t room = int64_t(volume->BSPIndexCount) * kIndicesPerIndex;
  int64_t written = 0;
  const auto put = [&](uint32_t i) {
    if (wide)
      static_cast<uint32_t*>(indexData)[written++] = i;
    else
      static_cast<uint16_t*>(indexData)[written++] = uint16_t(i);
  };
  const int32_t perTriangle = farCap ? 8 : 7;
  for (uint32_t f = 0; f < level.NumFaces; ++f) {
    const KXBSP_Face& face = level.Faces[f];
    if (!CastsShadow(level, f) || face.NumMeshVertices < 3 || face.FirstMeshVertex < 0) continue;
    if (int64_t(face.FirstMeshVertex) + face.NumMeshVertices > int64_t(level.NumMeshVertices)) continue;
    const int32_t* list = level.MeshVertices + face.FirstMeshVertex;
    // Entries past the level's vertices skip their triangle.
    const auto vertex = [&](int32_t entry, uint32_t* out) {
      // The low 16 bits of an entry count from the face's first vertex: FirstVertex 100 and entry
      // 0x10005 give vertex 105.
      const int64_t v = int64_t(face.FirstVertex) + (list[entry] & 0xFFFF);
      if (v < 0 || v >= int64_t(n)) return false;
      *out = uint32_t(v);
      return true;
    };
    uint32_t a, b, c;
    if (!vertex(0, &a) || !vertex(1, &b) || !vertex(2, &c)) continue;
    float pa[3], pb[3], pc[3];
    EnginePosition(level, a, pa);
    EnginePosition(level, b, pb);
    EnginePosition(level, c, pc);
    // The first triangle decides for the whole face, so a face is taken or left as one piece.
    if (!light.Lit(pa, pb, pc)) continue;
    for (int32_t t = 0; t + 2 < face.NumMeshVertices; t += 3) {
      if (!vertex(t, &a) || !vertex(t + 1, &b) || !vertex(t + 2, &c)) continue;
      if (written + perTriangle * 3 > room) break;  // more triangles than the level's batches hold
      // The near cap runs c, b, a and the far cap a, b, c, so the two face opposite ways and close
      // the volume.
      put(c), put(b), put(a);
      if (farCap) put(a + n), put(b + n), put(c + n);
      // Two lit neighbours wound alike put quads over their shared edge in opposite directions,
      // which cancel in a stencil count; the outline's quads remain.
      put(a), put(b), put(a + n);
      put(b), put(b + n), put(a + n);
      put(b), put(c), put(b + n);
      put(c), put(c + n), put(b + n);
      put(c), put(a), put(c + n);
      put(a), put(a + n), put(c + n);
      part.TriangleCount += perTriangle;
    }
  }
  KX_UnlockIndexBuffer(part.IndexBuffer);
}
