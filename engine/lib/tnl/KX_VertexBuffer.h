// Device vertex and index buffers, streams and vertex processing.
#pragma once

#include <cstdint>

#include <d3d8.h>

#include "KX_Export.h"

// Vertex processing last applied to the device: 1 software, 0 hardware,
// -1 not yet applied.
KX_API int32_t LastVertexProcessing;

KX_API int32_t* KX_GetLastVertexProcessing(void);

// A managed vertex buffer of stride x count bytes; null above 65535 vertices
// without 32-bit indices. Format bit 0 (extra bytes) makes a buffer without
// vertex format. A device failure is fatal.
KX_API IDirect3DVertexBuffer8* KX_MakeVertexBuffer(uint32_t format, uint32_t stride, int32_t count,
                                                   int32_t software);
// A managed index buffer of 16- or 32-bit indices as Index32 says. A device
// failure is fatal.
KX_API IDirect3DIndexBuffer8* KX_MakeIndexBuffer(int32_t count, int32_t software);
// The whole buffer's data, or null when the buffer is null or refuses.
KX_API void* KX_LockVertexBuffer(IDirect3DVertexBuffer8* buffer);
// bytes from the start (0: all), or null when the buffer is null or refuses.
KX_API void* KX_LockIndexBuffer(IDirect3DIndexBuffer8* buffer, uint32_t bytes);
KX_API void KX_UnlockVertexBuffer(IDirect3DVertexBuffer8* buffer);
KX_API void KX_UnlockIndexBuffer(IDirect3DIndexBuffer8* buffer);
// Releases the buffer; the caller clears its own pointer.
KX_API void KX_FreeVertexBuffer(IDirect3DVertexBuffer8* buffer);
KX_API void KX_FreeIndexBuffer(IDirect3DIndexBuffer8* buffer);

// Forgets the sixteen remembered stream sources, so that nothing is bound
// again from them. Returns 0.
KX_API int32_t KX_InitializeStreams(void);

// Remembers the buffer and stride of stream 0-15, then binds them on the
// device; the device's result (D3DERR_INVALIDCALL for another stream).
KX_API HRESULT KX_SetStreamSource(int32_t stream, IDirect3DVertexBuffer8* buffer, uint32_t stride);
// Binds every remembered stream that has a buffer again, in stream order.
KX_API void KX_RestoreStreams(void);

// Puts hardware (0) or software (1) vertex processing in place for a draw
// with or without a vertex shader; returns 0 when a shader is wanted and the
// device cannot run one (hardware processing is then in place), else 1.
KX_API int32_t KX_SetVertexProcessing(int32_t shader, int32_t forceSoftware);
