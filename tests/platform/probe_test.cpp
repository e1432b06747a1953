// The DirectX version probe that the engine runs at start-up, walked here
// against the layer's components: every step must pass, and a missing
// component must stop it where the probe expects.
#include <ddraw.h>
#include <dmusicc.h>
#include <gtest/gtest.h>
#include <objbase.h>
#include <windows.h>

#include "kxp/debug_test.h"
#include "kxp/modules.h"
#include "kxp/modules_test.h"

namespace {

// Releases what the probe still holds when it returns early.
struct Held {
  IUnknown* p = nullptr;
  ~Held() {
    // The pointer may be null; otherwise this gives back the one reference the holder was handed.
    if (p) p->Release();
  }
};

// The description that asks for the primary surface.
DDSURFACEDESC PrimaryDesc() {
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof(desc);
  desc.dwFlags = DDSD_CAPS;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  return desc;
}

// Walks the components from oldest to newest and returns at the first that fails, with a number
// telling how far it came. Zero means that DirectDraw itself could not be used, and 0x801 that
// every step passed. Interfaces queried only to see whether they exist are released at once; the
// DirectDraw object and the surface stay held, as later steps call them.
DWORD Probe() {
  HMODULE ddraw = LoadLibraryA("DDRAW.DLL");
  if (!ddraw) return 0;
  auto create = reinterpret_cast<LPDIRECTDRAWCREATE>(GetProcAddress(ddraw, "DirectDrawCreate"));
  if (!create) return 0;
  LPDIRECTDRAW dd = nullptr;
  if (FAILED(create(nullptr, &dd, nullptr))) return 0;
  Held holdDd{dd};
  LPDIRECTDRAW2 dd2 = nullptr;
  if (FAILED(dd->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&dd2)))) return 0x100;
  dd2->Release();
  HMODULE dinput = LoadLibraryA("DINPUT.DLL");
  if (!dinput) return 0x200;
  if (!GetProcAddress(dinput, "DirectInputCreateA")) return 0x200;
  FreeLibrary(dinput);
  // This must come before CreateSurface, which otherwise answers DDERR_NOCOOPERATIVELEVELSET. The
  // normal level accepts a null window; the exclusive full-screen one does not.
  if (FAILED(dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL))) return 0;
  DDSURFACEDESC desc = PrimaryDesc();
  LPDIRECTDRAWSURFACE surf = nullptr;
  if (FAILED(dd->CreateSurface(&desc, &surf, nullptr))) return 0;
  // Declared after holdDd and so destroyed before it: the surface is released first, then the
  // DirectDraw object that made it.
  Held holdSurf{surf};
  LPDIRECTDRAWSURFACE3 s3 = nullptr;
  if (FAILED(surf->QueryInterface(IID_IDirectDrawSurface3, reinterpret_cast<void**>(&s3)))) return 0x300;
  s3->Release();
  LPDIRECTDRAWSURFACE4 s4 = nullptr;
  if (FAILED(surf->QueryInterface(IID_IDirectDrawSurface4, reinterpret_cast<void**>(&s4)))) return 0x500;
  s4->Release();
  CoInitialize(nullptr);
  IDirectMusic* music = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_DirectMusic, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectMusic,
                                reinterpret_cast<void**>(&music));
  // The object goes before CoUninitialize, and hr is judged only after both, so that success and
  // failure alike leave COM as it was. CreationNeedsInitialisation relies on starting without COM
  // initialised.
  if (music) music->Release();
  CoUninitialize();
  if (FAILED(hr)) return 0x600;
  auto createEx = reinterpret_cast<LPDIRECTDRAWCREATEEX>(GetProcAddress(ddraw, "DirectDrawCreateEx"));
  if (!createEx) return 0x601;
  LPDIRECTDRAW7 dd7 = nullptr;
  if (FAILED(createEx(nullptr, reinterpret_cast<void**>(&dd7), IID_IDirectDraw7, nullptr))) return 0x601;
  dd7->Release();
  FreeLibrary(ddraw);
  HMODULE d3d = LoadLibraryA("D3D8.DLL");
  if (!d3d) return 0x700;
  FreeLibrary(d3d);
  HMODULE dpnh = LoadLibraryA("dpnhpast.dll");
  if (!dpnh) return 0x800;
  FreeLibrary(dpnh);
  return 0x801;
}

class ProbeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The Direct3D stand-in registers "d3d8.dll" itself; without it linked
    // in, a bare component stands for it.
    if (!kxp::ModuleAvailable("d3d8.dll")) kxp::RegisterModule("d3d8.dll", {});
  }
};

TEST_F(ProbeTest, ReachesDirectX81) { EXPECT_EQ(Probe(), 0x801u); }

// Probe never loads dmusic.dll by name. Marking it missing must make CoCreateInstance fail for
// CLSID_DirectMusic, which gives 0x600.
TEST_F(ProbeTest, MissingComponentsStopItWhereExpected) {
  struct Case {
    const char* module;
    DWORD want;
  } cases[] = {
      {"ddraw.dll", 0}, {"dinput.dll", 0x200}, {"dmusic.dll", 0x600}, {"d3d8.dll", 0x700}, {"DPNHPAST.DLL", 0x800},
  };
  for (const Case& c : cases) {
    kxp::SetModuleMissing(c.module, true);
    EXPECT_EQ(Probe(), c.want) << c.module;
    // Cleared before the next case, since the probe stops at the first gap: with ddraw.dll still
    // missing, every later case would return 0.
    kxp::SetModuleMissing(c.module, false);
  }
}

TEST(ProbeDirectDraw, ObjectsCheckTheirArguments) {
  LPDIRECTDRAW dd = nullptr;
  ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
  DDSURFACEDESC desc = PrimaryDesc();
  LPDIRECTDRAWSURFACE surf = nullptr;
  EXPECT_EQ(dd->CreateSurface(&desc, &surf, nullptr), DDERR_NOCOOPERATIVELEVELSET);
  EXPECT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DDERR_INVALIDPARAMS);
  EXPECT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
  // The size field tells which structure the caller passes, so a wrong one is refused even though
  // the cooperative level is now set.
  desc.dwSize = 4;
  EXPECT_EQ(dd->CreateSurface(&desc, &surf, nullptr), DDERR_INVALIDPARAMS);
  EXPECT_EQ(surf, nullptr);
  IUnknown* unknown = nullptr;
  ASSERT_EQ(dd->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  // The query added a second reference, so this release leaves one. The refused query below must
  // add none, or the last release would not reach zero.
  EXPECT_EQ(unknown->Release(), 1u);
  EXPECT_EQ(dd->QueryInterface(IID_IDirectDrawSurface, reinterpret_cast<void**>(&unknown)), E_NOINTERFACE);
  EXPECT_EQ(dd->Release(), 0u);
  void* dd7 = nullptr;
  // Only IID_IDirectDraw7 is accepted here, although an object from DirectDrawCreate does hand out
  // IDirectDraw2 when queried.
  EXPECT_EQ(DirectDrawCreateEx(nullptr, &dd7, IID_IDirectDraw2, nullptr), DDERR_INVALIDPARAMS);
  EXPECT_EQ(dd7, nullptr);
}

TEST(ProbeCom, CreationNeedsInitialisation) {
  IDirectMusic* music = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_DirectMusic, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectMusic,
                             reinterpret_cast<void**>(&music)),
            CO_E_NOTINITIALIZED);
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  // A repeated call answers S_FALSE but still counts, so two CoUninitialize calls are needed below
  // before creation is refused again.
  EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
  ASSERT_EQ(CoCreateInstance(CLSID_DirectMusic, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectMusic,
                             reinterpret_cast<void**>(&music)),
            S_OK);
  EXPECT_EQ(music->Release(), 0u);
  // An interface identifier stands where the class belongs, so no such class is found. The
  // variable still holds the pointer released above, so the null check that follows shows that a
  // failed creation clears it.
  EXPECT_EQ(CoCreateInstance(IID_IDirectMusic, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectMusic,
                             reinterpret_cast<void**>(&music)),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(music, nullptr);
  CoUninitialize();
  CoUninitialize();
  EXPECT_EQ(CoCreateInstance(CLSID_DirectMusic, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectMusic,
                             reinterpret_cast<void**>(&music)),
            CO_E_NOTINITIALIZED);
}

}  // namespace
