// Screen overlays: the sprite's corners written as transformed vertices in
// camera space that project back onto the given screen points.
#include "KX_Overlay.h"

#include <cfloat>

#include "KX_Camera.h"
#include "KX_Frame.h"
#include "KX_Globals.h"
#include "KX_Object.h"
#include "KX_RenderState.h"
#include "KX_Transform.h"

namespace {

// The sprite's vertex at each corner, and each face's corners.
enum Corner { kTopLeft, kTopRight, kBottomRight, kBottomLeft, kCorners };
// These indices follow the vertex order in MakeSprite, where y points up: vertex 4 is (-w, h), the
// top left. Vertex 0 is the quad's centre and is never placed.
constexpr int32_t kCornerVertex[kCorners] = {4, 3, 2, 1};
// Must name the same corners as the face table in KX_ObjectSprite.cpp: {2, 1, 3} and {3, 1, 4}.
constexpr Corner kFaceCorners[2][3] = {{kBottomRight, kBottomLeft, kTopRight}, {kTopRight, kBottomLeft, kTopLeft}};
constexpr uint16_t kTransformedState = 0xFBFF;

// The counts guarantee that vertex index 4 and both faces exist before anything is written to
// them.
KX_Segment* SpriteSegment(KX_Entity* sprite) {
  if (!sprite || !sprite->Object || sprite->Object->NumSegments < 1) return nullptr;
  KX_Segment* segment = &sprite->Object->Segments[0];
  return segment->NumVertices > 4 && segment->NumFaces >= 2 && segment->Transformed ? segment : nullptr;
}

void PlaceCorner(KX_Segment* segment, Corner corner, float sx, float sy, float z) {
  const KX_Viewport& vp = KX_Globals.Viewport;
  KX_TransformedVertex& tv = segment->Transformed[kCornerVertex[corner]];
  tv.ScreenX = sx;
  tv.ScreenY = sy;
  tv.ViewZ = z;
  tv.LitMaterial = kTransformedState;
  // Inverts the projection in KX_ProjectTransformedVertex. With centre 320, half width 320, sx 480
  // and z 10 this gives 5, and 320 * 5 / 10 + 320 is 480 again.
  tv.ViewX = (sx - vp.CentreX) * z / vp.HalfWidth;
  tv.ViewY = (vp.CentreY - sy) * z / vp.HalfHeight;
  // Without a camera no finite depth counts as beyond the far plane.
  const float far = KX_Globals.ActiveCamera ? KX_Globals.ActiveCamera->Far : FLT_MAX;
  // Needs the three view coordinates set above, and fills InvZ, which the next line copies.
  KX_ComputeVertexOutcode(&tv, &far);
  tv.Rhw = tv.InvZ;
}

// Places the four corners; false when the entity is no sprite.
bool Place(KX_Entity* sprite, const float (&x)[kCorners], const float (&y)[kCorners], const float (&z)[kCorners]) {
  KX_Segment* segment = SpriteSegment(sprite);
  if (!segment) return false;
  for (int c = 0; c < kCorners; ++c) PlaceCorner(segment, Corner(c), x[c], y[c], z[c]);
  segment->Flags |= KX_SEGMENT_VISIBLE;
  return true;
}

}  // namespace

KX_API void KXGFX_ShowOverlay(KX_Entity* sprite, float x1, float y1, float x2, float y2, float depth) {
  if (Place(sprite, {x1, x2, x2, x1}, {y1, y1, y2, y2}, {depth, depth, depth, depth})) KX_RenderEntity(sprite);
}

KX_API void KXGFX_ShowOverlayExact(KX_Entity* sprite, float x1, float y1, float x2, float y2, float depth) {
  // Tested before the filter changes, so an unsuitable entity leaves the render state alone.
  if (!SpriteSegment(sprite)) return;
  KX_TexFilterMode(0, 0);
  KXGFX_ShowOverlay(sprite, x1, y1, x2, y2, depth);
  // The translucent triangles must be drawn before the filter is switched back, or they would lose
  // the point filtering.
  KX_RenderAlphaPolys();
  KX_TexFilterMode(1, 1);
}

KX_API void KXGFX_ShowOverlayQuad(KX_Entity* sprite, float x1, float y1, float z1, float x2, float y2, float z2,
                                  float x3, float y3, float z3, float x4, float y4, float z4, float u1, float v1,
                                  float w1, float u2, float v2, float w2, float u3, float v3, float w3, float u4,
                                  float v4, float w4) {
  if (!Place(sprite, {x1, x2, x3, x4}, {y1, y2, y3, y4}, {z1, z2, z3, z4})) return;
  const float u[kCorners] = {u1, u2, u3, u4}, v[kCorners] = {v1, v2, v3, v4};
  // Cannot be null here, because Place has just succeeded on the same sprite.
  KX_Segment* segment = SpriteSegment(sprite);
  for (int f = 0; f < 2; ++f)
    for (int c = 0; c < 3; ++c) {
      // The coordinates are written into the object's own faces, so they stay for later draws and
      // for other entities that use this object. Face 0 takes u3, u4, u2.
      segment->Faces[f].U[c] = u[kFaceCorners[f][c]];
      segment->Faces[f].V[c] = v[kFaceCorners[f][c]];
    }
  KX_RenderEntity(sprite);
}
