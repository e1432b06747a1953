// The engine's vector, matrix, quaternion and scalar maths.
//
// Conventions: vectors are three floats (x, y, z), quaternions four (x, y, z,
// w), matrices sixteen in row-major order applied to row vectors: a point p
// becomes p x M and the translation sits in elements 12, 13, 14. Applying A
// and then B is the product A x B.
//
// The hot routines are reached through the KXVIRT_ procedure pointers, which
// KX_InitializeMath fills once with the plain set or the packed-float set,
// depending on the processor. Until then every pointer ends the process
// through KX_TrapNULLProc.
#pragma once

#include <cstdint>

#include "KX_Export.h"

typedef float KX_Matrix[16];

struct KX_TransformedVertex;
struct KX_EntitySegment;

// --- Procedure pointers -----------------------------------------------------

typedef void (*KX_VectProc)(float* out, const float* a, const float* b);
typedef void (*KX_ScaleVectProc)(float* out, const float* a, float s);
typedef float (*KX_MagVectProc)(const float* a);
typedef float (*KX_DotVectProc)(const float* a, const float* b);
typedef void (*KX_NormalizeProc)(float* v);
typedef float (*KX_Distance2DProc)(float x1, float y1, float x2, float y2);
typedef float (*KX_Distance3DProc)(float x1, float y1, float z1, float x2, float y2, float z2);
typedef void (*KX_MatrixMultiplyProc)(const float* a, const float* b, float* out);
typedef void (*KX_QuaternionMultiplyProc)(float* out, const float* a, const float* b);
typedef void (*KX_TransformVertexProc)(const float* p, const float* m, KX_TransformedVertex* out);
typedef float* (*KX_IntersectClipProc)(float* weights, const KX_TransformedVertex* a,
                                       const KX_TransformedVertex* b, KX_TransformedVertex* out);
typedef float (*KX_ScalarProc)(float x);
typedef float* (*KX_SinCosProc)(float angle, float* out);

KX_API KX_VectProc KXVIRT_AddVect;                      // out = a + b
KX_API KX_VectProc KXVIRT_SubVect;                      // out = a - b
KX_API KX_VectProc KXVIRT_MultVect;                     // out = a * b per component
KX_API KX_ScaleVectProc KXVIRT_ScaleVect;               // out = a * s
KX_API KX_MagVectProc KXVIRT_MagVect;                   // |a|
KX_API KX_DotVectProc KXVIRT_DotVect;                   // a . b
KX_API KX_VectProc KXVIRT_CrossVect;                    // out = a x b
KX_API KX_NormalizeProc KXVIRT_Normalize;               // v scaled to unit length in place
KX_API KX_Distance2DProc KXVIRT_Distance2D;
KX_API KX_Distance3DProc KXVIRT_Distance3D;
KX_API KX_MatrixMultiplyProc KXVIRT_MatrixMultiply;     // out = b x a (b applied first)
KX_API KX_QuaternionMultiplyProc KXVIRT_QuaternionMultiply;  // out = a x b (Hamilton)
KX_API KX_TransformVertexProc KXVIRT_TransformVertex;   // view x, y, z of out = p x m
KX_API KX_IntersectClipProc KXVIRT_IntersectClip;       // clip-edge interpolation
KX_API KX_ScalarProc KXVIRT_KXMATH_sqrt;
KX_API KX_ScalarProc KXVIRT_KXMATH_fabs;
KX_API KX_ScalarProc KXVIRT_KXMATH_ceil;
KX_API KX_ScalarProc KXVIRT_KXMATH_floor;
KX_API KX_ScalarProc KXVIRT_KXMATH_sin;
KX_API KX_ScalarProc KXVIRT_KXMATH_cos;
KX_API KX_ScalarProc KXVIRT_KXMATH_tan;
KX_API KX_ScalarProc KXVIRT_KXMATH_atan;
KX_API KX_ScalarProc KXVIRT_KXMATH_acos;
KX_API KX_ScalarProc KXVIRT_KXMATH_asin;
KX_API KX_SinCosProc KXVIRT_KXMATH_sincos;              // out[0] = cos, out[1] = sin; returns out

// --- Plain functions --------------------------------------------------------

KX_API void KX_InitializeMath(void);
KX_API void KX_TrapNULLProc(void);

KX_API int KX_MatrixClear(float* m);
KX_API void KX_MatrixIdentity(float* m);
KX_API void KX_MatrixScale(float* m, float sx, float sy, float sz);
KX_API void KX_MatrixTranslate(float* m, float tx, float ty, float tz);
KX_API void KX_MatrixRotate(float* m, float ax, float ay, float az);  // degrees, x then y then z
KX_API void KX_MatrixTranspose(const float* src, float* dst);
KX_API void KX_MatrixInverse(float* result, const float* matrix);   // affine inverse
KX_API void KX_Transform(const float* m);                            // WorkPoint of KX_Globals
KX_API void KX_MatrixOrtho(KX_EntitySegment* block);
KX_API float* KX_BezierPath(float* out, float* p1, const float* p2, const float* p3,
                            const float* p4, float t);
KX_API float KX_GetAngle(float x1, float y1, float x2, float y2);
KX_API int32_t KX_FixedDiv(int32_t a, int32_t b);

KX_API void KX_QuaternionFromVector(float* q, const float* axis, float angle);
KX_API void KX_QuaternionToMatrix(const float* q, float* m);
KX_API float* KX_QuaternionConjugate(float* q);
KX_API void KX_QuaternionSlerp(float* out, const float* a, const float* b, float t, int32_t spins);
KX_API void KX_MatrixToQuaternion(const float* m, float* q);

// The plain forms, also called directly.
KX_API void KX_MatrixMultiply_FPU(const float* a, const float* b, float* out);
KX_API void KX_QuaternionMultiply_FPU(float* out, const float* a, const float* b);
KX_API void KX_SubVect_FPU(float* out, const float* a, const float* b);
KX_API float KX_DotVect_FPU(const float* a, const float* b);
