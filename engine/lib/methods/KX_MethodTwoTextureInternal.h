// Inside the two-texture rendering methods (specular, modulate, bump): the
// material step over stages 0 and 1, the two-pass step, the second
// texture's coordinates and the pass-2 whitening.
#pragma once

#include <cstdint>

#include "KX_MethodInternal.h"

// Binds the material's textures (remembering the material unless forget),
// then on the pipeline the environment steps of stages 0 and 1 and the cull
// step.
void KX_MethodMaterialStep1(bool forget);
// The material step of the bump members: binds the material's textures and
// remembers the material, then on the pipeline the environment steps of
// stages 0 to lastStage and the cull step.
void KX_MethodMaterialStepStages(int32_t lastStage);
// The bump step of the stage: the material's four bump-matrix values and
// its luminance scale, each as its 32-bit pattern, on every call.
void KX_MethodBumpStep(int32_t stage);
// The single-pass phase 1: the material step when the material changed,
// then the state step when the state set differs; true when it ran.
bool KX_MethodPhase1Stage1(const KX_MethodStateSet& set);
// The two-pass phase 1 up to its states: the material step on every call
// (the pass's texture), and the pass (1 or 2) whose state step is due, else
// 0. The twin's number is compared, never stored: LastMethodState ends 0.
int32_t KX_MethodTwoPassStep(int32_t number);
// White and alpha 255 on the three vertices.
void KX_MethodWhiten(void);
// Environment coordinates of the texture at slot 1 + set written into the
// face's extra coordinate set, when the slot is environment-mapped and the
// face carries that set.
void KX_MethodSecondStageUV(int32_t set);
// Environment coordinates by the axis of stage axisStage written into entry
// set of the face's extra coordinate sets, when stage flagStage is
// environment-mapped and the face carries that set.
void KX_MethodExtraSetUV(int32_t set, int32_t flagStage, int32_t axisStage);
// Vertex lighting without the corner-shade term, for each vertex not yet lit
// for the material: it takes the fog mark when relight is set (else the
// material's number), alpha 255 when opaque is set, then its fade and mark
// when fog is set.
void KX_MethodUnshadedLighting(bool relight, bool opaque, bool fog);
