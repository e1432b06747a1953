// Sprite objects: one camera-facing quad of a material's base texture size.
#include <algorithm>

#include "KX_Globals.h"
#include "KX_Material.h"
#include "KX_Memory.h"
#include "KX_Object.h"
#include "KX_Transform.h"

namespace {

constexpr int32_t kSpriteVertices = 5;
constexpr int32_t kSpriteFaces = 2;
constexpr int16_t kSpriteNormalZ = 1023;
constexpr float kSpriteTexels = 254.0f;  // texels across, in the texture's own units

// Corner vertices of each face, in winding order.
constexpr int32_t kFaceCorners[kSpriteFaces][3] = {{2, 1, 3}, {3, 1, 4}};

// The material's base texture, or null when it has none.
const KX_Texture* BaseTexture(int32_t material) {
  if (!KX_Globals.MaterialTable || !KX_Globals.Textures) return nullptr;
  const int32_t t = KX_Globals.MaterialTable[material].Texture;
  if (t < 0 || t >= KX_Globals.NumTextures) return nullptr;
  return &KX_Globals.Textures[t];
}

// Builds the sprite with the given texture-coordinate limits: lo on the
// near edges, (suHi, svHi) on the far ones. Null when memory is exhausted.
KX_Object* MakeSprite(int32_t material, float lo, float suHi, float svHi) {
  const KX_Texture* texture = BaseTexture(material);
  const float w = texture ? float(texture->Width) : 0.0f;
  const float h = texture ? float(texture->Height) : 0.0f;

  KX_Object* object = KX_AllocObject();
  if (!object) return nullptr;
  object->LastFrame = -1;
  object->NumSegments = 1;
  object->Segments = static_cast<KX_Segment*>(KX_malloc(sizeof(KX_Segment)));
  KX_Segment* seg = object->Segments;
  if (seg) {
    seg->Flags = KX_SEGMENT_SPRITE;
    seg->NumVertices = kSpriteVertices;
    seg->NumFaces = kSpriteFaces;
    seg->Vertices = static_cast<KX_Vertex*>(KX_malloc(sizeof(KX_Vertex) * kSpriteVertices));
    seg->Transformed =
        static_cast<KX_TransformedVertex*>(KX_malloc(sizeof(KX_TransformedVertex) * kSpriteVertices));
    seg->Faces = static_cast<KX_Face*>(KX_malloc(sizeof(KX_Face) * kSpriteFaces));
  }
  if (!seg || !seg->Vertices || !seg->Transformed || !seg->Faces) {
    KX_FreeObject(object);
    return nullptr;
  }

  const float positions[kSpriteVertices][2] = {{0, 0}, {-w, -h}, {w, -h}, {w, h}, {-w, h}};
  for (int32_t v = 0; v < kSpriteVertices; ++v) {
    KX_Vertex& vertex = seg->Vertices[v];
    vertex.Position[0] = positions[v][0];
    vertex.Position[1] = positions[v][1];
    vertex.Position[2] = 0.0f;
    vertex.Normal[2] = kSpriteNormalZ;
    vertex.Transformed = &seg->Transformed[v];
  }
  // Face 0 corners (hi, hi), (lo, hi), (hi, lo); face 1 (hi, lo), (lo, hi), (lo, lo).
  const float u[kSpriteFaces][3] = {{suHi, lo, suHi}, {suHi, lo, lo}};
  const float v[kSpriteFaces][3] = {{svHi, svHi, lo}, {lo, svHi, lo}};
  for (int32_t f = 0; f < kSpriteFaces; ++f) {
    KX_Face& face = seg->Faces[f];
    face.Material = face.Material2 = uint16_t(material);
    face.Normal[2] = kSpriteNormalZ;
    face.FaceFlags = KX_FACE_SPRITE;
    for (int c = 0; c < 3; ++c) {
      face.CornerIndex[c] = kFaceCorners[f][c];
      face.Corners[c] = &seg->Vertices[kFaceCorners[f][c]];
      face.U[c] = u[f][c];
      face.V[c] = v[f][c];
    }
  }
  seg->Box.Radius = 2.0f * std::max(w, h);
  return object;
}

}  // namespace

KX_Object* KX_AllocSprite(int32_t material) {
  const KX_Texture* texture = BaseTexture(material);
  const float su = texture ? kSpriteTexels * texture->UScale : 0.0f;
  const float sv = texture ? kSpriteTexels * texture->VScale : 0.0f;
  return MakeSprite(material, KX_Settings.TexCoordMin, su, sv);
}

KX_Object* KX_AllocSpriteExact(int32_t material) { return MakeSprite(material, 0.0f, 1.0f, 1.0f); }
