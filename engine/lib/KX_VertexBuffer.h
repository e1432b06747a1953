// Device vertex and index buffers, streams and vertex processing.
#pragma once

#include <cstdint>

#include "KX_Export.h"

// Vertex processing last applied to the device: 1 software, 0 hardware,
// -1 not yet applied.
KX_API int32_t LastVertexProcessing;

KX_API int32_t* KX_GetLastVertexProcessing(void);

// Forgets the eight remembered stream sources, so that the next binding of
// each stream reaches the device. Returns 0.
KX_API int32_t KX_InitializeStreams(void);
