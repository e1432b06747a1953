/*
 * Fills the tables in KX_Globals that say what the machine can show: adapters, device types and
 * full-screen modes, read through the Direct3D 8 object. KX_DetectD3D is the main path: it reads
 * the current device's capabilities, empties the device and mode tables, refills them and sorts
 * the modes by area. KX_SetMode later searches that mode table and reads those capabilities, so
 * detection has to come first. KX_SetMonitor points the shared device, viewport and back buffer at
 * one adapter's record.
 */
#include "KX_D3D.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "KX_D3DInternal.h"
#include "KX_Globals.h"
#include "KX_Log.h"
#include "KX_LogInternal.h"

KX_DeviceSelectionProc KX_DeviceSelectionCallback = KX_DefaultDeviceSelection;

// The result becomes Bits in the mode table, which KX_SetMode compares with 16 or 32. A mode whose
// format gives 24, 8 or 0 is therefore listed but cannot be picked there.
int32_t KX_FormatBits(int32_t format) {
  switch (format) {
    case 20:
      return 24;
    case 21: case 22: case 62: case 63: case 64: case 65:
      return 32;
    case 23: case 24: case 25: case 26: case 29: case 30: case 40: case 51: case 60: case 61:
      return 16;
    case 27: case 28: case 41: case 50: case 52:
      return 8;
    default:
      return 0;
  }
}

int32_t KX_EnumerateAdapters(void) {
  IDirect3D8* d3d = KX_Globals.D3D;
  if (!d3d) return 0;
  int32_t count = int32_t(d3d->GetAdapterCount());
  // The table has room for ten adapters; the others are not offered.
  if (count > KX_MAX_ADAPTERS) count = KX_MAX_ADAPTERS;
  KX_Globals.NumAdapters = count;
  for (int32_t i = 0; i < count; ++i) {
    KX_AdapterRecord& a = KX_Globals.Adapters[i];
    d3d->GetAdapterIdentifier(UINT(i), 0, &a.Identifier);
    d3d->GetAdapterDisplayMode(UINT(i), &a.DesktopMode);
  }
  return count;
}

// After the clamp, 0 picks PrimaryAdapter and other values pick SecondAdapter, so n is a choice
// between two and not an index into Adapters. An adapter number outside the table leaves the
// current selection as it was.
void KX_SetMonitor(int32_t n) {
  if (n > KX_Globals.NumAdapters) n = KX_Globals.NumAdapters;
  int32_t adapter = n == 0 ? KX_Globals.PrimaryAdapter : KX_Globals.SecondAdapter;
  if (adapter < 0 || adapter >= KX_MAX_ADAPTERS) return;
  KX_Globals.CurrentAdapter = adapter;
  KX_AdapterRecord& a = KX_Globals.Adapters[adapter];
  KX_Globals.D3D = a.D3D;
  KX_Globals.Device = a.Device;
  KX_Globals.D3DViewport = a.Viewport;
  // GetBackBuffer hands out a counted reference, so the old one is given back before the pointer
  // is overwritten. Clearing it also means that an adapter without a device leaves null here and
  // not a released surface.
  if (KX_Globals.BackBuffer) {
    KX_Globals.BackBuffer->Release();
    KX_Globals.BackBuffer = nullptr;
  }
  if (KX_Globals.Device)
    KX_Globals.Device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &KX_Globals.BackBuffer);
}

// Appends to Devices from NumDevices on, so callers set that count to 0 first. HAL is tried before
// REF, which puts REF at index 1 when both are usable; KX_FindD3DCapabilities counts on that
// index.
void KX_EnumerateDevices(int32_t adapter) {
  IDirect3D8* d3d = KX_Globals.D3D;
  if (!d3d) return;
  static const struct {
    D3DDEVTYPE type;
    const char* name;
  } kTypes[] = {{D3DDEVTYPE_HAL, "HAL"}, {D3DDEVTYPE_REF, "REF"}};
  UINT modes = d3d->GetAdapterModeCount(UINT(adapter));
  for (const auto& t : kTypes) {
    int usable = 0;
    for (UINT i = 0; i < modes; ++i) {
      D3DDISPLAYMODE mode{};
      if (FAILED(d3d->EnumAdapterModes(UINT(adapter), i, &mode))) continue;
      // The mode's format serves as both display and back buffer format, and FALSE asks about
      // full-screen use. One passing mode is enough for the type to get a record.
      if (SUCCEEDED(d3d->CheckDeviceType(UINT(adapter), t.type, mode.Format, mode.Format, FALSE))) usable++;
    }
    if (usable == 0 || KX_Globals.NumDevices >= KX_MAX_DEVICES) continue;
    int32_t index = KX_Globals.NumDevices++;
    KX_DeviceRecord& d = KX_Globals.Devices[index];
    d.DeviceType = int32_t(t.type);
    std::strcpy(d.About, " ");
    std::strcpy(d.Name, t.name);
    d.IsHardware = 1;
    d.UsesZBuffer = 1;
    if (KX_Settings.LogEnabled) {
      KX_LogMessage("D3D Device OK %i", index);
      KX_LogMessage("  Device Name: %s", d.Name);
      KX_LogMessage("  Device About:%s", d.About);
      KX_LogMessage("  Device Is Hardware: %i", d.IsHardware);
      KX_LogMessage("  Device uses Zbuffer: %i", d.UsesZBuffer);
    }
  }
}

// Settles on adapter 0 and device 0 and brings the game window to the front. In a window the
// colour depth follows the desktop, whose format KX_SetMode gives the back buffer unless
// AlphaBackBuffer is set. At other depths a registered error handler lets the call go on with
// Use32BitColour unchanged.
int32_t KX_DefaultDeviceSelection(int32_t* adapter, int32_t* secondAdapter, int32_t* device) {
  int32_t chosen = 0;
  KX_Globals.NumDevices = 0;
  KX_EnumerateDevices(0);
  if (KX_Settings.Windowed) {
    HWND desktop = GetDesktopWindow();
    HDC dc = GetDC(desktop);
    int bits = GetDeviceCaps(dc, BITSPIXEL);
    ReleaseDC(desktop, dc);
    if (bits == 16)
      KX_Settings.Use32BitColour = 0;
    else if (bits == 32)
      KX_Settings.Use32BitColour = 1;
    else
      KX_FatalError("Please set your desktop bit depth to 16 or 32 bit.", " ");
  }
  ShowWindow(KX_Globals.GameWindow, SW_SHOWNORMAL);
  BringWindowToTop(KX_Globals.GameWindow);
  SetFocus(KX_Globals.GameWindow);
  *adapter = 0;
  *secondAdapter = 0;
  *device = chosen;
  return chosen;
}

KX_DeviceSelectionProc KX_RegisterDeviceSelectionCallback(KX_DeviceSelectionProc proc) {
  KX_DeviceSelectionCallback = proc;
  return proc;
}

// Writes at the end mark and moves the mark one slot on. The last usable slot is 254, whose mark
// lands in slot 255, so the array needs one entry more than KX_MAX_DISPLAYMODES. With 255 modes
// stored, a further one is dropped.
void KX_AddVideoMode(int32_t index, int32_t width, int32_t height, uint8_t bits, int32_t format) {
  int32_t n = 0;
  while (n < KX_MAX_DISPLAYMODES && KX_Globals.DisplayModes[n].Index != -1) n++;
  if (n < KX_MAX_DISPLAYMODES) {
    KX_DisplayMode& m = KX_Globals.DisplayModes[n];
    m.Index = index;
    m.Width = width;
    m.Height = height;
    m.Bits = bits;
    m.Format = format;
    KX_Globals.DisplayModes[n + 1].Index = -1;
  }
  KX_LOG("Add Mode Width: %i  Height %i  Bits: %i  Format: %i", width, height, int(bits), format);
}

void KX_EnumerateDisplayModes(void) {
  IDirect3D8* d3d = KX_Globals.D3D;
  if (!d3d) return;
  UINT adapter = UINT(KX_Globals.CurrentAdapter);
  struct Seen {
    UINT w, h;
    D3DFORMAT f;
  };
  std::vector<Seen> seen;
  UINT count = d3d->GetAdapterModeCount(adapter);
  for (UINT i = 0; i < count; ++i) {
    D3DDISPLAYMODE mode{};
    if (FAILED(d3d->EnumAdapterModes(adapter, i, &mode))) continue;
    if (mode.Width < 640 || mode.Height < 400) continue;
    bool dup = false;
    for (const Seen& s : seen)
      if (s.w == mode.Width && s.h == mode.Height && s.f == mode.Format) dup = true;
    if (dup) continue;  // the same mode at another refresh rate
    seen.push_back({mode.Width, mode.Height, mode.Format});
    // Index keeps Direct3D's own mode number, which need not match the slot once
    // KX_SortDisplayModes has run.
    KX_AddVideoMode(int32_t(i), int32_t(mode.Width), int32_t(mode.Height),
                    uint8_t(KX_FormatBits(int32_t(mode.Format))), int32_t(mode.Format));
  }
}

// A selection sort over the entries before the end mark: 800x600 (480000) goes ahead of 1024x768
// (786432). Modes of equal area, such as one size in two formats, have no promised order.
void KX_SortDisplayModes(void) {
  KX_DisplayMode* modes = KX_Globals.DisplayModes;
  int32_t n = 0;
  while (n < KX_MAX_DISPLAYMODES && modes[n].Index != -1) n++;
  auto area = [](const KX_DisplayMode& m) { return int32_t(uint32_t(m.Width) * uint32_t(m.Height)); };
  for (int32_t i = 0; i < n - 1; ++i) {
    int32_t best = i;
    for (int32_t j = i + 1; j < n; ++j)
      if (area(modes[j]) < area(modes[best])) best = j;
    if (best != i) {
      KX_DisplayMode t = modes[i];
      modes[i] = modes[best];
      modes[best] = t;
    }
  }
}

int32_t KX_DetectD3D(void) {
  IDirect3D8* d3d = KX_Globals.D3D;
  int32_t dev = KX_Globals.CurrentDevice;
  if (dev < 0 || dev >= KX_MAX_DEVICES) dev = 0;
  KX_DeviceRecord& chosen = KX_Globals.Devices[dev];
  // The capabilities are read before the tables are rebuilt. KX_EnumerateDevices rewrites names
  // and types but leaves Caps alone, so they survive for KX_FindD3DCapabilities and KX_SetMode.
  HRESULT hr = d3d ? d3d->GetDeviceCaps(UINT(KX_Globals.CurrentAdapter), D3DDEVTYPE(chosen.DeviceType), &chosen.Caps)
                   : D3DERR_INVALIDCALL;
  KX_LOG_DEVICE(hr);
  KX_Globals.HasAGP = (chosen.Caps.DevCaps & D3DDEVCAPS_TEXTURENONLOCALVIDMEM) ? 1 : 0;
  if (chosen.Caps.Caps2 & D3DCAPS2_CANRENDERWINDOWED) {
    KX_LOG("Device can render to a window");
    KX_Globals.CanWindow = 1;
  }

  // The end mark in slot 0 empties the mode table; without it KX_AddVideoMode would append behind
  // the modes of an earlier run.
  KX_Globals.DisplayModes[0].Index = -1;
  KX_Globals.NumDevices = 0;
  KX_EnumerateDevices(KX_Globals.PrimaryAdapter);
  KX_LOG("%i suitable device(s) found", KX_Globals.NumDevices);
  if (KX_Globals.NumDevices == 0) {
    KX_Globals.DetectOK = 0;
    return 0;
  }

  KX_EnumerateDisplayModes();
  if (KX_Globals.DisplayModes[0].Index == -1) {
    KX_FatalError("No video modes found!  Try a different bit depth or device.", "EnumDisplaymodes");
    // A registered handler returns here: there is still nothing to run on.
    KX_Globals.DetectOK = 0;
    return 0;
  }
  KX_SortDisplayModes();
  KX_Globals.DetectOK = 6;
  return 6;
}

HRESULT KX_D3D_GetSurfDesc(D3DSURFACE_DESC* desc, IDirect3DSurface8* surface) { return surface->GetDesc(desc); }
