// Lens flares: creating and freeing the sprites, the two samples of the
// back buffer at the sun's screen position and drawing the flares.
#include "TW_LensFlare.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <d3d8.h>

#include "KX_Camera.h"
#include "KX_Entity.h"
#include "KX_Globals.h"
#include "KX_Material.h"
#include "KX_Object.h"
#include "KX_Overlay.h"
#include "KX_Texture.h"
#include "TW_Engine.h"
#include "TW_Level.h"

namespace {

// Draws lens flares that brighten or fade as the sun is uncovered or covered, judged from one
// back-buffer pixel. TW_SampleSun stores the pixel at the sun's screen position, and
// TW_DrawLensFlares reads that position again: an equal pixel counts as visible, a different one
// as covered. The sample therefore has to come before whatever may hide the sun is drawn, and the
// flares after it. The stored pixel and the brightness live in Terrain_Globals between calls.
constexpr int32_t kFlareMethod = 69;
constexpr int32_t kNameSize = sizeof(TW_LensFlares{}.TextureNames[0]);
constexpr float kFadeIn = 0.2f;
constexpr float kFadeOut = 0.1f;
constexpr float kFullIntensity = 255.0f;
// The reference pixel of a sun outside the viewport: the second sample
// reads 0 there, so the sun counts as covered.
constexpr uint32_t kOffScreenReference = 1;

struct SunOnScreen {
  float X, Y;
  bool InFront;
};

// The sun in camera space (kept in the record) and its screen position.
SunOnScreen ProjectSun(TW_LensFlares& f) {
  const KX_GlobalsRecord& g = KX_Globals;
  const KX_Camera* camera = g.ActiveCamera;
  if (!camera) return {0, 0, false};
  float p[3];
  // SunOffset is added to the camera's position, so the sun keeps its direction however far the
  // camera moves.
  for (int i = 0; i < 3; ++i) p[i] = camera->Source[i] + f.SunOffset[i];
  const float* m = g.ViewMatrix;
  for (int c = 0; c < 3; ++c) f.SunView[c] = p[0] * m[c] + p[1] * m[4 + c] + p[2] * m[8 + c] + m[12 + c];
  const float z = f.SunView[2];
  // Negated so that a NaN depth is refused along with zero and negative ones, before the divisions
  // by z.
  if (!(z > 0.0f)) return {0, 0, false};
  const KX_Viewport& vp = g.Viewport;
  // Screen y grows downwards, hence the subtraction. With HalfWidth and CentreX both 320, a view x
  // of 50 at z 100 lands at 0.5 * 320 + 320 = 480.
  return {f.SunView[0] / z * vp.HalfWidth + vp.CentreX, vp.CentreY - f.SunView[1] / z * vp.HalfHeight, true};
}

bool Is32Bit(D3DFORMAT format) { return format == D3DFMT_X8R8G8B8 || format == D3DFMT_A8R8G8B8; }

}  // namespace

void KX_CreateLensFlares(TW_LensFlares* flares, const char* prefix) {
  if (!flares || !prefix) return;
  TW_LensFlares& f = *flares;
  KX_SetTextureStage(0);
  KX_SetTextureMulti(0);
  KX_SetTextureFormat(0);
  KX_Material templ;
  std::memset(&templ, 0, sizeof templ);
  KX_SetMaterialMethod(&templ, kFlareMethod);
  KX_SetMaterialColor(&templ, 255, 255, 255);
  KX_SetMaterialEnvironmentMap(&templ, 0);
  KX_SetMaterialAlpha(&templ, 255);
  int32_t count = TW_MAX_FLARES;
  // The first empty name ends the list, so names after a gap are not loaded.
  for (int32_t i = 0; i < TW_MAX_FLARES; ++i)
    if (!f.TextureNames[i][0]) {
      count = i;
      break;
    }
  for (int32_t i = 0; i < count; ++i) {
    // Cleared before anything can fail: a flare skipped below still counts, and drawing and
    // freeing recognise it by these nulls and -1s.
    f.Sprites[i] = nullptr;
    f.Entities[i] = nullptr;
    f.Textures[i] = -1;
    f.Materials[i] = -1;
    char texture[kNameSize + 1] = {};
    std::memcpy(texture, f.TextureNames[i], kNameSize);
    const int32_t index = KX_LoadTexture(texture);
    if (index < 0 || index >= KX_Globals.NumTextures) continue;
    const KX_Texture& t = KX_Globals.Textures[index];
    f.Textures[i] = index;
    f.HalfWidths[i] = t.Width / 2;
    f.HalfHeights[i] = t.Height / 2;
    KX_Material m = templ;
    char name[KX_MATERIAL_NAME_SIZE];
    std::snprintf(name, sizeof name, "%s%i", prefix, int(i));
    KX_SetMaterialName(&m, name);
    KX_SetMaterialTexture(&m, index);
    f.Materials[i] = KX_AddMaterial(&m);
    if (f.Materials[i] < 0) {
      f.Materials[i] = -1;
      continue;
    }
    f.Sprites[i] = KX_AllocSprite(f.Materials[i]);
    if (f.Sprites[i]) f.Entities[i] = KX_CreateEntity(f.Sprites[i], "overlay");
  }
  f.Count = count;
}

void KX_FreeLensFlare(TW_LensFlares* flares) {
  if (!flares || flares->Count < 1) return;
  TW_LensFlares& f = *flares;
  for (int32_t i = 0; i < f.Count && i < TW_MAX_FLARES; ++i) {
    // The entity was created from the sprite, so it goes first.
    if (f.Entities[i]) KX_FreeEntity(f.Entities[i]);
    if (f.Sprites[i]) KX_FreeObject(f.Sprites[i]);
    // Only what this flare made is deleted: a picture that did not load
    // names nothing of its own.
    if (f.Textures[i] >= 0) {
      char texture[kNameSize + 1] = {};
      std::memcpy(texture, f.TextureNames[i], kNameSize);
      KX_DeleteTexture(texture);
    }
    if (f.Materials[i] >= 0) KX_DeleteMaterialByIndex(f.Materials[i]);
    f.Entities[i] = nullptr;
    f.Sprites[i] = nullptr;
    f.Textures[i] = -1;
    f.Materials[i] = -1;
  }
}

uint32_t KX_ReadBackBufferPixel(int32_t x, int32_t y) {
  const KX_GlobalsRecord& g = KX_Globals;
  IDirect3DSurface8* back = g.BackBuffer;
  if (!back || x < 0 || y < 0 || float(x) >= g.Viewport.Width || float(y) >= g.Viewport.Height) return 0;
  D3DSURFACE_DESC desc{};
  if (FAILED(back->GetDesc(&desc)) || UINT(x) >= desc.Width || UINT(y) >= desc.Height) return 0;
  D3DLOCKED_RECT locked{};
  if (FAILED(back->LockRect(&locked, nullptr, D3DLOCK_READONLY)) || !locked.pBits) return 0;
  // Pitch is the row length in bytes and may exceed the width times the pixel size.
  const auto* row = static_cast<const uint8_t*>(locked.pBits) + size_t(y) * size_t(locked.Pitch);
  uint32_t pixel;
  if (Is32Bit(desc.Format)) {
    std::memcpy(&pixel, row + size_t(x) * 4, 4);
  } else {
    uint16_t p16;
    std::memcpy(&p16, row + size_t(x) * 2, 2);
    pixel = p16;
  }
  back->UnlockRect();
  return pixel;
}

void TW_SampleSun(void) {
  const SunOnScreen sun = ProjectSun(LevelInfo.Flares);
  // With the sun behind the camera the old reference stays; drawing returns early on the same test
  // and leaves the brightness as it was.
  if (!sun.InFront) return;
  const KX_Viewport& vp = KX_Globals.Viewport;
  const bool inside = sun.X >= 0 && sun.X < vp.Width && sun.Y >= 0 && sun.Y < vp.Height;
  Terrain_Globals.FlareReferencePixel =
      inside ? KX_ReadBackBufferPixel(int32_t(sun.X), int32_t(sun.Y)) : kOffScreenReference;
}

void TW_DrawLensFlares(void) {
  TW_LensFlares& f = LevelInfo.Flares;
  TW_GlobalsRecord& tg = Terrain_Globals;
  KX_GlobalsRecord& g = KX_Globals;
  const SunOnScreen sun = ProjectSun(f);
  if (!sun.InFront) return;
  // Brightness moves one step per call: from 0, a visible sun needs five calls to reach 1.0, while
  // fading out takes about ten.
  if (KX_ReadBackBufferPixel(int32_t(sun.X), int32_t(sun.Y)) == tg.FlareReferencePixel) {
    tg.FlareBrightness = std::min(tg.FlareBrightness + kFadeIn, 1.0f);
  } else {
    tg.FlareBrightness -= kFadeOut;
    if (tg.FlareBrightness < 0.0f) {
      tg.FlareBrightness = 0.0f;
      return;
    }
  }
  const KX_Viewport& vp = g.Viewport;
  const float hw = vp.HalfWidth, hh = vp.HalfHeight;
  const float dx = sun.X - hw, dy = sun.Y - hh;
  // Strength falls with the squared distance from the centre, reaching zero at the corners. With
  // half sizes 320 and 240 and the sun at (480, 240), 25600 / 160000 of 255 is lost, leaving 214.2
  // before brightness scales it.
  const float intensity = std::clamp(
      (kFullIntensity - (dx * dx + dy * dy) / (hw * hw + hh * hh) * kFullIntensity) * tg.FlareBrightness, 0.0f,
      kFullIntensity);
  const float depth = g.ActiveCamera->Near + 1.0f;
  for (int32_t i = 0; i < f.Count && i < TW_MAX_FLARES; ++i) {
    // A flare whose picture did not load has neither sprite nor material.
    if (!f.Entities[i] || f.Materials[i] < 0 || f.Materials[i] >= g.MaterialCount) continue;
    // Flares lie on the line from the sun through the screen centre: position 1 is the sun itself,
    // 0 the centre, negative values the far side. With dx 160 and hw 320, -0.5 gives x 240.
    const float cx = dx * f.LinePositions[i] + hw, cy = dy * f.LinePositions[i] + hh;
    const float ex = float(f.HalfWidths[i]) * f.Sizes[i], ey = float(f.HalfHeights[i]) * f.Sizes[i];
    g.MaterialTable[f.Materials[i]].Alpha = intensity;
    KXGFX_ShowOverlay(f.Entities[i], float(int32_t(cx - ex)), float(int32_t(cy - ey)), float(int32_t(cx + ex)),
                      float(int32_t(cy + ey)), depth);
  }
}
