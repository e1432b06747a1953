// Display adapters, device types and full-screen display modes.
#pragma once

#include <cstdint>

#include <d3d8.h>

#include "KX_Export.h"

#define KX_MAX_ADAPTERS 10
#define KX_MAX_DEVICES 10
#define KX_MAX_DISPLAYMODES 255

struct KX_AdapterRecord {
  D3DADAPTER_IDENTIFIER8 Identifier;
  D3DDISPLAYMODE DesktopMode;
  IDirect3D8* D3D;  // first record only
  IDirect3DDevice8* Device;
  D3DVIEWPORT8 Viewport;
  D3DPRESENT_PARAMETERS PresentParameters;
};

struct KX_DeviceRecord {
  char Name[30];    // "HAL" or "REF"
  char About[130];
  int32_t DeviceType;
  D3DCAPS8 Caps;
  int32_t IsHardware;
  int32_t UsesZBuffer;
};

struct KX_DisplayMode {
  int32_t Index;  // -1 marks the end of the table
  int32_t Width;
  int32_t Height;
  int32_t Bits;
  int32_t Format;
};

typedef int32_t (*KX_DeviceSelectionProc)(int32_t* adapter, int32_t* secondAdapter, int32_t* device);

// Chooses adapter, second adapter and device; the default chooser at load.
KX_API KX_DeviceSelectionProc KX_DeviceSelectionCallback;

KX_API int32_t KX_EnumerateAdapters(void);
KX_API void KX_SetMonitor(int32_t n);
KX_API void KX_EnumerateDevices(int32_t adapter);
KX_API KX_DeviceSelectionProc KX_RegisterDeviceSelectionCallback(KX_DeviceSelectionProc proc);
// 6 on success, 0 when the adapter offers no usable device.
KX_API int32_t KX_DetectD3D(void);
KX_API void KX_EnumerateDisplayModes(void);
KX_API void KX_AddVideoMode(int32_t index, int32_t width, int32_t height, uint8_t bits, int32_t format);
KX_API HRESULT KX_D3D_GetSurfDesc(D3DSURFACE_DESC* desc, IDirect3DSurface8* surface);
