#include "KX_VertexBuffer.h"

int32_t LastVertexProcessing = -1;

int32_t* KX_GetLastVertexProcessing(void) { return &LastVertexProcessing; }
