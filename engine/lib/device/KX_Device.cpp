/*
 * Brings up the Direct3D 8 device for the current adapter and puts it into a known state.
 * KX_SetMode is the path through the code: it lets go of an earlier device, fills in the present
 * parameters, finds a depth format, creates the device and then sets up capabilities, viewport and
 * default states. It builds on the mode table and device capabilities that KX_DetectD3D left in
 * KX_Globals. Later steps read what earlier ones stored in KX_Globals and KX_Settings, so their
 * order matters.
 */
#include "KX_Device.h"

#include <windows.h>

#include <cstring>

#include "KXGFX.h"
#include "KX_Cg.h"
#include "KX_D3D.h"
#include "KX_Globals.h"
#include "KX_Light.h"
#include "KX_Log.h"
#include "KX_LogInternal.h"
#include "KX_Math.h"
#include "KX_RenderMethods.h"
#include "KX_TextureFormats.h"
#include "KX_TnL.h"
#include "KX_TnLInternal.h"
#include "KX_VertexBuffer.h"

// Tries the candidates from the most depth bits down and returns 1 with the first that passes both
// checks. On 0 *format is untouched, so in KX_SetMode it keeps the zero from the memset.
KX_API int32_t KX_FindDepthStencilFormat(int32_t adapter, D3DDEVTYPE type, int32_t bits, int32_t stencil,
                                         D3DFORMAT displayFormat, D3DFORMAT* format) {
  static const D3DFORMAT kWithStencil[] = {D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D15S1};
  static const D3DFORMAT kWithoutStencil[] = {D3DFMT_D32, D3DFMT_D24X8, D3DFMT_D16};
  IDirect3D8* d3d = KX_Globals.D3D;
  if (!d3d) return 0;
  // Both lists must have the same length: arrays of different sizes would decay to pointers in the
  // conditional, and the loop would not compile.
  for (D3DFORMAT candidate : stencil ? kWithStencil : kWithoutStencil) {
    if (FAILED(d3d->CheckDeviceFormat(UINT(adapter), type, displayFormat, D3DUSAGE_DEPTHSTENCIL,
                                      D3DRTYPE_SURFACE, candidate)))
      continue;
    // The check before asks whether the format exists as a depth surface in this display mode;
    // this one asks whether it can be paired with a render target of that format. A candidate can
    // pass the first and fail the second.
    if (FAILED(d3d->CheckDepthStencilMatch(UINT(adapter), type, displayFormat, displayFormat, candidate)))
      continue;
    *format = candidate;
    return 1;
  }
  return 0;
}

// Translates the current device's capability bits into engine flags and limits. It works from the
// copy that KX_DetectD3D stored and asks Direct3D nothing, so that copy must be filled first.
KX_API void KX_FindD3DCapabilities(void) {
  const D3DCAPS8& caps = KX_Globals.Devices[KX_Globals.CurrentDevice].Caps;
  KX_GlobalsRecord& g = KX_Globals;
  KX_SettingsRecord& s = KX_Settings;

  g.CanFogTable = 0;
  if (caps.RasterCaps & D3DPRASTERCAPS_FOGVERTEX) g.CanFogVertex = 1;
  g.PixelShaderVersion = int32_t(caps.PixelShaderVersion);
  g.VertexShaderVersion = int32_t(caps.VertexShaderVersion);
  if (caps.ShadeCaps & D3DPSHADECAPS_ALPHAGOURAUDBLEND) g.CanAlphaBlend = 1;
  if (caps.TextureFilterCaps & D3DPTFILTERCAPS_MAGFLINEAR) g.CanBilinear = 1;
  if (caps.TextureFilterCaps & D3DPTFILTERCAPS_MIPFLINEAR) g.CanMipLinear = 1;
  // The reference rasteriser is too slow to filter.
  if (g.CurrentDevice == 1) {
    g.CanBilinear = 0;
    g.CanMipLinear = 0;
  }
  // A device that names no limit (0, or all bits set) is given 256.
  s.MaxActiveLights = int32_t(caps.MaxActiveLights) < 1 ? 256 : int32_t(caps.MaxActiveLights);
  g.CanWBuffer = (caps.RasterCaps & D3DPRASTERCAPS_WBUFFER) ? 1 : 0;
  g.CanMipPoint = (caps.TextureFilterCaps & D3DPTFILTERCAPS_MIPFPOINT) ? 1 : 0;
  s.MaxTextureWidth = int32_t(caps.MaxTextureWidth);
  s.MaxTextureHeight = int32_t(caps.MaxTextureHeight);
  s.SquareTexturesOnly = (caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) ? 1 : 0;
  s.Pow2TexturesOnly = (caps.TextureCaps & D3DPTEXTURECAPS_POW2) ? 1 : 0;
  s.ProjectedTextures = (caps.TextureCaps & D3DPTEXTURECAPS_PROJECTED) ? 1 : 0;
  s.MaxBlendStages = uint8_t(caps.MaxTextureBlendStages & 0xFF);
  s.MaxSimultaneousTextures = uint8_t(caps.MaxSimultaneousTextures & 0xFF);
  if (s.MaxSimultaneousTextures == 1) s.SingleTextureOnly = 1;
  s.SeparateTextureMemory = (caps.DevCaps & D3DDEVCAPS_SEPARATETEXTUREMEMORIES) ? 1 : 0;
  g.HardwareTnL = (caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) ? 1 : 0;

  const DWORD stencilOps = D3DSTENCILCAPS_INCRSAT | D3DSTENCILCAPS_DECRSAT | D3DSTENCILCAPS_INCR |
                           D3DSTENCILCAPS_DECR;
  // One of the four operations is enough to get StencilLevel 8. The saturating forms are preferred
  // because they stop at the ends of the range, while the plain ones wrap, in eight bits from 255
  // to 0.
  if (caps.StencilCaps & stencilOps) {
    s.StencilLevel = 8;
    s.StencilIncrementOp =
        (caps.StencilCaps & D3DSTENCILCAPS_INCRSAT) ? D3DSTENCILOP_INCRSAT : D3DSTENCILOP_INCR;
    s.StencilDecrementOp =
        (caps.StencilCaps & D3DSTENCILCAPS_DECRSAT) ? D3DSTENCILOP_DECRSAT : D3DSTENCILOP_DECR;
  } else {
    s.StencilLevel = 1;
  }

  if (s.LogEnabled) {
    KX_LogMessage("Device Caps:");
    KX_LogMessage("FogTable: %i", g.CanFogTable);
    KX_LogMessage("FogVertex: %i", g.CanFogVertex);
    KX_LogMessage("AlphaBlend: %i", g.CanAlphaBlend);
    KX_LogMessage("AlphaStippled: %i", g.CanAlphaStipple);
    KX_LogMessage("BilinearFilter: %i", g.CanBilinear);
    KX_LogMessage("DDRAWHasAGP: %i", g.HasAGP);
    KX_LogMessage("HasAGPTextures: %i", g.HasAGPTextures);
    KX_LogMessage("WBuffer: %i", g.CanWBuffer);
    KX_LogMessage("MaxTextureWidth: %i", s.MaxTextureWidth);
    KX_LogMessage("MaxTextureHeight: %i", s.MaxTextureHeight);
    KX_LogMessage("SquareTexture: %i", s.SquareTexturesOnly);
    KX_LogMessage("Pow2Textures: %i", s.Pow2TexturesOnly);
    KX_LogMessage("MaxBlendStages: %i", s.MaxBlendStages);
    KX_LogMessage("MaxSimultaneous: %i", s.MaxSimultaneousTextures);
    KX_LogMessage("SeparateTextureMemory: %i", s.SeparateTextureMemory);
  }
}

KX_API void KX_SetProjectionMatrix(void) {
  IDirect3DDevice8* device = KX_Globals.Device;
  if (!device) return;
  // With identity for world and view, vertices reach the projection with their coordinates
  // unchanged until other transforms are set.
  D3DMATRIX identity{};
  identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
  if (FAILED(device->SetTransform(D3DTS_WORLD, &identity))) KX_FatalError("Cannot set world matrix", " ");
  if (FAILED(device->SetTransform(D3DTS_VIEW, &identity))) KX_FatalError("Cannot set view matrix", " ");
  // A sixty-degree field of view; the cameras replace it.
  const float h = 1.0f / KXVIRT_KXMATH_tan(0.5235833525657654f);
  D3DMATRIX projection{};
  // The half angle of about 0.5236 radians has a tangent of about 0.577, so h is about 1.732. The
  // vertical scale is 1.6 times that, about 2.771, which suits a view 1.6 times as wide as it is
  // high; the sixty degrees span the width.
  projection._11 = h;
  projection._22 = 1.6f * h;
  // _34 copies z into w, so depth is (z * _33 + _43) / z. At z = 10 the two terms cancel, which
  // puts the near plane there; depth reaches 1 at about z = 655370.
  projection._33 = 1.0000152587890625f;
  projection._34 = 1.0f;
  projection._43 = -10.000152587890625f;
  if (FAILED(device->SetTransform(D3DTS_PROJECTION, &projection)))
    KX_FatalError("Cannot set projection matrix", " ");
}

// Reads KX_Globals.Device, HardwareTnL and the filter flags, so KX_SetMode calls it after
// KX_FindD3DCapabilities and KX_SetMonitor. Without a device it returns before it touches the
// streams, the material or the light.
KX_API void KX_D3D_SetDefaultRenderState(void) {
  IDirect3DDevice8* device = KX_Globals.Device;
  if (!device) return;
  if (KX_Globals.Devices[KX_Globals.CurrentDevice].IsHardware) device->SetRenderState(D3DRS_DITHERENABLE, TRUE);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetRenderState(D3DRS_CLIPPING, FALSE);
  device->SetRenderState(D3DRS_CLIPPING, TRUE);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
  device->SetRenderState(D3DRS_AMBIENT, 0);

  KX_SetProjectionMatrix();

  static const D3DRENDERSTATETYPE kWraps[] = {D3DRS_WRAP0, D3DRS_WRAP1, D3DRS_WRAP2, D3DRS_WRAP3,
                                              D3DRS_WRAP4, D3DRS_WRAP5, D3DRS_WRAP6, D3DRS_WRAP7};
  for (D3DRENDERSTATETYPE wrap : kWraps) device->SetRenderState(wrap, 0);
  // A device created with mixed vertex processing switches between hardware and software through
  // this state; one created for software processing has to run with TRUE.
  device->SetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, KX_Globals.HardwareTnL ? FALSE : TRUE);

  // Blending between mip levels needs both the capability and the setting. With CanMipLinear 1,
  // TrilinearFilter 0 and CanBilinear 1, texels are blended within a level but a single level is
  // picked by point sampling.
  DWORD minMag = D3DTEXF_POINT, mip = D3DTEXF_POINT;
  if (KX_Globals.CanMipLinear && KX_Settings.TrilinearFilter) {
    minMag = mip = D3DTEXF_LINEAR;
  } else if (KX_Globals.CanBilinear) {
    minMag = D3DTEXF_LINEAR;
  }
  for (DWORD stage = 0; stage < 8; ++stage) {
    // Stage n reads texture coordinate set n, so layered textures start out with separate
    // coordinates.
    device->SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, stage);
    device->SetTextureStageState(stage, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    device->SetTextureStageState(stage, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    device->SetTextureStageState(stage, D3DTSS_MINFILTER, minMag);
    device->SetTextureStageState(stage, D3DTSS_MAGFILTER, minMag);
    device->SetTextureStageState(stage, D3DTSS_MIPFILTER, mip);
  }

  device->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL);
  KX_InitializeStreams();
  std::memset(&KXD3D_Material, 0, sizeof KXD3D_Material);
  std::memset(&KX_HardwareLight, 0, sizeof KX_HardwareLight);
}

// Returns 1 on success, 0 when no device could be created and -1 when no full-screen mode matches.
// The two failure results reach the caller only if a registered handler lets KX_FatalError return.
// In a window the requested size is replaced by that of the client area.
KX_API int32_t KX_SetMode(int32_t width, int32_t height, int32_t refresh) {
  KX_GlobalsRecord& g = KX_Globals;
  KX_AdapterRecord& adapter = g.Adapters[g.CurrentAdapter];
  const KX_DeviceRecord& deviceRecord = g.Devices[g.CurrentDevice];
  const D3DDEVTYPE deviceType = D3DDEVTYPE(deviceRecord.DeviceType);

  // A device made by an earlier call is let go rather than leaked.
  if (adapter.Device) {
    // The back buffer goes first because a held surface keeps its device alive. The shared pointer
    // is cleared only if it names this adapter's device, so another adapter's stays selected.
    if (g.BackBuffer) {
      g.BackBuffer->Release();
      g.BackBuffer = nullptr;
    }
    if (g.Device == adapter.Device) g.Device = nullptr;
    adapter.Device->Release();
  }
  adapter.Device = nullptr;

  if (KX_Settings.Windowed) {
    RECT client{};
    GetClientRect(g.GameWindow, &client);
    g.PresentSourceRect = client;
    g.PresentDestRect = client;
    // A client rectangle starts at 0,0, so right and bottom are its width and height.
    width = client.right;
    height = client.bottom;
  }
  const int32_t bits = KX_Settings.Use32BitColour ? 32 : 16;

  D3DPRESENT_PARAMETERS& pp = adapter.PresentParameters;
  // Members not assigned below count on being zero, among them the refresh rate, for which zero
  // means the default.
  std::memset(&pp, 0, sizeof pp);
  D3DFORMAT displayFormat;
  int32_t modeIndex = g.ScreenModeIndex;
  if (KX_Settings.Windowed) {
    if (!g.CanWindow) KX_FatalError("This video card does not support rendering to a window", " ");
    pp.Windowed = TRUE;
    pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    pp.hDeviceWindow = g.GameWindow;
    pp.BackBufferCount = 0;
    pp.BackBufferWidth = UINT(width);
    pp.BackBufferHeight = UINT(height);
    // Display modes carry no alpha, so an A8R8G8B8 back buffer is paired with X8R8G8B8 as the
    // display format. The depth format search and ScreenFormat use the display format, not this
    // one.
    pp.BackBufferFormat = KX_Settings.AlphaBackBuffer ? D3DFMT_A8R8G8B8 : adapter.DesktopMode.Format;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.EnableAutoDepthStencil = TRUE;
    displayFormat = KX_Settings.AlphaBackBuffer ? D3DFMT_X8R8G8B8 : adapter.DesktopMode.Format;
  } else {
    pp.Windowed = FALSE;
    const KX_DisplayMode* mode = nullptr;
    for (int32_t i = 0; i < KX_MAX_DISPLAYMODES && g.DisplayModes[i].Index != -1; ++i) {
      const KX_DisplayMode& m = g.DisplayModes[i];
      // Size and depth must match exactly; 1024x768 at 32 bits does not accept a 16-bit entry. The
      // slot in the sorted table, not the entry's Index, becomes ScreenModeIndex.
      if (m.Width == width && m.Height == height && m.Bits == bits) {
        mode = &m;
        modeIndex = i;
        break;
      }
    }
    if (!mode) {
      KX_FatalError("Could not find the video mode you requested.", "KX_SetMode");
      // An earlier device of this adapter has already been released by now, so after this result
      // the adapter has none.
      return -1;
    }
    pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    pp.BackBufferFormat = KX_Settings.AlphaBackBuffer ? D3DFMT_A8R8G8B8 : D3DFORMAT(mode->Format);
    pp.hDeviceWindow = g.GameWindow;
    pp.BackBufferWidth = UINT(width);
    pp.BackBufferHeight = UINT(height);
    pp.BackBufferCount = 1;
    pp.EnableAutoDepthStencil = TRUE;
    pp.SwapEffect = D3DSWAPEFFECT_FLIP;
    pp.MultiSampleType = D3DMULTISAMPLE_NONE;
    displayFormat = KX_Settings.AlphaBackBuffer ? D3DFMT_X8R8G8B8 : D3DFORMAT(mode->Format);
  }

  if (!KX_FindDepthStencilFormat(g.CurrentAdapter, deviceType, bits, KX_Settings.UseStencil, displayFormat,
                                 &pp.AutoDepthStencilFormat))
    KX_FatalError("Could find suitable depth buffer format! Please try running in 32 bit color mode.",
                  "KX_SetMode");

  // Without this flag Direct3D 8 switches the x87 unit to single precision, which would cost
  // accuracy in double arithmetic elsewhere on this thread.
  DWORD flags = D3DCREATE_FPU_PRESERVE;
  if (deviceRecord.Caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) {
    g.HardwareTnL = 1;
    flags |= D3DCREATE_MIXED_VERTEXPROCESSING;
    KX_LOG("Hardware Vertex Processing\n");
  } else {
    g.HardwareTnL = 0;
    flags |= D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    KX_LOG("Software Vertex Processing\n");
  }
  // A missing Direct3D object is turned into an error code, so it takes the same failure path as a
  // refused CreateDevice.
  const HRESULT created = g.D3D ? g.D3D->CreateDevice(UINT(g.CurrentAdapter), deviceType, g.GameWindow, flags,
                                                      &pp, &adapter.Device)
                                : D3DERR_INVALIDCALL;
  if (FAILED(created) || !adapter.Device) {
    adapter.Device = nullptr;
    KX_LOG_DEVICE(created);
    KX_FatalError(KX_getErrorString(created), "CreateDevice Failed");
    // Without a device nothing below can run.
    return 0;
  }
  KX_LOG("KX_SetMode: W: %i H: %i BPP:%i\n", width, height, bits);

  // This reference is needed by KX_FindPixelFormat below. KX_SetMonitor later releases it and
  // fetches the back buffer again.
  adapter.Device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &g.BackBuffer);

  g.ScreenRefresh = 60;
  g.ScreenWidth = width;
  g.ScreenHeight = height;
  g.ScreenPitch = width;
  g.ScreenBPP = bits;
  g.ScreenBytesPerPixel = 2;
  g.ScreenFormat = int32_t(displayFormat);
  g.ScreenModeIndex = modeIndex;
  g.ScreenOpen = 1;
  g.FlipParity = 0;

  KX_FindPixelFormat(g.BackBuffer);
  KX_FindD3DCapabilities();
  g.NumTextureFormats = 0;
  KX_FindTextureFormats();

  // The viewport covers the whole back buffer and the full depth range. It is kept in the
  // adapter's record because KX_SetMonitor copies it from there to D3DViewport.
  D3DVIEWPORT8& vp = adapter.Viewport;
  vp.X = 0;
  vp.Y = 0;
  vp.Width = DWORD(width);
  vp.Height = DWORD(height);
  vp.MinZ = 0.0f;
  vp.MaxZ = 1.0f;
  const HRESULT viewport = adapter.Device->SetViewport(&vp);
  if (FAILED(viewport)) {
    KX_LOG_DEVICE(viewport);
    KX_FatalError("SetViewport Failed", "KX_SetMode");
  }

  g.RenderTarget = g.BackBuffer;
  // This publishes the new device as KX_Globals.Device. It has to come before the default states,
  // which do nothing while that pointer is null.
  KX_SetMonitor(g.CurrentAdapter);
  KX_D3D_SetDefaultRenderState();
  KX_InitializeCG();
  // Setting a mode on another adapter skips this step, so the render methods are set up with the
  // primary adapter alone.
  if (g.CurrentAdapter == g.PrimaryAdapter) KX_InitializeRenderMethods();
  KX_SetAmbientLight(0, 0, 0);
  return 1;
}
