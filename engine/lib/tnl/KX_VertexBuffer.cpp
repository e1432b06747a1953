// Device vertex and index buffers with the engine's usage rules, the stream
// table that lets bindings be set again, and the vertex-processing switch.
#include "KX_VertexBuffer.h"

#include <d3d8.h>

#include "KX_Globals.h"
#include "KX_Log.h"
#include "KX_LogInternal.h"

// Creates, locks and releases device buffers and keeps two pieces of shared state about the
// device: the vertex-processing mode last applied and a table of bound streams. They belong
// together, because changing the mode makes the device forget its streams and the table is then
// used to bind them again. Streams therefore have to be bound through KX_SetStreamSource, and the
// mode changed through KX_SetVertexProcessing.
int32_t LastVertexProcessing = -1;

// Hands out the variable itself, so storing -1 through the pointer makes the next
// KX_SetVertexProcessing call apply its mode again.
int32_t* KX_GetLastVertexProcessing(void) { return &LastVertexProcessing; }

namespace {

constexpr int32_t kStreams = 16;
// A buffer of 65535 vertices still passes without 32-bit indices; its highest index is 65534.
constexpr int32_t kMaxVertices16 = 65535;
constexpr uint32_t kExtraBytesFormat = 0x1;

struct StreamSource {
  IDirect3DVertexBuffer8* Buffer;
  uint32_t Stride;
};
// Plain pointers without a reference of their own: a buffer must outlive its entry here, or the
// entry must be replaced or cleared first.
StreamSource g_streams[kStreams];

// Compared as unsigned because Direct3D vertex shader versions have their high bits set: 1.0 is
// 0xFFFE0100, which would be negative as a signed number.
bool CanRunVertexShaders() { return uint32_t(KX_Globals.VertexShaderVersion) >= D3DVS_VERSION(1, 0); }

DWORD BufferUsage(int32_t software) {
  DWORD usage = KX_Globals.WriteOnlyBuffers ? D3DUSAGE_WRITEONLY : 0;
  // A buffer has to be created for software processing if it will be drawn that way, so the choice
  // is made here and not at draw time.
  if (!KX_Globals.HardwareTnL || software) usage |= D3DUSAGE_SOFTWAREPROCESSING;
  return usage;
}

void LogRefusedLock(HRESULT hr) { KX_LOG("Buffer lock refused: %s", KX_getErrorString(hr)); }

void ApplyVertexProcessing(int32_t mode) {
  if (IDirect3DDevice8* device = KX_Globals.Device) device->SetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, DWORD(mode));
  // Must follow the state change, which resets the device's streams. Indices and vertex shader are
  // reset too and are left for the caller to set.
  KX_RestoreStreams();
  LastVertexProcessing = mode;
}

}  // namespace

IDirect3DVertexBuffer8* KX_MakeVertexBuffer(uint32_t format, uint32_t stride, int32_t count, int32_t software) {
  if (!KX_Settings.Index32 && count > kMaxVertices16) return nullptr;
  IDirect3DDevice8* device = KX_Globals.Device;
  if (!device) return nullptr;
  const DWORD fvf = (format & kExtraBytesFormat) ? 0 : format;
  IDirect3DVertexBuffer8* buffer = nullptr;
  // The managed pool keeps a system memory copy, so the contents survive a device reset without
  // being rebuilt.
  const HRESULT hr =
      device->CreateVertexBuffer(UINT(stride) * UINT(count), BufferUsage(software), fvf, D3DPOOL_MANAGED, &buffer);
  if (FAILED(hr)) {
    KX_FatalError(KX_getErrorString(hr), "MakeVertexBuffer");
    return nullptr;
  }
  return buffer;
}

IDirect3DIndexBuffer8* KX_MakeIndexBuffer(int32_t count, int32_t software) {
  IDirect3DDevice8* device = KX_Globals.Device;
  if (!device) return nullptr;
  const bool wide = KX_Settings.Index32 != 0;
  IDirect3DIndexBuffer8* buffer = nullptr;
  const HRESULT hr = device->CreateIndexBuffer(UINT(count) * (wide ? 4u : 2u), BufferUsage(software),
                                               wide ? D3DFMT_INDEX32 : D3DFMT_INDEX16, D3DPOOL_MANAGED, &buffer);
  if (FAILED(hr)) {
    KX_FatalError(KX_getErrorString(hr), "MakeIndexBuffer");
    return nullptr;
  }
  return buffer;
}

void* KX_LockVertexBuffer(IDirect3DVertexBuffer8* buffer) {
  if (!buffer) return nullptr;
  BYTE* data = nullptr;
  const HRESULT hr = buffer->Lock(0, 0, &data, 0);
  if (FAILED(hr)) {
    LogRefusedLock(hr);
    return nullptr;
  }
  return data;
}

void* KX_LockIndexBuffer(IDirect3DIndexBuffer8* buffer, uint32_t bytes) {
  if (!buffer) return nullptr;
  BYTE* data = nullptr;
  const HRESULT hr = buffer->Lock(0, bytes, &data, 0);
  if (FAILED(hr)) {
    LogRefusedLock(hr);
    return nullptr;
  }
  return data;
}

void KX_UnlockVertexBuffer(IDirect3DVertexBuffer8* buffer) {
  if (buffer) buffer->Unlock();
}
void KX_UnlockIndexBuffer(IDirect3DIndexBuffer8* buffer) {
  if (buffer) buffer->Unlock();
}

void KX_FreeVertexBuffer(IDirect3DVertexBuffer8* buffer) {
  if (buffer) buffer->Release();
}
void KX_FreeIndexBuffer(IDirect3DIndexBuffer8* buffer) {
  if (buffer) buffer->Release();
}

int32_t KX_InitializeStreams(void) {
  for (StreamSource& s : g_streams) s = {};
  return 0;
}

HRESULT KX_SetStreamSource(int32_t stream, IDirect3DVertexBuffer8* buffer, uint32_t stride) {
  if (stream < 0 || stream >= kStreams) return D3DERR_INVALIDCALL;
  // Stored before the device is looked at, so the binding is remembered even when there is no
  // device and D3DERR_INVALIDCALL is returned.
  g_streams[stream] = {buffer, stride};
  IDirect3DDevice8* device = KX_Globals.Device;
  if (!device) return D3DERR_INVALIDCALL;
  return device->SetStreamSource(UINT(stream), buffer, stride);
}

void KX_RestoreStreams(void) {
  IDirect3DDevice8* device = KX_Globals.Device;
  if (!device) return;
  for (int32_t s = 0; s < kStreams; ++s)
    if (g_streams[s].Buffer) device->SetStreamSource(UINT(s), g_streams[s].Buffer, g_streams[s].Stride);
}

int32_t KX_SetVertexProcessing(int32_t shader, int32_t forceSoftware) {
  int32_t mode = 1;
  if (!forceSoftware) {
    if (!shader) {
      mode = KX_Globals.HardwareTnL ? 0 : 1;
    } else if (CanRunVertexShaders()) {
      mode = 0;
    } else {
      if (LastVertexProcessing != 0) ApplyVertexProcessing(0);
      return 0;
    }
  }
  if (LastVertexProcessing != mode) ApplyVertexProcessing(mode);
  return 1;
}
