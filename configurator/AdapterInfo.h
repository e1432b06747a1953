// What Direct3D reports of one display adapter: its device types and, for
// each, the full-screen modes it can show, as the settings page lists them.
#pragma once

#include <d3d8.h>

#include <memory>
#include <vector>

struct DisplayMode {
  UINT Width;
  UINT Height;
  UINT RefreshRate;  // always 0: the game does not choose one
  D3DFORMAT Format;
  bool windowed;     // the device can also draw in a window in this format
  int bpp;           // 16 or 32
};

class DeviceInfo {
 public:
  DeviceInfo(int index, D3DDEVTYPE type) : index(index), type(type) {}
  virtual ~DeviceInfo() = default;

  std::vector<DisplayMode> modes;
  int index;        // 0 hardware, 1 reference
  D3DDEVTYPE type;
};

class AdapterInfo {
 public:
  // Enumerates the adapter's modes of heights minHeight to maxHeight and the
  // device types that can show them.
  AdapterInfo(IDirect3D8* d3d, UINT ordinal, const D3DADAPTER_IDENTIFIER8& identifier, UINT minHeight = 480,
              UINT maxHeight = 768);
  virtual ~AdapterInfo() = default;

  // The work tables' limits: further distinct modes and formats are left out.
  static constexpr int kMaxModes = 100;
  static constexpr int kMaxFormats = 20;

  IDirect3D8* d3d;  // not owned; used only while enumerating
  D3DADAPTER_IDENTIFIER8 identifier;
  std::vector<std::unique_ptr<DeviceInfo>> devices;
  UINT ordinal;
  UINT minHeight;
  UINT maxHeight;

 private:
  void EnumerateModes();
};
