// Terrain shadows: instances' shadows projected along the light onto the
// ground plane and filled, in software, into the terrain's 16-bit tile
// textures; static ones burnt in at level load, dynamic ones every frame.
#pragma once

#include <cstdint>

#include <d3d8.h>

#include "KX_Export.h"
#include "KX_Math.h"

struct KX_Entity;
struct KX_TransformedVertex;
struct KXBSP_Entity;
typedef IDirect3DSurface8 KX_Surface;

// The terrain colour image the shadows address: 2048 pixels a side in 16 x
// 16 tiles of 128.
inline constexpr int32_t TW_SHADOW_IMAGE = 2048;
inline constexpr int32_t TW_SHADOW_TILE = 128;
inline constexpr int32_t TW_SHADOW_TILES_PER_SIDE = 16;

// A caster's texels for a textured span: 2- or 4-byte texels, rows pitch
// bytes apart.
struct TW_CasterTexels {
  const uint8_t* Bits;
  int32_t Pitch;
  int32_t Width;
  int32_t Height;
  int32_t TexelBytes;
};

// True when the level has terrain shadows: its flag allows them and its
// tiles make the 16 x 16 grid of 128-pixel tiles the shadows address.
KX_API int32_t TW_TerrainShadowsOn(void);

// After the tile builder: the halving mask, and the marks cleared. Fatal
// "Terrain tile is NULL" without a first tile texture. Another grid turns
// terrain shadows off (logged).
KX_API void InitializeShadows(void);
KX_API void TW_DrawAllStaticShadows(void);
KX_API void TW_DrawDynamicShadows(void);

// Locks tile t's texture and fills it from the working or clean copy (as
// the lock source says); nothing when it is locked already.
KX_API void TW_LockShadowTile(int32_t tile);
KX_API void TW_UnlockShadowTiles(void);

// Pixels x0 to x1 of row y, wrapping at 2048, halved from the clean copy.
KX_API void TW_ShadowSpan(int32_t x0, int32_t x1, int32_t y);
// The same where the caster's texel at (u, v) (16.16, stepped by du, dv) is
// not 0.
KX_API void TW_ShadowSpanTextured(int32_t x0, int32_t x1, int32_t u, int32_t v, int32_t du, int32_t dv, int32_t y,
                                  const TW_CasterTexels* texels);
// One projected triangle; each vertex gives its row (ViewX) and column (ViewZ).
KX_API void TW_ShadowTriangle(const KX_TransformedVertex* a, const KX_TransformedVertex* b,
                              const KX_TransformedVertex* c);
// The same through the caster's texture (u[3], v[3] of the face); nothing
// when the surface cannot be locked.
KX_API void TW_ShadowTriangleTextured(const KX_TransformedVertex* a, const KX_TransformedVertex* b,
                                      const KX_TransformedVertex* c, const float* u, const float* v,
                                      KX_Surface* surface);

KX_API void TW_CastEntityShadow(KX_Entity* entity);
KX_API void TW_CastBSPEntityShadow(KXBSP_Entity* entity);
// Three BSP vertices in engine axes: drawn when one lies above the terrain
// (world lowers by h, shadow the full projection).
KX_API void TW_CastBSPTriangleShadow(const float* world, const float* shadow, float h, const float* a,
                                     const float* b, const float* c);
// Sets the shadow projection into the engine's scene matrix and the view
// matrix to the identity.
KX_API void TW_SetShadowProjection(void);
