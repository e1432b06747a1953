// The Direct3D 8 device: window and OpenGL context, presentation, loss and
// reset, resources, and the state the caller sets.
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>

#include "d3d8_internal.h"
#include "kernel/kernel_internal.h"
#include "program/program_internal.h"
#include "window/sdl_seam.h"

namespace kxp::d3d {

namespace {

// The device whose context is current on this thread, so MakeCurrent can skip the SDL call. It is
// per thread because OpenGL contexts are bound per thread.
thread_local Device* g_current = nullptr;

// Every device alive, so the program's end can release the ones a program
// kept (a game that never shuts its engine down) before the window goes.
std::set<Device*>& LiveDevices() {
  // Allocated once and deliberately not deleted: static destructors run in an order that is hard
  // to control, and a device destroyed late still has to erase itself from a live set.
  static std::set<Device*>* s = new std::set<Device*>;
  return *s;
}

void ReleaseLiveDevices() {
  // The set is emptied by a swap before the loop. Each destructor erases its device from
  // LiveDevices(), which would invalidate the iterator if the loop walked the live set itself;
  // after the swap that erase simply finds nothing.
  std::set<Device*> left;
  left.swap(LiveDevices());
  // Deletes outright, whatever the reference count, because the program that holds the references
  // is ending.
  for (Device* d : left) delete d;
}

// The constant exists for its initialiser, which registers the release function during static
// initialisation, before any device can be made.
const bool kTeardownRegistered = kxp::RegisterTeardown(kxp::TeardownPhase::Devices, &ReleaseLiveDevices);

D3DMATRIX Identity() {
  D3DMATRIX m{};
  m._11 = m._22 = m._33 = m._44 = 1.f;
  return m;
}

// Float-valued render states live in DWORD slots bit for bit, so 1.f is stored as 0x3F800000 and
// not as the integer 1. The memcpy avoids reading a float through a DWORD pointer, which C++ does
// not allow.
DWORD F2D(float f) {
  DWORD d;
  std::memcpy(&d, &f, 4);
  return d;
}

// Decides what SetRenderTarget accepts as a colour target. A texture level needs both the
// render-target usage and OpenGL storage, since BindTarget attaches its texture to a framebuffer.
bool IsTargetSurface(Surface* s) {
  if (!s) return false;
  switch (s->kind()) {
    case Surface::Kind::RenderTarget:
    case Surface::Kind::BackBuffer:
      return true;
    case Surface::Kind::TextureLevel:
      return (s->usage() & D3DUSAGE_RENDERTARGET) != 0 && s->HasGL();
    default:
      return false;
  }
}

// Taking one away flips the lowest set bit and those below it, so the AND is zero only for a
// single set bit: 64 & 63 is 0, 96 & 95 is 64. Zero is refused by the first test.
bool IsPow2(UINT v) { return v && !(v & (v - 1)); }

// The process keeps the heap it has grown, from the first device on. A draw
// through Mesa copies its vertices and state into freshly allocated heap
// memory (some tens of kilobytes a draw) and frees it again; with glibc's
// defaults the top of the heap is handed back to the kernel after such a
// free and faulted in again by the next draw, and a first touch of a page
// costs far more than the draw's own work. So the heap is trimmed only past
// a quarter of a gigabyte, grows in larger steps, and blocks up to a large
// texture's size come from it too (giving the trim threshold turns glibc's
// own adjustment of that size off).
void KeepHeap() {
  // The settings belong to the whole process, so a second device, or one made on another thread,
  // must not apply them again.
  static std::once_flag once;
  std::call_once(once, [] {
    // The values are in bytes: 256 << 20 is 256 MiB for the trim threshold, 16 MiB for the growth
    // step and 32 MiB as the size from which a block gets its own mapping.
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_TOP_PAD, 16 << 20);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
  });
}

// Whether a texture's levels can be made of fmt for this usage and pool:
// depth-stencil and render-target levels of their formats in the default pool,
// other levels of a texture format the layer stores.
bool TextureLevelsOk(DWORD usage, D3DFORMAT fmt, D3DPOOL pool) {
  // The depth-stencil flag is tested first, so a usage carrying both flags is judged as
  // depth-stencil alone.
  if (usage & D3DUSAGE_DEPTHSTENCIL) return ProfileHasDepthFormat(fmt) && pool == D3DPOOL_DEFAULT;
  if (usage & D3DUSAGE_RENDERTARGET) return ProfileHasRenderTargetFormat(fmt) && pool == D3DPOOL_DEFAULT;
  // The profile may list a format the layer has no storage description for; both must agree before
  // a level can be made.
  return ProfileHasTextureFormat(fmt) && GetFormatInfo(fmt);
}

}  // namespace

// An unchecked downcast: it holds only for interfaces that are really a Device. A null pointer
// stays null.
Device* AsDevice(IDirect3DDevice8* d) { return static_cast<Device*>(d); }

// Does only what cannot fail; everything that needs a window or a context waits for Init. The
// device joins the live set here, so one whose Init failed is listed too until it is deleted.
Device::Device(Direct3D8* d3d, UINT adapter, D3DDEVTYPE type, HWND focus, DWORD flags)
    : d3d_(d3d), adapter_(adapter), type_(type), focus_(focus), flags_(flags) {
  d3d_->AddRef();
  for (auto& w : world_) w = Identity();
  view_ = proj_ = Identity();
  for (auto& t : texMat_) t = Identity();
  LiveDevices().insert(this);
}

// Fills in the caller's zero or unknown fields in place, so the caller sees the size, format and
// count in use. On failure it returns at once and leaves what was already made for the destructor
// to free.
HRESULT Device::Init(D3DPRESENT_PARAMETERS* pp) {
  KeepHeap();
  HWND hwnd = pp->hDeviceWindow ? pp->hDeviceWindow : focus_;
  window_ = WindowOf(hwnd);
  hwnd_ = window_ ? hwnd : nullptr;
  // A windowed device takes missing sizes from its window, each side on its own: a request of 0 by
  // 300 in a 1024 by 768 window becomes 1024 by 300. The floor of 1 keeps a collapsed window from
  // giving an empty back buffer.
  if (pp->Windowed && window_ && (pp->BackBufferWidth == 0 || pp->BackBufferHeight == 0)) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    if (pp->BackBufferWidth == 0) pp->BackBufferWidth = (UINT)std::max(1, w);
    if (pp->BackBufferHeight == 0) pp->BackBufferHeight = (UINT)std::max(1, h);
  }
  // Reached with a zero only for a full-screen request or when there is no window to measure.
  if (pp->BackBufferWidth == 0) pp->BackBufferWidth = 640;
  if (pp->BackBufferHeight == 0) pp->BackBufferHeight = 480;
  if (pp->BackBufferFormat == D3DFMT_UNKNOWN) pp->BackBufferFormat = DesktopMode().Format;
  if (pp->BackBufferCount == 0) pp->BackBufferCount = 1;

  // SDL reads these attributes when a window or context is created, so they have to be set before
  // both attempts below.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  if (window_) gl_ = SDL_GL_CreateContext(window_);
  if (!gl_) {
    // No window of the Windows layer (or not one OpenGL can use): draw into
    // a hidden window of our own; the picture is still there to read back.
    window_ = SDL_CreateWindow("Direct3D", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                               (int)pp->BackBufferWidth, (int)pp->BackBufferHeight,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window_) {
      std::fprintf(stderr, "Direct3D: cannot create a window: %s\n", SDL_GetError());
      return D3DERR_NOTAVAILABLE;
    }
    // From here on the destructor must destroy the window, and ApplyWindowMode only resizes it
    // instead of switching display modes.
    ownWindow_ = true;
    gl_ = SDL_GL_CreateContext(window_);
    if (!gl_) {
      std::fprintf(stderr, "Direct3D: cannot create an OpenGL context: %s\n", SDL_GetError());
      return D3DERR_NOTAVAILABLE;
    }
  }
  // SDL_GL_CreateContext makes the new context current without going through MakeCurrent, so the
  // remembered device is cleared and the next call binds this one for certain.
  g_current = nullptr;
  MakeCurrent();
  glState_.Forget();  // a new context
  glGenVertexArrays(1, &vao_);
  glState_.BindVertexArray(vao_);
  glGenBuffers(1, &upVbo_);
  upVboSize_ = upVboUsed_ = 0;
  glGenBuffers(1, &upIbo_);
  glGenFramebuffers(1, &drawFbo_);
  // Flat shading in Direct3D takes its colour from a triangle's first vertex, while OpenGL takes
  // the last one by default.
  glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
  // Rows are passed to and from OpenGL without padding. With the default alignment of 4, a row of
  // 5 bytes would be read as if it took 8, and the picture would shear.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);

  HRESULT hr = SetupBackBuffer(*pp);
  if (FAILED(hr)) return hr;
  // Stored before the next two calls because SetDefaultStates reads pp_ for the viewport size and
  // the depth-test default. The back buffer is set up first so that refused parameters are not
  // recorded.
  pp_ = *pp;
  ApplyWindowMode(pp_);
  SetDefaultStates();
  // Registered last, so window events reach the device only once it is fully set up.
  kxp::AddSdlEventListener(&Device::WindowEvent, this);
  return D3D_OK;
}

// The order matters: references and OpenGL objects go while the context is still current, then the
// context, then the window it draws to, and last the reference on the Direct3D object taken in the
// constructor.
Device::~Device() {
  LiveDevices().erase(this);
  GLRecorderDeviceGone(this);
  kxp::RemoveSdlEventListener(&Device::WindowEvent, this);
  MakeCurrent();
  for (auto& t : textures_)
    if (t) t->ReleaseTex(), t = nullptr;
  for (auto& s : streams_)
    if (s) s->Release(), s = nullptr;
  if (indices_) indices_->Release(), indices_ = nullptr;
  if (renderTarget_) renderTarget_->Release(), renderTarget_ = nullptr;
  if (depthStencil_) depthStencil_->Release(), depthStencil_ = nullptr;
  if (backBuffer_) backBuffer_->Release(), backBuffer_ = nullptr;
  if (autoDepth_) autoDepth_->Release(), autoDepth_ = nullptr;
  // Resources the caller still holds stay valid objects without a device.
  std::vector<ResourceLink*> left(resources_.begin(), resources_.end());
  // Walks a copy, so the loop stays valid even if a resource takes itself out of resources_ while
  // being orphaned.
  for (ResourceLink* r : left) r->Orphan();
  resources_.clear();
  for (auto& p : programs_) glDeleteProgram(p.second->id);
  programs_.clear();
  FreeShaderObjects();
  if (vao_) glDeleteVertexArrays(1, &vao_);
  if (upVbo_) glDeleteBuffers(1, &upVbo_);
  if (upIbo_) glDeleteBuffers(1, &upIbo_);
  if (drawFbo_) glDeleteFramebuffers(1, &drawFbo_);
  if (scratchFbo_) glDeleteFramebuffers(1, &scratchFbo_);
  if (gl_) {
    // The context is detached from the thread first, so that it is not deleted while current.
    SDL_GL_MakeCurrent(window_, nullptr);
    SDL_GL_DeleteContext(gl_);
  }
  // A stale pointer here could match a later device allocated at the same address, and MakeCurrent
  // would then skip binding that device's context.
  g_current = nullptr;
  // A full-screen device gives the display back when it goes.
  if (!ownWindow_ && window_ && !pp_.Windowed) SDL_SetWindowFullscreen(window_, 0);
  // Balances BeginFullScreen from ApplyWindowMode; tookScreen_ records whether that call was made.
  if (tookScreen_) kxp::EndFullScreen(hwnd_);
  if (ownWindow_ && window_) SDL_DestroyWindow(window_);
  d3d_->Release();
}

// To be called before any OpenGL work, since several devices can share a thread. The shortcut
// relies on context switches going through here; code that binds a context by itself must clear
// g_current, as Init and the destructor do.
void Device::MakeCurrent() {
  if (g_current == this) return;
  SDL_GL_MakeCurrent(window_, gl_);
  g_current = this;
}

// Made on first use, so the device's context must be current when this is called. The destructor
// deletes it if it was ever made.
GLuint Device::scratchFbo() {
  if (!scratchFbo_) glGenFramebuffers(1, &scratchFbo_);
  return scratchFbo_;
}

// A static callback: context is the device pointer given at registration. SDL reports events for
// all windows, so those with another window ID are dropped first.
void Device::WindowEvent(void* context, const SDL_Event& e) {
  auto* d = static_cast<Device*>(context);
  if (e.type != SDL_WINDOWEVENT || !d->window_ || e.window.windowID != SDL_GetWindowID(d->window_)) return;
  switch (e.window.event) {
    // Losing focus, being minimised and being hidden count alike: in each case a full-screen
    // program no longer owns the display.
    case SDL_WINDOWEVENT_FOCUS_LOST:
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
      d->SetActive(false);
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN:
      d->SetActive(true);
      break;
    default:
      break;
  }
}

void Device::SetActive(bool a) {
  active_ = a;
  // Only a full-screen device is lost this way. Becoming active again does not clear lost_; that
  // takes a successful Reset, so the program learns of the loss even if it was brief.
  if (!a && !pp_.Windowed) lost_ = true;
}

// Shared by Init and Reset. It checks both formats before touching anything, so a refusal leaves
// the existing surfaces as they were. The context must be current.
HRESULT Device::SetupBackBuffer(const D3DPRESENT_PARAMETERS& pp) {
  const FormatInfo* info = GetFormatInfo(pp.BackBufferFormat);
  // The back buffer must be a plain colour format: palette indices and compressed blocks cannot be
  // rendered into.
  if (!info || info->storage != Storage::Color || info->palette || info->blockBytes) return D3DERR_INVALIDCALL;
  if (pp.EnableAutoDepthStencil && !IsDepthFormat(pp.AutoDepthStencilFormat)) return D3DERR_INVALIDCALL;
  if (!backBuffer_) {
    backBuffer_ = new Surface(this, Surface::Kind::BackBuffer, pp.BackBufferFormat, pp.BackBufferWidth,
                              pp.BackBufferHeight, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT);
  } else {
    // The same Surface object is kept over a reset and only resized, so back buffer pointers the
    // caller still holds go on pointing at the device's back buffer.
    backBuffer_->Resize(pp.BackBufferFormat, pp.BackBufferWidth, pp.BackBufferHeight);
  }
  backBuffer_->lockable = (pp.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0;
  if (autoDepth_) {
    // When the automatic depth buffer is also the current one, it carries two references of the
    // device, one for each member. This drops the first and the lines below drop the second.
    if (depthStencil_ == autoDepth_) {
      depthStencil_->Release();
      depthStencil_ = nullptr;
    }
    // The old surface stops counting as the device's own before it is let go, because the caller
    // may still hold a reference that keeps it alive.
    autoDepth_->implicit_ = false;
    autoDepth_->Release();
    autoDepth_ = nullptr;
  }
  if (pp.EnableAutoDepthStencil) {
    autoDepth_ = new Surface(this, Surface::Kind::DepthStencil, pp.AutoDepthStencilFormat, pp.BackBufferWidth,
                             pp.BackBufferHeight, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT);
    autoDepth_->implicit_ = true;
  }
  // Releasing before the AddRef is harmless even when both are the same surface, since backBuffer_
  // keeps a reference of its own.
  if (renderTarget_) renderTarget_->Release();
  renderTarget_ = backBuffer_;
  renderTarget_->AddRef();
  if (depthStencil_) depthStencil_->Release();
  depthStencil_ = autoDepth_;
  if (depthStencil_) depthStencil_->AddRef();
  // The surfaces are new or resized, so BindTarget has to attach them again and not just bind the
  // framebuffer.
  targetDirty_ = true;
  // The new back buffer starts black, as a freshly made one would.
  BindTarget();
  // glClear obeys the scissor and the write masks, so whatever the last draw left must be opened
  // up or parts of the buffers would keep their old contents.
  glState_.Enable(GLState::kScissor, false);
  glState_.ColorMask(true, true, true, true);
  glState_.DepthMask(true);
  glState_.StencilMask(0xFF);
  const float black[4] = {0, 0, 0, 0};
  glState_.ClearColor(black);
  glState_.ClearDepth(1.0);
  glState_.ClearStencil(0);
  // Depth and stencil are cleared only if a depth buffer is attached.
  glClear(GL_COLOR_BUFFER_BIT | (depthStencil_ ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT : 0));
  // The clear changed the scissor and masks behind the render states' back, so the next draw must
  // send those states again.
  rasterDirty_ = true;
  return D3D_OK;
}

// Handles three cases: the device's own hidden window is just resized, a full-screen device
// switches the display mode, and a windowed one leaves full screen if it was there. Needs the
// device's context current for the swap interval at the end.
void Device::ApplyWindowMode(const D3DPRESENT_PARAMETERS& pp) {
  if (ownWindow_) {
    SDL_SetWindowSize(window_, (int)pp.BackBufferWidth, (int)pp.BackBufferHeight);
  } else if (!pp.Windowed) {
    // A full-screen device shows its window full screen itself.
    SDL_DisplayMode want{SDL_PIXELFORMAT_UNKNOWN, (int)pp.BackBufferWidth, (int)pp.BackBufferHeight,
                         (int)pp.FullScreen_RefreshRateInHz, nullptr};
    SDL_DisplayMode closest;
    // If SDL finds no mode close enough it returns null, and the window keeps the display mode it
    // had.
    if (SDL_GetClosestDisplayMode(SDL_GetWindowDisplayIndex(window_), &want, &closest))
      SDL_SetWindowDisplayMode(window_, &closest);
    SDL_SetWindowSize(window_, (int)pp.BackBufferWidth, (int)pp.BackBufferHeight);
    SDL_ShowWindow(window_);
    SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN);
    SDL_RaiseWindow(window_);
    // The program sees the mode as its screen, as it would on Windows.
    const FormatInfo* info = GetFormatInfo(pp.BackBufferFormat);
    tookScreen_ = true;
    // The caller is told the bit depth of the back buffer format, or 32 if the format is unknown.
    kxp::BeginFullScreen(hwnd_, (int)pp.BackBufferWidth, (int)pp.BackBufferHeight, info ? info->bits : 32);
  } else {
    // The window may be full screen from before a reset, so its flags are asked rather than
    // assumed.
    if (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) SDL_SetWindowFullscreen(window_, 0);
    if (tookScreen_) kxp::EndFullScreen(hwnd_);
    tookScreen_ = false;
  }
  // Waiting for the display applies only to full-screen devices, unless they ask for immediate
  // presentation; a windowed device swaps without waiting.
  bool vsync = !pp.Windowed && pp.FullScreen_PresentationInterval != D3DPRESENT_INTERVAL_IMMEDIATE;
  const char* test = SDL_getenv("KXP_TEST");
  // A value such as 1 switches the wait off so tests run at full speed; an unset or empty
  // variable, or one beginning with 0, leaves it alone.
  if (test && *test && *test != '0') vsync = false;
  SDL_GL_SetSwapInterval(vsync ? 1 : 0);
}

// Used by Init and Reset after pp_ is stored. It also unbinds textures, streams and indices,
// releasing the device's references, so no binding outlives the states it was set with.
void Device::SetDefaultStates() {
  // States not set below keep zero, which stands for off or the value 0.
  rs_.fill(0);
  // Depth testing starts on only when the device made its own depth buffer.
  rs_[D3DRS_ZENABLE] = pp_.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
  rs_[D3DRS_FILLMODE] = D3DFILL_SOLID;
  rs_[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
  rs_[D3DRS_ZWRITEENABLE] = TRUE;
  rs_[D3DRS_LASTPIXEL] = TRUE;
  rs_[D3DRS_SRCBLEND] = D3DBLEND_ONE;
  rs_[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
  rs_[D3DRS_CULLMODE] = D3DCULL_CCW;
  rs_[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
  rs_[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
  rs_[D3DRS_FOGEND] = F2D(1.f);
  rs_[D3DRS_FOGDENSITY] = F2D(1.f);
  rs_[D3DRS_STENCILFAIL] = D3DSTENCILOP_KEEP;
  rs_[D3DRS_STENCILZFAIL] = D3DSTENCILOP_KEEP;
  rs_[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
  rs_[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
  rs_[D3DRS_STENCILMASK] = 0xFFFFFFFF;
  rs_[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFF;
  rs_[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFF;
  rs_[D3DRS_CLIPPING] = TRUE;
  rs_[D3DRS_LIGHTING] = TRUE;
  rs_[D3DRS_COLORVERTEX] = TRUE;
  rs_[D3DRS_LOCALVIEWER] = TRUE;
  rs_[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
  rs_[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
  rs_[D3DRS_AMBIENTMATERIALSOURCE] = D3DMCS_MATERIAL;
  rs_[D3DRS_EMISSIVEMATERIALSOURCE] = D3DMCS_MATERIAL;
  rs_[D3DRS_SOFTWAREVERTEXPROCESSING] = (flags_ & D3DCREATE_SOFTWARE_VERTEXPROCESSING) ? TRUE : FALSE;
  rs_[D3DRS_POINTSIZE] = F2D(1.f);
  rs_[D3DRS_POINTSIZE_MIN] = F2D(0.f);
  rs_[D3DRS_POINTSCALE_A] = F2D(1.f);
  rs_[D3DRS_MULTISAMPLEANTIALIAS] = TRUE;
  rs_[D3DRS_MULTISAMPLEMASK] = 0xFFFFFFFF;
  rs_[D3DRS_PATCHSEGMENTS] = F2D(1.f);
  rs_[D3DRS_POINTSIZE_MAX] = F2D(64.f);
  rs_[D3DRS_COLORWRITEENABLE] = 0xF;
  rs_[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
  // Only stage 0 starts active. The colour operation of stage 1 is D3DTOP_DISABLE, which ends the
  // chain, so one bound texture is modulated with the vertex colour and nothing more.
  for (DWORD s = 0; s < 8; ++s) {
    auto& t = tss_[s];
    t.fill(0);
    t[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    t[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    t[D3DTSS_COLORARG2] = D3DTA_CURRENT;
    t[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    t[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    t[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    // Each stage reads the texture coordinate set of its own number.
    t[D3DTSS_TEXCOORDINDEX] = s;
    t[D3DTSS_ADDRESSU] = t[D3DTSS_ADDRESSV] = t[D3DTSS_ADDRESSW] = D3DTADDRESS_WRAP;
    t[D3DTSS_MAGFILTER] = t[D3DTSS_MINFILTER] = D3DTEXF_POINT;
    t[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
    t[D3DTSS_MAXANISOTROPY] = 1;
    t[D3DTSS_TEXTURETRANSFORMFLAGS] = D3DTTFF_DISABLE;
    t[D3DTSS_COLORARG0] = t[D3DTSS_ALPHAARG0] = t[D3DTSS_RESULTARG] = D3DTA_CURRENT;
  }
  for (auto& w : world_) w = Identity();
  view_ = proj_ = Identity();
  for (auto& t : texMat_) t = Identity();
  viewport_ = {0, 0, pp_.BackBufferWidth, pp_.BackBufferHeight, 0.f, 1.f};
  material_ = {};
  lights_.clear();
  std::memset(clipPlanes_, 0, sizeof(clipPlanes_));
  for (auto& t : textures_)
    if (t) t->ReleaseTex(), t = nullptr;
  for (auto& s : streams_)
    if (s) s->Release(), s = nullptr;
  if (indices_) indices_->Release(), indices_ = nullptr;
  fvf_ = 0;
  pixelShader_ = 0;
  // Both flags are raised because the states were written straight into the arrays, bypassing the
  // sorting done by SetRenderState and SetTextureStageState.
  rasterDirty_ = keyDirty_ = true;
  ++transformVersion_;
  ++lightingVersion_;
  ++miscVersion_;
  ++opScaleVersion_;
}

// --- device life ---

HRESULT Device::TestCooperativeLevel() {
  // Sorts a loss into two answers. A full-screen program that is switched away gets
  // D3DERR_DEVICELOST; once active again it gets D3DERR_DEVICENOTRESET, meaning Reset may now be
  // tried; after a successful Reset it gets D3D_OK.
  if (!pp_.Windowed && !active_) lost_ = true;
  if (!lost_) return D3D_OK;
  if (forcedLoss_ || (!pp_.Windowed && !active_)) return D3DERR_DEVICELOST;
  return D3DERR_DEVICENOTRESET;
}

// A fixed 256 MiB, which does not shrink as textures are made.
UINT Device::GetAvailableTextureMem() { return 256u << 20; }

HRESULT Device::GetDirect3D(IDirect3D8** pp) {
  if (!pp) return D3DERR_INVALIDCALL;
  // The caller receives a reference of its own and must release it; the other getters that hand
  // out interfaces work the same way.
  d3d_->AddRef();
  *pp = d3d_;
  return D3D_OK;
}

HRESULT Device::GetDeviceCaps(D3DCAPS8* pCaps) {
  if (!pCaps) return D3DERR_INVALIDCALL;
  FillCaps(type_, pCaps);
  return D3D_OK;
}

HRESULT Device::GetDisplayMode(D3DDISPLAYMODE* m) {
  if (!m) return D3DERR_INVALIDCALL;
  if (pp_.Windowed) {
    *m = DesktopMode();
  } else {
    m->Width = pp_.BackBufferWidth;
    m->Height = pp_.BackBufferHeight;
    // A refresh rate of 0 means the program left the choice open, so 60 is reported in place of a
    // meaningless zero.
    m->RefreshRate = pp_.FullScreen_RefreshRateInHz ? pp_.FullScreen_RefreshRateInHz : 60;
    // A display mode has no alpha channel, so a back buffer with alpha is reported as the matching
    // format without it.
    m->Format = pp_.BackBufferFormat == D3DFMT_A8R8G8B8 ? D3DFMT_X8R8G8B8 : pp_.BackBufferFormat;
  }
  return D3D_OK;
}

HRESULT Device::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* p) {
  if (!p) return D3DERR_INVALIDCALL;
  p->AdapterOrdinal = adapter_;
  p->DeviceType = type_;
  p->hFocusWindow = focus_;
  p->BehaviorFlags = flags_;
  return D3D_OK;
}

// Lets go of the device's bindings, refuses if the caller still holds default-pool resources, then
// rebuilds the buffers and returns all states to their defaults. The caller's structure is written
// only on success.
HRESULT Device::Reset(D3DPRESENT_PARAMETERS* pp) {
  if (!pp) return D3DERR_INVALIDCALL;
  // Tests the requested mode, not the current one, so an inactive full-screen device can still be
  // reset to a window.
  if (forcedLoss_ || (!pp->Windowed && !active_)) return D3DERR_DEVICELOST;
  MakeCurrent();
  // A reset drops the device's own hold on textures, buffers and targets
  // (their states return to the defaults anyway), so that only the caller's
  // references keep a default-pool resource alive.
  for (auto& t : textures_)
    if (t) t->ReleaseTex(), t = nullptr;
  for (auto& st : streams_)
    if (st) st->Release(), st = nullptr;
  if (indices_) indices_->Release(), indices_ = nullptr;
  // The back buffer becomes the target again, which frees a render target the caller may already
  // have released. renderTarget_ itself is not left null.
  if (renderTarget_ != backBuffer_) {
    renderTarget_->Release();
    renderTarget_ = backBuffer_;
    renderTarget_->AddRef();
  }
  if (depthStencil_ != autoDepth_) {
    if (depthStencil_) depthStencil_->Release();
    depthStencil_ = autoDepth_;
    if (depthStencil_) depthStencil_->AddRef();
  }
  targetDirty_ = true;
  // Default-pool resources must be released before a reset, as Direct3D asks.
  for (ResourceLink* r : resources_) {
    // The device's own surfaces are passed over, since SetupBackBuffer resizes or replaces them.
    // One leftover resource fails the reset, and the device then stays lost until a later Reset
    // succeeds.
    if (r->PoolOf() == D3DPOOL_DEFAULT && !r->IsImplicit()) {
      lost_ = true;
      return D3DERR_INVALIDCALL;
    }
  }
  if (pp->Windowed && !Profile().canRenderWindowed) return D3DERR_INVALIDCALL;
  // Missing values are filled in on a copy, so a failed reset leaves the caller's request
  // untouched.
  D3DPRESENT_PARAMETERS np = *pp;
  if (np.Windowed && (np.BackBufferWidth == 0 || np.BackBufferHeight == 0) && window_ && !ownWindow_) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    if (np.BackBufferWidth == 0) np.BackBufferWidth = (UINT)std::max(1, w);
    if (np.BackBufferHeight == 0) np.BackBufferHeight = (UINT)std::max(1, h);
  }
  // A size still missing falls back to the previous back buffer's, not to the 640 by 480 that Init
  // uses.
  if (np.BackBufferWidth == 0) np.BackBufferWidth = pp_.BackBufferWidth;
  if (np.BackBufferHeight == 0) np.BackBufferHeight = pp_.BackBufferHeight;
  if (np.BackBufferFormat == D3DFMT_UNKNOWN) np.BackBufferFormat = DesktopMode().Format;
  if (np.BackBufferCount == 0) np.BackBufferCount = 1;
  MakeCurrent();
  // Everything is sent again after a reset: its targets are new objects.
  glState_.Forget();
  // The remembered vertex attribute layout is emptied together with the tracked OpenGL state, so
  // neither is taken as already sent.
  attributes_ = AttributeSetup{};
  HRESULT hr = SetupBackBuffer(np);
  if (FAILED(hr)) {
    lost_ = true;
    return hr;
  }
  *pp = np;
  pp_ = np;
  ApplyWindowMode(pp_);
  SetDefaultStates();
  lost_ = false;
  // A scene left open when the device was lost is dropped; otherwise the next BeginScene would be
  // refused.
  inScene_ = false;
  return D3D_OK;
}

// Copies the back buffer to the window, scaling if needed, and swaps. The window override and the
// dirty region are ignored.
HRESULT Device::Present(const RECT* src, const RECT* dst, HWND, const RGNDATA*) {
  // The loss is checked here as well, so a program that does not poll TestCooperativeLevel still
  // learns of it from the result.
  if (!pp_.Windowed && !active_) lost_ = true;
  if (lost_) return D3DERR_DEVICELOST;
  kxp::frames::Presenting(this);
  MakeCurrent();
  int ww = 0, wh = 0;
  // The drawable's size in pixels may differ from the back buffer's, for instance after the user
  // resizes the window; without a destination rectangle the picture is stretched to fill it.
  SDL_GL_GetDrawableSize(window_, &ww, &wh);
  RECT s = src ? *src : RECT{0, 0, (LONG)backBuffer_->width(), (LONG)backBuffer_->height()};
  RECT d = dst ? *dst : RECT{0, 0, ww, wh};
  backBuffer_->SyncGL();
  glState_.BindFramebuffer(GL_READ_FRAMEBUFFER, backBuffer_->Framebuffer());
  glState_.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // The scissor would cut both the clear and the blit, and the colour mask would limit the clear.
  glState_.Enable(GLState::kScissor, false);
  glState_.ColorMask(true, true, true, true);
  const float opaqueBlack[4] = {0, 0, 0, 1};
  glState_.ClearColor(opaqueBlack);
  // Clears the whole window first, so the area around a smaller destination rectangle shows black
  // and not an earlier frame.
  glClear(GL_COLOR_BUFFER_BIT);
  // At equal size, pixels are copied one to one; only a scaled copy is smoothed. The blit swaps
  // the vertical ends: in a window 480 high, a top of 0 becomes 480 and a bottom of 480 becomes 0.
  bool same = (s.right - s.left) == (d.right - d.left) && (s.bottom - s.top) == (d.bottom - d.top);
  // Our rows run top first; the window's run bottom first.
  glBlitFramebuffer(s.left, s.top, s.right, s.bottom, d.left, wh - d.top, d.right, wh - d.bottom,
                    GL_COLOR_BUFFER_BIT, same ? GL_NEAREST : GL_LINEAR);
  SDL_GL_SwapWindow(window_);
  targetDirty_ = true;
  // The scissor and colour mask were changed above, so the next draw has to restore the program's
  // own.
  rasterDirty_ = true;
  counters.presents++;
  GLFramePresented(this);
  return D3D_OK;
}

HRESULT Device::GetBackBuffer(UINT n, D3DBACKBUFFER_TYPE, IDirect3DSurface8** pp) {
  if (!pp) return D3DERR_INVALIDCALL;
  *pp = nullptr;
  // One surface stands behind every valid index: with a count of 2, indices 0 and 1 both return
  // it, and index 2 is refused.
  if (n >= std::max(1u, pp_.BackBufferCount)) return D3DERR_INVALIDCALL;
  backBuffer_->AddRef();
  *pp = backBuffer_;
  return D3D_OK;
}

HRESULT Device::GetRasterStatus(D3DRASTER_STATUS* p) {
  if (!p) return D3DERR_INVALIDCALL;
  p->InVBlank = FALSE;
  p->ScanLine = 0;
  return D3DERR_INVALIDCALL;
}

void Device::SetGammaRamp(DWORD, const D3DGAMMARAMP* r) {
  if (r) gamma_ = *r;
}
void Device::GetGammaRamp(D3DGAMMARAMP* r) {
  if (r) *r = gamma_;
}

// --- resources ---

HRESULT Device::CreateTexture(UINT w, UINT h, UINT levels, DWORD usage, D3DFORMAT fmt, D3DPOOL pool,
                              IDirect3DTexture8** pp) {
  if (!pp) return D3DERR_INVALIDCALL;
  *pp = nullptr;
  const auto& prof = Profile();
  if (w == 0 || h == 0 || w > prof.maxTextureWidth || h > prof.maxTextureHeight) return D3DERR_INVALIDCALL;
  // The size rules come from the profile, so a program sees the limits of the card being presented
  // and not those of the real one.
  if (prof.pow2Only && (!IsPow2(w) || !IsPow2(h))) return D3DERR_INVALIDCALL;
  if (prof.squareOnly && w != h) return D3DERR_INVALIDCALL;
  if (!TextureLevelsOk(usage, fmt, pool)) return D3DERR_INVALIDCALL;
  // Binds this device's context first, so that OpenGL objects made for the texture belong to it.
  MakeCurrent();
  *pp = new Texture(this, w, h, levels, usage, fmt, pool);
  return D3D_OK;
}

HRESULT Device::CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT fmt, D3DPOOL pool,
                                  IDirect3DCubeTexture8** pp) {
  if (!pp) return D3DERR_INVALIDCALL;
  *pp = nullptr;
  const auto& prof = Profile();
  if (!prof.cubeMaps || edge == 0 || edge > prof.maxTextureWidth) return D3DERR_INVALIDCALL;
  if (prof.pow2Only && !IsPow2(edge)) return D3DERR_INVALIDCALL;
  // Cube textures take render-target formats but no depth-stencil ones; that usage is refused
  // before the common format check.
  if ((usage & D3DUSAGE_DEPTHSTENCIL) || !TextureLevelsOk(usage, fmt, pool)) return D3DERR_INVALIDCALL;
  MakeCurrent();
  *pp = new CubeTexture(this, edge, levels, usage, fmt, pool);
  return D3D_OK;
}

HRESULT Device::CreateVertexBuffer(UINT len, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer8** pp) {
  if (!pp) return D3DERR_INVALIDCALL;
  *pp = nullptr;
  if (len == 0) return D3DERR_INVALIDCALL;
  // A requested failure happens once: the exchange reads the flag and clears it in one step.
  // CreateIndexBuffer uses the same flag, so the next buffer of either kind fails and the one
  // after it succeeds.
  if (std::exchange(Injected().bufferCreation, false)) return D3DERR_OUTOFVIDEOMEMORY;
  *pp = new VertexBuffer(this, len, usage, fvf, pool);
  return D3D_OK;
}

HRESULT Device::CreateIndexBuffer(UINT len, DWORD usage, D3DFORMAT fmt, D3DPOOL pool, IDirect3DIndexBuffer8** pp) {
  if (!pp) return D3DERR_INVALIDCALL;
  *pp = nullptr;
  // Indices are 16 or 32 bits wide; any other format is refused.
  if (len == 0 || (fmt != D3DFMT_INDEX16 && fmt != D3DFMT_INDEX32)) return D3DERR_INVALIDCALL;
  if (std::exchange(Injected().bufferCreation, false)) return D3DERR_OUTOFVIDEOMEMORY;
  *pp = new IndexBuffer(this, len, usage, fmt, pool);
  return D3D_OK;
}

HRESULT Device::CreateRenderTarget(UINT w, UINT h, D3DFORMAT fmt, D3DMULTISAMPLE_TYPE, BOOL lockable,
                                   IDirect3DSurface8** pp) {
  if (!pp) return D3DERR_INVALIDCALL;
  *pp = nullptr;
  if (w == 0 || h == 0 || !ProfileHasRenderTargetFormat(fmt)) return D3DERR_INVALIDCALL;
  MakeCurrent();
  auto* s = new Surface(this, Surface::Kind::RenderTarget, fmt, w, h, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT);
  // The surface starts without the caller's choice, so it is set before the pointer is handed out.
  // Any non-zero BOOL counts as true.
  s->lockable = lockable != FALSE;
  *pp = s;
  return D3D_OK;
}

HRESULT Device::CreateDepthStencilSurface(UINT w, UINT h, D3DFORMAT fmt, D3DMULTISAMPLE_TYPE,
                                          IDirect3DSurface8** pp) {
  if (!pp) return D3DERR_INVALIDCALL;
  *pp = nullptr;
  if (w == 0 || h == 0 || !ProfileHasDepthFormat(fmt)) return D3DERR_INVALIDCALL;
  MakeCurrent();
  *pp = new Surface(this, Surface::Kind::DepthStencil, fmt, w, h, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT);
  return D3D_OK;
}

HRESULT Device::CreateImageSurface(UINT w, UINT h, D3DFORMAT fmt, IDirect3DSurface8** pp) {
  if (!pp) return D3DERR_INVALIDCALL;
  *pp = nullptr;
  const FormatInfo* info = GetFormatInfo(fmt);
  // Image surfaces live in system memory for copying and locking, so any known format will do
  // except depth, which CopyRects refuses as well.
  if (w == 0 || h == 0 || !info || info->storage == Storage::Depth) return D3DERR_INVALIDCALL;
  *pp = new Surface(this, Surface::Kind::Image, fmt, w, h, 0, D3DPOOL_SYSTEMMEM);
  return D3D_OK;
}

// Copies bytes directly when both surfaces have the same uncompressed format and are held in
// memory; otherwise it goes through RGBA, which also converts between formats.
HRESULT Device::CopyRects(IDirect3DSurface8* srcI, const RECT* rects, UINT n, IDirect3DSurface8* dstI,
                          const POINT* points) {
  Surface* src = AsSurface(srcI);
  Surface* dst = AsSurface(dstI);
  if (!src || !dst || src == dst) return D3DERR_INVALIDCALL;
  if (IsDepthFormat(src->format()) || IsDepthFormat(dst->format())) return D3DERR_INVALIDCALL;
  MakeCurrent();
  RECT whole{0, 0, (LONG)src->width(), (LONG)src->height()};
  // Without rectangles the whole source is copied and n is ignored. Without points each rectangle
  // lands at the position it had in the source.
  UINT count = rects ? n : 1;
  std::vector<uint8_t> rgba;
  bool haveRgba = false;
  for (UINT i = 0; i < count; ++i) {
    RECT r = rects ? rects[i] : whole;
    POINT p = points ? points[i] : POINT{r.left, r.top};
    // Each rectangle is checked when its turn comes, so an error in the third returns after the
    // first two have been copied. Empty rectangles count as errors, and nothing is clipped to fit.
    if (r.left < 0 || r.top < 0 || r.right > (LONG)src->width() || r.bottom > (LONG)src->height() ||
        r.left >= r.right || r.top >= r.bottom)
      return D3DERR_INVALIDCALL;
    LONG w = r.right - r.left, h = r.bottom - r.top;
    if (p.x < 0 || p.y < 0 || p.x + w > (LONG)dst->width() || p.y + h > (LONG)dst->height())
      return D3DERR_INVALIDCALL;
    const FormatInfo* fi = GetFormatInfo(src->format());
    // A texture level counts as memory even when it has OpenGL storage, because its bytes are read
    // and written directly and uploaded afterwards.
    bool memSrc = !src->HasGL() || src->kind() == Surface::Kind::TextureLevel;
    bool memDst = !dst->HasGL() || dst->kind() == Surface::Kind::TextureLevel;
    if (src->format() == dst->format() && memSrc && memDst && fi && !fi->blockBytes) {
      // Same layout in memory: copy the bytes.
      UINT bpp = (UINT)fi->bits / 8;
      // Source and destination may differ in width, so each has its own pitch. A pixel's offset is
      // its row times the pitch plus its column times the bytes per pixel: column 10 of a 16-bit
      // surface starts 20 bytes into the row.
      UINT sp = FormatPitch(src->format(), src->width()), dp = FormatPitch(dst->format(), dst->width());
      auto& sm = src->Memory();
      auto& dm = dst->Memory();
      for (LONG y = 0; y < h; ++y)
        std::memcpy(dm.data() + (size_t)(p.y + y) * dp + (size_t)p.x * bpp,
                    sm.data() + (size_t)(r.top + y) * sp + (size_t)r.left * bpp, (size_t)w * bpp);
      // The OpenGL copy must follow the changed memory, or draws would still show the old pixels.
      if (dst->HasGL()) dst->Upload();
      continue;
    }
    // The source is read back once and reused for later rectangles. It cannot go stale during the
    // call, because a copy from a surface to itself was refused above.
    if (!haveRgba) {
      src->ReadRGBA(rgba);
      haveRgba = true;
    }
    // Gathers the rectangle into tightly packed rows, 4 bytes a pixel; the rows of the full
    // read-back are as wide as the source.
    std::vector<uint8_t> part((size_t)w * h * 4);
    for (LONG y = 0; y < h; ++y)
      std::memcpy(part.data() + (size_t)y * w * 4, rgba.data() + ((size_t)(r.top + y) * src->width() + r.left) * 4,
                  (size_t)w * 4);
    dst->WriteRGBA(RECT{p.x, p.y, p.x + w, p.y + h}, part.data());
  }
  return D3D_OK;
}

HRESULT Device::UpdateTexture(IDirect3DBaseTexture8* srcI, IDirect3DBaseTexture8* dstI) {
  BaseTexture* s = AsBaseTexture(srcI);
  BaseTexture* d = AsBaseTexture(dstI);
  if (!s || !d || s->type() != d->type() || s->format() != d->format()) return D3DERR_INVALIDCALL;
  // Levels are paired from the largest down, and surplus ones in the longer chain are left alone:
  // with 5 and 3 levels, 0 to 2 are copied.
  UINT levels = std::min(s->levels(), d->levels());
  for (UINT f = 0; f < s->faces(); ++f)
    for (UINT l = 0; l < levels; ++l) {
      Surface* a = s->Level(f, l);
      Surface* b = d->Level(f, l);
      // Paired levels must match in size, since the whole memory block is copied over as it is.
      if (a->width() != b->width() || a->height() != b->height()) return D3DERR_INVALIDCALL;
      b->Memory() = a->Memory();
      b->Upload();
    }
  return D3D_OK;
}

// Reads the device's back buffer, not the screen, so other windows do not appear in the result.
HRESULT Device::GetFrontBuffer(IDirect3DSurface8* destI) {
  Surface* d = AsSurface(destI);
  if (!d || d->format() != D3DFMT_A8R8G8B8) return D3DERR_INVALIDCALL;
  MakeCurrent();
  std::vector<uint8_t> rgba;
  backBuffer_->ReadRGBA(rgba);
  // The copy is cropped to the smaller of the two surfaces from the top left corner, and the rest
  // of a larger destination stays unchanged.
  UINT w = std::min(d->width(), backBuffer_->width()), h = std::min(d->height(), backBuffer_->height());
  std::vector<uint8_t> part((size_t)w * h * 4);
  for (UINT y = 0; y < h; ++y)
    std::memcpy(part.data() + (size_t)y * w * 4, rgba.data() + (size_t)y * backBuffer_->width() * 4, (size_t)w * 4);
  d->WriteRGBA(RECT{0, 0, (LONG)w, (LONG)h}, part.data());
  return D3D_OK;
}

HRESULT Device::SetRenderTarget(IDirect3DSurface8* rtI, IDirect3DSurface8* dsI) {
  Surface* rt = AsSurface(rtI);
  Surface* ds = AsSurface(dsI);
  // Both arguments are checked before either is applied, so a refused call changes nothing. A null
  // target is allowed and keeps the current one.
  if (rt && !IsTargetSurface(rt)) return D3DERR_INVALIDCALL;
  if (ds && !IsDepthFormat(ds->format())) return D3DERR_INVALIDCALL;
  if (rt) {
    // The new reference is taken before the old one is dropped; when both are the same surface,
    // the reverse order could destroy it in between.
    rt->AddRef();
    renderTarget_->Release();
    renderTarget_ = rt;
  }
  // A null depth-stencil argument keeps the current one, so a target
  // switched to keeps depth testing.
  if (ds) {
    ds->AddRef();
    if (depthStencil_) depthStencil_->Release();
    depthStencil_ = ds;
  }
  targetDirty_ = true;
  // Like Direct3D, a new target gets a viewport covering all of it.
  if (rt) {
    viewport_ = {0, 0, rt->width(), rt->height(), 0.f, 1.f};
    rasterDirty_ = true;
    ++viewportVersion_;
  }
  counters.stateChanges++;
  return D3D_OK;
}

HRESULT Device::GetRenderTarget(IDirect3DSurface8** pp) {
  if (!pp) return D3DERR_INVALIDCALL;
  renderTarget_->AddRef();
  *pp = renderTarget_;
  return D3D_OK;
}

HRESULT Device::GetDepthStencilSurface(IDirect3DSurface8** pp) {
  if (!pp) return D3DERR_INVALIDCALL;
  *pp = depthStencil_;
  // The caller's pointer has already been set to null here, so it is defined even when the result
  // is D3DERR_NOTFOUND.
  if (!depthStencil_) return D3DERR_NOTFOUND;
  depthStencil_->AddRef();
  return D3D_OK;
}

// OpenGL may give a deleted texture's number to a new one. If the tracked state still listed the
// old number as bound, the new texture's bind would be skipped.
void Device::TextureGone(BaseTexture* t) { glState_.TextureDeleted(t->glTexture()); }

// --- scenes and clearing ---

HRESULT Device::BeginScene() {
  // Scenes do not nest: a second BeginScene without an EndScene fails, and so does an EndScene
  // with no scene open.
  if (inScene_) return D3DERR_INVALIDCALL;
  inScene_ = true;
  return D3D_OK;
}

HRESULT Device::EndScene() {
  if (!inScene_) return D3DERR_INVALIDCALL;
  inScene_ = false;
  return D3D_OK;
}

// Binds the drawing framebuffer every time, but renews its attachments only when targetDirty_ says
// the surfaces changed. The caller must have made the context current.
void Device::BindTarget() {
  // Every draw or clear may change the target, so a later lock must read back.
  renderTarget_->MarkGLAuthoritative();
  if (depthStencil_) depthStencil_->MarkGLAuthoritative();
  glState_.BindFramebuffer(GL_FRAMEBUFFER, drawFbo_);
  if (!targetDirty_) return;
  // Mesa's software rasteriser runs queued scenes on its own thread; with a
  // scene for the previous target still in flight, the next target's scene
  // (here the water's reflection texture drawn into with the shared
  // depth-stencil) intermittently lost whole draws. Waiting for the queued
  // work at a target switch, and only there, removes that hazard; a flush
  // alone does not.
  glFinish();
  Surface* rt = renderTarget_;
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, rt->glTarget(), rt->glTexture(), rt->glLevel());
  // Without a depth buffer, texture 0 is attached to detach the previous one. Left in place, it
  // would go on being tested and written, perhaps at a size unlike the new target's.
  if (depthStencil_ && depthStencil_->HasGL())
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, depthStencil_->glTarget(),
                           depthStencil_->glTexture(), depthStencil_->glLevel());
  else
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
  rt->MarkGLAuthoritative();
  if (depthStencil_) depthStencil_->MarkGLAuthoritative();
  targetDirty_ = false;
}

HRESULT Device::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
  if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !depthStencil_) return D3DERR_INVALIDCALL;
  if (count && !rects) return D3DERR_INVALIDCALL;
  // A lost device accepts a valid clear and does nothing, so a program can finish its frame and
  // find out about the loss from Present.
  if (lost_) return D3D_OK;
  MakeCurrent();
  BindTarget();
  GLbitfield mask = 0;
  if (flags & D3DCLEAR_TARGET) mask |= GL_COLOR_BUFFER_BIT;
  if (flags & D3DCLEAR_ZBUFFER) mask |= GL_DEPTH_BUFFER_BIT;
  if (flags & D3DCLEAR_STENCIL) mask |= GL_STENCIL_BUFFER_BIT;
  if (!mask) return D3D_OK;
  // Clears in Direct3D ignore the program's write masks, while glClear obeys them, so all are
  // opened for the moment.
  glState_.ColorMask(true, true, true, true);
  glState_.DepthMask(true);
  glState_.StencilMask(0xFF);
  float clear[4];
  ColourFloats(color, clear);
  glState_.ClearColor(clear);
  glState_.ClearDepth(std::clamp(z, 0.f, 1.f));
  glState_.ClearStencil((GLint)(stencil & 0xff));
  glState_.Enable(GLState::kScissor, true);
  // The clear stays inside the viewport and the rectangles.
  LONG vx0 = (LONG)viewport_.X, vy0 = (LONG)viewport_.Y;
  LONG vx1 = vx0 + (LONG)viewport_.Width, vy1 = vy0 + (LONG)viewport_.Height;
  // With no rectangles the loop runs once and clears the viewport itself.
  UINT n = count ? count : 1;
  for (UINT i = 0; i < n; ++i) {
    LONG x0 = vx0, y0 = vy0, x1 = vx1, y1 = vy1;
    if (count) {
      // Each rectangle is cut to the viewport: with a viewport from 0 to 640, one from 600 to 700
      // clears 600 to 640. One that lies outside ends up empty and is skipped below.
      x0 = std::max(x0, rects[i].x1);
      y0 = std::max(y0, rects[i].y1);
      x1 = std::min(x1, rects[i].x2);
      y1 = std::min(y1, rects[i].y2);
    }
    if (x1 <= x0 || y1 <= y0) continue;
    // The y value is passed on unflipped because the rows of the device's targets run top first.
    glState_.Scissor(x0, y0, x1 - x0, y1 - y0);
    glClear(mask);
  }
  // The masks and the scissor now hold the clear's values, so the next draw must send the
  // program's own again.
  rasterDirty_ = true;
  return D3D_OK;
}

// --- state ---

HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE s, const D3DMATRIX* m) {
  if (!m) return D3DERR_INVALIDCALL;
  counters.stateChanges++;
  DWORD v = (DWORD)s;
  if (v == D3DTS_VIEW) {
    view_ = *m;
    ++worldVersion_;
    ++lightingVersion_;  // lights are sent in eye space
  } else if (v == D3DTS_PROJECTION) {
    proj_ = *m;
    ++worldVersion_;
  } else if (v >= D3DTS_TEXTURE0 && v <= D3DTS_TEXTURE7) {
    texMat_[v - D3DTS_TEXTURE0] = *m;
    ++texMatVersion_;
  } else if (v >= 256 && v < 260) {
    // Values from 256 up name the world matrices, and four are kept: 256 is world_[0] and 259 is
    // world_[3].
    world_[v - 256] = *m;
    ++worldVersion_;
    ++clipVersion_;  // clip planes follow the world
  } else if (v >= 260 && v < 512) {
    return D3D_OK;  // further blend matrices are not used
  } else {
    return D3DERR_INVALIDCALL;
  }
  return D3D_OK;
}

HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE s, D3DMATRIX* m) {
  if (!m) return D3DERR_INVALIDCALL;
  DWORD v = (DWORD)s;
  if (v == D3DTS_VIEW) *m = view_;
  else if (v == D3DTS_PROJECTION) *m = proj_;
  else if (v >= D3DTS_TEXTURE0 && v <= D3DTS_TEXTURE7) *m = texMat_[v - D3DTS_TEXTURE0];
  else if (v >= 256 && v < 260) *m = world_[v - 256];
  else if (v >= 260 && v < 512) *m = Identity();
  else return D3DERR_INVALIDCALL;
  return D3D_OK;
}

// Reads the current matrix, multiplies with the new one as the first operand, and stores the
// result through SetTransform so that the right counters move. A state GetTransform does not know
// fails before anything changes.
HRESULT Device::MultiplyTransform(D3DTRANSFORMSTATETYPE s, const D3DMATRIX* m) {
  if (!m) return D3DERR_INVALIDCALL;
  D3DMATRIX cur;
  HRESULT hr = GetTransform(s, &cur);
  if (FAILED(hr)) return hr;
  D3DMATRIX r;
  Mul(*m, cur, r);
  return SetTransform(s, &r);
}

HRESULT Device::SetViewport(const D3DVIEWPORT8* v) {
  if (!v) return D3DERR_INVALIDCALL;
  // The viewport must have an area and lie inside the current target: on one 640 wide, X 600 with
  // Width 40 fits and Width 41 is refused.
  if (v->Width == 0 || v->Height == 0 || v->X + v->Width > renderTarget_->width() ||
      v->Y + v->Height > renderTarget_->height())
    return D3DERR_INVALIDCALL;
  viewport_ = *v;
  rasterDirty_ = true;
  ++viewportVersion_;
  counters.stateChanges++;
  return D3D_OK;
}

HRESULT Device::GetViewport(D3DVIEWPORT8* v) {
  if (!v) return D3DERR_INVALIDCALL;
  *v = viewport_;
  return D3D_OK;
}

HRESULT Device::SetMaterial(const D3DMATERIAL8* m) {
  if (!m) return D3DERR_INVALIDCALL;
  material_ = *m;
  ++materialVersion_;
  counters.stateChanges++;
  return D3D_OK;
}

HRESULT Device::GetMaterial(D3DMATERIAL8* m) {
  if (!m) return D3DERR_INVALIDCALL;
  *m = material_;
  return D3D_OK;
}

HRESULT Device::SetLight(DWORD i, const D3DLIGHT8* l) {
  if (!l) return D3DERR_INVALIDCALL;
  if (l->Type < D3DLIGHT_POINT || l->Type > D3DLIGHT_DIRECTIONAL) return D3DERR_INVALIDCALL;
  // A directional light has no range, so its field is not looked at; for the other types a
  // negative range is refused.
  if (l->Type != D3DLIGHT_DIRECTIONAL && l->Range < 0.f) return D3DERR_INVALIDCALL;
  LightSlot& s = lights_[i];
  // A new type for an enabled light changes how lighting is computed, not just its numbers, so the
  // key is marked too. Changes of colour or position only raise the version.
  if (s.enabled && s.light.Type != l->Type) keyParts_ |= kKeyLighting;
  s.light = *l;
  ++lightingVersion_;
  counters.stateChanges++;
  return D3D_OK;
}

HRESULT Device::GetLight(DWORD i, D3DLIGHT8* l) {
  auto it = lights_.find(i);
  if (!l || it == lights_.end()) return D3DERR_INVALIDCALL;
  *l = it->second.light;
  return D3D_OK;
}

HRESULT Device::LightEnable(DWORD i, BOOL e) {
  auto it = lights_.find(i);
  if (it == lights_.end()) {
    // Direct3D gives an unset light the default: white, directional, along +z.
    LightSlot s;
    s.light.Type = D3DLIGHT_DIRECTIONAL;
    s.light.Diffuse = {1.f, 1.f, 1.f, 0.f};
    s.light.Direction = {0.f, 0.f, 1.f};
    it = lights_.emplace(i, s).first;
  }
  bool en = e != FALSE;
  // Enabling a light that is already on keeps its place in the order; switching it off or on again
  // gives it a new, higher number.
  if (it->second.enabled != en) {
    it->second.enabled = en;
    it->second.enableOrder = ++lightOrder_;
    keyParts_ |= kKeyLighting;
    ++lightingVersion_;
  }
  counters.stateChanges++;
  return D3D_OK;
}

HRESULT Device::GetLightEnable(DWORD i, BOOL* e) {
  auto it = lights_.find(i);
  if (!e || it == lights_.end()) return D3DERR_INVALIDCALL;
  *e = it->second.enabled ? 128 : FALSE;  // Direct3D reports 128 for enabled
  return D3D_OK;
}

// Lists the enabled lights in the order lights_ yields them and stops at the limit. The pointers
// lead into lights_, so the list must not be kept past a reset, which clears it.
void Device::ActiveLights(std::vector<const LightSlot*>& out) const {
  out.clear();
  // Keeps the limit between 1 and 8: a profile value of 0 gives 1, and 16 gives 8.
  DWORD maxLights = std::min<DWORD>(8, std::max<DWORD>(1, Profile().maxActiveLights));
  for (const auto& kv : lights_) {
    if (!kv.second.enabled) continue;
    if (out.size() >= maxLights) break;
    out.push_back(&kv.second);
  }
}

HRESULT Device::SetClipPlane(DWORD i, const float* p) {
  // Planes 0 to 31 are kept, one for each bit of the 32-bit D3DRS_CLIPPLANEENABLE state.
  if (!p || i >= 32) return D3DERR_INVALIDCALL;
  std::memcpy(clipPlanes_[i], p, sizeof(float) * 4);
  ++clipVersion_;
  counters.stateChanges++;
  return D3D_OK;
}

HRESULT Device::GetClipPlane(DWORD i, float* p) {
  if (!p || i >= 32) return D3DERR_INVALIDCALL;
  std::memcpy(p, clipPlanes_[i], sizeof(float) * 4);
  return D3D_OK;
}

// Stores the value and marks just the work it causes: rasterDirty_ for fixed OpenGL state, a
// version counter for plain values, keyParts_ for parts of the key. A state moved to the wrong
// group would take effect late or not at all.
HRESULT Device::SetRenderState(D3DRENDERSTATETYPE s, DWORD v) {
  DWORD i = (DWORD)s;
  if (i >= rs_.size()) return D3DERR_INVALIDCALL;
  counters.stateChanges++;
  // Setting the same value again is common, and returning here spares the work of a change. The
  // call is still counted.
  if (rs_[i] == v) return D3D_OK;
  rs_[i] = v;
  switch (i) {
    case D3DRS_ZENABLE:
    case D3DRS_FILLMODE:
    case D3DRS_ZWRITEENABLE:
    case D3DRS_SRCBLEND:
    case D3DRS_DESTBLEND:
    case D3DRS_CULLMODE:
    case D3DRS_ZFUNC:
    case D3DRS_DITHERENABLE:
    case D3DRS_ALPHABLENDENABLE:
    case D3DRS_ZBIAS:
    case D3DRS_STENCILENABLE:
    case D3DRS_STENCILFAIL:
    case D3DRS_STENCILZFAIL:
    case D3DRS_STENCILPASS:
    case D3DRS_STENCILFUNC:
    case D3DRS_STENCILREF:
    case D3DRS_STENCILMASK:
    case D3DRS_STENCILWRITEMASK:
    case D3DRS_COLORWRITEENABLE:
    case D3DRS_BLENDOP:
    case D3DRS_POINTSIZE:
      rasterDirty_ = true;
      break;
    case D3DRS_FOGCOLOR:
    case D3DRS_FOGSTART:
    case D3DRS_FOGEND:
    case D3DRS_FOGDENSITY:
    case D3DRS_TEXTUREFACTOR:
    case D3DRS_ALPHAREF:
      ++miscVersion_;
      break;
    case D3DRS_AMBIENT:
      ++lightingVersion_;
      break;
    case D3DRS_LIGHTING:
    case D3DRS_COLORVERTEX:
    case D3DRS_DIFFUSEMATERIALSOURCE:
    case D3DRS_AMBIENTMATERIALSOURCE:
    case D3DRS_SPECULARMATERIALSOURCE:
    case D3DRS_EMISSIVEMATERIALSOURCE:
    case D3DRS_LOCALVIEWER:
    case D3DRS_NORMALIZENORMALS:
      keyParts_ |= kKeyLighting;
      break;
    case D3DRS_SPECULARENABLE:
      keyParts_ |= kKeyLighting | kKeyMisc;
      break;
    case D3DRS_FOGENABLE:
    case D3DRS_FOGTABLEMODE:
    case D3DRS_FOGVERTEXMODE:
    case D3DRS_RANGEFOGENABLE:
    case D3DRS_SHADEMODE:
    case D3DRS_ALPHATESTENABLE:
    case D3DRS_ALPHAFUNC:
      keyParts_ |= kKeyMisc;
      break;
    case D3DRS_CLIPPLANEENABLE:
      // Clip planes are switched in OpenGL and also alter the key, so this state belongs to both
      // groups.
      rasterDirty_ = true;
      keyParts_ |= kKeyMisc;
      break;
    default:
      // A state not sorted above marks the whole key, which costs more but cannot miss a
      // dependency.
      keyDirty_ = true;
      break;
  }
  return D3D_OK;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE s, DWORD* v) {
  DWORD i = (DWORD)s;
  if (!v || i >= rs_.size()) return D3DERR_INVALIDCALL;
  *v = rs_[i];
  return D3D_OK;
}

HRESULT Device::SetClipStatus(const D3DCLIPSTATUS8* p) {
  if (!p) return D3DERR_INVALIDCALL;
  clipStatus_ = *p;
  return D3D_OK;
}
HRESULT Device::GetClipStatus(D3DCLIPSTATUS8* p) {
  if (!p) return D3DERR_INVALIDCALL;
  *p = clipStatus_;
  return D3D_OK;
}

HRESULT Device::GetTexture(DWORD stage, IDirect3DBaseTexture8** pp) {
  if (!pp || stage >= 8) return D3DERR_INVALIDCALL;
  *pp = textures_[stage] ? textures_[stage]->Iface() : nullptr;
  // An empty stage gives a null pointer and still succeeds.
  if (*pp) (*pp)->AddRef();
  return D3D_OK;
}

HRESULT Device::SetTexture(DWORD stage, IDirect3DBaseTexture8* t) {
  if (stage >= 8) return D3DERR_INVALIDCALL;
  counters.stateChanges++;
  BaseTexture* bt = AsBaseTexture(t);
  // A non-null pointer that is not one of the layer's textures is refused; null is valid and
  // empties the stage.
  if (t && !bt) return D3DERR_INVALIDCALL;
  if (bt == textures_[stage]) return D3D_OK;
  BaseTexture* old = textures_[stage];
  // The old texture's kind is read now because the release below may destroy it.
  GLenum oldKind = old ? old->glBindTarget() : 0;
  bool oldDepth = old && IsDepthFormat(old->format());
  if (bt) bt->AddRefTex();
  textures_[stage] = bt;
  if (old) old->ReleaseTex();
  GLenum newKind = bt ? bt->glBindTarget() : 0;
  bool newDepth = bt && IsDepthFormat(bt->format());
  // The key depends only on what kind of texture is bound and whether it is a depth one. Swapping
  // one colour 2D texture for another leaves it alone; filling or emptying a stage changes the
  // kind from or to 0.
  if (oldKind != newKind || oldDepth != newDepth) keyParts_ |= kKeyStages;
  return D3D_OK;
}

HRESULT Device::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE t, DWORD* v) {
  if (!v || stage >= 8 || (DWORD)t >= 29) return D3DERR_INVALIDCALL;
  *v = tss_[stage][t];
  return D3D_OK;
}

HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE t, DWORD v) {
  if (stage >= 8 || (DWORD)t >= 29) return D3DERR_INVALIDCALL;
  counters.stateChanges++;
  if (tss_[stage][t] == v) return D3D_OK;
  tss_[stage][t] = v;
  // Sorted like the render states: bump values only raise a counter, sampler settings need no
  // mark, and whatever shapes the stage's calculation marks the key.
  switch (t) {
    case D3DTSS_BUMPENVMAT00:
    case D3DTSS_BUMPENVMAT01:
    case D3DTSS_BUMPENVMAT10:
    case D3DTSS_BUMPENVMAT11:
    case D3DTSS_BUMPENVLSCALE:
    case D3DTSS_BUMPENVLOFFSET:
      ++miscVersion_;
      break;
    case D3DTSS_ADDRESSU:
    case D3DTSS_ADDRESSV:
    case D3DTSS_ADDRESSW:
    case D3DTSS_BORDERCOLOR:
    case D3DTSS_MAGFILTER:
    case D3DTSS_MINFILTER:
    case D3DTSS_MIPFILTER:
    case D3DTSS_MIPMAPLODBIAS:
    case D3DTSS_MAXMIPLEVEL:
    case D3DTSS_MAXANISOTROPY:
      break;  // applied with the texture at draw time
    case D3DTSS_COLOROP:
    case D3DTSS_ALPHAOP:
      ++opScaleVersion_;
      keyParts_ |= kKeyStages;
      break;
    default:
      keyParts_ |= kKeyStages;
      break;
  }
  return D3D_OK;
}

// Checks the states as they stand against the profile's abilities and returns the first problem
// found. The pass count stays 0 unless everything is accepted.
HRESULT Device::ValidateDevice(DWORD* passes) {
  if (passes) *passes = 0;
  const auto& p = Profile();
  DWORD stages = 0, textures = 0;
  for (DWORD s = 0; s < 8; ++s) {
    DWORD cop = tss_[s][D3DTSS_COLOROP];
    // The first disabled stage ends the chain, so textures and states set on later stages are not
    // judged.
    if (cop == D3DTOP_DISABLE) break;
    ++stages;
    DWORD aop = tss_[s][D3DTSS_ALPHAOP];
    if (cop > 26 || !(p.textureOpCaps & (1u << (cop - 1)))) return D3DERR_UNSUPPORTEDCOLOROPERATION;
    // Operation n is looked up at bit n - 1: D3DTOP_MODULATE is 4 and tests 1 << 3. D3DTOP_DISABLE
    // passes without a bit, since switching alpha off needs no ability.
    if (aop == 0 || aop > 26 || (aop != D3DTOP_DISABLE && !(p.textureOpCaps & (1u << (aop - 1)))))
      return D3DERR_UNSUPPORTEDALPHAOPERATION;
    auto argOk = [&](DWORD a) {
      // Strips the modifier bits, such as complement, so only the source of the argument is
      // compared.
      DWORD sel = a & D3DTA_SELECTMASK;
      if (sel > D3DTA_TEMP) return false;
      if (sel == D3DTA_TEMP && !p.tssArgTemp) return false;
      return true;
    };
    for (auto a : {D3DTSS_COLORARG1, D3DTSS_COLORARG2})
      if (!argOk(tss_[s][a])) return D3DERR_UNSUPPORTEDCOLORARG;
    for (auto a : {D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2})
      if (!argOk(tss_[s][a])) return D3DERR_UNSUPPORTEDALPHAARG;
    if (textures_[s]) {
      ++textures;
      D3DFORMAT tf = textures_[s]->format();
      DWORD tu = textures_[s]->usage();
      // The usage decides which format list applies, in the same order as when the texture was
      // made.
      bool known = (tu & D3DUSAGE_DEPTHSTENCIL)    ? ProfileHasDepthFormat(tf)
                   : (tu & D3DUSAGE_RENDERTARGET) ? ProfileHasRenderTargetFormat(tf)
                                                  : ProfileHasTextureFormat(tf);
      if (!known) return D3DERR_WRONGTEXTUREFORMAT;
      DWORD mag = tss_[s][D3DTSS_MAGFILTER], min = tss_[s][D3DTSS_MINFILTER], mip = tss_[s][D3DTSS_MIPFILTER];
      // No filter is acceptable only between mip levels. Anisotropic filtering is judged by the
      // linear bit, having none of its own here.
      auto filterOk = [&](DWORD f, DWORD pointBit, DWORD linearBit, bool allowNone) {
        if (f == D3DTEXF_NONE) return allowNone;
        if (f == D3DTEXF_POINT) return (p.textureFilterCaps & pointBit) != 0;
        if (f == D3DTEXF_LINEAR || f == D3DTEXF_ANISOTROPIC) return (p.textureFilterCaps & linearBit) != 0;
        return false;
      };
      if (!filterOk(mag, D3DPTFILTERCAPS_MAGFPOINT, D3DPTFILTERCAPS_MAGFLINEAR, false) ||
          !filterOk(min, D3DPTFILTERCAPS_MINFPOINT, D3DPTFILTERCAPS_MINFLINEAR, false) ||
          !filterOk(mip, D3DPTFILTERCAPS_MIPFPOINT, D3DPTFILTERCAPS_MIPFLINEAR, true))
        return D3DERR_UNSUPPORTEDTEXTUREFILTER;
    }
    // A bump stage shifts the coordinates of the stage after it, so it cannot be the last: with 2
    // stages only stage 0 may use it.
    if ((cop == D3DTOP_BUMPENVMAP || cop == D3DTOP_BUMPENVMAPLUMINANCE) && s + 1 >= p.maxTextureBlendStages)
      return D3DERR_TOOMANYOPERATIONS;
  }
  if (stages > p.maxTextureBlendStages || textures > p.maxSimultaneousTextures) return D3DERR_TOOMANYOPERATIONS;
  if (rs_[D3DRS_ALPHABLENDENABLE]) {
    DWORD sb = rs_[D3DRS_SRCBLEND], db = rs_[D3DRS_DESTBLEND];
    // Blend factors follow the same rule of bit n - 1: D3DBLEND_SRCALPHA is 5 and tests 1 << 4.
    // They matter only while blending is on.
    if (sb < 1 || sb > 13 || !(p.srcBlendCaps & (1u << (sb - 1))) || db < 1 || db > 13 ||
        !(p.destBlendCaps & (1u << (db - 1))))
      return D3DERR_CONFLICTINGRENDERSTATE;
  }
  if (passes) *passes = 1;
  return D3D_OK;
}

HRESULT Device::SetPaletteEntries(UINT n, const PALETTEENTRY* e) {
  if (!e || n > 0xFFFF) return D3DERR_INVALIDCALL;
  auto& pal = palettes_[n];
  // Reads 256 entries, so the caller's array must hold that many.
  std::memcpy(pal.data(), e, sizeof(PALETTEENTRY) * 256);
  // One counter serves all palettes, so filling any of them moves it.
  ++paletteVersion_;
  return D3D_OK;
}

HRESULT Device::GetPaletteEntries(UINT n, PALETTEENTRY* e) {
  auto it = palettes_.find(n);
  if (!e || it == palettes_.end()) return D3DERR_INVALIDCALL;
  std::memcpy(e, it->second.data(), sizeof(PALETTEENTRY) * 256);
  return D3D_OK;
}

HRESULT Device::SetCurrentTexturePalette(UINT n) {
  // The engine makes a palette current before it fills it; an unfilled
  // palette draws black until then.
  if (n > 0xFFFF) return D3DERR_INVALIDCALL;
  currentPalette_ = n;
  counters.stateChanges++;
  return D3D_OK;
}

HRESULT Device::GetCurrentTexturePalette(UINT* n) {
  if (!n) return D3DERR_INVALIDCALL;
  *n = currentPalette_;
  return D3D_OK;
}

// Returns null for a palette that was never filled, which callers must expect because
// SetCurrentTexturePalette accepts such numbers. The pointer leads into the device's own storage.
const PALETTEENTRY* Device::Palette(UINT n) {
  auto it = palettes_.find(n);
  return it == palettes_.end() ? nullptr : it->second.data();
}

// --- streams ---

HRESULT Device::SetStreamSource(UINT n, IDirect3DVertexBuffer8* vbI, UINT stride) {
  if (n >= 16) return D3DERR_INVALIDCALL;
  counters.stateChanges++;
  auto* vb = static_cast<VertexBuffer*>(vbI);
  // Takes the new reference first, so that setting the same buffer again cannot free it. A null
  // buffer empties the stream.
  if (vb) vb->AddRef();
  if (streams_[n]) streams_[n]->Release();
  streams_[n] = vb;
  strides_[n] = stride;
  return D3D_OK;
}

HRESULT Device::GetStreamSource(UINT n, IDirect3DVertexBuffer8** pp, UINT* stride) {
  if (n >= 16 || !pp || !stride) return D3DERR_INVALIDCALL;
  *pp = streams_[n];
  // An empty stream succeeds with a null buffer, and the stride is returned either way.
  if (*pp) (*pp)->AddRef();
  *stride = strides_[n];
  return D3D_OK;
}

HRESULT Device::SetIndices(IDirect3DIndexBuffer8* ibI, UINT base) {
  counters.stateChanges++;
  auto* ib = static_cast<IndexBuffer*>(ibI);
  if (ib) ib->AddRef();
  if (indices_) indices_->Release();
  indices_ = ib;
  // The base vertex is stored along with the buffer, since both arrive in one call and GetIndices
  // returns them together.
  baseVertex_ = base;
  return D3D_OK;
}

HRESULT Device::GetIndices(IDirect3DIndexBuffer8** pp, UINT* base) {
  if (!pp || !base) return D3DERR_INVALIDCALL;
  *pp = indices_;
  if (*pp) (*pp)->AddRef();
  *base = baseVertex_;
  return D3D_OK;
}

}  // namespace kxp::d3d
