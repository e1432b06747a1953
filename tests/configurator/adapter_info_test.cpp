// Mode enumeration of one adapter against a scripted Direct3D: the height
// range, repeats, sorting, the bits per format, the device checks and the
// bounds of the work tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "AdapterInfo.h"

namespace {

// A Direct3D that reports a given mode list and refuses what a test says.
struct ScriptedD3D : IDirect3D8 {
  // EnumAdapterModes hands this list out by index in the order the test wrote it, so a test can
  // offer modes unsorted and repeated.
  std::vector<D3DDISPLAYMODE> modes;
  bool halWorks = true;
  bool windowedWorks = true;
  int checks = 0;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // AddRef and Release keep no count: the tests hold this object on the stack, so releasing the
  // interface must not delete it.
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE RegisterSoftwareDevice(void*) override { return E_FAIL; }
  UINT STDMETHODCALLTYPE GetAdapterCount() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetAdapterIdentifier(UINT, DWORD, D3DADAPTER_IDENTIFIER8*) override { return D3D_OK; }
  UINT STDMETHODCALLTYPE GetAdapterModeCount(UINT) override { return static_cast<UINT>(modes.size()); }
  HRESULT STDMETHODCALLTYPE EnumAdapterModes(UINT, UINT i, D3DDISPLAYMODE* m) override {
    // An index past the end gets an error, as from a real adapter, and the output is left
    // unwritten.
    if (i >= modes.size()) return D3DERR_INVALIDCALL;
    *m = modes[i];
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE GetAdapterDisplayMode(UINT, D3DDISPLAYMODE*) override { return E_FAIL; }
  // Refuses in three steps: a back buffer format that differs from the display format, then the
  // hardware type while halWorks is false, windowed or not, then windowed use while windowedWorks
  // is false. With both flags false, D3DDEVTYPE_REF still passes in full screen.
  HRESULT STDMETHODCALLTYPE CheckDeviceType(UINT, D3DDEVTYPE type, D3DFORMAT display, D3DFORMAT back,
                                            BOOL windowed) override {
    ++checks;
    if (display != back) return D3DERR_NOTAVAILABLE;
    if (type == D3DDEVTYPE_HAL && !halWorks) return D3DERR_NOTAVAILABLE;
    return windowed && !windowedWorks ? D3DERR_NOTAVAILABLE : D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE CheckDeviceFormat(UINT, D3DDEVTYPE, D3DFORMAT, DWORD, D3DRESOURCETYPE,
                                              D3DFORMAT) override {
    return E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE CheckDeviceMultiSampleType(UINT, D3DDEVTYPE, D3DFORMAT, BOOL,
                                                       D3DMULTISAMPLE_TYPE) override {
    return E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE CheckDepthStencilMatch(UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, D3DFORMAT) override {
    return E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE GetDeviceCaps(UINT, D3DDEVTYPE, D3DCAPS8*) override { return D3D_OK; }
  HMONITOR STDMETHODCALLTYPE GetAdapterMonitor(UINT) override { return nullptr; }
  HRESULT STDMETHODCALLTYPE CreateDevice(UINT, D3DDEVTYPE, HWND, DWORD, D3DPRESENT_PARAMETERS*,
                                         IDirect3DDevice8**) override {
    return E_FAIL;
  }
};

// The rate of 75 does not survive into the result: the first test expects RefreshRate 0 in the
// kept modes.
D3DDISPLAYMODE Mode(UINT w, UINT h, D3DFORMAT f) { return D3DDISPLAYMODE{w, h, 75, f}; }

// Eight modes go in and five come out. Heights 479 and 769 fall just outside the kept range of 480
// to 768, and the second 800 x 600 in D3DFMT_R5G6B5 is a repeat. The two 1024 x 768 modes both
// stay because their formats differ.
TEST(AdapterInfo, KeepsDistinctModesInRangeSortedWithTheirBits) {
  ScriptedD3D d3d;
  d3d.modes = {Mode(1024, 768, D3DFMT_X8R8G8B8), Mode(800, 600, D3DFMT_R5G6B5), Mode(640, 479, D3DFMT_R5G6B5),
               Mode(800, 600, D3DFMT_X8R8G8B8), Mode(640, 769, D3DFMT_R5G6B5), Mode(800, 600, D3DFMT_R5G6B5),
               Mode(1024, 768, D3DFMT_A8R8G8B8), Mode(640, 480, D3DFMT_R8G8B8)};
  AdapterInfo a(&d3d, 0, D3DADAPTER_IDENTIFIER8{});
  ASSERT_EQ(a.devices.size(), 2u);
  EXPECT_EQ(a.devices[0]->type, D3DDEVTYPE_HAL);
  EXPECT_EQ(a.devices[1]->type, D3DDEVTYPE_REF);
  EXPECT_EQ(a.devices[1]->index, 1);
  struct Want {
    UINT w, h;
    int bpp;
  };
  // Sorted by size, then by bits: 800 x 600 comes with 16 before 32. The 640 x 480 mode is in
  // D3DFMT_R8G8B8, which is expected to count as 32 bits, not 24.
  const Want want[] = {{640, 480, 32}, {800, 600, 16}, {800, 600, 32}, {1024, 768, 32}, {1024, 768, 32}};
  const auto& got = a.devices[0]->modes;
  // This has to stop the test on a mismatch, because the loop below indexes want by the size of
  // got.
  ASSERT_EQ(got.size(), std::size(want));
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].Width, want[i].w) << i;
    EXPECT_EQ(got[i].Height, want[i].h) << i;
    EXPECT_EQ(got[i].bpp, want[i].bpp) << i;
    EXPECT_EQ(got[i].RefreshRate, 0u);
    EXPECT_TRUE(got[i].windowed);
  }
}

// The hardware type fails both checks. The reference type passes in full screen, so it keeps both
// modes, but with windowed false.
TEST(AdapterInfo, DeviceChecksDecideTheDevicesAndTheWindowedFlag) {
  ScriptedD3D d3d;
  d3d.modes = {Mode(640, 480, D3DFMT_R5G6B5), Mode(800, 600, D3DFMT_X8R8G8B8)};
  d3d.halWorks = false;
  d3d.windowedWorks = false;
  AdapterInfo a(&d3d, 0, D3DADAPTER_IDENTIFIER8{});
  ASSERT_EQ(a.devices.size(), 1u);  // the hardware type, with no mode, is dropped
  EXPECT_EQ(a.devices[0]->type, D3DDEVTYPE_REF);
  ASSERT_EQ(a.devices[0]->modes.size(), 2u);
  for (const DisplayMode& m : a.devices[0]->modes) EXPECT_FALSE(m.windowed);
}

TEST(AdapterInfo, NeverFillsTheWorkTablesPastTheirEnds) {
  struct Case {
    int formats, sizes;  // distinct formats, sizes of each
    size_t modes, keptFormats;
  };
  // The first case offers 300 modes and is cut at 100, which is ten formats of ten sizes. The
  // second offers 50 and stops at 20 formats of two sizes, so 40 modes, well short of 100: there
  // the format limit decides.
  const Case cases[] = {{30, 10, 100, 10}, {25, 2, 40, 20}};
  for (const Case& c : cases) {
    ScriptedD3D d3d;
    // The format numbers need only be distinct, since the scripted device check compares them for
    // equality and nothing more.
    for (int f = 1; f <= c.formats; ++f)
      for (int s = 0; s < c.sizes; ++s) d3d.modes.push_back(Mode(640 + s, 480, static_cast<D3DFORMAT>(f)));
    AdapterInfo a(&d3d, 0, D3DADAPTER_IDENTIFIER8{});
    ASSERT_EQ(a.devices.size(), 2u);
    EXPECT_EQ(a.devices[0]->modes.size(), c.modes) << c.formats;
    // Counting the distinct formats among the kept modes tells which of the two limits was
    // reached.
    std::vector<D3DFORMAT> formats;
    for (const DisplayMode& m : a.devices[0]->modes)
      if (std::find(formats.begin(), formats.end(), m.Format) == formats.end()) formats.push_back(m.Format);
    EXPECT_EQ(formats.size(), c.keptFormats) << c.formats;
  }
}

}  // namespace
