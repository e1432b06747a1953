// Face meshes of a level: every face's material, and polygons and triangle
// meshes packed into shared device batches (patches are tessellated into
// batches of their own, KXBSP_Patch.cpp).
#include <algorithm>
#include <cstring>
#include <vector>

#include <d3d8.h>

#include "KXBSP_Internal.h"
#include "KX_Log.h"
#include "KX_LogInternal.h"
#include "KX_Memory.h"
#include "KX_VertexBuffer.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;

// The batch being filled: its record, its locked vertices and the indices
// gathered for it.
struct BatchFill {
  KXBSP_Batch* Batch = nullptr;
  KXBSP_DeviceVertex* Vertices = nullptr;
  std::vector<uint16_t> Indices;
  int32_t VertexCount = 0;
};

// Opens a new shared batch after previous (null: the level's first).
bool OpenBatch(KXBSP_Level* level, BatchFill& fill, KXBSP_Batch* previous) {
  fill.Batch = nullptr;
  fill.Vertices = nullptr;
  auto* batch = (KXBSP_Batch*)KX_malloc(sizeof(KXBSP_Batch));
  if (!batch) return false;
  batch->VertexFormat = KXBSP_VERTEX_FORMAT;
  batch->VertexSize = KXBSP_VERTEX_SIZE;
  batch->VertexBuffer = KX_MakeVertexBuffer(KXBSP_VERTEX_FORMAT, KXBSP_VERTEX_SIZE, KXBSP_BATCH_VERTICES, 0);
  if (previous)
    previous->Next = batch;
  else
    level->FirstBatch = batch;
  fill.Batch = batch;
  fill.Vertices = (KXBSP_DeviceVertex*)KX_LockVertexBuffer(batch->VertexBuffer);
  fill.Indices.clear();
  fill.VertexCount = 0;
  return fill.Vertices != nullptr;
}

void CloseBatch(BatchFill& fill) {
  if (!fill.Batch) return;
  if (fill.Vertices) KX_UnlockVertexBuffer(fill.Batch->VertexBuffer);
  fill.Vertices = nullptr;
  KXBSP_StoreIndices(fill.Batch, fill.Indices.data(), int32_t(fill.Indices.size()));
}

void CopyVertex(const KXBSP_Vertex& v, KXBSP_DeviceVertex& out) {
  out.Position[0] = v.Position[0];
  out.Position[1] = v.Position[2];
  out.Position[2] = v.Position[1];
  out.Normal[0] = v.Normal[0];
  out.Normal[1] = v.Normal[2];
  out.Normal[2] = v.Normal[1];
  out.Diffuse = kWhite;
  out.TexCoord[0] = v.TexCoord[0];
  out.TexCoord[1] = v.TexCoord[1];
  out.LightmapCoord[0] = v.LightmapCoord[0];
  out.LightmapCoord[1] = v.LightmapCoord[1];
}

// Appends a polygon or mesh face to the batch being filled, opening the next
// batch when it would not fit.
void AddMeshFace(KXBSP_Level* level, uint32_t f, BatchFill& fill) {
  const KXBSP_Face& face = level->Faces[f];
  KXBSP_FaceDraw& draw = level->FaceDraws[f];
  const int32_t count = face.NumMeshVertices;
  if (count <= 0) return;
  if (count >= KXBSP_BATCH_VERTICES) {
    KX_LOG("BSP face %u not drawn: %i mesh vertices do not fit one batch", f, count);
    return;
  }
  if (fill.VertexCount + count >= KXBSP_BATCH_VERTICES) {
    KXBSP_Batch* closed = fill.Batch;
    CloseBatch(fill);
    if (!OpenBatch(level, fill, closed)) return;
  }
  if (!fill.Vertices) return;
  draw.Batch = fill.Batch;
  draw.FirstIndex = uint32_t(fill.Indices.size());
  draw.BaseVertex = uint32_t(fill.VertexCount);
  draw.Triangles = 0;
  for (int32_t j = 0; j < count; ++j) {
    const int64_t v = int64_t(face.FirstVertex) + level->MeshVertices[face.FirstMeshVertex + j];
    CopyVertex(level->Vertices[v], fill.Vertices[fill.VertexCount++]);
    fill.Indices.push_back(uint16_t(fill.VertexCount - 1));
    if ((j + 1) % 3 == 0) {
      // Level faces wind the other way round from the engine's.
      std::swap(fill.Indices[fill.Indices.size() - 1], fill.Indices[fill.Indices.size() - 2]);
      ++draw.Triangles;
    }
  }
}

// The face's material and shader index, with its lightmap and texture
// indices brought into range.
void ChooseMaterial(KXBSP_Level* level, uint32_t f) {
  KXBSP_Face& face = level->Faces[f];
  KXBSP_FaceDraw& draw = level->FaceDraws[f];
  // Without lightmaps a face has none, whatever index it names.
  if (level->NumLightmaps == 0)
    face.Lightmap = -1;
  else if (face.Lightmap >= int32_t(level->NumLightmaps))
    face.Lightmap = 0;
  if (face.Texture < 0 || face.Texture >= int32_t(level->NumTextures)) face.Texture = 0;
  const int32_t lightmapTexture =
      face.Lightmap >= 0 && level->LightmapTextures ? level->LightmapTextures[face.Lightmap] : -1;
  const bool hasTexture = level->NumTextures > 0;
  const int32_t shader = hasTexture && level->TextureShaders ? level->TextureShaders[face.Texture] : KXBSP_NO_SHADER;
  if (shader != KXBSP_NO_SHADER && shader >= 0) {
    draw.Material = uint16_t(KXBSP_ShaderMaterial(shader, lightmapTexture, level));
    draw.Shader = int16_t(shader);
  } else {
    const int32_t image = hasTexture && level->TextureImages ? level->TextureImages[face.Texture] : 0;
    draw.Material = uint16_t(KXBSP_TextureMaterial(image, lightmapTexture, level));
    draw.Shader = KXBSP_NO_SHADER;
  }
}

}  // namespace

void KXBSP_StoreIndices(KXBSP_Batch* batch, const uint16_t* indices, int32_t count) {
  batch->NumIndices = count;
  if (count <= 0) return;
  batch->IndexBuffer = KX_MakeIndexBuffer(count, 0);
  if (!batch->IndexBuffer) return;
  D3DINDEXBUFFER_DESC desc{};
  batch->IndexBuffer->GetDesc(&desc);
  void* out = KX_LockIndexBuffer(batch->IndexBuffer, 0);
  if (!out) return;
  if (desc.Format == D3DFMT_INDEX32) {
    auto* wide = (uint32_t*)out;
    for (int32_t i = 0; i < count; ++i) wide[i] = indices[i];
  } else {
    std::memcpy(out, indices, size_t(count) * sizeof(uint16_t));
  }
  KX_UnlockIndexBuffer(batch->IndexBuffer);
}

void KXBSP_FreeBatch(KXBSP_Batch* batch) {
  if (!batch) return;
  if (batch->VertexBuffer) batch->VertexBuffer->Release();
  if (batch->IndexBuffer) batch->IndexBuffer->Release();
  KX_free(batch);
}

void KXBSP_BuildFaceMeshes(KXBSP_Level* level) {
  if (!level || !level->FaceDraws) return;
  KXBSP_StartEngineOnce();
  for (uint32_t i = 0; i < level->NumFaces; ++i) {
    level->FaceDraws[i] = KXBSP_FaceDraw{};
    level->FaceDraws[i].Shader = KXBSP_NO_SHADER;
  }
  BatchFill fill;
  fill.Indices.reserve(size_t(std::max(KXBSP_Globals.BatchCapacity, KXBSP_MIN_BATCH_INDICES)));
  if (!OpenBatch(level, fill, nullptr)) {
    CloseBatch(fill);
    return;
  }
  for (uint32_t f = 0; f < level->NumFaces; ++f) {
    ChooseMaterial(level, f);
    switch (level->Faces[f].Type) {
      case KXBSP_FACE_POLYGON:
      case KXBSP_FACE_MESH: AddMeshFace(level, f, fill); break;
      case KXBSP_FACE_PATCH: KXBSP_BuildPatch(level, f); break;
      default: break;  // billboards are never drawn
    }
  }
  CloseBatch(fill);
}
