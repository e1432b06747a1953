// Screen overlays: a sprite entity's quad placed at screen corners and a
// depth, then drawn through the normal entity path.
#pragma once

#include <cstdint>

#include "KX_Entity.h"
#include "KX_Export.h"

// The picture covers (x1, y1)-(x2, y2) at the depth; drawn with the frame
// (translucent methods are sorted among the frame's triangles).
KX_API void KXGFX_ShowOverlay(KX_Entity* sprite, float x1, float y1, float x2, float y2, float depth);
// The same, drawn at once with point filtering, its translucent triangles too.
KX_API void KXGFX_ShowOverlayExact(KX_Entity* sprite, float x1, float y1, float x2, float y2, float depth);
// Four free corners (top-left, top-right, bottom-right, bottom-left): screen
// x, y and depth each, then u, v and an unused value each.
KX_API void KXGFX_ShowOverlayQuad(KX_Entity* sprite, float x1, float y1, float z1, float x2, float y2, float z2,
                                  float x3, float y3, float z3, float x4, float y4, float z4, float u1, float v1,
                                  float w1, float u2, float v2, float w2, float u3, float v3, float w3, float u4,
                                  float v4, float w4);
