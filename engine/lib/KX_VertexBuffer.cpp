/*
 * Remembers the buffer and stride last given for each of sixteen streams and passes them on to the
 * Direct3D device.
 */
#include "KX_VertexBuffer.h"

#include <d3d8.h>

#include "KX_Globals.h"

int32_t LastVertexProcessing = -1;

int32_t* KX_GetLastVertexProcessing(void) { return &LastVertexProcessing; }

namespace {

constexpr int32_t kStreams = 16;

struct StreamSource {
  IDirect3DVertexBuffer8* Buffer;
  uint32_t Stride;
};
StreamSource g_streams[kStreams];

}  // namespace

int32_t KX_InitializeStreams(void) {
  for (StreamSource& s : g_streams) s = {};
  return 0;
}

HRESULT KX_SetStreamSource(int32_t stream, IDirect3DVertexBuffer8* buffer, uint32_t stride) {
  if (stream < 0 || stream >= kStreams) return D3DERR_INVALIDCALL;
  // Stored before the device test, so a call without a device is remembered although it returns
  // D3DERR_INVALIDCALL.
  g_streams[stream] = {buffer, stride};
  IDirect3DDevice8* device = KX_Globals.Device;
  if (!device) return D3DERR_INVALIDCALL;
  return device->SetStreamSource(UINT(stream), buffer, stride);
}
