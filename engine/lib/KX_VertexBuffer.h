// Device vertex and index buffers, streams and vertex processing.
#pragma once

#include <cstdint>

#include <d3d8.h>

#include "KX_Export.h"

// Vertex processing last applied to the device: 1 software, 0 hardware,
// -1 not yet applied.
KX_API int32_t LastVertexProcessing;

KX_API int32_t* KX_GetLastVertexProcessing(void);

// Forgets the sixteen remembered stream sources, so that nothing is bound
// again from them. Returns 0.
KX_API int32_t KX_InitializeStreams(void);

// Remembers the buffer and stride of stream 0-15, then binds them on the
// device; the device's result (D3DERR_INVALIDCALL for another stream).
KX_API HRESULT KX_SetStreamSource(int32_t stream, IDirect3DVertexBuffer8* buffer, uint32_t stride);
