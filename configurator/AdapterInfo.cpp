// Mode enumeration of one adapter: modes within the height range, without
// repeats, sorted, then checked per device type.
#include "AdapterInfo.h"

#include <cstdlib>

namespace {

// Both 32-bit layouts and R8G8B8 count as 32, and any other format falls through to 16, so bpp
// holds just these two values.
int BitsOf(D3DFORMAT f) {
  return f == D3DFMT_R8G8B8 || f == D3DFMT_A8R8G8B8 || f == D3DFMT_X8R8G8B8 ? 32 : 16;
}

// Orders by width, then height, then depth: 640 x 480 x 16, 640 x 480 x 32, 800 x 600 x 16. Two
// formats of the same size and depth compare equal, and qsort promises no order between them.
int CompareModes(const void* a, const void* b) {
  const DisplayMode& x = *static_cast<const DisplayMode*>(a);
  const DisplayMode& y = *static_cast<const DisplayMode*>(b);
  if (x.Width != y.Width) return x.Width < y.Width ? -1 : 1;
  if (x.Height != y.Height) return x.Height < y.Height ? -1 : 1;
  if (x.bpp != y.bpp) return x.bpp < y.bpp ? -1 : 1;
  return 0;
}

}  // namespace

AdapterInfo::AdapterInfo(IDirect3D8* d3d, UINT ordinal, const D3DADAPTER_IDENTIFIER8& identifier, UINT minHeight,
                         UINT maxHeight)
    : d3d(d3d), identifier(identifier), ordinal(ordinal), minHeight(minHeight), maxHeight(maxHeight) {
  EnumerateModes();
}

void AdapterInfo::EnumerateModes() {
  DisplayMode modes[kMaxModes];
  D3DFORMAT formats[kMaxFormats];
  int modeCount = 0, formatCount = 0;
  UINT count = d3d->GetAdapterModeCount(ordinal);
  for (UINT i = 0; i < count; ++i) {
    D3DDISPLAYMODE m;
    if (FAILED(d3d->EnumAdapterModes(ordinal, i, &m))) continue;
    if (m.Height < minHeight || m.Height > maxHeight) continue;
    bool seen = false;
    // The refresh rate is left out of the comparison: 800 x 600 reported at 60 and at 75 Hz in one
    // format becomes a single entry.
    for (int k = 0; k < modeCount && !seen; ++k)
      seen = modes[k].Width == m.Width && modes[k].Height == m.Height && modes[k].Format == m.Format;
    if (seen) continue;
    // Past the table's end a new format would have no row to check it in.
    bool formatKnown = false;
    for (int k = 0; k < formatCount && !formatKnown; ++k) formatKnown = formats[k] == m.Format;
    if (!formatKnown && formatCount == kMaxFormats) continue;
    if (modeCount == kMaxModes) break;
    if (!formatKnown) formats[formatCount++] = m.Format;
    modes[modeCount++] = DisplayMode{m.Width, m.Height, 0, m.Format, false, BitsOf(m.Format)};
  }
  std::qsort(modes, static_cast<size_t>(modeCount), sizeof(DisplayMode), CompareModes);

  const D3DDEVTYPE types[] = {D3DDEVTYPE_HAL, D3DDEVTYPE_REF};
  for (int t = 0; t < 2; ++t) {
    D3DCAPS8 caps;
    d3d->GetDeviceCaps(ordinal, types[t], &caps);
    auto device = std::make_unique<DeviceInfo>(t, types[t]);
    for (int m = 0; m < modeCount; ++m) {
      // The formats are distinct, so at most one row matches and a mode is kept at most once per
      // device.
      for (int f = 0; f < formatCount; ++f) {
        if (formats[f] != modes[m].Format) continue;
        if (FAILED(d3d->CheckDeviceType(ordinal, types[t], formats[f], formats[f], FALSE))) continue;
        DisplayMode kept = modes[m];
        // The windowed test runs only for formats that already passed full screen; its failure
        // clears the flag but keeps the mode.
        kept.windowed = SUCCEEDED(d3d->CheckDeviceType(ordinal, types[t], formats[f], formats[f], TRUE));
        device->modes.push_back(kept);
      }
    }
    // A device type without modes is left out, so a position in devices can differ from
    // DeviceInfo::index: with only the reference device kept, devices[0] has index 1.
    if (!device->modes.empty()) devices.push_back(std::move(device));
  }
}
