// The shadow engine's start-up and state: the light mode, the overlay that
// darkens marked pixels, its colour, and whether the device can have the
// stencil buffer the volumes need.
#include <cstring>

#include "KXSE_Volume.h"
#include "KX_D3D.h"
#include "KX_Device.h"
#include "KX_Entity.h"
#include "KX_Globals.h"
#include "KX_Material.h"
#include "KX_Object.h"

// Keeps the light mode and the overlay that KXSE_DrawShadow puts over the screen. KXSE_Initialize
// builds the material, the sprite from it and the entity from the sprite; KXSE_Close frees the
// last two. KXSE_SetShadowColor edits the material in place through its stored index, so it has an
// effect only once the material exists. The stencil check uses none of this state and reads only
// the engine's globals and settings.
KX_ShadowEngine_GlobalsRecord KX_ShadowEngine_Globals;

namespace {

constexpr int32_t kOverlayMethod = 71;
constexpr uint8_t kOverlayAlpha = 128;

}  // namespace

void KXSE_Initialize(void) {
  KX_ShadowEngine_GlobalsRecord& g = KX_ShadowEngine_Globals;
  // Every level load starts the engine again: the overlay of the last one
  // would otherwise be lost.
  KXSE_Close();
  g.LightMode = KXSE_POINT_LIGHT;
  KX_Material material;
  std::memset(&material, 0, sizeof material);
  KX_SetMaterialName(&material, "overlay sprite");
  KX_SetMaterialMethod(&material, kOverlayMethod);
  KX_SetMaterialColor(&material, 0, 0, 0);
  KX_SetMaterialTexture(&material, 0);
  KX_SetMaterialEnvironmentMap(&material, 0);
  KX_SetMaterialAlpha(&material, kOverlayAlpha);
  const int32_t index = KX_AddMaterial(&material);
  // Sprite and entity are already null here, since KXSE_Close has just reset them.
  if (index < 0) return;
  g.OverlayMaterial = index;
  g.OverlaySprite = KX_AllocSprite(index);
  g.OverlayEntity = g.OverlaySprite ? KX_CreateEntity(g.OverlaySprite, "shadow_overlay") : nullptr;
}

// The entity goes before the sprite it was created from. On the first start both pointers are
// null, so both free calls must accept null.
void KXSE_Close(void) {
  KX_ShadowEngine_GlobalsRecord& g = KX_ShadowEngine_Globals;
  KX_FreeEntity(g.OverlayEntity);
  KX_FreeObject(g.OverlaySprite);
  g.OverlayEntity = nullptr;
  g.OverlaySprite = nullptr;
}

void KXSE_SetLightMode(int32_t mode) { KX_ShadowEngine_Globals.LightMode = mode; }

void KXSE_SetShadowColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  const int32_t index = KX_ShadowEngine_Globals.OverlayMaterial;
  if (!KX_Globals.MaterialTable || index < 0 || index >= KX_Globals.MaterialCount) return;
  KX_Material& m = KX_Globals.MaterialTable[index];
  m.Color[0] = r;
  m.Color[1] = g;
  m.Color[2] = b;
  m.Alpha = a;
}

int32_t KXSE_ValidateStencilBuffer(void) {
  const KX_GlobalsRecord& g = KX_Globals;
  const int32_t adapter = g.CurrentAdapter;
  if (adapter < 0 || adapter >= KX_MAX_ADAPTERS) return 0;
  const int32_t depth = KX_Settings.Use32BitColour ? 32 : 16;
  D3DFORMAT display = D3DFMT_UNKNOWN;
  if (KX_Settings.Windowed) {
    display = g.Adapters[adapter].DesktopMode.Format;
  } else {
    // Only the pixel format is wanted, so the first 640x480 mode of the chosen depth supplies it;
    // an Index of -1 ends the list.
    for (int32_t i = 0; i < KX_MAX_DISPLAYMODES && g.DisplayModes[i].Index != -1; ++i) {
      const KX_DisplayMode& m = g.DisplayModes[i];
      if (m.Width == 640 && m.Height == 480 && m.Bits == depth) {
        display = D3DFORMAT(m.Format);
        break;
      }
    }
    if (display == D3DFMT_UNKNOWN) return 0;
  }
  const int32_t device = g.CurrentDevice;
  const D3DDEVTYPE type =
      device >= 0 && device < KX_MAX_DEVICES ? D3DDEVTYPE(g.Devices[device].DeviceType) : D3DDEVTYPE_HAL;
  D3DFORMAT format = D3DFMT_UNKNOWN;
  if (!KX_FindDepthStencilFormat(adapter, type, depth, 1, display, &format)) return 0;
  // Finding some stencil format isn't enough: D3DFMT_D15S1, with its single stencil bit, still
  // gives 0.
  return format == D3DFMT_D24S8 || format == D3DFMT_D24X4S4 ? 1 : 0;
}
