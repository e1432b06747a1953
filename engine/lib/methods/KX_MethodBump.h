// The bump-mapped rendering methods: a bump map perturbs the lookup of the
// next stage through the material's bump matrix; plain and fogged forms.
#pragma once

#include "KX_Export.h"

KX_API void KX_LightFunc_GOURTEX_BUMP_ADD(void);
KX_API void KX_LightFunc_GOURTEX_BUMP_MOD(void);
KX_API void KX_LightFunc_GOURTEX_BUMP_MOD2X(void);
KX_API void KX_LightFunc_GOURTEX_BUMP_MOD4X(void);
KX_API void KX_LightFunc_RGBTEX_BUMP_ADD(void);
KX_API void KX_LightFunc_RGBTEX_BUMP_MOD(void);
KX_API void KX_LightFunc_RGBTEX_BUMP_MOD2X(void);
KX_API void KX_LightFunc_RGBTEX_BUMP_MOD4X(void);
KX_API void KX_LightFunc_TRANSTEX_BUMP_ADD(void);
KX_API void KX_LightFunc_LIGHTMAP_ADD_BUMP_ADD(void);
KX_API void KX_LightFunc_RIPPLE_BUMP(void);
KX_API void KX_LightFunc_FOG_GOURTEX_BUMP_ADD(void);
KX_API void KX_LightFunc_FOG_GOURTEX_BUMP_MOD(void);
KX_API void KX_LightFunc_FOG_GOURTEX_BUMP_MOD2X(void);
KX_API void KX_LightFunc_FOG_GOURTEX_BUMP_MOD4X(void);
KX_API void KX_LightFunc_FOG_RGBTEX_BUMP_ADD(void);
KX_API void KX_LightFunc_FOG_RGBTEX_BUMP_MOD(void);
KX_API void KX_LightFunc_FOG_RGBTEX_BUMP_MOD2X(void);
KX_API void KX_LightFunc_FOG_RGBTEX_BUMP_MOD4X(void);
KX_API void KX_LightFunc_FOG_TRANSTEX_BUMP_ADD(void);
KX_API void KX_LightFunc_FOG_LIGHTMAP_ADD_BUMP_ADD(void);
KX_API void KX_LightFunc_FOG_RIPPLE_BUMP(void);

// The bump and blend methods of the texture family.
KX_API void KX_LightFunc_TEX_BUMP_MOD(void);
KX_API void KX_LightFunc_TEX_BUMP_DOT3_MOD(void);
KX_API void KX_LightFunc_TEX_BLEND(void);
