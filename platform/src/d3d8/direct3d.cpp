// The Direct3D 8 object: one adapter, its display modes and capabilities,
// device creation.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "d3d8_internal.h"
#include "kxp/modules.h"
#include "window/sdl_seam.h"

namespace kxp::d3d {

using kxp::d3dtest::CapsProfile;

namespace {

// Video stays initialised once used: unloading the GL driver at the end of
// a device would hide its own allocations from leak checkers' suppressions.
bool EnsureVideo() {
  // A function-local static is initialised once, even when several threads call, so the first
  // outcome is kept for the whole process: after a failed start, later calls return false without
  // trying again.
  static bool ok = [] {
    if (!kxp::EnsureVideo()) return false;
    SDL_GL_LoadLibrary(nullptr);  // one reference of our own, kept to the end
    return true;
  }();
  return ok;
}

// Guards the values below. It is not recursive: Profile(), Modes() and DesktopMode() lock it
// themselves, so code that already holds it must call DefaultLocked() instead or it would
// deadlock.
std::mutex g_mutex;
// Each value here is paired with a flag saying whether it holds anything yet. The reset hooks
// clear flags and leave the values, which are replaced at the next use.
bool g_profileSet = false;
CapsProfile g_profile;
// The probed defaults are kept apart from the active profile, so replacing or resetting that
// profile needs no second OpenGL probe.
bool g_defaultProbed = false;
CapsProfile g_default;
bool g_modesSet = false;
std::vector<D3DDISPLAYMODE> g_modes;
// Set by SetDesktopMode. While it is false, DesktopMode() asks SDL at every call and stores
// nothing here.
bool g_desktopSet = false;
D3DDISPLAYMODE g_desktop{};

// The default profile's texture formats. CheckDeviceFormat answers from the profile's copy of this
// list, so an entry added here is advertised for textures, surfaces and cube maps alike.
const D3DFORMAT kAllTextureFormats[] = {
    D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R8G8B8,   D3DFMT_R5G6B5,   D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5,
    D3DFMT_A4R4G4B4, D3DFMT_X4R4G4B4, D3DFMT_R3G3B2,   D3DFMT_A8R3G3B2, D3DFMT_A8,       D3DFMT_L8,
    D3DFMT_A8L8,     D3DFMT_A4L4,     D3DFMT_P8,       D3DFMT_A8P8,     D3DFMT_V8U8,     D3DFMT_L6V5U5,
    D3DFMT_X8L8V8U8, D3DFMT_Q8W8V8U8, D3DFMT_DXT1,     D3DFMT_DXT2,     D3DFMT_DXT3,     D3DFMT_DXT4,
    D3DFMT_DXT5};

// Asks OpenGL what it can do, through a small hidden window of our own.
void ProbeGL(CapsProfile& p) {
  // A failure on the way (no video, no window, no context) leaves p with the limits it came in
  // with.
  if (!EnsureVideo()) return;
  // SDL keeps this attribute for contexts created later as well, not just for the probe's.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_Window* w = SDL_CreateWindow("probe", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (w) {
    // SDL_GL_CreateContext makes the new context current, so the caller's context and window are
    // noted first and put back once the probe's own are gone.
    SDL_GLContext prev = SDL_GL_GetCurrentContext();
    SDL_Window* prevWin = SDL_GL_GetCurrentWindow();
    SDL_GLContext c = SDL_GL_CreateContext(w);
    if (c) {
      GLint maxTex = 0, units = 0;
      glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTex);
      glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
      // A driver that reports 16384 is advertised as 8192, one that reports 4096 as 4096. A query
      // that gives nothing leaves maxTex at 0 and the profile's size untouched.
      if (maxTex > 0) p.maxTextureWidth = p.maxTextureHeight = (DWORD)std::min(maxTex, 8192);
      if (units > 0) {
        // Direct3D 8 has eight texture stages, so a driver with 32 units still counts as 8. The
        // number of blend stages does not depend on the units, as the fragment program does the
        // blending.
        p.maxSimultaneousTextures = (DWORD)std::min(units, 8);
        p.maxTextureBlendStages = 8;
      }
      SDL_GL_DeleteContext(c);
    }
    SDL_DestroyWindow(w);
    if (prev && prevWin) SDL_GL_MakeCurrent(prevWin, prev);
  }
}

// ProbeGL runs last and overwrites only the texture size and stage limits; the rest of the profile
// is fixed here.
CapsProfile MakeDefault() {
  CapsProfile p;
  // 26 bits, bit n-1 standing for operation n, which matches the highest operation number (26)
  // that UpdateKey in draw.cpp accepts.
  p.textureOpCaps = 0x03FFFFFF;  // every operation of Direct3D 8
  p.stencilCaps = 0xFF;
  p.textureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MINFANISOTROPIC |
                        D3DPTFILTERCAPS_MIPFPOINT | D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT |
                        D3DPTFILTERCAPS_MAGFLINEAR | D3DPTFILTERCAPS_MAGFANISOTROPIC;
  // 13 bits, one for each D3DBLEND value from ZERO (1) to BOTHINVSRCALPHA (13).
  p.srcBlendCaps = 0x1FFF;
  p.destBlendCaps = 0x1FFF;
  p.textureFormats.assign(std::begin(kAllTextureFormats), std::end(kAllTextureFormats));
  p.renderTargetFormats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5};
  p.depthFormats = {D3DFMT_D16, D3DFMT_D16_LOCKABLE, D3DFMT_D24S8, D3DFMT_D24X8,
                    D3DFMT_D32, D3DFMT_D15S1,        D3DFMT_D24X4S4};
  ProbeGL(p);
  return p;
}

// The caller must hold g_mutex. The probe opens a window and a context, so it runs once and its
// result is reused.
const CapsProfile& DefaultLocked() {
  if (!g_defaultProbed) {
    g_default = MakeDefault();
    g_defaultProbed = true;
  }
  return g_default;
}

// Starts from a fixed list, so the usual sizes are offered even without video, then appends what
// the first monitor reports.
std::vector<D3DDISPLAYMODE> DefaultModes() {
  std::vector<D3DDISPLAYMODE> modes;
  // Two modes are the same only if all four fields agree: a monitor's 640x480 at 60 Hz is dropped
  // as a duplicate, while 640x480 at 75 Hz is added. New modes go to the end, so the fixed ones
  // keep their places.
  auto add = [&](UINT w, UINT h, UINT rate, D3DFORMAT f) {
    for (const auto& m : modes)
      if (m.Width == w && m.Height == h && m.RefreshRate == rate && m.Format == f) return;
    modes.push_back({w, h, rate, f});
  };
  static const UINT kSizes[][2] = {{640, 480},   {800, 600},   {1024, 768}, {1152, 864},
                                   {1280, 960}, {1280, 1024}, {1600, 1200}};
  // Seven sizes in two formats give the first 14 entries, the 16-bit ones before the 32-bit ones.
  for (auto f : {D3DFMT_R5G6B5, D3DFMT_X8R8G8B8})
    for (const auto& s : kSizes) add(s[0], s[1], 60, f);
  if (EnsureVideo()) {
    int n = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < n; ++i) {
      SDL_DisplayMode dm;
      if (SDL_GetDisplayMode(0, i, &dm) != 0 || dm.w <= 0 || dm.h <= 0) continue;
      // The monitor's own pixel format is not looked at: each size is offered in both depths. SDL
      // gives a refresh rate of 0 when it is unspecified, which becomes 60.
      for (auto f : {D3DFMT_R5G6B5, D3DFMT_X8R8G8B8})
        add((UINT)dm.w, (UINT)dm.h, dm.refresh_rate > 0 ? (UINT)dm.refresh_rate : 60, f);
    }
  }
  return modes;
}

bool Has(const std::vector<D3DFORMAT>& v, D3DFORMAT f) { return std::find(v.begin(), v.end(), f) != v.end(); }

// Decides which entries of Modes() an application sees, and which adapter formats the Check
// methods accept. It calls Profile(), so it must not run with g_mutex held.
bool IsDisplayFormat(D3DFORMAT f) {
  if (Profile().only16BitBackBuffer) return f == D3DFMT_R5G6B5 || f == D3DFMT_X1R5G5B5;
  return f == D3DFMT_X8R8G8B8 || f == D3DFMT_R5G6B5 || f == D3DFMT_X1R5G5B5;
}

// A back buffer has the display's format or that format with its unused bits turned into alpha:
// X8R8G8B8 takes A8R8G8B8 and X1R5G5B5 takes A1R5G5B5. R5G6B5 has no spare bits, so it matches
// only itself.
bool BackBufferFits(D3DFORMAT display, D3DFORMAT back) {
  if (back == display) return true;
  if (display == D3DFMT_X8R8G8B8) return back == D3DFMT_A8R8G8B8 && !Profile().only16BitBackBuffer;
  if (display == D3DFMT_X1R5G5B5) return back == D3DFMT_A1R5G5B5;
  return false;
}

}  // namespace

// The first call copies the probed defaults. The result is a live reference, not a copy, so a
// later SetCapsProfile shows through it.
CapsProfile& Profile() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_profileSet) {
    g_profile = DefaultLocked();
    g_profileSet = true;
  }
  return g_profile;
}

std::vector<D3DDISPLAYMODE>& Modes() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_modesSet) {
    g_modes = DefaultModes();
    g_modesSet = true;
  }
  return g_modes;
}

D3DDISPLAYMODE DesktopMode() {
  {
    // The lock ends with this block because Profile(), called further down, takes the same mutex.
    // A mode set by SetDesktopMode is returned as it is, without the 16-bit adjustment below.
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_desktopSet) return g_desktop;
  }
  // Stands when SDL has no usable answer. The format is not taken from SDL, so the desktop counts
  // as 32-bit unless the profile allows only 16-bit back buffers.
  D3DDISPLAYMODE m{1024, 768, 60, D3DFMT_X8R8G8B8};
  if (EnsureVideo()) {
    SDL_DisplayMode dm;
    if (SDL_GetDesktopDisplayMode(0, &dm) == 0 && dm.w > 0 && dm.h > 0) {
      m.Width = (UINT)dm.w;
      m.Height = (UINT)dm.h;
      m.RefreshRate = dm.refresh_rate > 0 ? (UINT)dm.refresh_rate : 60;
    }
  }
  if (Profile().only16BitBackBuffer) m.Format = D3DFMT_R5G6B5;
  return m;
}

bool ProfileHasTextureFormat(D3DFORMAT f) { return Has(Profile().textureFormats, f); }
bool ProfileHasDepthFormat(D3DFORMAT f) { return Has(Profile().depthFormats, f); }
bool ProfileHasRenderTargetFormat(D3DFORMAT f) { return Has(Profile().renderTargetFormats, f); }

// Turns the profile into the capability structure. The optional bits follow the same profile flags
// that the Check methods and CreateDevice test, so a change to one has to be matched in the
// others.
void FillCaps(D3DDEVTYPE type, D3DCAPS8* c) {
  const CapsProfile& p = Profile();
  // Fields and bits not set below therefore read as zero, meaning unsupported; volume textures are
  // among them, and CheckDeviceFormat refuses those too.
  std::memset(c, 0, sizeof(*c));
  c->DeviceType = type;
  c->AdapterOrdinal = 0;
  c->Caps2 = D3DCAPS2_CANMANAGERESOURCE | D3DCAPS2_DYNAMICTEXTURES | D3DCAPS2_FULLSCREENGAMMA;
  if (p.canRenderWindowed) c->Caps2 |= D3DCAPS2_CANRENDERWINDOWED;
  c->Caps3 = D3DCAPS3_ALPHA_FULLSCREEN_FLIP_OR_DISCARD;
  c->PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
  c->DevCaps = D3DDEVCAPS_EXECUTESYSTEMMEMORY | D3DDEVCAPS_EXECUTEVIDEOMEMORY | D3DDEVCAPS_TLVERTEXSYSTEMMEMORY |
               D3DDEVCAPS_TLVERTEXVIDEOMEMORY | D3DDEVCAPS_TEXTUREVIDEOMEMORY | D3DDEVCAPS_DRAWPRIMTLVERTEX |
               D3DDEVCAPS_CANRENDERAFTERFLIP | D3DDEVCAPS_DRAWPRIMITIVES2 | D3DDEVCAPS_DRAWPRIMITIVES2EX |
               D3DDEVCAPS_HWRASTERIZATION;
  // CreateDevice refuses hardware and mixed vertex processing by the same flag.
  if (p.hardwareTnL) c->DevCaps |= D3DDEVCAPS_HWTRANSFORMANDLIGHT;
  c->PrimitiveMiscCaps = D3DPMISCCAPS_MASKZ | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW |
                         D3DPMISCCAPS_COLORWRITEENABLE | D3DPMISCCAPS_CLIPTLVERTS | D3DPMISCCAPS_BLENDOP;
  if (p.tssArgTemp) c->PrimitiveMiscCaps |= D3DPMISCCAPS_TSSARGTEMP;
  c->RasterCaps = D3DPRASTERCAPS_DITHER | D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_MIPMAPLODBIAS |
                  D3DPRASTERCAPS_ZBIAS | D3DPRASTERCAPS_ANISOTROPY | D3DPRASTERCAPS_ZFOG |
                  D3DPRASTERCAPS_COLORPERSPECTIVE;
  if (p.fogVertex) c->RasterCaps |= D3DPRASTERCAPS_FOGVERTEX;
  if (p.fogTable) c->RasterCaps |= D3DPRASTERCAPS_FOGTABLE | D3DPRASTERCAPS_WFOG;
  if (p.fogRange) c->RasterCaps |= D3DPRASTERCAPS_FOGRANGE;
  if (p.wBuffer) c->RasterCaps |= D3DPRASTERCAPS_WBUFFER;
  // One bit for each of the eight comparison functions.
  c->ZCmpCaps = c->AlphaCmpCaps = 0xFF;
  c->SrcBlendCaps = p.srcBlendCaps;
  c->DestBlendCaps = p.destBlendCaps;
  c->ShadeCaps = D3DPSHADECAPS_COLORGOURAUDRGB | D3DPSHADECAPS_SPECULARGOURAUDRGB | D3DPSHADECAPS_FOGGOURAUD;
  if (p.alphaGouraudBlend) c->ShadeCaps |= D3DPSHADECAPS_ALPHAGOURAUDBLEND;
  c->TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_ALPHAPALETTE |
                   D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_TEXREPEATNOTSCALEDBYSIZE;
  if (p.pow2Only) c->TextureCaps |= D3DPTEXTURECAPS_POW2;
  if (p.squareOnly) c->TextureCaps |= D3DPTEXTURECAPS_SQUAREONLY;
  if (p.projectedTextures) c->TextureCaps |= D3DPTEXTURECAPS_PROJECTED;
  if (p.cubeMaps) c->TextureCaps |= D3DPTEXTURECAPS_CUBEMAP | D3DPTEXTURECAPS_MIPCUBEMAP;
  c->TextureFilterCaps = p.textureFilterCaps;
  c->CubeTextureFilterCaps = p.textureFilterCaps;
  c->TextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP |
                          D3DPTADDRESSCAPS_BORDER | D3DPTADDRESSCAPS_INDEPENDENTUV | D3DPTADDRESSCAPS_MIRRORONCE;
  c->LineCaps = D3DLINECAPS_TEXTURE | D3DLINECAPS_ZTEST | D3DLINECAPS_BLEND | D3DLINECAPS_ALPHACMP |
                D3DLINECAPS_FOG;
  c->MaxTextureWidth = p.maxTextureWidth;
  c->MaxTextureHeight = p.maxTextureHeight;
  c->MaxTextureRepeat = 8192;
  // The most extreme shape is the longest side by one texel, so the ratio equals the larger limit.
  c->MaxTextureAspectRatio = std::max(p.maxTextureWidth, p.maxTextureHeight);
  c->MaxAnisotropy = 16;
  c->MaxVertexW = 1e10f;
  c->GuardBandLeft = -8192.f;
  c->GuardBandTop = -8192.f;
  c->GuardBandRight = 8192.f;
  c->GuardBandBottom = 8192.f;
  c->StencilCaps = p.stencilCaps;
  // The low bits hold the number of texture coordinate sets, 8, which is also the cap that Layout
  // in draw.cpp applies.
  c->FVFCaps = 8 | D3DFVFCAPS_PSIZE;
  c->TextureOpCaps = p.textureOpCaps;
  c->MaxTextureBlendStages = p.maxTextureBlendStages;
  c->MaxSimultaneousTextures = p.maxSimultaneousTextures;
  c->VertexProcessingCaps = D3DVTXPCAPS_TEXGEN | D3DVTXPCAPS_MATERIALSOURCE7 | D3DVTXPCAPS_DIRECTIONALLIGHTS |
                            D3DVTXPCAPS_POSITIONALLIGHTS | D3DVTXPCAPS_LOCALVIEWER;
  c->MaxActiveLights = p.maxActiveLights;
  c->MaxUserClipPlanes = p.maxUserClipPlanes;
  // Drawing uses world_[0] alone and steps over blend weights in the vertex, so no blending
  // matrices are offered.
  c->MaxVertexBlendMatrices = 0;
  c->MaxPointSize = 64.f;
  c->MaxPrimitiveCount = 0xFFFFF;
  c->MaxVertexIndex = 0xFFFFFF;
  c->MaxStreams = 16;
  c->MaxStreamStride = 255;
  c->VertexShaderVersion = p.vertexShaderVersion;
  // A shader version of zero means no shaders, and then the constant count has to be zero as well.
  c->MaxVertexShaderConst = p.vertexShaderVersion ? 96 : 0;
  c->PixelShaderVersion = p.pixelShaderVersion;
  c->MaxPixelShaderValue = p.pixelShaderVersion ? 1.f : 0.f;
}

SDL_Window* WindowOf(HWND hwnd) {
  if (!hwnd) return nullptr;
  return kxp::SdlWindowOf(hwnd);
}

// --- Direct3D8 ---

Direct3D8::Direct3D8() { EnsureVideo(); }
Direct3D8::~Direct3D8() = default;

// The profile can take the HAL device away; the reference device is accepted regardless, and other
// types are refused.
bool Direct3D8::DeviceTypeOk(D3DDEVTYPE t) const {
  if (t == D3DDEVTYPE_HAL) return Profile().halAvailable;
  return t == D3DDEVTYPE_REF;
}

HRESULT Direct3D8::GetAdapterIdentifier(UINT Adapter, DWORD, D3DADAPTER_IDENTIFIER8* id) {
  if (Adapter != 0 || !id) return D3DERR_INVALIDCALL;
  std::memset(id, 0, sizeof(*id));
  std::snprintf(id->Driver, sizeof(id->Driver), "%s", "kxgl.drv");
  std::snprintf(id->Description, sizeof(id->Description), "%s", "OpenGL display adapter");
  // Four 16-bit parts packed from the top: 6, 14, 0 and 10, read as version 6.14.0.10.
  id->DriverVersion.QuadPart = ((LONGLONG)6 << 48) | ((LONGLONG)14 << 32) | 10;
  id->VendorId = 0x1AF4;
  id->DeviceId = 0x0001;
  id->DeviceIdentifier = {0x6b58474c, 0x4f70, 0x6e47, {0x4c, 0x44, 0x33, 0x44, 0x38, 0x00, 0x00, 0x01}};
  id->WHQLLevel = 1;
  return D3D_OK;
}

// Counts with the same filter as EnumAdapterModes, so each index below this count finds a mode
// there.
UINT Direct3D8::GetAdapterModeCount(UINT Adapter) {
  if (Adapter != 0) return 0;
  UINT n = 0;
  for (const auto& m : Modes())
    if (IsDisplayFormat(m.Format)) ++n;
  return n;
}

// Mode numbers the entries that pass the filter, not the places in Modes(): if entry 0 is filtered
// out, Mode 0 returns entry 1. An index past the last one falls out of the loop and is an invalid
// call.
HRESULT Direct3D8::EnumAdapterModes(UINT Adapter, UINT Mode, D3DDISPLAYMODE* pMode) {
  if (Adapter != 0 || !pMode) return D3DERR_INVALIDCALL;
  UINT n = 0;
  for (const auto& m : Modes()) {
    if (!IsDisplayFormat(m.Format)) continue;
    if (n++ == Mode) {
      *pMode = m;
      return D3D_OK;
    }
  }
  return D3DERR_INVALIDCALL;
}

HRESULT Direct3D8::GetAdapterDisplayMode(UINT Adapter, D3DDISPLAYMODE* pMode) {
  if (Adapter != 0 || !pMode) return D3DERR_INVALIDCALL;
  *pMode = DesktopMode();
  return D3D_OK;
}

HRESULT Direct3D8::CheckDeviceType(UINT Adapter, D3DDEVTYPE type, D3DFORMAT display, D3DFORMAT back,
                                   BOOL Windowed) {
  if (Adapter != 0) return D3DERR_INVALIDCALL;
  if (!DeviceTypeOk(type)) return D3DERR_NOTAVAILABLE;
  if (!IsDisplayFormat(display) || !BackBufferFits(display, back)) return D3DERR_NOTAVAILABLE;
  if (Windowed && !Profile().canRenderWindowed) return D3DERR_NOTAVAILABLE;
  return D3D_OK;
}

HRESULT Direct3D8::CheckDeviceFormat(UINT Adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD Usage,
                                     D3DRESOURCETYPE RType, D3DFORMAT f) {
  if (Adapter != 0) return D3DERR_INVALIDCALL;
  if (!DeviceTypeOk(type)) return D3DERR_NOTAVAILABLE;
  if (!IsDisplayFormat(adapterFormat)) return D3DERR_NOTAVAILABLE;
  // Depth and render-target usage are settled before the resource type and against their own
  // lists, so a depth format need not be a texture format. If both bits are set, the depth answer
  // wins.
  if (Usage & D3DUSAGE_DEPTHSTENCIL) {
    if (!ProfileHasDepthFormat(f)) return D3DERR_NOTAVAILABLE;
    if (RType == D3DRTYPE_CUBETEXTURE || RType == D3DRTYPE_VOLUMETEXTURE) return D3DERR_NOTAVAILABLE;
    return D3D_OK;
  }
  if (Usage & D3DUSAGE_RENDERTARGET) {
    if (!ProfileHasRenderTargetFormat(f)) return D3DERR_NOTAVAILABLE;
    if (RType == D3DRTYPE_CUBETEXTURE && !Profile().cubeMaps) return D3DERR_NOTAVAILABLE;
    return D3D_OK;
  }
  switch (RType) {
    case D3DRTYPE_TEXTURE:
    case D3DRTYPE_SURFACE:
      return ProfileHasTextureFormat(f) ? D3D_OK : D3DERR_NOTAVAILABLE;
    case D3DRTYPE_CUBETEXTURE:
      return Profile().cubeMaps && ProfileHasTextureFormat(f) ? D3D_OK : D3DERR_NOTAVAILABLE;
    case D3DRTYPE_VERTEXBUFFER:
      return f == D3DFMT_VERTEXDATA ? D3D_OK : D3DERR_NOTAVAILABLE;
    case D3DRTYPE_INDEXBUFFER:
      return f == D3DFMT_INDEX16 || f == D3DFMT_INDEX32 ? D3D_OK : D3DERR_NOTAVAILABLE;
    // Volume textures end up here and are refused.
    default:
      return D3DERR_NOTAVAILABLE;
  }
}

HRESULT Direct3D8::CheckDeviceMultiSampleType(UINT Adapter, D3DDEVTYPE type, D3DFORMAT, BOOL,
                                              D3DMULTISAMPLE_TYPE ms) {
  if (Adapter != 0) return D3DERR_INVALIDCALL;
  if (!DeviceTypeOk(type)) return D3DERR_NOTAVAILABLE;
  // Multisampling is refused for all formats, so the format and windowed arguments do not matter.
  return ms == D3DMULTISAMPLE_NONE ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT Direct3D8::CheckDepthStencilMatch(UINT Adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                          D3DFORMAT rtFormat, D3DFORMAT dsFormat) {
  if (Adapter != 0) return D3DERR_INVALIDCALL;
  if (!DeviceTypeOk(type)) return D3DERR_NOTAVAILABLE;
  if (!IsDisplayFormat(adapterFormat) || !ProfileHasDepthFormat(dsFormat)) return D3DERR_NOTAVAILABLE;
  // The target may be a valid back buffer for this display or a format from the render-target
  // list; D3DFMT_X1R5G5B5 can pass by the first way although the default list lacks it.
  if (!BackBufferFits(adapterFormat, rtFormat) && !ProfileHasRenderTargetFormat(rtFormat))
    return D3DERR_NOTAVAILABLE;
  return D3D_OK;
}

HRESULT Direct3D8::GetDeviceCaps(UINT Adapter, D3DDEVTYPE type, D3DCAPS8* pCaps) {
  if (Adapter != 0 || !pCaps) return D3DERR_INVALIDCALL;
  if (!DeviceTypeOk(type)) return D3DERR_NOTAVAILABLE;
  FillCaps(type, pCaps);
  return D3D_OK;
}

HMONITOR Direct3D8::GetAdapterMonitor(UINT Adapter) {
  // A fixed non-null token that stands for the one adapter; it does not come from the window
  // system.
  return Adapter == 0 ? reinterpret_cast<HMONITOR>(static_cast<uintptr_t>(1)) : nullptr;
}

HRESULT Direct3D8::CreateDevice(UINT Adapter, D3DDEVTYPE type, HWND focus, DWORD flags,
                                D3DPRESENT_PARAMETERS* pp, IDirect3DDevice8** out) {
  // Checked before anything else so that *out can be cleared at once: each later failure leaves
  // the caller with a null pointer.
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (Adapter != 0 || !pp) return D3DERR_INVALIDCALL;
  if (!DeviceTypeOk(type)) return D3DERR_NOTAVAILABLE;
  // Exactly one of the three flags must be set. Masking first lets other creation flags through,
  // while none, or two together, equals no single flag and is refused.
  DWORD vp = flags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                      D3DCREATE_MIXED_VERTEXPROCESSING);
  if (vp != D3DCREATE_SOFTWARE_VERTEXPROCESSING && vp != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
      vp != D3DCREATE_MIXED_VERTEXPROCESSING)
    return D3DERR_INVALIDCALL;
  if (vp != D3DCREATE_SOFTWARE_VERTEXPROCESSING && !Profile().hardwareTnL) return D3DERR_INVALIDCALL;
  if (pp->Windowed && !Profile().canRenderWindowed) return D3DERR_NOTAVAILABLE;
  if (!pp->Windowed) {
    // A full-screen back buffer must match one of the adapter's modes.
    bool found = false;
    // The default modes carry no alpha format, so A8R8G8B8 is looked up as X8R8G8B8. Only the
    // lookup changes; Init still gets the caller's parameters.
    D3DFORMAT fmt = pp->BackBufferFormat == D3DFMT_A8R8G8B8 ? D3DFMT_X8R8G8B8 : pp->BackBufferFormat;
    for (const auto& m : Modes())
      if (m.Width == pp->BackBufferWidth && m.Height == pp->BackBufferHeight && m.Format == fmt &&
          IsDisplayFormat(m.Format))
        found = true;
    if (!found) return D3DERR_INVALIDCALL;
  }
  Device* d = new Device(this, Adapter, type, focus, flags);
  HRESULT hr = d->Init(pp);
  // A device that fails to start is given up through its reference count, and its error code is
  // passed to the caller.
  if (FAILED(hr)) {
    d->Release();
    return hr;
  }
  *out = d;
  return D3D_OK;
}

}  // namespace kxp::d3d

extern "C" IDirect3D8* WINAPI Direct3DCreate8(UINT SDKVersion) {
  // The caller must have been built for the matching SDK version, and the module table must offer
  // d3d8.dll; otherwise there is no object at all.
  if (SDKVersion != D3D_SDK_VERSION || !kxp::ModuleAvailable("d3d8.dll")) return nullptr;
  return new kxp::d3d::Direct3D8();
}

// --- test hooks ---

namespace kxp::d3dtest {

using namespace kxp::d3d;

// Gives the probed defaults even while another profile is active.
CapsProfile DefaultCapsProfile() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return DefaultLocked();
}
CapsProfile CurrentCapsProfile() { return Profile(); }
void SetCapsProfile(const CapsProfile& profile) {
  // Marks the profile as filled before it is replaced; otherwise the next Profile() would copy the
  // defaults over the new one. It comes before the lock because it takes the same mutex.
  Profile();
  std::lock_guard<std::mutex> lock(g_mutex);
  g_profile = profile;
}
void ResetCapsProfile() {
  std::lock_guard<std::mutex> lock(g_mutex);
  // The next Profile() call copies the stored defaults again, without a new probe.
  g_profileSet = false;
}
std::vector<D3DDISPLAYMODE> DisplayModes() { return Modes(); }
// The list replaces the default one whole, but IsDisplayFormat still filters what an application
// gets to see.
void SetDisplayModes(const std::vector<D3DDISPLAYMODE>& modes) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_modes = modes;
  g_modesSet = true;
}
void SetDesktopMode(const D3DDISPLAYMODE& mode) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_desktop = mode;
  g_desktopSet = true;
}
// The mode list is built afresh at the next use, and the desktop is asked from SDL again.
void ResetDisplayModes() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_modesSet = false;
  g_desktopSet = false;
}

}  // namespace kxp::d3dtest
