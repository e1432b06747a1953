// The fogged single-texture methods: members that fade their vertex alpha
// towards the fog end and blend by it, and the two water members.
#pragma once

#include "KX_Export.h"

KX_API void KX_LightFunc_FOG_GOURAUD(void);
KX_API void KX_LightFunc_FOG_DECAL(void);
KX_API void KX_LightFunc_FOG_XDECAL(void);
KX_API void KX_LightFunc_FOG_FLAT_TEXTURED(void);
KX_API void KX_LightFunc_FOG_XFLAT_TEXTURED(void);
KX_API void KX_LightFunc_FOG_GOURAUD_TEXTURED(void);
KX_API void KX_LightFunc_FOG_XGOURAUD_TEXTURED(void);
KX_API void KX_LightFunc_FOG_TRANSLUCENT_TEXTURED(void);
KX_API void KX_LightFunc_FOG_XTRANSLUCENT_TEXTURED(void);
KX_API void KX_LightFunc_FOG_LIGHTMAPA(void);
KX_API void KX_LightFunc_FOG_TRANSLUCENT_GOURAUD(void);
KX_API void KX_LightFunc_FOG_TRANSGOURTEX(void);
KX_API void KX_LightFunc_FOG_RGB_GOURAUD(void);
KX_API void KX_LightFunc_FOG_RGB_TEXTURED(void);
KX_API void KX_LightFunc_FOG_RGB_GOURAUD_DYN(void);
KX_API void KX_LightFunc_FOG_RGB_TEXTURED_DYN(void);
KX_API void KX_LightFunc_WATER_SPECIAL(void);
KX_API void KX_LightFunc_FOG_WATER_SPECIAL(void);
KX_API void KX_LightFunc_FOG_LIGHTMAPM(void);
