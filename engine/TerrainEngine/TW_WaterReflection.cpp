// The water reflection: a 512 x 512 render texture of the world mirrored
// about the water height, the untextured method its first pass draws with,
// and the texture matrix that projects it onto the water.
#include <cstring>

#include <d3d8.h>

#include "KXGFX.h"
#include "KX_Camera.h"
#include "KX_Frame.h"
#include "KX_Globals.h"
#include "KX_Material.h"
#include "KX_MethodInternal.h"
#include "KX_RenderMethods.h"
#include "KX_RenderState.h"
#include "KX_Screen.h"
#include "KX_Terrain.h"
#include "KX_Texture.h"
#include "KX_TnL.h"
#include "KX_Transform.h"
#include "OM_Draw.h"
#include "TW_Engine.h"
#include "TW_EnvironmentInternal.h"
#include "TW_Level.h"
#include "TW_LevelInfo.h"

namespace {

constexpr int32_t kReflectionViewportFlags = 8;
// The second screen projection the software path gives the water's
// projected coordinates.
constexpr float kSecondProjectionCentre = 0.5f;
constexpr float kSecondProjectionScale = 0.45f;
// Instances wholly above the water (OM_Entity second flags).
constexpr uint8_t kAboveWaterClass = 16;
// The clip plane sits this far past the water, toward the camera's side.
constexpr float kClipMargin = 6.0f;
constexpr int32_t kDepthEqual = 2;
constexpr int32_t kDepthLessEqual = 3;
constexpr int32_t kMethodSlots = 256;

IDirect3DDevice8* Device() { return KX_Globals.Device; }

KX_Material* WaterMaterial() {
  const int32_t i = Terrain_Globals.WaterMaterial;
  return i >= 0 && i < KX_Globals.MaterialCount ? &KX_Globals.MaterialTable[i] : nullptr;
}

// What the pass changes, kept to be put back when it ends.
struct SavedState {
  KX_Matrix SceneMatrix;
  KX_Bool8 CullClockwise;
  KX_Viewport Viewport;
  KX_Camera* Camera;
  float Aspect;
  KX_RenderMethod Methods[kMethodSlots];
  int32_t Translucent[kMethodSlots];
};

// Step 1: the mirror, culling, the render target, viewport and camera.
bool EnterTarget(SavedState& saved, bool below, float h) {
  KX_GlobalsRecord& g = KX_Globals;
  TW_GlobalsRecord& tg = Terrain_Globals;
  IDirect3DDevice8* device = Device();
  const int32_t texture = tg.ReflectionTexture;
  if (!device || !g.ActiveCamera || texture < 0 || texture >= g.NumTextures || !g.Textures[texture].DeviceTexture)
    return false;
  IDirect3DSurface8* surface = nullptr;
  auto* renderTexture = static_cast<IDirect3DTexture8*>(g.Textures[texture].DeviceTexture);
  if (FAILED(renderTexture->GetSurfaceLevel(0, &surface)) || !surface) return false;

  std::memcpy(saved.SceneMatrix, g.SceneMatrix, sizeof saved.SceneMatrix);
  saved.CullClockwise = KX_Settings.CullClockwise;
  g.SceneMatrix[5] = below ? 1.0f : -1.0f;
  g.SceneMatrix[13] = below ? 0.0f : 2.0f * h;
  KX_Settings.CullClockwise = below ? 0 : 1;

  tg.SavedDepthStencil = nullptr;
  device->GetDepthStencilSurface(&tg.SavedDepthStencil);
  KX_UserRenderTarget(surface, g.UserTextures[TW_REFLECTION_SLOT].DepthSurface);
  surface->Release();
  saved.Viewport = g.Viewport;
  KX_SetViewport(&tg.ReflectionViewport);
  saved.Camera = g.ActiveCamera;
  saved.Aspect = saved.Camera->Aspect;
  KX_SetActiveCamera(saved.Camera);
  KXGFX_SetColor(KXGFX_MakeColor(0, 0, 0));
  if (KX_Material* water = WaterMaterial()) water->StageTextures[0] = texture;
  return true;
}

// Step 12.
void LeaveTarget(const SavedState& saved) {
  KX_GlobalsRecord& g = KX_Globals;
  TW_GlobalsRecord& tg = Terrain_Globals;
  std::memcpy(g.SceneMatrix, saved.SceneMatrix, sizeof g.SceneMatrix);
  KX_Settings.CullClockwise = saved.CullClockwise;
  Device()->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
  KX_UserRenderTarget(g.BackBuffer, tg.SavedDepthStencil);
  if (tg.SavedDepthStencil) tg.SavedDepthStencil->Release();
  tg.SavedDepthStencil = nullptr;
  // Changing the target resets the device's viewport, so the saved one goes
  // back after it.
  KX_Viewport viewport = saved.Viewport;
  KX_SetViewport(&viewport);
  saved.Camera->Aspect = saved.Aspect;
  KX_SetActiveCamera(saved.Camera);
}

void SwapInReflectionMethod(SavedState& saved) {
  KX_MethodTables& tables = KX_Globals.MethodTables;
  std::memcpy(saved.Methods, KX_LightMethod, sizeof saved.Methods);
  std::memcpy(saved.Translucent, tables.Translucent, sizeof saved.Translucent);
  for (int32_t id = 0; id < kMethodSlots; ++id)
    if (!tables.Translucent[id] && id != TW_METHOD_TREES) KX_RegisterRenderMethod(id, TW_ReflectionMethod, 0);
}

void RestoreMethods(const SavedState& saved) {
  std::memcpy(KX_LightMethod, saved.Methods, sizeof saved.Methods);
  std::memcpy(KX_Globals.MethodTables.Translucent, saved.Translucent, sizeof saved.Translucent);
}

void ScaleTerrainHeight(int32_t factor) {
  if (KX_Terrain* t = Terrain_Globals.Terrain) t->HeightScale *= factor;
}

}  // namespace

void TW_CreateReflectionTarget(void) {
  TW_GlobalsRecord& tg = Terrain_Globals;
  TW_LevelInfoRecord& li = LevelInfo;
  KX_OpenViewport(&tg.ReflectionViewport, 0, 0, TW_REFLECTION_SIZE - 1, TW_REFLECTION_SIZE - 1,
                  kReflectionViewportFlags);
  const int32_t water = KX_FindMaterial("water");
  tg.WaterMaterial = water >= 0 ? water : -1;
  if (water < 0) {
    li.BumpWaterWish = li.ReflectiveWaterWish = 0;
    return;
  }
  KX_SetTextureStage(li.BumpWaterWish ? 1 : 0);
  tg.ReflectionTexture = KX_CreateRenderTexture(TW_REFLECTION_SLOT, TW_REFLECTION_SIZE, TW_REFLECTION_SIZE, "render");
  KX_SetTextureStage(0);
  if (tg.ReflectionTexture < 0) {
    tg.ReflectionTexture = -1;
    li.BumpWaterWish = li.ReflectiveWaterWish = 0;
    return;
  }
  tg.ReflectionDeviceViewport = {0, 0, TW_REFLECTION_SIZE, TW_REFLECTION_SIZE, 0.0f, 1.0f};
  KX_Settings.SecondProjCentreX = KX_Settings.SecondProjCentreY = kSecondProjectionCentre;
  KX_Settings.SecondProjScaleX = KX_Settings.SecondProjScaleY = kSecondProjectionScale;
  KX_GlobalsRecord& g = KX_Globals;
  g.MaterialTable[water].StageTextures[0] = tg.ReflectionTexture;
}

void TW_RenderReflection(float) {
  const TW_LevelInfoRecord& li = LevelInfo;
  KX_GlobalsRecord& g = KX_Globals;
  TW_GlobalsRecord& tg = Terrain_Globals;
  const float h = li.WaterHeight;
  const bool below = g.ActiveCamera && g.ActiveCamera->Source[1] < h;
  SavedState saved;
  if (!EnterTarget(saved, below, h)) return;
  const int32_t s = below ? -1 : 1;
  ScaleTerrainHeight(-s);
  KX_NewFrame();

  const KX_Bool8 stencil = KX_Settings.UseStencil;
  KX_Settings.UseStencil = 0;
  if (tg.Outdoors) {
    TW_DrawSky();
  } else {
    KXGFX_SetColor(li.FogColor);
    KX_ClearViewport(&g.Viewport);
  }
  KX_Settings.UseStencil = stencil;

  IDirect3DDevice8* device = Device();
  const float plane[4] = {0.0f, float(-s), 0.0f, h + kClipMargin * float(s)};
  device->SetClipPlane(0, plane);
  device->SetRenderState(D3DRS_CLIPPLANEENABLE, D3DCLIPPLANE0);
  // The device clips only what it transforms itself: the software path cuts
  // its own triangles at the same plane.
  KX_SetSoftwareClipPlane(plane);

  // First the opaque world, untextured, which fills the depth buffer; the
  // translucent triangles it stores are dropped.
  SwapInReflectionMethod(saved);
  TW_DrawReflectedScene(0.0f);
  g.ElementCount = 0;
  RestoreMethods(saved);
  device->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
  KX_SetSoftwareClipPlane(nullptr);

  // Then the real methods, only where the first pass won the depth test.
  KX_DepthBufferFunction(kDepthEqual);
  g.DepthFunctionLock = 1;
  TW_DrawReflectedScene(0.0f);
  g.DepthFunctionLock = 0;
  KX_DepthBufferFunction(kDepthLessEqual);

  OM_DrawEntitiesByWaterClass(tg.Entities, kAboveWaterClass);
  KX_RenderAlphaPolys();
  TW_DrawWash();
  KX_RenderFrame();

  g.LastMethodMaterial = nullptr;
  g.LastMethodState = 0;
  ScaleTerrainHeight(-s);
  LeaveTarget(saved);
}

void TW_ReflectionMethod(void) {
  KX_GlobalsRecord& g = KX_Globals;
  IDirect3DDevice8* device = Device();
  D3DMATERIAL8& m = KXD3D_Material;
  m.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
  m.Specular = {0.0f, 0.0f, 0.0f, 0.0f};
  m.Power = 0.0f;
  device->SetMaterial(&m);
  device->SetRenderState(D3DRS_AMBIENT, 0);
  if (g.MethodSetStates && g.LastMethodState != TW_METHOD_REFLECTION) {
    device->SetTexture(0, nullptr);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    if (g.D3DPipeline) {
      device->SetRenderState(D3DRS_LIGHTING, TRUE);
      device->SetRenderState(D3DRS_COLORVERTEX, FALSE);
    }
    if (g.CanAlphaBlend) device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    g.LastMethodState = TW_METHOD_REFLECTION;
    g.LastMethodMaterial = g.MethodMaterial;
  }
  if (g.MethodSetStates && g.D3DPipeline) {
    device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    device->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    KX_MethodSetCullMode();
  }
  if (g.MethodLightVertices) KX_MethodVertexLighting(false);
}

void TW_SetReflectionTextureMatrix(int32_t stage) {
  if (stage != 0 && stage != 1) return;
  IDirect3DDevice8* device = Device();
  if (!device) return;
  // Camera space to clip space, then clip space to texture space: x and y
  // from -1..1 to 0..1 (y downward), and w kept as the divisor.
  const float* p = KX_Globals.D3DProjection;
  const float bias[16] = {0.5f, 0, 0, 0, 0, -0.5f, 0, 0, 0, 0, 0, 0, 0.5f, 0.5f, 1, 1};
  D3DMATRIX m;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += p[r * 4 + k] * bias[k * 4 + c];
      m.m[r][c] = sum;
    }
  device->SetTransform(D3DTRANSFORMSTATETYPE(D3DTS_TEXTURE0 + stage), &m);
}
