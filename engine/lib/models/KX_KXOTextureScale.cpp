// The texture scales that turn KXO texture units into the coordinates a
// face holds, shared by the reader and the writer so that they stay inverse.
#include "KX_Globals.h"
#include "KX_KXOInternal.h"
#include "KX_Material.h"

namespace {

constexpr float kUnitScale = 255.0f;
constexpr float kFixedScale = 65536.0f;

const KX_Texture* Record(int32_t texture) {
  const KX_GlobalsRecord& g = KX_Globals;
  if (texture < 0 || texture >= g.NumTextures || !g.Textures) return nullptr;
  const KX_Texture& t = g.Textures[texture];
  return t.Name ? &t : nullptr;
}

}  // namespace

float KXO_FaceTextureScale(int32_t texture, bool vertical) {
  const KX_Texture* t = Record(texture);
  if (!t) return kUnitScale;
  return kUnitScale * (vertical ? t->VScale : t->UScale);
}

float KXO_SetTextureScale(int32_t texture, bool vertical) {
  const KX_Texture* t = Record(texture);
  const int32_t size = t ? (vertical ? t->Height : t->Width) : 0;
  // A record without an image has no size to scale by.
  return size > 0 ? kFixedScale * float(size) : 1.0f;
}

int32_t KXO_MaterialSlotTexture(int32_t material, int32_t slot) {
  const KX_GlobalsRecord& g = KX_Globals;
  if (material < 0 || material >= g.MaterialCount || !g.MaterialTable) return KX_TEXTURE_NOT_FOUND;
  const KX_Material& m = g.MaterialTable[material];
  return slot == 0 ? m.Texture : m.StageTextures[slot - 1];
}
