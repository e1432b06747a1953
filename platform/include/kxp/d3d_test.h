// Looking inside the Direct3D 8 layer, for tests and benchmarks: the
// capability profile the adapter reports, its display modes, the drawn
// picture, counters of the work done, device loss on demand, and a device's
// OpenGL calls recorded frame by frame and played again on another context.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "d3d8.h"

namespace kxp::d3dtest {

// What the adapter says it can do. The default is what the OpenGL driver
// really offers; a test changes any field to reach a caller's fallback.
struct CapsProfile {
  bool halAvailable = true;          // false: only the reference device exists
  bool canRenderWindowed = true;     // D3DCAPS2_CANRENDERWINDOWED
  bool only16BitBackBuffer = false;  // no 32-bit display or back-buffer formats
  bool hardwareTnL = true;           // D3DDEVCAPS_HWTRANSFORMANDLIGHT
  DWORD maxTextureBlendStages = 8;
  DWORD maxSimultaneousTextures = 8;
  DWORD textureOpCaps = 0;           // D3DTEXOPCAPS_*
  DWORD stencilCaps = 0;             // D3DSTENCILCAPS_*
  DWORD textureFilterCaps = 0;       // D3DPTFILTERCAPS_*
  DWORD srcBlendCaps = 0;            // D3DPBLENDCAPS_*
  DWORD destBlendCaps = 0;
  bool fogVertex = true;             // D3DPRASTERCAPS_FOGVERTEX
  bool fogTable = true;              // D3DPRASTERCAPS_FOGTABLE
  bool fogRange = true;              // D3DPRASTERCAPS_FOGRANGE
  bool wBuffer = false;              // D3DPRASTERCAPS_WBUFFER
  bool projectedTextures = true;     // D3DPTEXTURECAPS_PROJECTED
  bool cubeMaps = true;              // D3DPTEXTURECAPS_CUBEMAP
  bool pow2Only = false;             // D3DPTEXTURECAPS_POW2
  bool squareOnly = false;           // D3DPTEXTURECAPS_SQUAREONLY
  DWORD maxTextureWidth = 4096;
  DWORD maxTextureHeight = 4096;
  bool alphaGouraudBlend = true;     // D3DPSHADECAPS_ALPHAGOURAUDBLEND
  bool tssArgTemp = true;            // D3DPMISCCAPS_TSSARGTEMP
  DWORD maxActiveLights = 8;
  DWORD maxUserClipPlanes = 6;
  DWORD vertexShaderVersion = D3DVS_VERSION(1, 1);  // 0: software processing only
  DWORD pixelShaderVersion = D3DPS_VERSION(1, 4);   // 0: no pixel shaders
  std::vector<D3DFORMAT> textureFormats;       // usable as textures and cube maps
  std::vector<D3DFORMAT> renderTargetFormats;  // usable as render-target textures
  std::vector<D3DFORMAT> depthFormats;         // depth-stencil surfaces and textures
};

// The profile the driver supports (probes OpenGL once).
CapsProfile DefaultCapsProfile();
// The profile in force for new queries and devices.
CapsProfile CurrentCapsProfile();
void SetCapsProfile(const CapsProfile& profile);
void ResetCapsProfile();

// Profiles of the device classes the engine's rendering methods tell apart,
// each the driver's own profile with only the telling capability changed:
// one texture per pass; three blend stages with two textures per pass; no
// V8U8 bump-map texture format; no D3DTOP_BUMPENVMAP operation.
CapsProfile SingleTextureCapsProfile();
CapsProfile ThreeStageCapsProfile();
CapsProfile NoBumpFormatCapsProfile();
CapsProfile NoBumpOperationCapsProfile();

// The adapter's full-screen modes, in enumeration order. The default is the
// standard sizes from 640 x 480 up in R5G6B5 and X8R8G8B8 plus what the
// display offers.
std::vector<D3DDISPLAYMODE> DisplayModes();
void SetDisplayModes(const std::vector<D3DDISPLAYMODE>& modes);
void SetDesktopMode(const D3DDISPLAYMODE& mode);
void ResetDisplayModes();

// Work counted by a device since its creation or the last ResetCounters.
struct Counters {
  uint64_t drawCalls = 0;
  uint64_t primitives = 0;
  uint64_t stateChanges = 0;     // render, stage, transform, light, material, texture calls
  uint64_t programBuilds = 0;    // OpenGL programs linked (fixed-function states and shader pairs)
  uint64_t textureUploads = 0;   // texture levels (or their dirty parts) sent to OpenGL
  uint64_t texelsUploaded = 0;   // texels those uploads sent
  uint64_t surfaceDownloads = 0; // surfaces read back from OpenGL for a lock
  uint64_t bufferUploads = 0;    // vertex and index data sent to OpenGL
  uint64_t presents = 0;
  uint64_t glStateCalls = 0;     // OpenGL state calls sent (a state already in force is not sent)
};
Counters GetCounters(IDirect3DDevice8* device);
void ResetCounters(IDirect3DDevice8* device);

// OpenGL state was changed on the device's context by code outside the layer
// (a benchmark's plain-OpenGL peer): the device sends all its state again.
void ForgetGLState(IDirect3DDevice8* device);

// The current render target's pixels as A8R8G8B8 words, rows top first.
bool ReadPixels(IDirect3DDevice8* device, std::vector<uint32_t>& argb, UINT& width, UINT& height);
// One pixel of the current render target (0 outside it).
D3DCOLOR ReadPixel(IDirect3DDevice8* device, UINT x, UINT y);
// The stencil value of one pixel of the current depth-stencil surface.
BYTE ReadStencil(IDirect3DDevice8* device, UINT x, UINT y);

// Failures on demand: the next vertex- or index-buffer creation on any device
// fails with D3DERR_OUTOFVIDEOMEMORY; the next Lock of a vertex or index
// buffer is refused. ClearInjectedFailures drops what was not yet used.
void FailNextBufferCreation();
void RefuseNextBufferLock();
void ClearInjectedFailures();

// How the last draw of a device ran: the software-vertex-processing render
// state in force, and whether its vertex or index buffers were created with
// D3DUSAGE_SOFTWAREPROCESSING.
struct DrawInfo {
  bool softwareProcessing = false;
  bool softwareBuffers = false;
};
DrawInfo LastDrawInfo(IDirect3DDevice8* device);

// Device loss: ForceDeviceLoss makes the device lost as if its full-screen
// window had been switched away; EndDeviceLoss lets it be reset again.
void ForceDeviceLoss(IDirect3DDevice8* device);
void EndDeviceLoss(IDirect3DDevice8* device);
// Tells a device that its window became inactive or active again.
void SetWindowActive(IDirect3DDevice8* device, bool active);

// The largest buffer D3DXCreateTextureFromFileA has made for a picture (its
// decoded pixels, a run-length picture's expanded bytes, a texture level)
// since the last reset: a header the file cannot back allocates nothing.
uint64_t LargestPictureBuffer();
void ResetLargestPictureBuffer();

// --- recorded OpenGL frames ---

// One frame of a device's OpenGL calls: every call it made from the end of one
// Present to the end of the next (the copy to the window included), with the
// data they sent (texels, vertices, uniforms, shader sources), and the objects
// they used as those were when the frame began. Kept in memory; texels and
// bytes the same in several frames are kept once.
struct GLFrame;
using GLFramePtr = std::shared_ptr<const GLFrame>;

// Records the device's next `count` frames, back to back, starting at the end
// of its next Present (from the frame hook: of the Present being made). The
// device sends all its state again at each recorded frame's start, so a frame
// stands alone. False for a null device, a count of 0, or while recording.
bool RecordGLFrames(IDirect3DDevice8* device, size_t count);
// True from RecordGLFrames until the last frame asked for is complete.
bool IsRecordingGL();
// Stops recording; the frame under way is dropped, complete ones are kept.
void StopRecordingGL();
// The complete frames not yet taken, oldest first; they are taken.
std::vector<GLFramePtr> TakeGLFrames();

// What a recorded frame holds.
struct GLFrameSize {
  size_t calls = 0;    // OpenGL calls recorded
  size_t draws = 0;    // of which draws
  size_t objects = 0;  // objects used that existed before the frame
};
GLFrameSize SizeOf(const GLFrame& frame);

// Plays recorded frames on the OpenGL context current when it is made (not a
// device's: a benchmark's peer context), which must be current for every call
// and when it goes. It makes the objects a frame used, as they were when the
// frame began, then sends the frame's calls as the device sent them; the
// copy to the window goes to that context's window.
class GLReplayer {
 public:
  GLReplayer();
  ~GLReplayer();
  GLReplayer(const GLReplayer&) = delete;
  GLReplayer& operator=(const GLReplayer&) = delete;

  // Frees what the previous frame made and makes the objects `frame` uses.
  // False for a null frame.
  bool Prepare(GLFramePtr frame);
  // Sends the prepared frame's calls (not waiting for the driver to finish).
  // Played again, a frame starts from what its previous play left.
  void Play();
  // The picture the last play presented (the source of its copy to the
  // window) as A8R8G8B8 words, rows top first, as ReadPixels gives a
  // device's. False before a play that presented.
  bool ReadPresented(std::vector<uint32_t>& argb, UINT& width, UINT& height);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace kxp::d3dtest
