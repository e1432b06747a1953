// The modulate rendering methods: a base texture multiplied by a second
// texture in one pass, in three stages (fx) or in two passes, and fogged.
#pragma once

#include "KX_Export.h"

KX_API void KX_LightFunc_GOURTEX_MODULATE(void);
KX_API void KX_LightFunc_GOURTEX_MODULATEfx(void);
KX_API void KX_LightFunc_GOURTEX_MODULATE2pass(void);
KX_API void KX_LightFunc_RGBTEX_MODULATE(void);
KX_API void KX_LightFunc_RGBTEX_MODULATEfx(void);
KX_API void KX_LightFunc_RGBTEX_MODULATE2pass(void);
KX_API void KX_LightFunc_TEX_MODULATE(void);
KX_API void KX_LightFunc_TEX_MODULATE2pass(void);
KX_API void KX_LightFunc_FOG_GOURTEX_MODULATE(void);
KX_API void KX_LightFunc_FOG_GOURTEX_MODULATEfx(void);
KX_API void KX_LightFunc_FOG_GOURTEX_MODULATE2pass(void);
KX_API void KX_LightFunc_FOG_RGBTEX_MODULATE(void);
KX_API void KX_LightFunc_FOG_RGBTEX_MODULATEfx(void);
KX_API void KX_LightFunc_FOG_RGBTEX_MODULATE2pass(void);
KX_API void KX_LightFunc_FOG_TEX_MODULATE(void);
KX_API void KX_LightFunc_FOG_TEX_MODULATE2pass(void);
