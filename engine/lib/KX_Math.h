// Vector, matrix and quaternion maths of the engine.
#pragma once

#include "KX_Export.h"

// Sixteen floats, row-major, used with row vectors: the translation is in
// elements 12, 13 and 14.
typedef float KX_Matrix[16];

KX_API void KX_InitializeMath(void);
KX_API void KX_MatrixIdentity(KX_Matrix m);
