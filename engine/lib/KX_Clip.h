// View-volume clipping of the software path.
#pragma once

#include "KX_Export.h"
#include "KX_Transform.h"

// out = a x weights[1] + b x weights[0] over the position, colour and
// texture-coordinate words of a clip vertex; the other words of out are left
// alone. Returns weights.
KX_API float* KX_IntersectClip_FPU(float* weights, const KX_TransformedVertex* a,
                                   const KX_TransformedVertex* b, KX_TransformedVertex* out);
