// The specular rendering methods: a lit or coloured surface with a shine
// texture added, in one pass, in swapped stages (fx) or in two passes.
#pragma once

#include "KX_Export.h"

KX_API void KX_LightFunc_GOURTEX_SPEC_ADD(void);
KX_API void KX_LightFunc_GOURTEX_SPEC_ADD2pass(void);
KX_API void KX_LightFunc_RGBTEX_SPEC_ADD(void);
KX_API void KX_LightFunc_RGBTEX_SPEC_ADD2pass(void);
KX_API void KX_LightFunc_GOURAUD_SPEC_ADD(void);
KX_API void KX_LightFunc_GOURAUD_SPEC_ADDfx(void);
KX_API void KX_LightFunc_GOURAUD_SPEC_ADD2pass(void);
KX_API void KX_LightFunc_FOG_GOURTEX_SPEC_ADD(void);
KX_API void KX_LightFunc_FOG_GOURTEX_SPEC_ADD2pass(void);
KX_API void KX_LightFunc_FOG_RGBTEX_SPEC_ADD(void);
KX_API void KX_LightFunc_FOG_RGBTEX_SPEC_ADD2pass(void);
KX_API void KX_LightFunc_FOG_GOURAUD_SPEC_ADD(void);
KX_API void KX_LightFunc_FOG_GOURAUD_SPEC_ADDfx(void);
KX_API void KX_LightFunc_FOG_GOURAUD_SPEC_ADD2pass(void);
