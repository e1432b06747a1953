// Dynamic lights on a level's lightmaps: each enabled light of
// KXBSP_Globals is added into working copies of the lightmaps of the faces
// it reaches, and the lightmaps that changed are uploaded into their
// textures; a lightmap lit in the frame before and not in this one returns
// to its unlit pixels.
#include <algorithm>
#include <cmath>
#include <cstring>

#include <d3d8.h>

#include "KXBSP_Internal.h"
#include "KX_Globals.h"
#include "KX_Texture.h"

namespace {

constexpr int32_t kTexels = KXBSP_LIGHTMAP_SIZE * KXBSP_LIGHTMAP_SIZE;
constexpr int32_t kRowBytes = KXBSP_LIGHTMAP_SIZE * 4;
constexpr int32_t kMaxLight = 255;
// Level units per lightmap texel as the lights measure them, and the coarse
// cell of the reject test.
constexpr int32_t kTexelUnits = 16;
constexpr int32_t kRejectUnits = 256;

struct LightWork {
  KXBSP_Level* Level = nullptr;
  const KXBSP_Light* Light = nullptr;
  float At[3] = {};  // level axes, divided by the entity's scale
};

LightWork g_light;

// Floor division: the lights round every value toward minus infinity, so
// the texel cells on both sides of zero are the same size.
int32_t FloorDiv(int32_t a, int32_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

int32_t FloorDot(const float* a, const float* b) {
  return int32_t(std::floor(double(a[0]) * b[0] + double(a[1]) * b[1] + double(a[2]) * b[2]));
}

// The light's point lies strictly inside the box grown by its radius.
bool Reaches(const int32_t* min, const int32_t* max) {
  const float r = g_light.Light->Radius;
  for (int k = 0; k < 3; ++k)
    if (!(g_light.At[k] > float(min[k]) - r && g_light.At[k] < float(max[k]) + r)) return false;
  return true;
}

IDirect3DTexture8* DeviceTexture(int32_t index) {
  const KX_GlobalsRecord& g = KX_Globals;
  if (index < 0 || index >= g.NumTextures || !g.Textures) return nullptr;
  return (IDirect3DTexture8*)g.Textures[index].DeviceTexture;
}

void LightFace(int32_t f) {
  KXBSP_Level& level = *g_light.Level;
  const KXBSP_Face& face = level.Faces[f];
  if (face.Lightmap < 0 || uint32_t(face.Lightmap) >= level.NumLightmaps || !level.Lightmaps) return;
  const KX_GlobalsRecord& g = KX_Globals;
  const int32_t texture = level.LightmapTextures ? level.LightmapTextures[face.Lightmap] : -1;
  // Lightmaps not drawn in the frame before are not lit.
  if (texture < 0 || texture >= g.NumTextures || !g.Textures || g.Textures[texture].LastUsedFrame < g.FrameNumber - 1)
    return;
  const KXBSP_Light& light = *g_light.Light;
  const float* L = g_light.At;
  const float toLight[3] = {L[0] - face.LightmapOrigin[0], L[1] - face.LightmapOrigin[1], L[2] - face.LightmapOrigin[2]};
  const float d = std::fabs(toLight[0] * face.Normal[0] + toLight[1] * face.Normal[1] + toLight[2] * face.Normal[2]);
  const float r = light.Radius - d;
  if (!(r > 0)) return;
  const int32_t rmax = int32_t(std::min(std::floor(r), float(kMaxLight)));
  const int32_t s = FloorDot(L, face.LightmapVectors[0]) - FloorDot(face.LightmapOrigin, face.LightmapVectors[0]);
  const int32_t t = FloorDot(L, face.LightmapVectors[1]) - FloorDot(face.LightmapOrigin, face.LightmapVectors[1]);
  const int32_t sCell = FloorDiv(s, kRejectUnits), tCell = FloorDiv(t, kRejectUnits);
  const int32_t width = face.LightmapSize[0], height = face.LightmapSize[1];
  if (sCell <= -rmax || tCell <= -rmax || sCell >= rmax + width || tCell >= rmax + height) return;
  const int32_t sl = FloorDiv(s, kTexelUnits), tl = FloorDiv(t, kTexelUnits);

  KXBSP_Lightmap& lightmap = level.Lightmaps[face.Lightmap];
  if (!lightmap.Unlit || !lightmap.Working) return;
  if (!lightmap.Touched) {
    std::memcpy(lightmap.Working, lightmap.Unlit, size_t(kTexels) * 4);
    lightmap.Touched = 1;
  }
  lightmap.ShowsLight = 1;
  // Only the part of the face's rectangle inside the lightmap is lit.
  const int32_t x0 = face.LightmapCorner[0], y0 = face.LightmapCorner[1];
  for (int32_t y = 0; y < height; ++y) {
    if (y0 + y < 0 || y0 + y >= KXBSP_LIGHTMAP_SIZE) continue;
    const int32_t td = std::abs(tl - kTexelUnits * y);
    for (int32_t x = 0; x < width; ++x) {
      if (x0 + x < 0 || x0 + x >= KXBSP_LIGHTMAP_SIZE) continue;
      const int32_t sd = std::abs(sl - kTexelUnits * x);
      const int32_t distance = sd > td ? sd + td / 2 : td + sd / 2;
      if (distance >= rmax) continue;
      const int64_t add = std::min<int64_t>(int64_t(rmax - distance) * light.Intensity, kMaxLight);
      uint8_t* texel = lightmap.Working + (size_t(y0 + y) * KXBSP_LIGHTMAP_SIZE + size_t(x0 + x)) * 4;
      const int32_t colour[3] = {light.Blue, light.Green, light.Red};  // the texel's byte order
      for (int c = 0; c < 3; ++c) {
        const int64_t v = int64_t(texel[c]) + ((int64_t(colour[c]) * add) >> 8);
        texel[c] = uint8_t(std::clamp<int64_t>(v, 0, kMaxLight));
      }
    }
  }
}

void LightLeaf(int32_t l) {
  const KXBSP_Level& level = *g_light.Level;
  const KXBSP_Leaf& leaf = level.Leaves[l];
  if (!Reaches(leaf.Min, leaf.Max)) return;
  // No per-face mark: a face in several lit leaves takes the light once per leaf.
  for (int32_t i = 0; i < leaf.NumLeafFaces; ++i) LightFace(level.LeafFaces[leaf.FirstLeafFace + i]);
}

void LightWalk(int32_t n) {
  const KXBSP_Level& level = *g_light.Level;
  if (!Reaches(level.Nodes[n].Min, level.Nodes[n].Max)) return;
  for (;;) {
    const KXBSP_Node& node = level.Nodes[n];
    if (node.Front < 0)
      LightLeaf(-1 - node.Front);
    else
      LightWalk(node.Front);
    if (node.Back < 0) {
      LightLeaf(-1 - node.Back);
      return;
    }
    if (!Reaches(level.Nodes[node.Back].Min, level.Nodes[node.Back].Max)) return;
    n = node.Back;
  }
}

void WriteTexture(KXBSP_Level& level, uint32_t i) {
  KXBSP_Lightmap& lightmap = level.Lightmaps[i];
  IDirect3DTexture8* texture = DeviceTexture(level.LightmapTextures ? level.LightmapTextures[i] : -1);
  if (!texture || !lightmap.Working) return;
  if (!lightmap.Locked) {
    D3DLOCKED_RECT rect{};
    if (FAILED(texture->LockRect(0, &rect, nullptr, 0))) return;
    lightmap.Locked = 1;
    lightmap.LockedPitch = rect.Pitch;
    lightmap.LockedBits = (uint8_t*)rect.pBits;
  }
  D3DSURFACE_DESC desc{};
  texture->GetLevelDesc(0, &desc);
  const bool wide = desc.Format == D3DFMT_A8R8G8B8 || desc.Format == D3DFMT_X8R8G8B8;
  const KXBSP_PackingTables& packing = KXBSP_Packing();
  for (int32_t y = 0; y < KXBSP_LIGHTMAP_SIZE; ++y) {
    uint8_t* row = lightmap.LockedBits + size_t(y) * size_t(lightmap.LockedPitch);
    const uint8_t* in = lightmap.Working + size_t(y) * kRowBytes;
    if (wide) {
      std::memcpy(row, in, kRowBytes);
      continue;
    }
    auto* out = (uint16_t*)row;
    for (int32_t x = 0; x < KXBSP_LIGHTMAP_SIZE; ++x) {
      const uint8_t* texel = in + x * 4;
      out[x] = uint16_t(packing.Red[texel[2]] | packing.Green[texel[1]] | packing.Blue[texel[0]]);
    }
  }
}

void Upload(KXBSP_Level& level) {
  for (uint32_t i = 0; i < level.NumLightmaps; ++i) {
    KXBSP_Lightmap& lightmap = level.Lightmaps[i];
    if (lightmap.ShowsLight && !lightmap.Touched) {
      if (lightmap.Unlit && lightmap.Working) std::memcpy(lightmap.Working, lightmap.Unlit, size_t(kTexels) * 4);
      lightmap.ShowsLight = 0;
      WriteTexture(level, i);
    } else if (lightmap.Touched) {
      WriteTexture(level, i);
    }
  }
  for (uint32_t i = 0; i < level.NumLightmaps; ++i) {
    KXBSP_Lightmap& lightmap = level.Lightmaps[i];
    if (!lightmap.Locked) continue;
    if (IDirect3DTexture8* texture = DeviceTexture(level.LightmapTextures[i])) texture->UnlockRect(0);
    lightmap.Locked = 0;
    lightmap.LockedBits = nullptr;
  }
}

}  // namespace

void KXBSP_ApplyLights(KXBSP_Entity* entity) {
  KXBSP_CurrentEntity() = entity;
  KXBSP_Level& level = *entity->Level;
  if (!level.Lightmaps || level.NumNodes == 0) return;
  for (uint32_t i = 0; i < level.NumLightmaps; ++i) level.Lightmaps[i].Touched = 0;
  const KXBSP_GlobalsRecord& b = KXBSP_Globals;
  g_light.Level = &level;
  const float scale = entity->Scale != 0 ? entity->Scale : 1.0f;
  const int32_t count = std::clamp(b.NumLights, 0, int32_t(KXBSP_MAX_LIGHTS));
  for (int32_t i = 0; i < count; ++i) {
    const KXBSP_Light& light = b.Lights[i];
    if (!light.Enabled) continue;
    g_light.Light = &light;
    KXBSP_WorldToLevel(entity, light.Position, g_light.At);
    for (float& c : g_light.At) c /= scale;
    LightWalk(0);
  }
  Upload(level);
}
