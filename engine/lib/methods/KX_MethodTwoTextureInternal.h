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
