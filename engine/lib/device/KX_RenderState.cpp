// Render-state setters: engine values translated into device render states
// and texture-stage states; fog values are also kept for the software path.
#include "KX_RenderState.h"

#include <bit>

#include <d3d8.h>

#include "KX_Globals.h"

namespace {

constexpr DWORD kTextureStages = 8;
constexpr int32_t kLastComparison = 7;
constexpr int32_t kFirstStencilOp = D3DSTENCILOP_KEEP;
constexpr int32_t kLastStencilOp = D3DSTENCILOP_DECR;

// Read from the globals on each call, so the setters follow a device that is created or replaced
// later.
IDirect3DDevice8* Device() { return KX_Globals.Device; }

bool DeviceFogs() { return KX_Globals.CanFogTable || KX_Globals.CanFogVertex; }

// With no device the value is dropped, not queued, so a state set before the device exists has to
// be set again afterwards.
void SetState(D3DRENDERSTATETYPE state, DWORD value) {
  if (IDirect3DDevice8* device = Device()) device->SetRenderState(state, value);
}

// Float render states carry the float's bits.
DWORD FtoDW(float value) { return std::bit_cast<DWORD>(value); }

// Engine operations already use Direct3D's numbering from 1 to 8, so they pass through unshifted,
// unlike the comparisons; 0 or 9 becomes keep.
DWORD StencilOp(int32_t operation) {
  return operation >= kFirstStencilOp && operation <= kLastStencilOp ? DWORD(operation) : DWORD(D3DSTENCILOP_KEEP);
}

}  // namespace

// 0x80402010 is stored as red 128, green 64, blue 32. The low byte is ignored and the device gets
// alpha 255. The components are stored even when the device cannot fog.
void KX_SetFogColor(uint32_t color) {
  KX_GlobalsRecord& g = KX_Globals;
  g.FogColorR = int32_t((color >> 24) & 0xFF);
  g.FogColorG = int32_t((color >> 16) & 0xFF);
  g.FogColorB = int32_t((color >> 8) & 0xFF);
  if (DeviceFogs())
    SetState(D3DRS_FOGCOLOR, D3DCOLOR_ARGB(255, g.FogColorR, g.FogColorG, g.FogColorB));
}

void KX_SetFogState(uint8_t on) {
  KX_Settings.FogEnabled = on;
  if (DeviceFogs()) SetState(D3DRS_FOGENABLE, on);
}

void KX_SetFogRange(float start, float end) {
  KX_SettingsRecord& s = KX_Settings;
  s.FogStart = start;
  s.FogEnd = end;
  // The reciprocal of the fog depth: 10 to 60 gives 0.02. It is finite only while start and end
  // differ.
  s.FogScale = 1.0f / (end - start);
  // Table fog wins when both kinds are available. Each branch turns the other mode off, so a
  // single fog calculation is active.
  if (KX_Globals.CanFogTable) {
    SetState(D3DRS_FOGSTART, FtoDW(start));
    SetState(D3DRS_FOGEND, FtoDW(end));
    SetState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
    SetState(D3DRS_FOGVERTEXMODE, D3DFOG_NONE);
  } else if (KX_Globals.CanFogVertex) {
    SetState(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
    SetState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
    // Fog then follows depth, not the true distance from the viewer.
    SetState(D3DRS_RANGEFOGENABLE, FALSE);
    SetState(D3DRS_FOGSTART, FtoDW(start));
    SetState(D3DRS_FOGEND, FtoDW(end));
  }
}

void KX_SetFillMode(int32_t mode) { SetState(D3DRS_FILLMODE, DWORD(mode)); }

void KX_DepthBufferMode(int32_t mode) {
  if (mode == 0) SetState(D3DRS_ZENABLE, D3DZB_FALSE);
  else if (mode == 1 || mode == 2) SetState(D3DRS_ZENABLE, D3DZB_TRUE);
}

void KX_DepthMask(int32_t on) { SetState(D3DRS_ZWRITEENABLE, DWORD(on)); }

void KX_DepthBufferFunction(int32_t function) {
  // While the lock is set the current depth test stays. An unknown comparison is also ignored
  // here, whereas KX_StencilBufferFunc replaces it with always.
  if (KX_Globals.DepthFunctionLock || function < 0 || function > kLastComparison) return;
  // Direct3D numbers its comparisons from 1, so engine 3 (less or equal) becomes 4,
  // D3DCMP_LESSEQUAL.
  SetState(D3DRS_ZFUNC, DWORD(function + 1));
}

void KX_TexFilterMode(int32_t minifyLinear, int32_t magnifyLinear) {
  IDirect3DDevice8* device = Device();
  if (!device || !KX_Globals.CanBilinear) return;
  // Blending between mip levels depends on the capability and the user setting, not on the
  // arguments. A changed setting reaches the device only at the next call.
  const DWORD mip = KX_Globals.CanMipLinear && KX_Settings.TrilinearFilter ? D3DTEXF_LINEAR : D3DTEXF_POINT;
  for (DWORD stage = 0; stage < kTextureStages; ++stage) {
    device->SetTextureStageState(stage, D3DTSS_MINFILTER, minifyLinear ? D3DTEXF_LINEAR : D3DTEXF_POINT);
    device->SetTextureStageState(stage, D3DTSS_MAGFILTER, magnifyLinear ? D3DTEXF_LINEAR : D3DTEXF_POINT);
    device->SetTextureStageState(stage, D3DTSS_MIPFILTER, mip);
  }
}

void KX_StencilBufferState(int32_t on) { SetState(D3DRS_STENCILENABLE, DWORD(on)); }

void KX_StencilBufferFunc(int32_t function) {
  SetState(D3DRS_STENCILFUNC, function >= 0 && function <= kLastComparison ? DWORD(function + 1) : DWORD(D3DCMP_ALWAYS));
}

void KX_StencilBufferReference(uint32_t value) { SetState(D3DRS_STENCILREF, value); }
void KX_StencilBufferMask(uint32_t mask) { SetState(D3DRS_STENCILMASK, mask); }
void KX_StencilBufferWriteMask(uint32_t mask) { SetState(D3DRS_STENCILWRITEMASK, mask); }
// This applies when the stencil test fails, ZFail when it passes but the depth test fails, and
// Pass when both succeed.
void KX_StencilBufferFail(int32_t operation) { SetState(D3DRS_STENCILFAIL, StencilOp(operation)); }
void KX_StencilBufferZFail(int32_t operation) { SetState(D3DRS_STENCILZFAIL, StencilOp(operation)); }
void KX_StencilBufferPass(int32_t operation) { SetState(D3DRS_STENCILPASS, StencilOp(operation)); }
