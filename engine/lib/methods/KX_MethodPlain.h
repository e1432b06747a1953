// The plain rendering methods: untextured, single-texture, light-map and
// corner-colour members without fog, bump maps or extra passes.
#pragma once

#include "KX_Export.h"

// Declares free functions that share one signature, so that any of them can be stored as a
// KX_RenderMethod and picked by id at start-up. KX_LightFunc_TRANSTEXT and KX_LightFunc_LIGHTMAPA,
// for example, are what a three-stage device validates for ids 104 and 105. As nothing is passed
// in or returned, the state a member works on has to be set up before the call.
KX_API void KX_LightFunc_WIRE(void);
KX_API void KX_LightFunc_CFLAT(void);
KX_API void KX_LightFunc_FLAT(void);
KX_API void KX_LightFunc_CGOURAUD(void);
KX_API void KX_LightFunc_GOURAUD(void);
KX_API void KX_LightFunc_DECAL(void);
KX_API void KX_LightFunc_XDECAL(void);
KX_API void KX_LightFunc_TREES(void);
KX_API void KX_LightFunc_CFLATTEXT(void);
KX_API void KX_LightFunc_XCFLATTEXT(void);
KX_API void KX_LightFunc_FLATTEXT(void);
KX_API void KX_LightFunc_XFLATTEXT(void);
KX_API void KX_LightFunc_CGOURAUDTEXT(void);
KX_API void KX_LightFunc_XCGOURAUDTEXT(void);
KX_API void KX_LightFunc_GOURAUDTEXT(void);
KX_API void KX_LightFunc_XGOURAUDTEXT(void);
KX_API void KX_LightFunc_TRANSTEXT(void);
KX_API void KX_LightFunc_XTRANSTEXT(void);
KX_API void KX_LightFunc_LIGHTMAPA(void);
KX_API void KX_LightFunc_LIGHTMAPM(void);
KX_API void KX_LightFunc_TRANSGOUR(void);
KX_API void KX_LightFunc_TRANSGOURTEX(void);
KX_API void KX_LightFunc_RGBGOUR(void);
KX_API void KX_LightFunc_RGBTEX(void);
KX_API void KX_LightFunc_RGBGOUR_DYN(void);
KX_API void KX_LightFunc_RGBTEX_DYN(void);
