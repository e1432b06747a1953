// Depth shadow maps: the record and its setters, the pass that renders the
// casters into the depth texture with the texture matrices that project it,
// and the receiver pass.
#include "KX_ShadowMap.h"

#include <cmath>
#include <cstring>

#include "KX_Camera.h"
#include "KX_Entity.h"
#include "KX_Frame.h"
#include "KX_Globals.h"
#include "KX_LogInternal.h"
#include "KX_Material.h"
#include "KX_Memory.h"
#include "KX_Object.h"
#include "KX_RenderMethods.h"
#include "KX_ShadowMapInternal.h"
#include "KX_Texture.h"

// Renders a scene's depth as seen from a light into a texture, then draws receivers with that
// texture projected onto them. All state sits in one record, and nearly all of the calls work on
// the current one, so it must be chosen first. The setters mostly store values;
// KX_ShadowMap_Render applies them, calls the caster callback and builds the texture matrices.
// KX_ShadowMap_DrawShadowPass then relies on those matrices and on Usable, so it has to follow a
// render. Both passes swap the whole method table for one method and put it back afterwards.
KX_ShadowMap* KX_ShadowMap_Settings;

namespace {

// In 24-bit depth units, about 0.000015 of the full range. Being negative, it makes a receiver
// compare slightly nearer to the light than the depth it stored itself, which keeps it from
// shadowing itself.
constexpr float kDefaultBias = -250.0f;
constexpr float kDefaultFOV = 60.0f;
constexpr float kDepthRange = 16777215.0f;  // the 24-bit depth texture's scale
constexpr int32_t kViewportFlags = 8;
constexpr int32_t kSpotlightMethod = 70;
// Must match the length of KX_LightMethod and of the Translucent table, since SavedMethods copies
// whole arrays by this size.
constexpr int32_t kMethods = 256;

// out = a x b for row vectors (a applied first).
void Multiply(const float* a, const float* b, float* out) {
  // The product is built in a local array so that out may be the same matrix as a or b;
  // KX_ShadowMapTextureMatrices multiplies toLight in place.
  float r[16];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a[i * 4 + k] * b[k * 4 + j];
      r[i * 4 + j] = s;
    }
  std::memcpy(out, r, sizeof r);
}

// The method table and its translucent flags, put back when it goes.
struct SavedMethods {
  KX_RenderMethod functions[kMethods];
  int32_t translucent[kMethods];
  SavedMethods() {
    std::memcpy(functions, KX_LightMethod, sizeof functions);
    std::memcpy(translucent, KX_Globals.MethodTables.Translucent, sizeof translucent);
  }
  // There is no destructor, so Restore must be called by hand on every path that follows
  // RegisterEverywhere; an early return between them would leave the pass's method in every entry.
  void Restore() const {
    std::memcpy(KX_LightMethod, functions, sizeof functions);
    std::memcpy(KX_Globals.MethodTables.Translucent, translucent, sizeof translucent);
  }
};

// Overwrites both tables without keeping their contents, so take a SavedMethods first. PassCount
// and PassFlag are left as they are, which is why SavedMethods does not hold them.
void RegisterEverywhere(KX_RenderMethod method) {
  for (int32_t id = 0; id < kMethods; ++id) {
    KX_LightMethod[id] = method;
    KX_Globals.MethodTables.Translucent[id] = 0;
  }
}

void SetTextureMatrix(IDirect3DDevice8* device, int stage, const float* m) {
  D3DMATRIX d;
  std::memcpy(&d, m, sizeof d);
  device->SetTransform(D3DTRANSFORMSTATETYPE(D3DTS_TEXTURE0 + stage), &d);
}

}  // namespace

// Builds a left-handed perspective matrix for row vectors, with fov in radians and one cotangent
// for both axes, so the map's view is square. Depth runs from 0 at the near distance to 1 at the
// far one: with near 10 and far 110, q is 1.1 and out[14] is -11, so z = 10 gives 0 / 10 = 0 and z
// = 110 gives 110 / 110 = 1.
bool KX_ShadowMapLightProjection(float fov, float nearDistance, float farDistance, float* out) {
  const double half = double(fov) / 2;
  // Written as negated >= tests so that NaN fails too. The sine limit turns away fields of view
  // under about 0.02 radians, where the cotangent grows without bound. On false, out is untouched.
  if (!(std::fabs(std::sin(half)) >= 0.01) || !(std::fabs(double(farDistance) - nearDistance) >= 0.01)) return false;
  const double cot = std::cos(half) / std::sin(half);
  const double q = double(farDistance) / (double(farDistance) - nearDistance);
  std::memset(out, 0, sizeof(float) * 16);
  out[0] = out[5] = float(cot);
  out[10] = float(q);
  out[11] = 1.0f;
  out[14] = float(-double(nearDistance) * q);
  return true;
}

bool KX_ShadowMapAffineInverse(const float* m, float* out) {
  // With row vectors an affine matrix has 0, 0, 0, 1 as its fourth column; anything else, such as
  // a projection, is refused.
  if (std::fabs(m[3]) >= 0.001f || std::fabs(m[7]) >= 0.001f || std::fabs(m[11]) >= 0.001f ||
      std::fabs(m[15] - 1.0f) >= 0.001f)
    return false;
  // Determinant of the upper 3x3 part, in double. Only an exact zero or a non-finite value is
  // refused, so a small uniform scale still passes: 0.001 gives about 1e-9.
  const double det = double(m[0]) * (double(m[5]) * m[10] - double(m[6]) * m[9]) -
                     double(m[1]) * (double(m[4]) * m[10] - double(m[6]) * m[8]) +
                     double(m[2]) * (double(m[4]) * m[9] - double(m[5]) * m[8]);
  if (!std::isfinite(det) || det == 0.0) return false;
  KX_MatrixInverse(out, m);
  return true;
}

bool KX_ShadowMapTextureMatrices(const KX_ShadowMap& map, float* stage0, float* stage1) {
  const KX_Camera* camera = map.LightCamera;
  if (!camera) return false;
  float inverse[16], projection[16];
  if (!KX_ShadowMapAffineInverse(map.CameraView, inverse)) return false;
  if (!KX_ShadowMapLightProjection(map.FOV, camera->Near, camera->Far, projection)) return false;
  // Camera space goes back to world space, then into the light's view, then into its clip space.
  // Since CameraView is baked in, receivers must be drawn with the same view the caller had when
  // the map was rendered.
  float toLight[16];
  Multiply(inverse, map.LightView, toLight);
  Multiply(toLight, projection, toLight);
  // Maps clip space to texture space once divided by w: x and y from -1..1 to 0..1 with y flipped,
  // plus half a texel, and depth to 24-bit units plus the bias. For a 512 wide map, x / w = -1
  // gives u = 0.5 / 512, the centre of the first texel.
  const float b0[16] = {0.5f, 0, 0, 0, 0, -0.5f, 0, 0, 0, 0, kDepthRange, 0,
                        0.5f + 0.5f / float(map.Width), 0.5f + 0.5f / float(map.Height), map.ZBias, 1};
  // The spotlight image needs no half texel and no depth: z comes out equal to w, so it is 1 after
  // the divide.
  const float b1[16] = {0.5f, 0, 0, 0, 0, -0.5f, 0, 0, 0, 0, 0, 0, 0.5f, 0.5f, 1, 1};
  Multiply(toLight, b0, stage0);
  Multiply(toLight, b1, stage1);
  return true;
}

KX_ShadowMap* KX_ShadowMap_Initialize(int32_t slot, int32_t width, int32_t height, const char* spotlightName) {
  auto* map = static_cast<KX_ShadowMap*>(KX_malloc(sizeof(KX_ShadowMap)));
  if (!map) return nullptr;
  std::memset(map, 0, sizeof *map);
  // Made current this early because the colour, spotlight and field-of-view calls below work on
  // the current record.
  KX_ShadowMap_Settings = map;
  KX_ShadowMap_SetColor(0, 0, 0);
  map->ZBias = kDefaultBias;
  map->Width = width;
  map->Height = height;
  map->Slot = slot;
  // Index 0 counts as a loaded texture, so the zero fill cannot stand for none.
  map->SpotlightTexture = -1;
  if (spotlightName) {
    // The record was zeroed, so the last byte stays 0 and a longer name is cut to 31 characters.
    std::strncpy(map->SpotlightName, spotlightName, KX_SHADOWMAP_NAME_SIZE - 1);
    KX_ShadowMap_InitializeSpotlightMaterial();
  }
  KX_OpenViewport(&map->Viewport, 0, 0, width - 1, height - 1, kViewportFlags);
  // The spotlight setup leaves stage 1 selected, so stage 0 is chosen again before the map's
  // texture is made.
  KX_SetTextureStage(0);
  if (KX_CreateShadowMapTexture(slot, width, height, "shadowmap") < 0)
    KX_FatalError("Device does not support rendering to texture which is required by this demo.", " ");
  map->LightCamera = KX_AllocCamera();
  if (KX_Camera* camera = map->LightCamera) {
    KX_InitializeCamera(camera);
    camera->Aspect = 1.0f;
    KX_PositionCameraSource(camera, 0, 0, 0);
    KX_PositionCameraTarget(camera, 0, 0, 0);
    KX_SetCameraMode(camera, 1);
  }
  // Comes after the camera is allocated, since KX_ShadowMap_SetFOV also writes the angle into the
  // camera.
  KX_ShadowMap_SetFOV(kDefaultFOV);
  return map;
}

KX_Entity* KX_ShadowMap_InitializeSpotlightMaterial(void) {
  KX_ShadowMap* map = KX_ShadowMap_Settings;
  if (!map) return nullptr;
  KX_SetTextureStage(1);
  KX_SetTextureFormat(0);
  KX_Material material;
  std::memset(&material, 0, sizeof material);
  KX_SetMaterialName(&material, map->SpotlightName);
  KX_SetMaterialMethod(&material, kSpotlightMethod);
  KX_SetMaterialColor(&material, 255, 255, 255);
  KX_SetMaterialAlpha(&material, 255);
  KX_SetMaterialEnvironmentMap(&material, 0);
  const int32_t texture = KX_LoadTexture(map->SpotlightName);
  // No image: no spotlight, and the passes run without one.
  if (texture < 0) return nullptr;
  KX_SetMaterialTexture(&material, texture);
  const int32_t index = KX_AddMaterial(&material);
  KX_Object* sprite = index >= 0 ? KX_AllocSprite(index) : nullptr;
  KX_Entity* entity = sprite ? KX_CreateEntity(sprite, "spotlight") : nullptr;
  if (!entity) {
    KX_FreeObject(sprite);
    return nullptr;
  }
  // The record is filled only once everything exists, so a non-null SpotlightEntity means the
  // texture and sprite are there as well.
  map->SpotlightTexture = texture;
  map->SpotlightSprite = sprite;
  map->SpotlightEntity = entity;
  return entity;
}

void KX_ShadowMap_SetCurrent(KX_ShadowMap* record) { KX_ShadowMap_Settings = record; }

void KX_ShadowMap_SetColor(uint8_t red, uint8_t green, uint8_t blue) {
  KX_ShadowMap* map = KX_ShadowMap_Settings;
  if (!map) return;
  map->Red = red, map->Green = green, map->Blue = blue;
  // Alpha is always 255: red 64, green 128, blue 255 gives 0xFF4080FF.
  map->Color = 0xFF000000u | uint32_t(red) << 16 | uint32_t(green) << 8 | blue;
}

void KX_ShadowMap_SetLightPosition(float x, float y, float z) {
  if (KX_ShadowMap* map = KX_ShadowMap_Settings) map->LightPosition[0] = x, map->LightPosition[1] = y, map->LightPosition[2] = z;
}

void KX_ShadowMap_SetLightTarget(float x, float y, float z) {
  if (KX_ShadowMap* map = KX_ShadowMap_Settings) map->LightTarget[0] = x, map->LightTarget[1] = y, map->LightTarget[2] = z;
}

// Takes degrees and stores radians (60 becomes about 1.047). The record's copy feeds the texture
// matrices and the camera's copy the light camera, so both must change together.
void KX_ShadowMap_SetFOV(float degrees) {
  KX_ShadowMap* map = KX_ShadowMap_Settings;
  if (!map) return;
  map->FOV = degrees * float(M_PI / 180.0);
  if (map->LightCamera) map->LightCamera->FOV = map->FOV;
}

void KX_ShadowMap_SetZBias(float bias) {
  if (KX_ShadowMap* map = KX_ShadowMap_Settings) map->ZBias = bias;
}

void KX_ShadowMap_SetCasterCallback(KX_ShadowMapProc function) {
  if (KX_ShadowMap* map = KX_ShadowMap_Settings) map->Caster = function;
}

void KX_ShadowMap_SetReceiverCallback(KX_ShadowMapProc function) {
  if (KX_ShadowMap* map = KX_ShadowMap_Settings) map->Receiver = function;
}

void KX_ShadowMap_Render(void) {
  KX_ShadowMap* map = KX_ShadowMap_Settings;
  IDirect3DDevice8* device = KX_Globals.Device;
  if (!map || !device || map->Slot < 0 || map->Slot >= KX_USER_TEXTURES) return;
  const KX_UserTexture& slot = KX_Globals.UserTextures[map->Slot];
  if (!slot.InUse || !slot.ShadowDepthTexture || slot.TextureIndex < 0 || slot.TextureIndex >= KX_Globals.NumTextures)
    return;

  // 1-2. The caller's view, viewport and depth surface kept; the map's
  // levels made the targets.
  D3DMATRIX view;
  device->GetTransform(D3DTS_VIEW, &view);
  // Has to be read before KX_SetActiveCamera below puts the light's view in its place.
  std::memcpy(map->CameraView, &view, sizeof view);
  map->SavedViewport = KX_Globals.Viewport;
  map->SavedDepth = nullptr;
  // This call adds a reference, which is released at the end once the surface is bound again.
  device->GetDepthStencilSurface(&map->SavedDepth);
  IDirect3DSurface8* colour = nullptr;
  IDirect3DSurface8* depth = nullptr;
  auto* colourTexture = static_cast<IDirect3DTexture8*>(KX_Globals.Textures[slot.TextureIndex].DeviceTexture);
  if (colourTexture) colourTexture->GetSurfaceLevel(0, &colour);
  slot.ShadowDepthTexture->GetSurfaceLevel(0, &depth);
  KX_UserRenderTarget(colour, depth);
  if (colour) colour->Release();
  if (depth) depth->Release();

  // 3-5. The map's viewport, the caster method everywhere, the light camera.
  KX_SetViewport(&map->Viewport);
  const SavedMethods saved;
  RegisterEverywhere(KX_ShadowMapCasterMethod);
  if (KX_Camera* camera = map->LightCamera) {
    KX_PositionCameraSource(camera, map->LightPosition[0], map->LightPosition[1], map->LightPosition[2]);
    KX_PositionCameraTarget(camera, map->LightTarget[0], map->LightTarget[1], map->LightTarget[2]);
    KX_SetActiveCamera(camera);
  }

  // 6. The texture matrices that project the map onto the receivers.
  device->GetTransform(D3DTS_VIEW, &view);
  // The view is now the one the light camera set.
  std::memcpy(map->LightView, &view, sizeof view);
  float stage0[16], stage1[16];
  // On failure the casters are still drawn; only the receiver pass is skipped, through Usable.
  map->Usable = KX_ShadowMapTextureMatrices(*map, stage0, stage1) ? 1 : 0;
  if (map->Usable) {
    SetTextureMatrix(device, 0, stage0);
    if (map->SpotlightEntity) SetTextureMatrix(device, 1, stage1);
  } else {
    KX_LOG("Shadow map: the light or the camera gives no projection; receivers draw nothing");
  }

  // 7-10. Depth only, then the colour channels back.
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00FFFFFF, 1.0f, 0);
  // With colour writes off the casters leave only depth; texels they miss keep the cleared 1.0,
  // the far end.
  device->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
  KX_NewFrame();
  if (map->Caster) map->Caster();
  device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
  device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
  device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
  // Stops stage 0 from applying the projection matrix set above to ordinary texture coordinates.
  device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
  device->SetRenderState(D3DRS_AMBIENT, 0);
  device->SetRenderState(D3DRS_COLORWRITEENABLE,
                         D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_GREEN | D3DCOLORWRITEENABLE_BLUE);
  KX_RenderAlphaPolys();
  // KX_RenderAlphaPolys has run with the caster method still in every entry; the caller's methods
  // return before KX_RenderFrame.
  saved.Restore();
  KX_RenderFrame();

  // 11. The caller's viewport values, the back buffer and its depth again.
  KX_Globals.Viewport = map->SavedViewport;
  KX_UserRenderTarget(KX_Globals.BackBuffer, map->SavedDepth);
  if (map->SavedDepth) map->SavedDepth->Release();
  map->SavedDepth = nullptr;
}

void KX_ShadowMap_DrawShadowPass(void) {
  KX_ShadowMap* map = KX_ShadowMap_Settings;
  if (!map) return;
  // The count is not put back, so lights needed after this pass must be set up again.
  KX_Globals.SceneLights.NumUsed = 0;
  const SavedMethods saved;
  // Uses the same test that decided whether KX_ShadowMap_Render set the stage 1 matrix.
  RegisterEverywhere(map->SpotlightEntity ? KX_ShadowMapSpotReceiverMethod : KX_ShadowMapReceiverMethod);
  if (map->Usable && map->Receiver) map->Receiver();
  saved.Restore();
}

void KX_ShadowMap_Free(KX_ShadowMap* record) {
  if (!record) return;
  // The entity goes before the sprite it was created from.
  KX_FreeEntity(record->SpotlightEntity);
  KX_FreeObject(record->SpotlightSprite);
  if (record->LightCamera) KX_FreeCamera(record->LightCamera);
  // Cleared only when it is this record, so freeing another map leaves the current one in place;
  // with null, the setters and both passes do nothing.
  if (KX_ShadowMap_Settings == record) KX_ShadowMap_Settings = nullptr;
  KX_free(record);
}
