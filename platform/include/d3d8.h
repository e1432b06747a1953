// Direct3D 8 of the platform layer: the interfaces, their identifiers and
// result codes, and the entry point. Drawing is done through OpenGL.
#pragma once

#include "wintypes.h"
#include "d3d8types.h"
#include "d3d8caps.h"

#define DIRECT3D_VERSION 0x0800
// Handed to Direct3DCreate8, so that the caller's header and the runtime can be matched.
#define D3D_SDK_VERSION 220

#define D3DADAPTER_DEFAULT 0
#define D3DENUM_NO_WHQL_LEVEL 0x00000002L
#define D3DSGR_NO_CALIBRATION 0x00000000L
#define D3DSGR_CALIBRATE 0x00000001L
#define D3DCURSOR_IMMEDIATE_UPDATE 0x00000001L
#define D3DCURRENT_DISPLAY_MODE 0x00EFFFFFL

// Without this flag Direct3D 8 may switch the calling thread's floating-point unit to single
// precision, which changes the results of the program's own double arithmetic.
#define D3DCREATE_FPU_PRESERVE 0x00000002L
#define D3DCREATE_MULTITHREADED 0x00000004L
#define D3DCREATE_PUREDEVICE 0x00000010L
// CreateDevice takes exactly one of the software, hardware and mixed flags. D3DCREATE_PUREDEVICE
// goes with the hardware one only, and a pure device does not answer many of the state getters.
#define D3DCREATE_SOFTWARE_VERTEXPROCESSING 0x00000020L
#define D3DCREATE_HARDWARE_VERTEXPROCESSING 0x00000040L
#define D3DCREATE_MIXED_VERTEXPROCESSING 0x00000080L

// Marks private data as a COM pointer: the resource then holds a reference to the object until the
// data is replaced or freed, where plain data is copied as bytes.
#define D3DSPD_IUNKNOWN 0x00000001L
// The shift comes first, so this and the next limit are 65536 - 1 = 65535.
#define D3DMAXNUMVERTICES ((1 << 16) - 1)
#define D3DMAXNUMPRIMITIVES ((1 << 16) - 1)

// Result codes.
#define _FACD3D 0x876
// Sets the failure bit and puts the facility above the code. D3DERR_INVALIDCALL, code 2156 or
// 0x86C, becomes 0x8876086C, which is negative as an HRESULT, so FAILED catches every code built
// here.
#define MAKE_D3DHRESULT(code) MAKE_HRESULT(1, _FACD3D, code)
#define D3D_OK S_OK
#define D3DERR_WRONGTEXTUREFORMAT MAKE_D3DHRESULT(2072)
#define D3DERR_UNSUPPORTEDCOLOROPERATION MAKE_D3DHRESULT(2073)
#define D3DERR_UNSUPPORTEDCOLORARG MAKE_D3DHRESULT(2074)
#define D3DERR_UNSUPPORTEDALPHAOPERATION MAKE_D3DHRESULT(2075)
#define D3DERR_UNSUPPORTEDALPHAARG MAKE_D3DHRESULT(2076)
#define D3DERR_TOOMANYOPERATIONS MAKE_D3DHRESULT(2077)
#define D3DERR_CONFLICTINGTEXTUREFILTER MAKE_D3DHRESULT(2078)
#define D3DERR_UNSUPPORTEDFACTORVALUE MAKE_D3DHRESULT(2079)
#define D3DERR_CONFLICTINGRENDERSTATE MAKE_D3DHRESULT(2081)
#define D3DERR_UNSUPPORTEDTEXTUREFILTER MAKE_D3DHRESULT(2082)
#define D3DERR_CONFLICTINGTEXTUREPALETTE MAKE_D3DHRESULT(2086)
#define D3DERR_DRIVERINTERNALERROR MAKE_D3DHRESULT(2087)
#define D3DERR_NOTFOUND MAKE_D3DHRESULT(2150)
#define D3DERR_MOREDATA MAKE_D3DHRESULT(2151)
// A lost device cannot be reset yet, so the program waits and asks TestCooperativeLevel again.
// D3DERR_DEVICENOTRESET is the answer that means Reset may now be tried.
#define D3DERR_DEVICELOST MAKE_D3DHRESULT(2152)
#define D3DERR_DEVICENOTRESET MAKE_D3DHRESULT(2153)
#define D3DERR_NOTAVAILABLE MAKE_D3DHRESULT(2154)
#define D3DERR_OUTOFVIDEOMEMORY MAKE_D3DHRESULT(380)
#define D3DERR_INVALIDDEVICE MAKE_D3DHRESULT(2155)
#define D3DERR_INVALIDCALL MAKE_D3DHRESULT(2156)
#define D3DERR_DRIVERINVALIDCALL MAKE_D3DHRESULT(2157)

// These identifiers are what QueryInterface and GetContainer compare to choose an interface. A
// changed value would make lookups for that interface miss.
DEFINE_GUID(IID_IDirect3D8, 0x1dd9e8da, 0x1c77, 0x4d40, 0xb0, 0xcf, 0x98, 0xfe, 0xfd, 0xff, 0x95, 0x12);
DEFINE_GUID(IID_IDirect3DDevice8, 0x7385e5df, 0x8fe8, 0x41d5, 0x86, 0xb6, 0xd7, 0xb4, 0x85, 0x47, 0xb6, 0xcf);
DEFINE_GUID(IID_IDirect3DResource8, 0x1b36bb7b, 0x09b7, 0x410a, 0xb4, 0x45, 0x7d, 0x14, 0x30, 0xd7, 0xb3, 0x3f);
DEFINE_GUID(IID_IDirect3DBaseTexture8, 0xb4211cfa, 0x51b9, 0x4a9f, 0xab, 0x78, 0xdb, 0x99, 0xb2, 0xbb, 0x67, 0x8e);
DEFINE_GUID(IID_IDirect3DTexture8, 0xe4cdd575, 0x2866, 0x4f01, 0xb1, 0x2e, 0x7e, 0xec, 0xe1, 0xec, 0x93, 0x58);
DEFINE_GUID(IID_IDirect3DCubeTexture8, 0x3ee5b968, 0x2aca, 0x4c34, 0x8b, 0xb5, 0x7e, 0x0c, 0x3d, 0x19, 0xb7, 0x50);
DEFINE_GUID(IID_IDirect3DVolumeTexture8, 0x4b8aaafa, 0x140f, 0x42ba, 0x91, 0x31, 0x59, 0x7e, 0xaf, 0xaa, 0x2e, 0xad);
DEFINE_GUID(IID_IDirect3DVertexBuffer8, 0x8aeeeac7, 0x05f9, 0x44d4, 0xb5, 0x91, 0x00, 0x0b, 0x0d, 0xf1, 0xcb, 0x95);
DEFINE_GUID(IID_IDirect3DIndexBuffer8, 0x0e689c9a, 0x053d, 0x44a0, 0x9d, 0x92, 0xdb, 0x0e, 0x3d, 0x75, 0x0f, 0x86);
DEFINE_GUID(IID_IDirect3DSurface8, 0xb96eebca, 0xb326, 0x4ea5, 0x88, 0x2f, 0x2f, 0xf5, 0xba, 0xe0, 0x21, 0xdd);
DEFINE_GUID(IID_IDirect3DVolume8, 0xbd7349f5, 0x14f1, 0x42e4, 0x9c, 0x79, 0x97, 0x23, 0x80, 0xdb, 0x40, 0xc0);
DEFINE_GUID(IID_IDirect3DSwapChain8, 0x928c088b, 0x76b9, 0x4c6b, 0xa5, 0x36, 0xa5, 0x90, 0x85, 0x38, 0x76, 0xcd);

// Declared ahead because the interfaces name one another: the device creates textures, for
// instance, and a resource gives back its device.
struct IDirect3D8;
struct IDirect3DDevice8;
struct IDirect3DResource8;
struct IDirect3DBaseTexture8;
struct IDirect3DTexture8;
struct IDirect3DCubeTexture8;
struct IDirect3DVolumeTexture8;
struct IDirect3DVertexBuffer8;
struct IDirect3DIndexBuffer8;
struct IDirect3DSurface8;
struct IDirect3DVolume8;
struct IDirect3DSwapChain8;

// The LP and P forms are the same plain pointer type. Neither counts references, so whoever holds
// one must still call Release.
typedef IDirect3D8* LPDIRECT3D8;
typedef IDirect3D8* PDIRECT3D8;
typedef IDirect3DDevice8* LPDIRECT3DDEVICE8;
typedef IDirect3DDevice8* PDIRECT3DDEVICE8;
typedef IDirect3DResource8* LPDIRECT3DRESOURCE8;
typedef IDirect3DBaseTexture8* LPDIRECT3DBASETEXTURE8;
typedef IDirect3DTexture8* LPDIRECT3DTEXTURE8;
typedef IDirect3DTexture8* PDIRECT3DTEXTURE8;
typedef IDirect3DCubeTexture8* LPDIRECT3DCUBETEXTURE8;
typedef IDirect3DVolumeTexture8* LPDIRECT3DVOLUMETEXTURE8;
typedef IDirect3DVertexBuffer8* LPDIRECT3DVERTEXBUFFER8;
typedef IDirect3DIndexBuffer8* LPDIRECT3DINDEXBUFFER8;
typedef IDirect3DSurface8* LPDIRECT3DSURFACE8;
typedef IDirect3DSurface8* PDIRECT3DSURFACE8;
typedef IDirect3DVolume8* LPDIRECT3DVOLUME8;
typedef IDirect3DSwapChain8* LPDIRECT3DSWAPCHAIN8;

// The entry object: it is asked about adapters, modes and formats first and then makes the device.
// Calls go through slots in declaration order, so adding or moving a method in any of these
// interfaces means rebuilding both the callers and the implementation.
struct IDirect3D8 : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE RegisterSoftwareDevice(void* pInitializeFunction) = 0;
  virtual UINT STDMETHODCALLTYPE GetAdapterCount() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetAdapterIdentifier(UINT Adapter, DWORD Flags,
                                                         D3DADAPTER_IDENTIFIER8* pIdentifier) = 0;
  virtual UINT STDMETHODCALLTYPE GetAdapterModeCount(UINT Adapter) = 0;
  // Mode runs from 0 to GetAdapterModeCount - 1: with a count of 20 the last valid mode is 19.
  virtual HRESULT STDMETHODCALLTYPE EnumAdapterModes(UINT Adapter, UINT Mode, D3DDISPLAYMODE* pMode) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetAdapterDisplayMode(UINT Adapter, D3DDISPLAYMODE* pMode) = 0;
  virtual HRESULT STDMETHODCALLTYPE CheckDeviceType(UINT Adapter, D3DDEVTYPE CheckType, D3DFORMAT DisplayFormat,
                                                    D3DFORMAT BackBufferFormat, BOOL Windowed) = 0;
  // Asks whether one format serves one usage and resource type while the adapter is in
  // AdapterFormat. The answer does not carry over to another display format, so ask again after
  // choosing a different mode.
  virtual HRESULT STDMETHODCALLTYPE CheckDeviceFormat(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat,
                                                      DWORD Usage, D3DRESOURCETYPE RType,
                                                      D3DFORMAT CheckFormat) = 0;
  virtual HRESULT STDMETHODCALLTYPE CheckDeviceMultiSampleType(UINT Adapter, D3DDEVTYPE DeviceType,
                                                               D3DFORMAT SurfaceFormat, BOOL Windowed,
                                                               D3DMULTISAMPLE_TYPE MultiSampleType) = 0;
  // A depth format that passes CheckDeviceFormat may still not work beside a given colour format,
  // so the pair is tested here before both are used together.
  virtual HRESULT STDMETHODCALLTYPE CheckDepthStencilMatch(UINT Adapter, D3DDEVTYPE DeviceType,
                                                           D3DFORMAT AdapterFormat, D3DFORMAT RenderTargetFormat,
                                                           D3DFORMAT DepthStencilFormat) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDeviceCaps(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS8* pCaps) = 0;
  virtual HMONITOR STDMETHODCALLTYPE GetAdapterMonitor(UINT Adapter) = 0;
  // The presentation parameters are not const because Direct3D may write back the values it
  // settled on, such as a back buffer size left at 0 for a windowed device. The device comes back
  // with one reference that the caller must release.
  virtual HRESULT STDMETHODCALLTYPE CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow,
                                                 DWORD BehaviorFlags, D3DPRESENT_PARAMETERS* pPresentationParameters,
                                                 IDirect3DDevice8** ppReturnedDeviceInterface) = 0;
};

// Holds the drawing state and creates the resources. State set here stays until it is changed, so
// a draw call uses whatever transforms, textures, streams and shaders were set last. Getters that
// return an interface add a reference, and the caller must release it or the object outlives its
// use.
struct IDirect3DDevice8 : public IUnknown {
  // Meant to be asked before drawing a frame: success means carry on, and the two device-loss
  // codes tell whether to wait or to call Reset.
  virtual HRESULT STDMETHODCALLTYPE TestCooperativeLevel() = 0;
  virtual UINT STDMETHODCALLTYPE GetAvailableTextureMem() = 0;
  virtual HRESULT STDMETHODCALLTYPE ResourceManagerDiscardBytes(DWORD Bytes) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDirect3D(IDirect3D8** ppD3D8) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDeviceCaps(D3DCAPS8* pCaps) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDisplayMode(D3DDISPLAYMODE* pMode) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* pParameters) = 0;
  // The bitmap is a 32-bit surface with alpha, and the hot spot is counted in pixels from its top
  // left corner.
  virtual HRESULT STDMETHODCALLTYPE SetCursorProperties(UINT XHotSpot, UINT YHotSpot,
                                                        IDirect3DSurface8* pCursorBitmap) = 0;
  virtual void STDMETHODCALLTYPE SetCursorPosition(int X, int Y, DWORD Flags) = 0;
  // Returns whether the cursor was shown before the call, not a result code, so FAILED says
  // nothing about it.
  virtual BOOL STDMETHODCALLTYPE ShowCursor(BOOL bShow) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* pPresentationParameters,
                                                              IDirect3DSwapChain8** pSwapChain) = 0;
  // Before this call the program must release its default-pool resources, extra render targets and
  // depth surfaces, or the reset fails. Managed resources survive, but render states, transforms
  // and bindings go back to their defaults and must be set again.
  virtual HRESULT STDMETHODCALLTYPE Reset(D3DPRESENT_PARAMETERS* pPresentationParameters) = 0;
  // Null rectangles show the whole back buffer in the whole window. Call it outside a scene, and
  // check the result, since a lost device is often first noticed here. With the discard swap
  // effect the back buffer's content is undefined afterwards, so the next frame must redraw
  // everything.
  virtual HRESULT STDMETHODCALLTYPE Present(const RECT* pSourceRect, const RECT* pDestRect,
                                            HWND hDestWindowOverride, const RGNDATA* pDirtyRegion) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetBackBuffer(UINT BackBuffer, D3DBACKBUFFER_TYPE Type,
                                                  IDirect3DSurface8** ppBackBuffer) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetRasterStatus(D3DRASTER_STATUS* pRasterStatus) = 0;
  // Returns nothing, so a ramp that was not applied cannot be noticed from the call.
  virtual void STDMETHODCALLTYPE SetGammaRamp(DWORD Flags, const D3DGAMMARAMP* pRamp) = 0;
  virtual void STDMETHODCALLTYPE GetGammaRamp(D3DGAMMARAMP* pRamp) = 0;
  // Levels of 0 asks for the full mipmap chain down to 1 by 1: a 256 by 64 texture gets nine
  // levels, as the longer side halves eight times. Pool decides whether the texture survives Reset
  // and whether it can be locked.
  virtual HRESULT STDMETHODCALLTYPE CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage,
                                                  D3DFORMAT Format, D3DPOOL Pool,
                                                  IDirect3DTexture8** ppTexture) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateVolumeTexture(UINT Width, UINT Height, UINT Depth, UINT Levels,
                                                        DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                                        IDirect3DVolumeTexture8** ppVolumeTexture) = 0;
  // One edge length is enough because all six faces are square and of equal size.
  virtual HRESULT STDMETHODCALLTYPE CreateCubeTexture(UINT EdgeLength, UINT Levels, DWORD Usage, D3DFORMAT Format,
                                                      D3DPOOL Pool, IDirect3DCubeTexture8** ppCubeTexture) = 0;
  // Length is in bytes, not vertices: 100 vertices of 32 bytes need 3200. FVF may be 0 when the
  // layout comes from a vertex shader declaration instead.
  virtual HRESULT STDMETHODCALLTYPE CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                                                       IDirect3DVertexBuffer8** ppVertexBuffer) = 0;
  // Length is in bytes here too, so 300 indices of 16 bits need 600.
  virtual HRESULT STDMETHODCALLTYPE CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                                      IDirect3DIndexBuffer8** ppIndexBuffer) = 0;
  // Lockable must be asked for at creation; a target made without it cannot be read or written
  // through LockRect.
  virtual HRESULT STDMETHODCALLTYPE CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format,
                                                       D3DMULTISAMPLE_TYPE MultiSample, BOOL Lockable,
                                                       IDirect3DSurface8** ppSurface) = 0;
  // The surface must be at least as large as the colour target it is used with and have the same
  // multisample type.
  virtual HRESULT STDMETHODCALLTYPE CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format,
                                                              D3DMULTISAMPLE_TYPE MultiSample,
                                                              IDirect3DSurface8** ppSurface) = 0;
  // Makes a plain system-memory surface, the kind that CopyRects and GetFrontBuffer can work with
  // but that cannot be drawn to.
  virtual HRESULT STDMETHODCALLTYPE CreateImageSurface(UINT Width, UINT Height, D3DFORMAT Format,
                                                       IDirect3DSurface8** ppSurface) = 0;
  // Copies without stretching or converting, so both surfaces need the same format. Rectangles and
  // points pair up by index; a null rectangle array copies the whole surface, and a null point
  // array keeps each rectangle's own position.
  virtual HRESULT STDMETHODCALLTYPE CopyRects(IDirect3DSurface8* pSourceSurface, const RECT* pSourceRectsArray,
                                              UINT cRects, IDirect3DSurface8* pDestinationSurface,
                                              const POINT* pDestPointsArray) = 0;
  // Moves the changed parts of a system-memory texture to one in the default pool. What counts as
  // changed comes from locks and AddDirtyRect on the source.
  virtual HRESULT STDMETHODCALLTYPE UpdateTexture(IDirect3DBaseTexture8* pSourceTexture,
                                                  IDirect3DBaseTexture8* pDestinationTexture) = 0;
  // The destination must be a 32-bit surface with alpha as large as the screen, not the window.
  // Reading back is slow, so it suits screenshots rather than each frame.
  virtual HRESULT STDMETHODCALLTYPE GetFrontBuffer(IDirect3DSurface8* pDestSurface) = 0;
  // The two nulls differ: a null render target keeps the current one, while a null depth surface
  // takes the depth buffer away. To change only the colour target, pass the present depth surface
  // again. The viewport then covers the whole new target, so set a smaller one afterwards.
  virtual HRESULT STDMETHODCALLTYPE SetRenderTarget(IDirect3DSurface8* pRenderTarget,
                                                    IDirect3DSurface8* pNewZStencil) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetRenderTarget(IDirect3DSurface8** ppRenderTarget) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDepthStencilSurface(IDirect3DSurface8** ppZStencilSurface) = 0;
  // Drawing belongs between BeginScene and EndScene. The pair cannot be nested, and each
  // successful begin needs its end before Present.
  virtual HRESULT STDMETHODCALLTYPE BeginScene() = 0;
  virtual HRESULT STDMETHODCALLTYPE EndScene() = 0;
  // With a Count of 0 and null rectangles the whole viewport is cleared, not the whole target.
  // Flags choose among colour, depth and stencil, and asking for a buffer that is not attached
  // makes the call fail.
  virtual HRESULT STDMETHODCALLTYPE Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z,
                                          DWORD Stencil) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) = 0;
  // Combines the matrix with the one already set, so repeated calls add up; SetTransform replaces
  // it.
  virtual HRESULT STDMETHODCALLTYPE MultiplyTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetViewport(const D3DVIEWPORT8* pViewport) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetViewport(D3DVIEWPORT8* pViewport) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetMaterial(const D3DMATERIAL8* pMaterial) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetMaterial(D3DMATERIAL8* pMaterial) = 0;
  // Stores the light's properties only; the light has no effect until LightEnable turns on the
  // same index.
  virtual HRESULT STDMETHODCALLTYPE SetLight(DWORD Index, const D3DLIGHT8* pLight) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetLight(DWORD Index, D3DLIGHT8* pLight) = 0;
  virtual HRESULT STDMETHODCALLTYPE LightEnable(DWORD Index, BOOL Enable) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetLightEnable(DWORD Index, BOOL* pEnable) = 0;
  // Reads four floats, the plane's coefficients. The plane works only once its bit is set in the
  // clip plane render state: index 2 needs the bit 1 << 2 = 4.
  virtual HRESULT STDMETHODCALLTYPE SetClipPlane(DWORD Index, const float* pPlane) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetClipPlane(DWORD Index, float* pPlane) = 0;
  // Every value travels as a DWORD. States that are floats, such as the fog distances, take the
  // float's bits and not a converted number: 1.0f is passed as 0x3F800000.
  virtual HRESULT STDMETHODCALLTYPE SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) = 0;
  // Until EndStateBlock, state calls are recorded into the block instead of taking effect. The
  // token that comes back stays in use until DeleteStateBlock.
  virtual HRESULT STDMETHODCALLTYPE BeginStateBlock() = 0;
  virtual HRESULT STDMETHODCALLTYPE EndStateBlock(DWORD* pToken) = 0;
  virtual HRESULT STDMETHODCALLTYPE ApplyStateBlock(DWORD Token) = 0;
  // Refreshes the values of the states the block already holds with the device's current ones; it
  // does not add further states.
  virtual HRESULT STDMETHODCALLTYPE CaptureStateBlock(DWORD Token) = 0;
  virtual HRESULT STDMETHODCALLTYPE DeleteStateBlock(DWORD Token) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateStateBlock(D3DSTATEBLOCKTYPE Type, DWORD* pToken) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetClipStatus(const D3DCLIPSTATUS8* pClipStatus) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetClipStatus(D3DCLIPSTATUS8* pClipStatus) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetTexture(DWORD Stage, IDirect3DBaseTexture8** ppTexture) = 0;
  // The device keeps a reference to a bound texture, so releasing it elsewhere does not free it.
  // Passing null unbinds the stage and drops that reference.
  virtual HRESULT STDMETHODCALLTYPE SetTexture(DWORD Stage, IDirect3DBaseTexture8* pTexture) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type,
                                                         DWORD* pValue) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type,
                                                         DWORD Value) = 0;
  // Judges the texture stages, render states and textures as they are set now, so call it after
  // the setup and before the draw.
  virtual HRESULT STDMETHODCALLTYPE ValidateDevice(DWORD* pNumPasses) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetInfo(DWORD DevInfoID, void* pDevInfoStruct, DWORD DevInfoStructSize) = 0;
  // No length is passed: the array must hold 256 entries, as that many are read.
  virtual HRESULT STDMETHODCALLTYPE SetPaletteEntries(UINT PaletteNumber, const PALETTEENTRY* pEntries) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPaletteEntries(UINT PaletteNumber, PALETTEENTRY* pEntries) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetCurrentTexturePalette(UINT PaletteNumber) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCurrentTexturePalette(UINT* PaletteNumber) = 0;
  // Counts primitives, not vertices: 2 triangles read 6 vertices from a triangle list but 4 from a
  // strip.
  virtual HRESULT STDMETHODCALLTYPE DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex,
                                                  UINT PrimitiveCount) = 0;
  // minIndex and NumVertices give the range of vertices the indices may touch, counted from the
  // base set in SetIndices. startIndex counts indices, not bytes: 10 triangles of a list from
  // startIndex 30 read indices 30 to 59.
  virtual HRESULT STDMETHODCALLTYPE DrawIndexedPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT minIndex,
                                                         UINT NumVertices, UINT startIndex, UINT primCount) = 0;
  // Draws straight from the caller's memory, which may be reused once the call returns. Stream 0
  // is left unset, so a later buffered draw must call SetStreamSource again.
  virtual HRESULT STDMETHODCALLTYPE DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount,
                                                    const void* pVertexStreamZeroData,
                                                    UINT VertexStreamZeroStride) = 0;
  // Besides stream 0 this also clears the current index buffer, so SetIndices is needed again
  // before DrawIndexedPrimitive.
  virtual HRESULT STDMETHODCALLTYPE DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT MinVertexIndex,
                                                           UINT NumVertexIndices, UINT PrimitiveCount,
                                                           const void* pIndexData, D3DFORMAT IndexDataFormat,
                                                           const void* pVertexStreamZeroData,
                                                           UINT VertexStreamZeroStride) = 0;
  virtual HRESULT STDMETHODCALLTYPE ProcessVertices(UINT SrcStartIndex, UINT DestIndex, UINT VertexCount,
                                                    IDirect3DVertexBuffer8* pDestBuffer, DWORD Flags) = 0;
  // The declaration maps stream data to the shader's inputs. A null pFunction keeps the
  // fixed-function pipeline and uses only that mapping.
  virtual HRESULT STDMETHODCALLTYPE CreateVertexShader(const DWORD* pDeclaration, const DWORD* pFunction,
                                                       DWORD* pHandle, DWORD Usage) = 0;
  // Handle is either a shader's handle or a plain FVF code, which selects fixed-function
  // processing. One slot serves both, so setting an FVF code switches a shader off.
  virtual HRESULT STDMETHODCALLTYPE SetVertexShader(DWORD Handle) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetVertexShader(DWORD* pHandle) = 0;
  virtual HRESULT STDMETHODCALLTYPE DeleteVertexShader(DWORD Handle) = 0;
  // ConstantCount is in registers of four floats: a 4 by 4 matrix takes a count of 4 and reads 64
  // bytes. The Cg SetShaderConstant counts single floats instead.
  virtual HRESULT STDMETHODCALLTYPE SetVertexShaderConstant(DWORD Register, const void* pConstantData,
                                                            DWORD ConstantCount) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetVertexShaderConstant(DWORD Register, void* pConstantData,
                                                            DWORD ConstantCount) = 0;
  // Called with null pData it gives the needed size in pSizeOfData, so the usual use is two calls,
  // one for the size and one for the data.
  virtual HRESULT STDMETHODCALLTYPE GetVertexShaderDeclaration(DWORD Handle, void* pData, DWORD* pSizeOfData) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetVertexShaderFunction(DWORD Handle, void* pData, DWORD* pSizeOfData) = 0;
  // Stride is the distance in bytes from one vertex to the next and must match the layout in use.
  // There is no offset argument, so drawing from the middle of a buffer is done with StartVertex
  // or the base vertex index.
  virtual HRESULT STDMETHODCALLTYPE SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer8* pStreamData,
                                                    UINT Stride) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer8** ppStreamData,
                                                    UINT* pStride) = 0;
  // The base is added to each index before the vertex is fetched: base 100 and index 5 read vertex
  // 105. It is kept as state with the buffer, so meshes sharing one vertex buffer need this call
  // to change the base.
  virtual HRESULT STDMETHODCALLTYPE SetIndices(IDirect3DIndexBuffer8* pIndexData, UINT BaseVertexIndex) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetIndices(IDirect3DIndexBuffer8** ppIndexData, UINT* pBaseVertexIndex) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreatePixelShader(const DWORD* pFunction, DWORD* pHandle) = 0;
  // A handle of 0 goes back to the texture stage states for blending.
  virtual HRESULT STDMETHODCALLTYPE SetPixelShader(DWORD Handle) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPixelShader(DWORD* pHandle) = 0;
  virtual HRESULT STDMETHODCALLTYPE DeletePixelShader(DWORD Handle) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetPixelShaderConstant(DWORD Register, const void* pConstantData,
                                                           DWORD ConstantCount) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPixelShaderConstant(DWORD Register, void* pConstantData,
                                                           DWORD ConstantCount) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPixelShaderFunction(DWORD Handle, void* pData, DWORD* pSizeOfData) = 0;
  // pNumSegs points to four floats, one for each edge; DrawTriPatch reads three.
  virtual HRESULT STDMETHODCALLTYPE DrawRectPatch(UINT Handle, const float* pNumSegs, const void* pRectPatchInfo) = 0;
  virtual HRESULT STDMETHODCALLTYPE DrawTriPatch(UINT Handle, const float* pNumSegs, const void* pTriPatchInfo) = 0;
  virtual HRESULT STDMETHODCALLTYPE DeletePatch(UINT Handle) = 0;
};

// The common base of textures and buffers. Surfaces are not derived from it although they have
// some of the same methods, so a surface pointer cannot be passed as a resource.
struct IDirect3DResource8 : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice8** ppDevice) = 0;
  // With D3DSPD_IUNKNOWN, pData is the interface pointer itself, not its address, and SizeOfData
  // is the size of a pointer.
  virtual HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID refguid, const void* pData, DWORD SizeOfData,
                                                   DWORD Flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID refguid, void* pData, DWORD* pSizeOfData) = 0;
  virtual HRESULT STDMETHODCALLTYPE FreePrivateData(REFGUID refguid) = 0;
  virtual DWORD STDMETHODCALLTYPE SetPriority(DWORD PriorityNew) = 0;
  virtual DWORD STDMETHODCALLTYPE GetPriority() = 0;
  virtual void STDMETHODCALLTYPE PreLoad() = 0;
  // Tells which derived interface a base pointer really is, needed before casting down the result
  // of GetTexture.
  virtual D3DRESOURCETYPE STDMETHODCALLTYPE GetType() = 0;
};

struct IDirect3DBaseTexture8 : public IDirect3DResource8 {
  // Works on managed textures only and returns the former value. Level 0 is the most detailed, so
  // a higher number skips the largest images.
  virtual DWORD STDMETHODCALLTYPE SetLOD(DWORD LODNew) = 0;
  virtual DWORD STDMETHODCALLTYPE GetLOD() = 0;
  virtual DWORD STDMETHODCALLTYPE GetLevelCount() = 0;
};

struct IDirect3DTexture8 : public IDirect3DBaseTexture8 {
  virtual HRESULT STDMETHODCALLTYPE GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetSurfaceLevel(UINT Level, IDirect3DSurface8** ppSurfaceLevel) = 0;
  // Rows lie Pitch bytes apart, which may be more than the width times the pixel size, so step by
  // Pitch. With a rectangle given, the returned pointer is already at its top left corner.
  virtual HRESULT STDMETHODCALLTYPE LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect,
                                             DWORD Flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE UnlockRect(UINT Level) = 0;
  virtual HRESULT STDMETHODCALLTYPE AddDirtyRect(const RECT* pDirtyRect) = 0;
};

struct IDirect3DCubeTexture8 : public IDirect3DBaseTexture8 {
  virtual HRESULT STDMETHODCALLTYPE GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCubeMapSurface(D3DCUBEMAP_FACES FaceType, UINT Level,
                                                      IDirect3DSurface8** ppCubeMapSurface) = 0;
  // Each face and level is locked by itself, and UnlockRect must name the same pair.
  virtual HRESULT STDMETHODCALLTYPE LockRect(D3DCUBEMAP_FACES FaceType, UINT Level, D3DLOCKED_RECT* pLockedRect,
                                             const RECT* pRect, DWORD Flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE UnlockRect(D3DCUBEMAP_FACES FaceType, UINT Level) = 0;
  virtual HRESULT STDMETHODCALLTYPE AddDirtyRect(D3DCUBEMAP_FACES FaceType, const RECT* pDirtyRect) = 0;
};

struct IDirect3DVolumeTexture8 : public IDirect3DBaseTexture8 {
  virtual HRESULT STDMETHODCALLTYPE GetLevelDesc(UINT Level, D3DVOLUME_DESC* pDesc) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetVolumeLevel(UINT Level, IDirect3DVolume8** ppVolumeLevel) = 0;
  // Adds a slice pitch to the row pitch: one steps from row to row, the other from one depth slice
  // to the next.
  virtual HRESULT STDMETHODCALLTYPE LockBox(UINT Level, D3DLOCKED_BOX* pLockedVolume, const D3DBOX* pBox,
                                            DWORD Flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE UnlockBox(UINT Level) = 0;
  virtual HRESULT STDMETHODCALLTYPE AddDirtyBox(const D3DBOX* pDirtyBox) = 0;
};

struct IDirect3DVertexBuffer8 : public IDirect3DResource8 {
  // Offset and size are in bytes, and 0 for both locks the whole buffer. The pointer is valid only
  // until Unlock, which must come before the buffer is drawn from.
  virtual HRESULT STDMETHODCALLTYPE Lock(UINT OffsetToLock, UINT SizeToLock, BYTE** ppbData, DWORD Flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE Unlock() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDesc(D3DVERTEXBUFFER_DESC* pDesc) = 0;
};

struct IDirect3DIndexBuffer8 : public IDirect3DResource8 {
  virtual HRESULT STDMETHODCALLTYPE Lock(UINT OffsetToLock, UINT SizeToLock, BYTE** ppbData, DWORD Flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE Unlock() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDesc(D3DINDEXBUFFER_DESC* pDesc) = 0;
};

// One image: a texture level, a cube face, a back buffer or a surface created alone. A level
// belongs to its texture, so the two share their lifetime.
struct IDirect3DSurface8 : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice8** ppDevice) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID refguid, const void* pData, DWORD SizeOfData,
                                                   DWORD Flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID refguid, void* pData, DWORD* pSizeOfData) = 0;
  virtual HRESULT STDMETHODCALLTYPE FreePrivateData(REFGUID refguid) = 0;
  // Gives the texture that holds this surface, or the device for one created alone, if it supports
  // riid. The result carries a reference to release.
  virtual HRESULT STDMETHODCALLTYPE GetContainer(REFIID riid, void** ppContainer) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDesc(D3DSURFACE_DESC* pDesc) = 0;
  virtual HRESULT STDMETHODCALLTYPE LockRect(D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE UnlockRect() = 0;
};

// Declared so the device's interface is complete; this layer creates neither.
struct IDirect3DVolume8 : public IUnknown {};
struct IDirect3DSwapChain8 : public IUnknown {};

// Reports failure only by a null pointer, as there is no HRESULT. The object comes with one
// reference for the caller to release.
extern "C" IDirect3D8* WINAPI Direct3DCreate8(UINT SDKVersion);
