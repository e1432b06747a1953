// DirectDraw, as far as the start-up probe of the installed DirectX version
// touches it: creating the object, the IDirectDraw2 and IDirectDraw7
// queries, the cooperative level and the primary surface with its
// IDirectDrawSurface3 and IDirectDrawSurface4 queries. Nothing is drawn.
#pragma once

#include "wintypes.h"

// The general results are aliases of the common HRESULT values, so SUCCEEDED and FAILED work on
// them and they compare equal to the E_ codes.
#define DD_OK S_OK
#define DDERR_GENERIC E_FAIL
#define DDERR_INVALIDPARAMS E_INVALIDARG
// DirectDraw's own errors are built from severity 1, facility 0x876 and a decimal code: 130 is
// 0x82, which gives 0x88760082.
#define DDERR_INVALIDOBJECT MAKE_HRESULT(1, 0x876, 130)
#define DDERR_NOCOOPERATIVELEVELSET MAKE_HRESULT(1, 0x876, 212)
#define DDERR_PRIMARYSURFACEALREADYEXISTS MAKE_HRESULT(1, 0x876, 564)
#define DDERR_UNSUPPORTED E_NOTIMPL
#define CLASS_E_NOAGGREGATION ((HRESULT)0x80040110L)

#define DDSCL_FULLSCREEN 0x00000001L
#define DDSCL_NORMAL 0x00000008L
// Exclusive mode is requested together with DDSCL_FULLSCREEN, as 0x10 | 0x01 = 0x11; DDSCL_NORMAL
// is the windowed alternative.
#define DDSCL_EXCLUSIVE 0x00000010L

// The DDSD bits go into dwFlags of a surface description and say which of its fields hold values.
// A field whose bit is clear is to be ignored, whatever it contains.
#define DDSD_CAPS 0x00000001L
#define DDSD_HEIGHT 0x00000002L
#define DDSD_WIDTH 0x00000004L
#define DDSD_PITCH 0x00000008L
#define DDSD_BACKBUFFERCOUNT 0x00000020L
#define DDSD_PIXELFORMAT 0x00001000L

// The DDSCAPS bits go into dwCaps and describe the kind of surface. A request for the primary
// surface sets DDSD_CAPS and DDSCAPS_PRIMARYSURFACE and gives no width or height, since the
// display mode fixes them.
#define DDSCAPS_BACKBUFFER 0x00000004L
#define DDSCAPS_COMPLEX 0x00000008L
#define DDSCAPS_FLIP 0x00000010L
#define DDSCAPS_OFFSCREENPLAIN 0x00000040L
#define DDSCAPS_PRIMARYSURFACE 0x00000200L
#define DDSCAPS_SYSTEMMEMORY 0x00000800L
#define DDSCAPS_VIDEOMEMORY 0x00004000L

typedef struct _DDSCAPS {
  DWORD dwCaps;
} DDSCAPS;

// dwCaps stays first, so the DDSCAPS bits above are used in the same way with either structure.
typedef struct _DDSCAPS2 {
  DWORD dwCaps;
  DWORD dwCaps2;
  DWORD dwCaps3;
  DWORD dwCaps4;
} DDSCAPS2;

typedef struct _DDPIXELFORMAT {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwFourCC;
  DWORD dwRGBBitCount;
  DWORD dwRBitMask;
  DWORD dwGBitMask;
  DWORD dwBBitMask;
  DWORD dwRGBAlphaBitMask;
} DDPIXELFORMAT;

typedef struct _DDCOLORKEY {
  DWORD dwColorSpaceLowValue;
  DWORD dwColorSpaceHighValue;
} DDCOLORKEY;

// The caller sets dwSize to the size of the structure before passing it. The order of the fields
// is the binary layout; with 4-byte pointers it adds up to 108 bytes, and lpSurface makes it
// larger in a 64-bit build.
typedef struct _DDSURFACEDESC {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwHeight;
  DWORD dwWidth;
  LONG lPitch;
  DWORD dwBackBufferCount;
  DWORD dwRefreshRate;
  DWORD dwAlphaBitDepth;
  DWORD dwReserved;
  LPVOID lpSurface;
  DDCOLORKEY ddckCKDestOverlay;
  DDCOLORKEY ddckCKDestBlt;
  DDCOLORKEY ddckCKSrcOverlay;
  DDCOLORKEY ddckCKSrcBlt;
  DDPIXELFORMAT ddpfPixelFormat;
  DDSCAPS ddsCaps;
} DDSURFACEDESC, *LPDDSURFACEDESC;

// Matches DDSURFACEDESC up to ddpfPixelFormat, then has the wider caps and one more field: 124
// bytes with 4-byte pointers. The differing dwSize is what tells the two apart.
typedef struct _DDSURFACEDESC2 {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwHeight;
  DWORD dwWidth;
  LONG lPitch;
  DWORD dwBackBufferCount;
  DWORD dwRefreshRate;
  DWORD dwAlphaBitDepth;
  DWORD dwReserved;
  LPVOID lpSurface;
  DDCOLORKEY ddckCKDestOverlay;
  DDCOLORKEY ddckCKDestBlt;
  DDCOLORKEY ddckCKSrcOverlay;
  DDCOLORKEY ddckCKSrcBlt;
  DDPIXELFORMAT ddpfPixelFormat;
  DDSCAPS2 ddsCaps;
  DWORD dwTextureStage;
} DDSURFACEDESC2, *LPDDSURFACEDESC2;

// Each GUID names one interface version for QueryInterface. Versions of the same object may have
// wholly unrelated values, so the full 16 bytes have to be compared.
DEFINE_GUID(IID_IDirectDraw, 0x6C14DB80, 0xA733, 0x11CE, 0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60);
DEFINE_GUID(IID_IDirectDraw2, 0xB3A6F3E0, 0x2B43, 0x11CF, 0xA2, 0xDE, 0x00, 0xAA, 0x00, 0xB9, 0x33, 0x56);
DEFINE_GUID(IID_IDirectDraw4, 0x9C59509A, 0x39BD, 0x11D1, 0x8C, 0x4A, 0x00, 0xC0, 0x4F, 0xD9, 0x30, 0xC5);
DEFINE_GUID(IID_IDirectDraw7, 0x15E65EC0, 0x3B9C, 0x11D2, 0xB9, 0x2F, 0x00, 0x60, 0x97, 0x97, 0xEA, 0x5B);
DEFINE_GUID(IID_IDirectDrawSurface, 0x6C14DB81, 0xA733, 0x11CE, 0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60);
DEFINE_GUID(IID_IDirectDrawSurface2, 0x57805885, 0x6EEC, 0x11CF, 0x94, 0x41, 0xA8, 0x23, 0x03, 0xC1, 0x0E, 0x27);
DEFINE_GUID(IID_IDirectDrawSurface3, 0xDA044E00, 0x69B2, 0x11D0, 0xA1, 0xD5, 0x00, 0xAA, 0x00, 0xB8, 0xDF, 0xBB);
DEFINE_GUID(IID_IDirectDrawSurface4, 0x0B2B8630, 0xAD35, 0x11D0, 0x8E, 0xA6, 0x00, 0x60, 0x97, 0x97, 0xEA, 0x5B);
DEFINE_GUID(IID_IDirectDrawSurface7, 0x06675A80, 0x3B9B, 0x11D2, 0xB9, 0x2F, 0x00, 0x60, 0x97, 0x97, 0xEA, 0x5B);

// The surfaces answer only the interface queries.
struct IDirectDrawSurface : public IUnknown {};
// The surface versions are separate types with no inheritance between them, so moving from one to
// another takes QueryInterface and not a pointer cast.
struct IDirectDrawSurface3 : public IUnknown {};
struct IDirectDrawSurface4 : public IUnknown {};
struct IDirectDrawSurface7 : public IUnknown {};
typedef IDirectDrawSurface* LPDIRECTDRAWSURFACE;
typedef IDirectDrawSurface3* LPDIRECTDRAWSURFACE3;
typedef IDirectDrawSurface4* LPDIRECTDRAWSURFACE4;
typedef IDirectDrawSurface7* LPDIRECTDRAWSURFACE7;

// The methods declared here directly follow those of IUnknown in the virtual table. The system's
// own interface has others in between, so these types fit objects built against this header and
// not ones from a Windows ddraw.dll.
struct IDirectDraw : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CreateSurface(LPDDSURFACEDESC desc, LPDIRECTDRAWSURFACE* surface,
                                                  IUnknown* outer) = 0;
  // Called before CreateSurface: in DirectDraw, creating a surface with no level set fails with
  // DDERR_NOCOOPERATIVELEVELSET.
  virtual HRESULT STDMETHODCALLTYPE SetCooperativeLevel(HWND hwnd, DWORD flags) = 0;
};
struct IDirectDraw2 : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CreateSurface(LPDDSURFACEDESC desc, LPDIRECTDRAWSURFACE* surface,
                                                  IUnknown* outer) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetCooperativeLevel(HWND hwnd, DWORD flags) = 0;
};
// This version takes the larger DDSURFACEDESC2 and hands out IDirectDrawSurface7, so descriptions
// and surfaces of the older interfaces cannot be passed to it.
struct IDirectDraw7 : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CreateSurface(LPDDSURFACEDESC2 desc, LPDIRECTDRAWSURFACE7* surface,
                                                  IUnknown* outer) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetCooperativeLevel(HWND hwnd, DWORD flags) = 0;
};
typedef IDirectDraw* LPDIRECTDRAW;
typedef IDirectDraw2* LPDIRECTDRAW2;
typedef IDirectDraw7* LPDIRECTDRAW7;

// These pointer types are for casting what GetProcAddress returns. They must keep the same
// parameters and calling convention as the two exports below, since the compiler cannot check such
// a cast.
typedef HRESULT(WINAPI* LPDIRECTDRAWCREATE)(GUID* driver, LPDIRECTDRAW* dd, IUnknown* outer);
typedef HRESULT(WINAPI* LPDIRECTDRAWCREATEEX)(GUID* driver, LPVOID* dd, REFIID iid, IUnknown* outer);

// Exported by "DDRAW.DLL" (found through LoadLibraryA and GetProcAddress).
extern "C" {
HRESULT WINAPI DirectDrawCreate(GUID* driver, LPDIRECTDRAW* dd, IUnknown* outer);
// The result is untyped because iid chooses the interface; the caller must store it in a pointer
// of the matching type. DirectDraw accepts IID_IDirectDraw7 here.
HRESULT WINAPI DirectDrawCreateEx(GUID* driver, LPVOID* dd, REFIID iid, IUnknown* outer);
}
