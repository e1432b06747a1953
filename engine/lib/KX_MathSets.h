// The two procedure sets behind the KXVIRT_ pointers (engine-internal).
#pragma once

#include "KX_Math.h"

struct KX_MathProcedures {
  KX_VectProc AddVect;
  KX_VectProc SubVect;
  KX_VectProc MultVect;
  KX_ScaleVectProc ScaleVect;
  KX_MagVectProc MagVect;
  KX_DotVectProc DotVect;
  KX_VectProc CrossVect;
  KX_NormalizeProc Normalize;
  KX_Distance2DProc Distance2D;
  KX_Distance3DProc Distance3D;
  KX_MatrixMultiplyProc MatrixMultiply;
  KX_QuaternionMultiplyProc QuaternionMultiply;
  KX_TransformVertexProc TransformVertex;
  KX_IntersectClipProc IntersectClip;
  KX_ScalarProc sqrt;
  KX_ScalarProc fabs;
  KX_ScalarProc ceil;
  KX_ScalarProc floor;
  KX_ScalarProc sin;
  KX_ScalarProc cos;
  KX_ScalarProc tan;
  KX_ScalarProc atan;
  KX_ScalarProc acos;
  KX_ScalarProc asin;
  KX_SinCosProc sincos;
};

// Double-precision intermediates and the library's functions.
extern const KX_MathProcedures KX_PlainMath;
// Single precision throughout, estimated roots refined by one Newton-Raphson
// step and polynomial approximations of the trigonometric functions.
extern const KX_MathProcedures KX_PackedMath;
