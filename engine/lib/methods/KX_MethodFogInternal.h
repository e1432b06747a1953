// Inside the fogged rendering methods: the fog mark, the per-vertex fade and
// the cached fog switch that every fogged family shares.
#pragma once

#include <cstdint>

// LitMaterial of a vertex past the fog start (or to be lit again); it
// matches no material number.
constexpr uint16_t kKX_FogMark = 0xFFFF;

// Whether vertex i is not yet lit for the current material.
bool KX_MethodNeedsLight(int i);
// The fog fade of vertex i; true (and the vertex marked) past the fog start.
bool KX_MethodFadeAndMark(int i);
// The fog fade and mark of vertices 0, 1, 2.
void KX_MethodFadeAndMarkAll(void);

// The fog switch: blending by vertex alpha while one of the three vertices
// carries the mark, applied only when it differs from FogBlendState.
// alphaArg1 takes the vertex alpha as stage 0's first argument. A call that
// lights no vertices counts as unfogged and reads none.
void KX_MethodFogSwitch(bool alphaArg1);
