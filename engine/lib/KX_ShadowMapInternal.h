// Inside the shadow maps: the three rendering methods the passes put into
// the method table, and the matrices of the texture projection.
#pragma once

#include "KX_ShadowMap.h"

// Casters: flat diffuse colour, no texture, lighting off (state id 5).
void KX_ShadowMapCasterMethod(void);
// Receivers: the depth texture compared through the projected stage-0
// coordinates, added to the shadow level and multiplied into the frame
// (state id 203); the spotlight form multiplies stage 1's image in as well.
void KX_ShadowMapReceiverMethod(void);
void KX_ShadowMapSpotReceiverMethod(void);

// The light's left-handed perspective; false when the field of view or the
// depth range is too small to invert (|sin(fov / 2)| or far - near below 0.01).
bool KX_ShadowMapLightProjection(float fov, float nearDistance, float farDistance, float* out);
// The affine inverse of a view matrix; false when its last column is off
// (0, 0, 0, 1) by 0.001 or more or its 3 x 3 part is singular.
bool KX_ShadowMapAffineInverse(const float* m, float* out);
// V^-1 x L x P x B0 (the depth stage) and x B1 (the spotlight stage);
// false when either cannot be built.
bool KX_ShadowMapTextureMatrices(const KX_ShadowMap& map, float* stage0, float* stage1);
