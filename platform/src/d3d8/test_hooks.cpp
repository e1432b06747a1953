// Looking inside a device, for tests and benchmarks.
#include <cstring>
#include <vector>

#include "d3d8_internal.h"

namespace kxp::d3dtest {

using namespace kxp::d3d;

// Builds device capability profiles with one feature cut back, and reaches through a device
// pointer to count work, read pixels back and stage failures. Each profile starts from
// DefaultCapsProfile, so it differs from the default in the named fields alone. Counting works by
// difference: ResetCounters takes a snapshot and GetCounters subtracts it. The injected failures
// are flags shared by the whole process, while the other hooks act on the one device and do
// nothing, or return zeroes, when it is null.
CapsProfile SingleTextureCapsProfile() {
  CapsProfile p = DefaultCapsProfile();
  p.maxSimultaneousTextures = 1;
  return p;
}

CapsProfile ThreeStageCapsProfile() {
  CapsProfile p = DefaultCapsProfile();
  p.maxTextureBlendStages = 3;
  p.maxSimultaneousTextures = 2;
  return p;
}

CapsProfile NoBumpFormatCapsProfile() {
  CapsProfile p = DefaultCapsProfile();
  std::erase(p.textureFormats, D3DFMT_V8U8);
  return p;
}

CapsProfile NoBumpOperationCapsProfile() {
  CapsProfile p = DefaultCapsProfile();
  // The DWORD cast comes before the complement, so the mask has the full width of the caps word
  // and clears this one bit.
  p.textureOpCaps &= ~DWORD(D3DTEXOPCAPS_BUMPENVMAP);
  return p;
}

Counters GetCounters(IDirect3DDevice8* device) {
  if (!device) return Counters{};
  Counters c = AsDevice(device)->counters;
  // GL state calls are a running total held by the state tracker. With 120 at the reset and 150
  // now, the copy reports 30; the device's own counters stay as they were.
  c.glStateCalls = AsDevice(device)->glState().calls() - AsDevice(device)->glStateCallsAtReset;
  return c;
}

void ForgetGLState(IDirect3DDevice8* device) {
  if (device) AsDevice(device)->ForgetGLState();
}

void ResetCounters(IDirect3DDevice8* device) {
  if (!device) return;
  AsDevice(device)->counters = Counters{};
  // The tracker's total is not cleared, so its present value becomes the new zero point for
  // GetCounters.
  AsDevice(device)->glStateCallsAtReset = AsDevice(device)->glState().calls();
}

bool ReadPixels(IDirect3DDevice8* device, std::vector<uint32_t>& argb, UINT& width, UINT& height) {
  if (!device) return false;
  Device* d = AsDevice(device);
  d->MakeCurrent();
  Surface* rt = d->renderTarget();
  if (!rt) return false;
  rt->ReadARGB(argb);
  width = rt->width();
  height = rt->height();
  return true;
}

// One pixel only: tests read many single pixels of a 1024 x 768 picture, and
// reading the whole picture for each took most of their time.
D3DCOLOR ReadPixel(IDirect3DDevice8* device, UINT x, UINT y) {
  if (!device) return 0;
  Device* d = AsDevice(device);
  d->MakeCurrent();
  Surface* rt = d->renderTarget();
  if (!rt || x >= rt->width() || y >= rt->height()) return 0;
  uint8_t p[4] = {};
  rt->ReadRGBAAt(x, y, p);
  return ArgbOf(p);
}

BYTE ReadStencil(IDirect3DDevice8* device, UINT x, UINT y) {
  if (!device) return 0;
  Device* d = AsDevice(device);
  Surface* ds = d->depthStencil();
  if (!ds || x >= ds->width() || y >= ds->height()) return 0;
  d->MakeCurrent();
  GLuint fbo = ds->Framebuffer();
  // Bound through the state tracker rather than with a direct GL call, so its record of the bound
  // framebuffer stays true.
  d->glState().BindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
  uint32_t v = 0;
  ::glReadPixels((GLint)x, (GLint)y, 1, 1, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, &v);
  // The packed format keeps depth in the upper 24 bits and stencil in the lower 8: 0xABCDEF05
  // gives 5.
  return (BYTE)(v & 0xff);
}

void FailNextBufferCreation() { Injected().bufferCreation = true; }
void RefuseNextBufferLock() { Injected().bufferLock = true; }
void ClearInjectedFailures() { Injected() = InjectedFailures{}; }

DrawInfo LastDrawInfo(IDirect3DDevice8* device) { return device ? AsDevice(device)->lastDraw : DrawInfo{}; }

void ForceDeviceLoss(IDirect3DDevice8* device) {
  if (device) AsDevice(device)->ForceLoss();
}
void EndDeviceLoss(IDirect3DDevice8* device) {
  if (device) AsDevice(device)->EndLoss();
}
void SetWindowActive(IDirect3DDevice8* device, bool active) {
  if (device) AsDevice(device)->SetActive(active);
}

}  // namespace kxp::d3dtest
