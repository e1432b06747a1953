// Recursive clipping of triangles, lines and wire edges against the six
// planes of the view volume and the software clip plane, and the projection
// of the vertices it makes.
#include "KX_Clip.h"

#include <cstring>

#include "KX_Camera.h"
#include "KX_FrameInternal.h"
#include "KX_Globals.h"
#include "KX_Material.h"
#include "KX_Math.h"
#include "KX_Object.h"
#include "KX_TransformInternal.h"

namespace {

// Words of a clip vertex that vary linearly along an edge: depth, colour,
// alpha, texture coordinates, the second 1/z and the view x and y.
constexpr int kInterpolatedWords[] = {2, 3, 4, 5, 7, 9, 10, 11, 12, 14};

// Each bit is twice the one after it, so a right shift by one steps to the next plane, and kFar
// shifts to 0, which ends the recursion.
constexpr int32_t kUser = 0x40, kNear = 0x20, kRight = 0x10, kLeft = 0x08, kAbove = 0x04, kBelow = 0x02, kFar = 0x01;

KX_TransformedVertex& Clip(KX_TransformedVertex& v) { return v; }
KX_TransformedVertex& Clip(KX_StagedVertex& v) { return v.Vertex; }
const KX_TransformedVertex& Clip(const KX_TransformedVertex& v) { return v; }
const KX_TransformedVertex& Clip(const KX_StagedVertex& v) { return v.Vertex; }

float NearPlane() { return KX_Globals.ActiveCamera ? KX_Globals.ActiveCamera->Near : 0.0f; }
float FarPlane() { return KX_Globals.ActiveCamera ? KX_Globals.ActiveCamera->Far : 0.0f; }

// The distance to the plane, of one sign inside and the other outside.
float PlaneDistance(int32_t plane, const KX_TransformedVertex& v) {
  // The far distance is negative inside while the others are positive there; EdgeFraction divides
  // distances to the same plane, so the sign cancels.
  switch (plane) {
    case kUser: return KX_SoftwareClipDistance(v);
    case kNear: return v.ViewZ - NearPlane();
    case kRight: return v.ViewZ - v.ViewX;
    case kLeft: return v.ViewX + v.ViewZ;
    case kAbove: return v.ViewZ - v.ViewY;
    case kBelow: return v.ViewY + v.ViewZ;
    default: return v.ViewZ - FarPlane();
  }
}

// The comparisons are strict, so a vertex exactly on a plane counts as inside.
bool Outside(int32_t plane, const KX_TransformedVertex& v) {
  switch (plane) {
    case kUser: return KX_SoftwareClipDistance(v) < 0.0f;
    case kRight: return v.ViewX > v.ViewZ;
    case kLeft: return v.ViewX < -v.ViewZ;
    case kAbove: return v.ViewY > v.ViewZ;
    case kBelow: return v.ViewY < -v.ViewZ;
    case kFar: return v.ViewZ > FarPlane();
    default: return v.ViewZ < NearPlane();
  }
}

// Made by clipping, outside which of the planes after this one.
uint16_t MadeOutcode(int32_t plane, const KX_TransformedVertex& v) {
  // Planes up to this one are left out because the recursion never goes back to them. A vertex
  // made at kRight is tested against 0x08, 0x04, 0x02 and 0x01 only; the made bit tells the
  // finishing code that it still needs projecting.
  uint16_t code = kKX_OutMade;
  for (int32_t p = plane >> 1; p != 0; p >>= 1)
    if (Outside(p, v)) code |= uint16_t(p);
  return code;
}

float EdgeFraction(int32_t plane, const KX_TransformedVertex& inside, const KX_TransformedVertex& outside) {
  const float din = PlaneDistance(plane, inside), dout = PlaneDistance(plane, outside);
  // The result is 0 at the inside vertex and 1 at the outside one. With the far plane at 100,
  // depths 90 and 130 give -10 / (-10 - 30) = 0.25.
  return din / (din - dout);
}

void Project(KX_TransformedVertex& out, const KX_TransformedVertex& in) {
  const KX_Viewport& vp = KX_Globals.Viewport;
  // The copy comes first, and no word read from in afterwards is overwritten, so out and in may be
  // the same vertex, as KX_ClipAndRenderLine passes them. InvZ is set before the screen position,
  // which uses it.
  out = in;
  out.Outcode = 0;
  out.InvZ = 1.0f / in.ViewZ;
  out.ScreenX = vp.CentreX + vp.HalfWidth * in.ViewX * out.InvZ;
  out.ScreenY = vp.CentreY - vp.HalfHeight * in.ViewY * out.InvZ;
}

void Edge(int32_t plane, const KX_TransformedVertex& in, const KX_TransformedVertex& out, KX_TransformedVertex& r) {
  KX_ClipEdge(plane, &in, &out, &r);
}
void Edge(int32_t plane, const KX_StagedVertex& in, const KX_StagedVertex& out, KX_StagedVertex& r) {
  KX_ClipEdgeStaged(plane, &in, &out, &r);
}

// The recursion over the planes for one kind of vertex; Finish gets every
// piece that is inside them all.
template <typename V, typename Finish>
void ClipTri(const V& a, const V& b, const V& c, int32_t plane, Finish& finish) {
  if (plane == 0) {
    finish(a, b, c);
    return;
  }
  const int32_t next = plane >> 1;
  // A made vertex carries the bits of the planes still to come, so original and made vertices are
  // sorted the same way here. With all three outside no branch runs and the piece vanishes.
  const bool ia = !(Clip(a).Outcode & plane), ib = !(Clip(b).Outcode & plane), ic = !(Clip(c).Outcode & plane);
  V p, q;
  if (ia && ib && ic) {
    ClipTri(a, b, c, next, finish);
  } else if (ia && ic) {  // b outside
    // Cutting off one corner leaves the quadrilateral a, p, q, c, split along p-c. Both halves
    // keep the winding of a, b, c, since Prepare hands the corners to the cull test in that order.
    Edge(plane, a, b, p);
    Edge(plane, c, b, q);
    ClipTri(a, p, c, next, finish);
    ClipTri(p, q, c, next, finish);
  } else if (ia && !ib && !ic) {
    Edge(plane, a, b, p);
    Edge(plane, a, c, q);
    ClipTri(a, p, q, next, finish);
  } else if (ia && ib) {  // c outside
    Edge(plane, a, c, p);
    Edge(plane, b, c, q);
    ClipTri(p, a, b, next, finish);
    ClipTri(p, b, q, next, finish);
  } else if (ib && ic) {  // a outside
    Edge(plane, b, a, p);
    Edge(plane, c, a, q);
    ClipTri(p, b, c, next, finish);
    ClipTri(p, c, q, next, finish);
  } else if (ib) {
    Edge(plane, b, a, p);
    Edge(plane, b, c, q);
    ClipTri(p, b, q, next, finish);
  } else if (ic) {
    Edge(plane, c, a, p);
    Edge(plane, c, b, q);
    ClipTri(c, p, q, next, finish);
  }
}

// A finished piece with its made vertices projected; false when culled.
template <typename V>
bool Prepare(const V& a, const V& b, const V& c, V (&local)[3]) {
  const V* in[3] = {&a, &b, &c};
  for (int i = 0; i < 3; ++i) {
    local[i] = *in[i];
    // Vertices that were never cut keep the screen position they came with. Projection writes to
    // the local copy because other pieces may share a made vertex, and it must precede the cull
    // test, which works on screen positions.
    if (Clip(*in[i]).Outcode & kKX_OutMade) Project(Clip(local[i]), Clip(*in[i]));
  }
  return !KX_IsCulled(&Clip(local[0]), &Clip(local[1]), &Clip(local[2]));
}

bool PieceKey(const KX_TransformedVertex& a, const KX_TransformedVertex& b, const KX_TransformedVertex& c,
              int32_t* key) {
  return KX_SortKey(a.ViewZ, b.ViewZ, c.ViewZ, key);
}

struct DrawOrStore {
  void operator()(const KX_TransformedVertex& a, const KX_TransformedVertex& b, const KX_TransformedVertex& c) {
    KX_TransformedVertex v[3];
    if (!Prepare(a, b, c, v)) return;
    if (KX_Globals.MethodSetStates) {
      KXGFX_LoadTriangle(&v[0], &v[1], &v[2]);
      KX_DrawLoadedTriangle();
      return;
    }
    int32_t key = 0;
    const bool hasKey = PieceKey(v[0], v[1], v[2], &key);
    KX_StoreTriangle(&v[0], &v[1], &v[2], hasKey, key);
  }
};

struct DrawOrStoreStaged {
  int32_t Pass;  // 0: all stages in one pass
  void operator()(const KX_StagedVertex& a, const KX_StagedVertex& b, const KX_StagedVertex& c) {
    KX_StagedVertex v[3];
    if (!Prepare(a, b, c, v)) return;
    if (KX_Globals.MethodSetStates) {
      if (Pass)
        KXGFX_LoadTriangleStoredPass(&v[0], &v[1], &v[2], Pass);
      else
        KXGFX_LoadTriangleStored(&v[0], &v[1], &v[2]);
      return;
    }
    int32_t key = 0;
    const bool hasKey = PieceKey(v[0].Vertex, v[1].Vertex, v[2].Vertex, &key);
    KX_StoreStagedTriangle(&v[0], &v[1], &v[2], hasKey, key);
  }
};

struct Visibility {
  int32_t Result = 0;
  void operator()(const KX_TransformedVertex& a, const KX_TransformedVertex& b, const KX_TransformedVertex& c) {
    KX_TransformedVertex v[3];
    Result = Prepare(a, b, c, v) ? 1 : 0;
  }
};

}  // namespace

KX_API float* KX_IntersectClip_FPU(float* weights, const KX_TransformedVertex* a, const KX_TransformedVertex* b,
                                   KX_TransformedVertex* out) {
  float wa[15], wb[15], wo[15];
  // The vertices are handled as 15 raw words so that an index can pick the fields; out is read
  // first and written back whole, which keeps its words outside the list.
  std::memcpy(wa, a, sizeof wa);
  std::memcpy(wb, b, sizeof wb);
  std::memcpy(wo, out, sizeof wo);
  for (int i : kInterpolatedWords) wo[i] = wa[i] * weights[1] + wb[i] * weights[0];
  std::memcpy(out, wo, sizeof wo);
  return weights;
}

void KX_ClipEdge(int32_t plane, const KX_TransformedVertex* inside, const KX_TransformedVertex* outside,
                 KX_TransformedVertex* out) {
  const float t = EdgeFraction(plane, *inside, *outside);
  // The blend pairs weights[1] with the inside vertex and weights[0] with the outside one, so t =
  // 0.25 takes 0.75 of inside and 0.25 of outside. Words the blend leaves alone come from the
  // inside copy, and the screen position stays stale until the vertex is projected.
  float weights[2] = {t, 1.0f - t};
  *out = *inside;
  KXVIRT_IntersectClip(weights, inside, outside, out);
  out->Outcode = MadeOutcode(plane, *out);
}

void KX_ClipEdgeStaged(int32_t plane, const KX_StagedVertex* inside, const KX_StagedVertex* outside,
                       KX_StagedVertex* out) {
  const float t = EdgeFraction(plane, inside->Vertex, outside->Vertex);
  KX_ClipEdge(plane, &inside->Vertex, &outside->Vertex, &out->Vertex);
  const KX_Material* m = KX_Globals.MethodMaterial;
  // Without a material, or with more than 8 layers, all 8 pairs are blended. With 2 layers, pairs
  // 0 and 1 are blended and pairs 2 to 7 are copied from the inside vertex.
  const int stages = m && m->TexLayers <= 8 ? m->TexLayers : 8;
  for (int s = 0; s < 8; ++s)
    for (int k = 0; k < 2; ++k)
      out->Stage[s][k] = s < stages ? inside->Stage[s][k] * (1.0f - t) + outside->Stage[s][k] * t
                                    : inside->Stage[s][k];
}

void KX_ClipProjectD3D(KX_TransformedVertex* out, const KX_TransformedVertex* in) { Project(*out, *in); }

void KX_ClipProjectStagedD3D(KX_StagedVertex* out, const KX_StagedVertex* in) {
  *out = *in;
  Project(out->Vertex, in->Vertex);
}

void KX_ClipAndRenderTri(KX_TransformedVertex* a, KX_TransformedVertex* b, KX_TransformedVertex* c,
                         int32_t plane) {
  DrawOrStore finish;
  ClipTri(*a, *b, *c, plane, finish);
}

void KX_ClipAndRenderTriStaged(KX_StagedVertex* a, KX_StagedVertex* b, KX_StagedVertex* c, int32_t plane) {
  DrawOrStoreStaged finish{0};
  ClipTri(*a, *b, *c, plane, finish);
}

void KX_ClipAndRenderTriStagedPass(KX_StagedVertex* a, KX_StagedVertex* b, KX_StagedVertex* c, int32_t plane,
                                   int32_t pass) {
  DrawOrStoreStaged finish{pass};
  ClipTri(*a, *b, *c, plane, finish);
}

int32_t KX_ClipTriVisible(KX_TransformedVertex* a, KX_TransformedVertex* b, KX_TransformedVertex* c,
                          int32_t plane) {
  Visibility finish;
  ClipTri(*a, *b, *c, plane, finish);
  return finish.Result;
}

void KX_ClipAndRenderLine(KX_TransformedVertex* a, KX_TransformedVertex* b, int32_t plane) {
  if (plane == 0) {
    // Projection works on copies, so the caller's vertices keep their outcodes for the next edge
    // KX_ClipAndRenderWire sends.
    KX_TransformedVertex v[2] = {*a, *b};
    for (int i = 0; i < 2; ++i)
      if (v[i].Outcode & kKX_OutMade) Project(v[i], v[i]);
    // The loader takes three vertices but the line draw uses the first two, so the second is
    // passed again to fill the third.
    KXGFX_LoadTriangle(&v[0], &v[1], &v[1]);
    KX_DrawLoadedLine();
    return;
  }
  const int32_t next = plane >> 1;
  const bool ia = !(a->Outcode & plane), ib = !(b->Outcode & plane);
  KX_TransformedVertex p;
  if (ia && ib) {
    KX_ClipAndRenderLine(a, b, next);
  } else if (ia) {
    KX_ClipEdge(plane, a, b, &p);
    KX_ClipAndRenderLine(a, &p, next);
  } else if (ib) {
    // Here the line continues from b, which reverses its direction; that does not matter, as lines
    // are not culled. With both ends outside, nothing is drawn.
    KX_ClipEdge(plane, b, a, &p);
    KX_ClipAndRenderLine(b, &p, next);
  }
}

void KX_ClipAndRenderWire(KX_TransformedVertex* a, KX_TransformedVertex* b, KX_TransformedVertex* c,
                          int32_t plane) {
  if (KX_ClipTriVisible(a, b, c, plane) != 1) return;
  const uint8_t flags = KX_Globals.MethodFace->FaceFlags;
  // The triangle's own edges are clipped as lines, not the outlines of its pieces, so cuts along
  // the planes and the split diagonals are not drawn.
  if (flags & KX_FACE_EDGE12) KX_ClipAndRenderLine(a, b, plane);
  if (flags & KX_FACE_EDGE23) KX_ClipAndRenderLine(b, c, plane);
  if (flags & KX_FACE_EDGE31) KX_ClipAndRenderLine(c, a, plane);
}
