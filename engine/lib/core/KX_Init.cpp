/*
 * Starts and stops the engine. KX_Initialize clears the shared globals record, allocates the frame
 * queue's work arrays, checks the DirectX version and creates Direct3D. KX_InitializeD3D sizes the
 * triangle store from the vertex limit recorded there, so it has to come afterwards. KX_ShutDown
 * frees the work arrays and hands over to KX_ShutdownD3D, which lets go of the device interfaces,
 * the triangle store and the cameras before memory tracking ends.
 */
#include "KX_Init.h"

#include <d3d8.h>
#include <ddraw.h>
#include <dmusicc.h>
#include <kxp/modules.h>
#include <objbase.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "KXLIB.h"
#include "KX_Camera.h"
#include "KX_ComInternal.h"
#include "KX_D3D.h"
#include "KX_Globals.h"
#include "KX_InitInternal.h"
#include "KX_Input.h"
#include "KX_InputInternal.h"
#include "KX_Log.h"
#include "KX_LogInternal.h"
#include "KX_Math.h"
#include "KX_Memory.h"
#include "KX_PixelShader.h"
#include "KX_Transform.h"
#include "KX_VertexShader.h"

namespace {

// Probes the DirectX components, oldest first.
int32_t ProbeDXVersion() {
  typedef HRESULT(WINAPI * DirectDrawCreateProc)(GUID*, LPDIRECTDRAW*, IUnknown*);
  typedef HRESULT(WINAPI * DirectDrawCreateExProc)(GUID*, LPVOID*, REFIID, IUnknown*);
  typedef HRESULT(WINAPI * DirectInputCreateProc)(HINSTANCE, DWORD, LPVOID*, IUnknown*);

  HMODULE ddraw = LoadLibraryA("DDRAW.DLL");
  if (!ddraw) {
    OutputDebugStringA("Couldn't LoadLibrary DDraw\r\n");
    return 0;
  }
  // Holds the highest level proved so far. A failed step normally leaves it alone: without
  // DirectMusic, for example, the answer stays 0x600.
  int32_t version = 0;
  HMODULE dinput = nullptr;
  LPDIRECTDRAW dd = nullptr;
  IDirectDraw2* dd2 = nullptr;
  LPDIRECTDRAWSURFACE surface = nullptr;
  IDirectDrawSurface3* surface3 = nullptr;
  IDirectDrawSurface4* surface4 = nullptr;
  IDirectMusic* music = nullptr;
  IUnknown* dd7 = nullptr;
  HMODULE d3d8 = nullptr;
  HMODULE dpnhpast = nullptr;

  // The loop runs once; it exists so that a break at any step reaches the shared clean-up below.
  do {
    auto create = reinterpret_cast<DirectDrawCreateProc>(GetProcAddress(ddraw, "DirectDrawCreate"));
    if (!create) {
      OutputDebugStringA("Couldn't GetProcAddress DirectDrawCreate\r\n");
      break;
    }
    if (FAILED(create(nullptr, &dd, nullptr)) || !dd) {
      // Nulled on failure, here and in the later steps, so that the clean-up releases only
      // interfaces that were really obtained.
      dd = nullptr;
      OutputDebugStringA("Couldn't create DDraw\r\n");
      break;
    }
    version = 0x100;
    if (FAILED(dd->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&dd2))) || !dd2) {
      dd2 = nullptr;
      OutputDebugStringA("Couldn't QI DDraw2\r\n");
      break;
    }
    version = 0x200;
    dinput = LoadLibraryA("DINPUT.DLL");
    if (!dinput) {
      OutputDebugStringA("Couldn't LoadLibrary DInput\r\n");
      break;
    }
    if (!reinterpret_cast<DirectInputCreateProc>(GetProcAddress(dinput, "DirectInputCreateA"))) {
      OutputDebugStringA("Couldn't GetProcAddress DInputCreate\r\n");
      break;
    }
    version = 0x300;
    // DirectDraw wants a cooperative level before it creates surfaces. A failure here or at the
    // primary surface takes the version back to 0 instead of keeping the level already reached.
    if (FAILED(dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL))) {
      OutputDebugStringA("Couldn't Set coop level\r\n");
      version = 0;
      break;
    }
    DDSURFACEDESC desc;
    std::memset(&desc, 0, sizeof(desc));
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    if (FAILED(dd->CreateSurface(&desc, &surface, nullptr)) || !surface) {
      surface = nullptr;
      OutputDebugStringA("Couldn't CreateSurface\r\n");
      version = 0;
      break;
    }
    if (FAILED(surface->QueryInterface(IID_IDirectDrawSurface3, reinterpret_cast<void**>(&surface3))) ||
        !surface3) {
      surface3 = nullptr;
      OutputDebugStringA("Couldn't QI DDS3\r\n");
      break;
    }
    version = 0x500;
    if (FAILED(surface->QueryInterface(IID_IDirectDrawSurface4, reinterpret_cast<void**>(&surface4))) ||
        !surface4) {
      surface4 = nullptr;
      OutputDebugStringA("Couldn't QI DDS4\r\n");
      break;
    }
    version = 0x600;
    // COM is needed for the DirectMusic test alone. Both outcomes call CoUninitialize, and the
    // object is released before that, while its server is still loaded.
    CoInitialize(nullptr);
    HRESULT hr = CoCreateInstance(CLSID_DirectMusic, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectMusic,
                                  reinterpret_cast<void**>(&music));
    if (FAILED(hr) || !music) {
      music = nullptr;
      OutputDebugStringA("Couldn't create CLSID_DirectMusic\r\n");
      CoUninitialize();
      break;
    }
    KX_ReleaseAndClear(music);
    CoUninitialize();
    version = 0x601;
    auto createEx = reinterpret_cast<DirectDrawCreateExProc>(GetProcAddress(ddraw, "DirectDrawCreateEx"));
    if (!createEx) {
      OutputDebugStringA("Couldn't GetProcAddress DirectDrawCreateEx\r\n");
      break;
    }
    if (FAILED(createEx(nullptr, reinterpret_cast<LPVOID*>(&dd7), IID_IDirectDraw7, nullptr)) || !dd7) {
      dd7 = nullptr;
      OutputDebugStringA("Couldn't DirectDrawCreateEx\r\n");
      break;
    }
    version = 0x700;
    d3d8 = LoadLibraryA("D3D8.DLL");
    if (!d3d8) {
      OutputDebugStringA("Couldn't LoadLibrary D3D8.DLL\r\n");
      break;
    }
    version = 0x800;
    // 8.1 is told from 8.0 only by whether this library loads; nothing in it is called.
    dpnhpast = LoadLibraryA("dpnhpast.dll");
    if (!dpnhpast) {
      OutputDebugStringA("Couldn't LoadLibrary dpnhpast.dll\r\n");
      break;
    }
    version = 0x801;
  } while (false);

  // Interfaces go before the libraries, because Release runs code inside them. Null entries are
  // skipped, so this serves a probe that stopped at any step.
  KX_ReleaseAndClear(dd7);
  KX_ReleaseAndClear(surface4);
  KX_ReleaseAndClear(surface3);
  KX_ReleaseAndClear(surface);
  KX_ReleaseAndClear(dd2);
  KX_ReleaseAndClear(dd);
  if (dpnhpast) FreeLibrary(dpnhpast);
  if (d3d8) FreeLibrary(d3d8);
  if (dinput) FreeLibrary(dinput);
  FreeLibrary(ddraw);
  return version;
}

}  // namespace

// The library's entry point: on every call it records the engine's own
// module handle.
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  KX_Globals.Module = instance;
  return TRUE;
}

KXP_DLL_ENTRY("Kexel.dll")

void KX_SetWindow(HWND window, int32_t unused) { KX_Globals.GameWindow = window; }

int32_t GetDXVersion(void) { return ProbeDXVersion(); }

int32_t KX_InitD3D(void) {
  typedef IDirect3D8*(WINAPI * Direct3DCreate8Proc)(UINT);
  HMODULE lib = LoadLibraryA("d3d8.dll");  // stays loaded for the whole run
  if (!lib) std::exit(1);
  auto create = reinterpret_cast<Direct3DCreate8Proc>(GetProcAddress(lib, "Direct3DCreate8"));
  // A missing export and a refused creation both end as null here and give the result 0, which
  // KX_Initialize treats as fatal.
  IDirect3D8* d3d = create ? create(220) : nullptr;
  if (!d3d) return 0;
  KX_Globals.D3D = d3d;
  // Adapter 0 gets plain copies of the pointers with no reference added, which is why
  // KX_ShutdownD3D clears such copies without releasing them.
  KX_Globals.Adapters[0].D3D = d3d;
  KX_Globals.Adapters[0].Device = KX_Globals.Device;
  KX_EnumerateAdapters();
  // The callback receives the addresses of the globals, so it can write its choice straight into
  // them before the monitor is set.
  KX_DeviceSelectionCallback(&KX_Globals.PrimaryAdapter, &KX_Globals.SecondAdapter, &KX_Globals.CurrentDevice);
  KX_SetMonitor(0);
  return 1;
}

void KX_Initialize(int32_t vertexLimit) {
  // The window, the activity flag and the library's own module handle are
  // the host's and the loader's: they outlive a reset. So do the rendering
  // methods' tables: the methods are registered once a run (their functions
  // stay in KX_LightMethod), and a second start that emptied the tables
  // would draw every translucent method in no pass at all.
  HWND window = KX_Globals.GameWindow;
  int32_t active = KX_Globals.AppActive;
  HMODULE module = KX_Globals.Module;
  const KX_MethodTables methods = KX_Globals.MethodTables;
  // This forgets every pointer in the record without freeing it, so an engine that is already
  // running must go through KX_ShutDown before it is started again.
  std::memset(&KX_Globals, 0, sizeof(KX_Globals));
  KX_Globals.GameWindow = window;
  KX_Globals.AppActive = active;
  KX_Globals.Module = module;
  KX_Globals.MethodTables = methods;

  KX_Globals.LastMethodState = -1;
  KX_Globals.TextureFormat = 0;
  KX_Globals.ConstantInvZ = 1.0f;
  // A texture font prints at its own size, in white, until told otherwise.
  KX_Globals.FontScale = 1.0f;
  KX_Globals.FontDepth = 1.0f;
  std::memset(KX_Globals.FontColor, 0xFF, sizeof KX_Globals.FontColor);

  // Has to precede the first KX_malloc below; KX_ShutdownD3D ends the tracking after its last
  // KX_free.
  KX_InitMemoryTracking();

  int32_t version = GetDXVersion();
  KX_LOG("DirectX version %x", version);
  // With the major number in the high byte a plain comparison is enough: 7.0 is 0x700 (1792) and
  // fails, 8.1 is 0x801 (2049) and passes. The call does not return, so the code below can count
  // on 8.1.
  if (version < 0x801) KX_ExitMultimediaMissing();

  KX_InitializeMath();

  // A negative limit would turn into a huge size in the unsigned casts below. A limit of 1000
  // gives four sort arrays of 4000 bytes each and an element buffer of 1000 bytes.
  if (vertexLimit < 0) vertexLimit = 0;
  for (auto& array : KX_Globals.SortArrays) array = static_cast<int32_t*>(KX_malloc(uint32_t(vertexLimit) * 4u));
  KX_Globals.ElementBuffer = static_cast<uint8_t*>(KX_malloc(uint32_t(vertexLimit)));
  KX_Globals.ElementBufferSize = vertexLimit;

  KX_Globals.Version = 4.5f;
  KX_Globals.ProgressiveMeshEnabled = 1;
  KX_Globals.LODLevel = 1.0f;
  // The clear left this matrix all zeros, which would collapse whatever is multiplied by it;
  // identity leaves world matrices unchanged.
  KX_MatrixIdentity(KX_Globals.SceneMatrix);

  // The settings record is not cleared as the globals are: fields not assigned here keep what the
  // caller set before start-up. This sort mode lasts only until KX_InitializeD3D replaces it with
  // 3.
  KX_Settings.PolygonSortMode = 1;
  KX_Settings.LoadTexturePalette = 1;
  KX_Settings.MinSaveTexture = 0;
  KX_Settings.FatalMissingTexture = 0;
  KX_Settings.Index32 = 0;

  if (!KX_InitD3D()) {
    // Nothing of the engine can run without Direct3D: stop here rather than
    // go on with empty interfaces (a registered handler decides for itself).
    KX_FatalError("Direct3D 8 could not be created.", "Direct3D");
  }
  KXLIB_Initialize();
}

void KX_InitializeD3D(void) {
  KX_Settings.TexCoordMin = 0.01f;
  KX_Settings.TexCoordMax = 0.99f;
  KX_Settings.ConvertKXOColours = 1;
  KX_Settings.ScaledLightStrength = 1;
  KX_Settings.PolygonSortMode = 3;
  // With a limit of 0 nothing is allocated and the pointer keeps the null from KX_Initialize,
  // which KX_ShutdownD3D tests for.
  if (KX_Globals.ElementBufferSize >= 1)
    KX_Globals.TransformedVertices = static_cast<KX_StoredTriangle*>(
        KX_malloc(uint32_t(KX_Globals.ElementBufferSize) * uint32_t(sizeof(KX_StoredTriangle))));
}

// Deliberately empty: the Cg runtime lives as long as the library and frees its contexts itself.
void KX_ShutdownCG(void) {}

// KX_FatalError may call this when start-up is only partly done, so each pointer is tested first.
// Nulling it afterwards keeps a second call from freeing it twice. The arrays go before
// KX_ShutdownD3D because that call ends memory tracking.
void KX_ShutDown(void) {
  for (auto& array : KX_Globals.SortArrays) {
    if (array) KX_free(array);
    array = nullptr;
  }
  if (KX_Globals.ElementBuffer) KX_free(KX_Globals.ElementBuffer);
  KX_Globals.ElementBuffer = nullptr;
  KX_ShutdownD3D();
}

void KX_ShutdownD3D(void) {
  KX_FreeAllVertexShaders();
  KX_FreeAllPixelShaders();
  KX_ShutdownCG();
  KX_LOG("Shutting down D3D");
  if (KX_Globals.Device)
    for (DWORD stage = 0; stage < 8; ++stage) KX_Globals.Device->SetTexture(stage, nullptr);
  // The adapter records hold copies of the same interfaces: they go too.
  for (KX_AdapterRecord& a : KX_Globals.Adapters) {
    // Only the copies are cleared; the single Release for each interface follows below. The
    // comparison needs the globals still set, so this loop must stay ahead of those releases.
    if (a.Device == KX_Globals.Device) a.Device = nullptr;
    if (a.D3D == KX_Globals.D3D) a.D3D = nullptr;
  }
  // Released from the dependent object to its parent: back buffer, then device, then the Direct3D
  // object that created the device.
  if (KX_Globals.BackBuffer) {
    KX_Globals.BackBuffer->Release();
    KX_Globals.BackBuffer = nullptr;
  }
  if (KX_Globals.Device) {
    KX_Globals.Device->Release();
    KX_Globals.Device = nullptr;
  }
  if (KX_Globals.D3D) {
    KX_Globals.D3D->Release();
    KX_Globals.D3D = nullptr;
  }
  KX_LOG("Done shutdown  D3D");
  if (KX_Globals.TransformedVertices) {
    KX_free(KX_Globals.TransformedVertices);
    KX_Globals.TransformedVertices = nullptr;
  }
  while (KX_Camera* camera = KX_GetFirstCamera()) KX_DeleteCamera(camera);
  // Comes after the triangle store and the cameras are gone, so that their release still happens
  // under tracking.
  KX_EndMemoryTracking();
  KX_FreeDirectInputLibrary();
}
