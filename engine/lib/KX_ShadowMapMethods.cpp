// The shadow maps' rendering methods: the caster method of the depth pass
// and the receiver methods (plain and spotlight) that multiply the frame by
// the lit or shadowed level.
#include <d3d8.h>

#include "KX_Globals.h"
#include "KX_Material.h"
#include "KX_ShadowMapInternal.h"
#include "KX_Texture.h"
#include "KX_TnL.h"

namespace {

// Loads fixed-function device states for the shadow passes' draws. A public method first loads the
// material and ambient level, then goes on to stages and render states if MethodSetStates is set.
// LastMethodState and LastMethodMaterial in KX_Globals record what the device holds, so repeated
// draws skip blocks already loaded. Both receiver methods share one body and one state id; the
// spotlight form then adds stage 1 on top. The map being drawn reaches them through
// KX_ShadowMap_Settings, which may be null.
constexpr int32_t kCasterState = 5;
constexpr int32_t kReceiverState = 203;

// Every method first: a white diffuse device material without highlight,
// and the record's colour as the ambient level.
void LoadMaterial() {
  // Runs before the callers test MethodSetStates, so the material and ambient level reach the
  // device even for draws that leave the other states alone. Without a current map the ambient
  // level stays as it was.
  IDirect3DDevice8* device = KX_Globals.Device;
  D3DMATERIAL8& m = KXD3D_Material;
  m.Diffuse = D3DCOLORVALUE{1, 1, 1, 1};
  m.Specular = D3DCOLORVALUE{0, 0, 0, 0};
  m.Power = 0;
  device->SetMaterial(&m);
  if (const KX_ShadowMap* map = KX_ShadowMap_Settings) device->SetRenderState(D3DRS_AMBIENT, map->Color);
}

// Culling is touched only when Direct3D does the transforming. A two-sided material overrides the
// global winding, and a missing material counts as one-sided.
void SetCull(IDirect3DDevice8* device) {
  if (!KX_Globals.D3DPipeline) return;
  const KX_Material* m = KX_Globals.MethodMaterial;
  DWORD cull = KX_Settings.CullClockwise ? D3DCULL_CW : D3DCULL_CCW;
  if (m && m->TwoSided) cull = D3DCULL_NONE;
  device->SetRenderState(D3DRS_CULLMODE, cull);
}

IDirect3DBaseTexture8* DepthTexture() {
  const KX_ShadowMap* map = KX_ShadowMap_Settings;
  // The slot indexes UserTextures directly, so it is range-checked here. Null then unbinds stage 0
  // instead of leaving an older texture in it.
  if (!map || map->Slot < 0 || map->Slot >= KX_USER_TEXTURES) return nullptr;
  return KX_Globals.UserTextures[map->Slot].ShadowDepthTexture;
}

// Stage 0 takes the depth texture through the projected camera-space
// position: the comparison gives 1 where lit, 0 in shadow.
void Receiver() {
  IDirect3DDevice8* device = KX_Globals.Device;
  KX_GlobalsRecord& g = KX_Globals;
  if (g.LastMethodMaterial != g.MethodMaterial) {
    device->SetTexture(0, DepthTexture());
    device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION);
    // Four coordinates with projection divide by the fourth: (2, 4, 3, 4) becomes (0.5, 1, 0.75).
    // The first two pick the texel and the third is the depth to compare.
    device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT4 | D3DTTFF_PROJECTED);
    // Clamping makes points outside the light's view read the edge texels; wrapping would repeat
    // the map across the scene.
    device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    SetCull(device);
    g.LastMethodMaterial = g.MethodMaterial;
  }
  if (g.LastMethodState != kReceiverState) {
    // The sum saturates at 1: with a shadow level of 0.3 a lit point gives 1 + 0.3, held to 1, and
    // a shadowed one 0 + 0.3 = 0.3.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_ADD);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    if (g.D3DPipeline) {
      // With vertex colours off, lighting takes its colours from the material LoadMaterial set, so
      // a model's own vertex colours cannot tint the shadow level.
      device->SetRenderState(D3DRS_COLORVERTEX, FALSE);
      device->SetRenderState(D3DRS_LIGHTING, TRUE);
    }
    if (g.CanAlphaBlend) {
      // The frame buffer is multiplied by the pass's colour.
      device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
      device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
      // Source times zero plus destination times source: a frame value of 0.8 becomes 0.8 x 0.3 =
      // 0.24 in shadow and stays 0.8 where the pass gives 1.
      device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
      device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_SRCCOLOR);
    }
    g.LastMethodState = kReceiverState;
  }
}

}  // namespace

void KX_ShadowMapCasterMethod(void) {
  LoadMaterial();
  KX_GlobalsRecord& g = KX_Globals;
  if (!g.MethodSetStates) return;
  IDirect3DDevice8* device = g.Device;
  if (g.LastMethodState != kCasterState) {
    device->SetTexture(0, nullptr);
    // Stage 0 passes the diffuse colour through alone, and disabling stage 1 ends the cascade
    // there.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    if (g.D3DPipeline) {
      device->SetRenderState(D3DRS_LIGHTING, FALSE);
      device->SetRenderState(D3DRS_COLORVERTEX, FALSE);
    }
    if (g.CanAlphaBlend) device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    g.LastMethodState = kCasterState;
    g.LastMethodMaterial = g.MethodMaterial;
  }
  // Outside the state test, because the next material may differ in TwoSided while the state id
  // stays the same.
  SetCull(device);
}

void KX_ShadowMapReceiverMethod(void) {
  LoadMaterial();
  if (!KX_Globals.MethodSetStates) return;
  Receiver();
}

void KX_ShadowMapSpotReceiverMethod(void) {
  LoadMaterial();
  if (!KX_Globals.MethodSetStates) return;
  // Must come before the stage 1 calls: when Receiver loads its state block it disables stage 1,
  // which would undo them.
  Receiver();
  // Stage 1 multiplies the spotlight's image, projected from the light, in.
  IDirect3DDevice8* device = KX_Globals.Device;
  const KX_ShadowMap* map = KX_ShadowMap_Settings;
  const KX_GlobalsRecord& g = KX_Globals;
  IDirect3DBaseTexture8* image = nullptr;
  // An index outside the texture table leaves the image null, so stage 1 is unbound.
  if (map && g.Textures && map->SpotlightTexture >= 0 && map->SpotlightTexture < g.NumTextures)
    image = g.Textures[map->SpotlightTexture].DeviceTexture;
  device->SetTexture(1, image);
  // The coordinates are generated from the camera-space position, not read from a vertex set; the
  // stage's texture matrix then carries them into the light's view.
  device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION | 1);
  // Three coordinates suffice for a plain image: (2, 4, 4) is divided by its third to (0.5, 1),
  // with no depth left to compare.
  device->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3 | D3DTTFF_PROJECTED);
  device->SetTextureStageState(1, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
  device->SetTextureStageState(1, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
  // CURRENT is stage 0's result: a shadow level of 0.3 under an image value of 0.5 gives 0.15.
  device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
  device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  device->SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_DISABLE);
}
