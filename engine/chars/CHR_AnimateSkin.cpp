// Skeleton layers: the bones' world matrices from their posed blocks, and the
// skinned mesh (positions from weighted bone offsets, normals, device buffers).
#include <cstdio>
#include <cstring>
#include <vector>

#include "CHR_CharacterInternal.h"
#include "CHR_MotionData.h"
#include "KX_Entity.h"
#include "KX_Log.h"
#include "KX_Object.h"
#include "KX_TnL.h"
#include "KX_TransformInternal.h"
#include "KX_VertexBuffer.h"

namespace {

constexpr uint32_t kNormalOffset = 12;
constexpr size_t kBoneFloats = 12;  // a bone matrix's three columns, each with its translation
constexpr float kNormalToFloat = 1.0f / 1024.0f;

// Translated by -pivot, scaled, rotated (the whole matrix, its translation
// row included), translated back by the pivot, then moved by the block
// position: the same matrix the segment transform builds.
void LocalMatrix(const KX_Segment& seg, const KX_EntitySegment& block, float* local) {
  const float* r = block.Rotation;
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) local[row * 4 + col] = block.Scale[row] * r[row * 4 + col];
    local[row * 4 + 3] = 0.0f;
  }
  const float* c = seg.Pivot;
  for (int col = 0; col < 3; ++col)
    local[12 + col] = -(c[0] * local[col] + c[1] * local[4 + col] + c[2] * local[8 + col]) + r[12 + col] + c[col] +
                      block.Position[col];
  local[15] = 1.0f;
}

struct Pending {
  int32_t Segment;
  KX_Matrix Parent;
};

void RecomputeNormals(KX_Object* mesh) {
  std::vector<int32_t> sums, corners;
  for (int32_t s = 0; s < mesh->NumSegments; ++s) {
    KX_Segment& seg = mesh->Segments[s];
    sums.assign(size_t(seg.NumVertices) * 3, 0);
    corners.assign(size_t(seg.NumVertices), 0);
    for (int32_t f = 0; f < seg.NumFaces; ++f) {
      KX_Face& face = seg.Faces[f];
      KX_CalcNormal(face.Corners[0]->Position, face.Corners[1]->Position, face.Corners[2]->Position, face.Normal);
      for (KX_Vertex* corner : face.Corners) {
        const ptrdiff_t v = corner - seg.Vertices;
        if (v < 0 || v >= seg.NumVertices) continue;  // not a vertex of this segment
        for (int a = 0; a < 3; ++a) sums[size_t(v) * 3 + size_t(a)] += face.Normal[a];
        ++corners[size_t(v)];
      }
    }
    // Each vertex is its own position link: the sum over its faces divided
    // by its corner count, or the sum itself when no face uses it.
    for (int32_t v = 0; v < seg.NumVertices; ++v) {
      const int32_t n = corners[size_t(v)] > 0 ? corners[size_t(v)] : 1;
      for (int a = 0; a < 3; ++a) seg.Vertices[v].Normal[a] = int16_t(sums[size_t(v) * 3 + size_t(a)] / n);
    }
  }
}

bool HasPositionAndNormal(const KX_TnLBuffer& record) {
  return (record.VertexFormat & D3DFVF_POSITION_MASK) == D3DFVF_XYZ && (record.VertexFormat & D3DFVF_NORMAL) &&
         record.Stride >= kNormalOffset + 3 * sizeof(float);
}

// Every buffer record of the segment takes the skinned positions and normals
// of the vertices it was made from.
void RefreshSegmentBuffers(const KX_Segment& seg, const KX_D3DSegmentBuffer& buffers) {
  for (int32_t b = 0; b < buffers.BatchCount && buffers.Batches; ++b)
    for (KX_TnLBuffer* r = buffers.Batches[b].First; r; r = r->Next) {
      if (!r->SourceVertices || !HasPositionAndNormal(*r)) continue;
      auto* data = static_cast<uint8_t*>(KX_LockVertexBuffer(r->VertexBuffer));
      if (!data) continue;
      for (int32_t j = 0; j < r->VertexCount; ++j) {
        const uint32_t from = r->SourceVertices[j];
        if (from >= uint32_t(seg.NumVertices)) continue;
        const KX_Vertex& v = seg.Vertices[from];
        uint8_t* slot = data + size_t(j) * r->Stride;
        const float normal[3] = {v.Normal[0] * kNormalToFloat, v.Normal[1] * kNormalToFloat,
                                 v.Normal[2] * kNormalToFloat};
        std::memcpy(slot, v.Position, sizeof v.Position);
        std::memcpy(slot + kNormalOffset, normal, sizeof normal);
      }
      KX_UnlockVertexBuffer(r->VertexBuffer);
    }
}

}  // namespace

void CHR_PoseBones(KX_Entity* bones, const KX_Matrix* user, uint8_t userOn) {
  if (!bones) return;
  KX_Object* model = bones->Object;
  KX_Matrix identity;
  KX_MatrixIdentity(identity);
  // Parents before their children; a sibling shares its parent. The walk is
  // kept on a list of its own rather than the call stack.
  std::vector<Pending> pending;
  for (int32_t s = 0; s < model->NumSegments; ++s) {
    KX_Segment& seg = model->Segments[s];
    seg.NumScaleKeys = 1;  // from the next key pose on, only the first scale key counts
    if (seg.Flags & KX_SEGMENT_CHILD) continue;
    pending.push_back({s, {}});
    std::memcpy(pending.back().Parent, identity, sizeof identity);
    while (!pending.empty()) {
      const Pending p = pending.back();
      pending.pop_back();
      KX_Segment& bone = model->Segments[p.Segment];
      if (bone.Sibling) {
        pending.push_back({int32_t(bone.Sibling - model->Segments), {}});
        std::memcpy(pending.back().Parent, p.Parent, sizeof(KX_Matrix));
      }
      KX_Matrix local, world;
      LocalMatrix(bone, bones->SegmentBlocks[p.Segment], local);
      KX_MatrixThen(local, p.Parent, world);
      if (userOn && user) {
        // The bone's own matrix applies before everything else.
        KX_Matrix withUser;
        KX_MatrixThen(user[p.Segment], world, withUser);
        std::memcpy(world, withUser, sizeof world);
      }
      std::memcpy(bone.WorldMatrix, world, sizeof world);
      if (bone.Child) {
        pending.push_back({int32_t(bone.Child - model->Segments), {}});
        std::memcpy(pending.back().Parent, world, sizeof world);
      }
    }
  }
}

void CHR_DeformMesh(KX_Object* mesh, KX_Entity* bones, const CHR_WeightData* weights, bool omitNormals) {
  if (!mesh || !bones || !weights) return;
  const KX_Object* skeleton = bones->Object;
  const int32_t segments = weights->NumSegments < mesh->NumSegments ? weights->NumSegments : mesh->NumSegments;
  // The bones' matrices side by side (three columns and the translation),
  // so the vertex loop reads a few cache lines instead of the segment records.
  thread_local std::vector<float> matrices;
  matrices.resize(size_t(skeleton->NumSegments) * kBoneFloats);
  for (int32_t b = 0; b < skeleton->NumSegments; ++b) {
    const float* w = skeleton->Segments[b].WorldMatrix;
    float* m = &matrices[size_t(b) * kBoneFloats];
    for (int c = 0; c < 3; ++c) {
      m[c * 4 + 0] = w[c];
      m[c * 4 + 1] = w[4 + c];
      m[c * 4 + 2] = w[8 + c];
      m[c * 4 + 3] = w[12 + c];
    }
  }
  for (int32_t s = 0; s < segments; ++s) {
    KX_Segment& seg = mesh->Segments[s];
    const CHR_WeightSegment& w = weights->Segments[s];
    if (seg.NumVertices != w.NumVertices) {
      char message[256];
      std::snprintf(message, sizeof message,
                    "Number of vertices in mesh doesn't match animation data.  Was expecting %i but got %i from "
                    "segment %s.",
                    w.NumVertices, seg.NumVertices, seg.Name ? seg.Name : "");
      KX_FatalError(message, "CHR_DeformMesh");
      continue;  // the handler returned: the segment keeps its vertices
    }
    const uint32_t bonesHeld = uint32_t(skeleton->NumSegments);
    const float* m = matrices.data();
    for (int32_t v = 0; v < seg.NumVertices; ++v) {
      const CHR_WeightVertex& vertex = w.Vertices[v];
      float x = 0.0f, y = 0.0f, z = 0.0f;
      for (int32_t i = 0; i < vertex.NumInfluences; ++i) {
        const CHR_BoneInfluence& b = vertex.Influences[i];
        if (uint32_t(b.Bone) >= bonesHeld) continue;  // the loader keeps such weights out
        const float* r = m + size_t(b.Bone) * kBoneFloats;
        const float ox = b.Offset[0], oy = b.Offset[1], oz = b.Offset[2], wt = b.Weight;
        x += wt * (ox * r[0] + oy * r[1] + oz * r[2] + r[3]);
        y += wt * (ox * r[4] + oy * r[5] + oz * r[6] + r[7]);
        z += wt * (ox * r[8] + oy * r[9] + oz * r[10] + r[11]);
      }
      float* out = seg.Vertices[v].Position;
      out[0] = x;
      out[1] = y;
      out[2] = z;
    }
  }
  if (!omitNormals) RecomputeNormals(mesh);
  if (mesh->SegmentBuffers)
    for (int32_t s = 0; s < segments; ++s) RefreshSegmentBuffers(mesh->Segments[s], mesh->SegmentBuffers[s]);
}
