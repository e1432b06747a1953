// Inside the Direct3D 8 layer: the objects behind the interfaces, drawing
// through OpenGL (compatibility profile) on the device window.
//
// Orientation: every render target keeps Direct3D's rows, top row first, in
// OpenGL's memory order (row 0 at window y 0); Present flips the picture when
// it copies the back buffer to the window. Textures are uploaded top row
// first as well, so texture coordinates pass through unchanged.
//
// OpenGL state: the layer sends context state only through the device's
// GLState (gl_state.cpp), which skips what OpenGL already holds. Code that
// binds a program, texture, buffer or framebuffer, or sets a raster state,
// calls it instead of OpenGL; a new kind of program (a shader's) binds with
// glState().UseProgram like the fixed-function ones.
//
// Recording: every OpenGL function the layer calls goes through the tap of
// gl_tap.h, which a test or benchmark turns on to record frames of calls
// (gl_recorder.cpp) and play them on another context (gl_replayer.cpp).
#pragma once

#include "d3d8.h"
#include "kxp/d3d_test.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <memory>
#include <optional>
#include <set>
#include <thread>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "com/unknown.h"
#include "d3d8.h"
#include "gl_tap.h"
#include "kxp/d3d_test.h"
#include "shader_internal.h"

namespace kxp::d3d {

// --- formats ---

enum class Storage { Color, Signed, Depth, None };

struct FormatInfo {
  D3DFORMAT format;
  int bits;        // bits per texel; 0 for block-compressed formats
  int blockBytes;  // bytes per 4x4 block of DXT formats, else 0
  Storage storage;
  bool palette;
  bool alpha;      // has an alpha channel of its own
};

const FormatInfo* GetFormatInfo(D3DFORMAT format);
bool IsDepthFormat(D3DFORMAT format);
UINT FormatPitch(D3DFORMAT format, UINT width);
UINT FormatRows(D3DFORMAT format, UINT height);
UINT FormatLevelSize(D3DFORMAT format, UINT width, UINT height);
// Direct3D's texels -> RGBA bytes (signed formats give two's-complement
// bytes for u, v and luminance in r, g, b). width x height texels from src
// with the given pitch; dst holds width*height*4 bytes.
void DecodeTexels(D3DFORMAT format, const uint8_t* src, UINT pitch, UINT width, UINT height, uint8_t* dst,
                  const PALETTEENTRY* palette);
// RGBA bytes -> Direct3D's texels (colour formats only).
void EncodeTexels(D3DFORMAT format, const uint8_t* rgba, UINT width, UINT height, uint8_t* dst, UINT pitch);

// Direct3D's texels as OpenGL takes them without conversion (8-8-8-8 and
// the 16-bit colour layouts); false for layouts that go through RGBA bytes.
bool DirectUploadFormat(D3DFORMAT format, GLenum* glFormat, GLenum* glType);
// Layouts whose alpha bits are unused: sampled with an alpha of one.
bool IgnoresAlphaBits(D3DFORMAT format);

// A surface's bytes. New bytes are left unset, for stores written whole
// before they are read; bytes are copied and set with memcpy and memset, never
// one at a time (a vector with a custom allocator constructs and destroys
// each byte through a call of its own, which the unoptimised build runs).
class TexelStore {
 public:
  TexelStore() = default;
  TexelStore(const TexelStore& other) { *this = other; }
  TexelStore(TexelStore&& other) noexcept { *this = std::move(other); }
  TexelStore& operator=(const TexelStore& other) {
    if (this != &other) {
      Reserve(other.size_, false);
      size_ = other.size_;
      if (size_) std::memcpy(bytes_.get(), other.bytes_.get(), size_);
    }
    return *this;
  }
  TexelStore& operator=(TexelStore&& other) noexcept {
    bytes_ = std::move(other.bytes_);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    return *this;
  }

  // n bytes; those kept from before keep their values, new ones are unset.
  void resize(size_t n) {
    Reserve(n, true);
    size_ = n;
  }
  // n bytes, every one `value`.
  void assign(size_t n, uint8_t value) {
    Reserve(n, false);
    size_ = n;
    if (n) std::memset(bytes_.get(), value, n);
  }
  uint8_t* data() { return bytes_.get(); }
  const uint8_t* data() const { return bytes_.get(); }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

 private:
  void Reserve(size_t n, bool keep) {
    if (n <= capacity_) return;
    std::unique_ptr<uint8_t[]> grown(new uint8_t[n]);  // default-initialised: unset
    if (keep && size_) std::memcpy(grown.get(), bytes_.get(), size_);
    bytes_ = std::move(grown);
    capacity_ = n;
  }

  std::unique_ptr<uint8_t[]> bytes_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

// --- matrices and colours ---

// r = a * b, rows by columns; r may be a or b.
void Mul(const D3DMATRIX& a, const D3DMATRIX& b, D3DMATRIX& r);
// A D3DCOLOR as red, green, blue and alpha from 0 to 1.
void ColourFloats(D3DCOLOR c, float out[4]);
// Four RGBA bytes as a D3DCOLOR (an A8R8G8B8 word).
inline D3DCOLOR ArgbOf(const uint8_t rgba[4]) {
  return ((uint32_t)rgba[3] << 24) | ((uint32_t)rgba[0] << 16) | ((uint32_t)rgba[1] << 8) | rgba[2];
}

// --- capability profile and modes ---

kxp::d3dtest::CapsProfile& Profile();
std::vector<D3DDISPLAYMODE>& Modes();
D3DDISPLAYMODE DesktopMode();
void FillCaps(D3DDEVTYPE type, D3DCAPS8* caps);
bool ProfileHasTextureFormat(D3DFORMAT f);
bool ProfileHasDepthFormat(D3DFORMAT f);
bool ProfileHasRenderTargetFormat(D3DFORMAT f);

// --- the OpenGL state shadow ---

// What the layer last sent to OpenGL on a device's context. The layer sends
// every piece of context state through it, and a call that would send what
// OpenGL already holds is skipped. Forget makes every next call send again
// (state changed outside the layer: a benchmark's plain-OpenGL peer).
class GLState {
 public:
  enum Cap {
    kScissor, kDepthTest, kStencilTest, kBlend, kCullFace, kPolygonOffsetFill, kDither, kClip0,
    kCapCount = kClip0 + 6
  };
  static constexpr GLuint kUnits = 8, kAttributes = 16;
  // One vertex array: size may be GL_BGRA for colours; offset into buffer.
  struct Attribute {
    GLint size = 0;
    GLenum type = 0;
    GLboolean normalized = GL_FALSE;
    GLsizei stride = 0;
    uintptr_t offset = 0;
    GLuint buffer = 0;
    bool operator==(const Attribute&) const = default;
  };

  void Forget();
  void Enable(Cap cap, bool on);
  void Viewport(GLint x, GLint y, GLsizei w, GLsizei h);
  void Scissor(GLint x, GLint y, GLsizei w, GLsizei h);
  void DepthRange(float nearZ, float farZ);
  void DepthFunc(GLenum f);
  void DepthMask(bool on);
  void StencilFunc(GLenum f, GLint ref, GLuint mask);
  void StencilOp(GLenum fail, GLenum zfail, GLenum pass);
  void StencilMask(GLuint mask);
  void BlendFunc(GLenum src, GLenum dst);
  void BlendEquation(GLenum eq);
  void FrontFace(GLenum f);
  void CullFace(GLenum f);
  void PolygonMode(GLenum m);
  void ColorMask(bool r, bool g, bool b, bool a);
  void PolygonOffset(float factor, float units);
  void PointSize(float s);
  void ClearColor(const float c[4]);
  void ClearDepth(double d);
  void ClearStencil(GLint s);
  void UseProgram(GLuint program);
  void ActiveTexture(GLuint unit);
  // Binds on the unit (made the active one).
  void BindTexture(GLuint unit, GLenum target, GLuint texture);
  // Binds on whichever unit is active: for uploads and creation.
  void BindTextureForEdit(GLenum target, GLuint texture);
  // GL_FRAMEBUFFER binds both the read and the draw framebuffer.
  void BindFramebuffer(GLenum target, GLuint fbo);
  void BindVertexArray(GLuint vao);
  // GL_ARRAY_BUFFER or GL_ELEMENT_ARRAY_BUFFER.
  void BindBuffer(GLenum target, GLuint buffer);
  // Attribute index reads the array (enabled), or the constant (disabled).
  void AttributePointer(GLuint index, const Attribute& a);
  void AttributeConstant(GLuint index, float x, float y, float z, float w);
  // An object deleted: OpenGL drops it from its bindings, and a later object
  // may be given its name.
  void TextureDeleted(GLuint texture);
  void BufferDeleted(GLuint buffer);
  void FramebufferDeleted(GLuint fbo);
  void ProgramDeleted(GLuint program);

  // State calls sent to OpenGL so far.
  uint64_t calls() const { return calls_; }
  // Changes whenever the vertex arrays may no longer be what was last set.
  uint64_t vertexEpoch() const { return vertexEpoch_; }

 private:
  struct AttributeSlot {
    std::optional<bool> enabled;
    std::optional<Attribute> pointer;
    std::optional<std::array<float, 4>> constant;
  };
  std::array<std::optional<bool>, kCapCount> caps_{};
  std::optional<std::array<GLint, 4>> viewport_, scissor_;
  std::optional<std::array<float, 2>> depthRange_, polygonOffset_;
  std::optional<GLenum> depthFunc_, blendEquation_, frontFace_, cullFace_, polygonMode_;
  std::optional<bool> depthMask_;
  std::optional<std::array<GLuint, 3>> stencilFunc_;
  std::optional<std::array<GLenum, 3>> stencilOp_;
  std::optional<GLuint> stencilMask_;
  std::optional<std::array<GLenum, 2>> blendFunc_;
  std::optional<std::array<bool, 4>> colorMask_;
  std::optional<float> pointSize_;
  std::optional<std::array<float, 4>> clearColor_;
  std::optional<double> clearDepth_;
  std::optional<GLint> clearStencil_;
  std::optional<GLuint> program_, activeUnit_, readFramebuffer_, drawFramebuffer_, vertexArray_;
  std::optional<GLuint> arrayBuffer_, elementBuffer_;
  std::array<std::optional<GLuint>, kUnits> textures2D_{}, cubeTextures_{};
  std::array<AttributeSlot, kAttributes> attributes_{};
  uint64_t calls_ = 0;
  uint64_t vertexEpoch_ = 0;
};

// --- objects ---

class Device;
class Surface;
class BaseTexture;

// Every resource a device made: kept in the device's registry so that a
// device released before its resources leaves them harmless, not dangling.
class ResourceLink {
 public:
  explicit ResourceLink(Device* device);
  virtual ~ResourceLink();
  Device* device() const { return device_; }
  // The device is going away: free OpenGL objects, forget the device.
  virtual void Orphan() = 0;
  virtual D3DPOOL PoolOf() const = 0;
  virtual bool IsImplicit() const { return false; }

 protected:
  // GetDevice of the resource interfaces: the device with a reference added.
  HRESULT DeviceOf(IDirect3DDevice8** ppDevice) const;

  Device* device_;
};

class Surface final : public com::Unknown<IDirect3DSurface8>, public ResourceLink {
 public:
  enum class Kind { TextureLevel, Image, RenderTarget, DepthStencil, BackBuffer };
  Surface(Device* device, Kind kind, D3DFORMAT format, UINT width, UINT height, DWORD usage, D3DPOOL pool);
  ~Surface() override;

  // IUnknown: a texture's level counts with its texture, which owns it.
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  // IDirect3DSurface8
  HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice8** ppDevice) override;
  HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID, const void*, DWORD, DWORD) override;
  HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID, void*, DWORD*) override;
  HRESULT STDMETHODCALLTYPE FreePrivateData(REFGUID) override;
  HRESULT STDMETHODCALLTYPE GetContainer(REFIID riid, void** ppContainer) override;
  HRESULT STDMETHODCALLTYPE GetDesc(D3DSURFACE_DESC* pDesc) override;
  HRESULT STDMETHODCALLTYPE LockRect(D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) override;
  HRESULT STDMETHODCALLTYPE UnlockRect() override;

  void Orphan() override;
  D3DPOOL PoolOf() const override { return pool_; }
  bool IsImplicit() const override { return kind_ == Kind::BackBuffer || implicit_; }

  // The surface's texels in Direct3D's layout, brought up to date.
  TexelStore& Memory();
  // Sends the memory copy to OpenGL (texture levels, targets).
  void Upload();
  // A texture level's region whose memory OpenGL lacks: a lock without
  // D3DLOCK_NO_DIRTY_UPDATE adds its rectangle, AddDirtyRect any other.
  // Null adds the whole level. Sent by the unlock, or at once when the level
  // is not locked.
  void AddDirty(const RECT* r);
  // Reads the OpenGL contents back into the memory copy.
  void Download();
  // The surface's contents as RGBA bytes, rows top first.
  void ReadRGBA(std::vector<uint8_t>& out);
  // The same as A8R8G8B8 words, read from OpenGL without a byte copy when
  // OpenGL holds the contents.
  void ReadARGB(std::vector<uint32_t>& out);
  // One texel of ReadRGBA's picture, (x, y) inside the surface.
  void ReadRGBAAt(UINT x, UINT y, uint8_t rgba[4]);
  // Replaces a rectangle of the contents from RGBA bytes.
  void WriteRGBA(const RECT& r, const uint8_t* rgba);
  void Resize(D3DFORMAT format, UINT width, UINT height);

  Kind kind() const { return kind_; }
  D3DFORMAT format() const { return format_; }
  UINT width() const { return width_; }
  UINT height() const { return height_; }
  DWORD usage() const { return usage_; }
  bool HasGL() const { return glTex_ != 0; }
  GLuint glTexture() const { return glTex_; }
  GLenum glTarget() const { return glTarget_; }
  GLint glLevel() const { return glLevel_; }
  GLuint Framebuffer();  // for colour targets: an FBO with this surface as colour 0

  BaseTexture* container = nullptr;  // texture levels: the owning texture
  bool implicit_ = false;            // the device's automatic depth-stencil surface
  bool lockable = true;
  bool locked = false;

  // OpenGL is about to draw into the surface: memory written since the last
  // unlock goes up first, and the next lock reads the result back.
  void MarkGLAuthoritative() {
    SyncGL();
    memValid_ = false;
  }
  // Uploads memory written since the last unlock, before OpenGL reads it.
  void SyncGL() {
    if (glStale_) Upload();
  }
  void FreeLevelGL();
  void DetachDevice() { device_ = nullptr; }
  bool readOnlyLock_ = false;
  std::atomic<bool> pendingUpload{false};
  // Held from LockRect to UnlockRect and around an upload, so texels written
  // on another thread (a movie's frames) are never uploaded half written.
  std::recursive_mutex texelLock;

  // Set by the owning texture for its levels; defined tells whether OpenGL
  // holds the level's storage already (else the first upload defines it).
  void BindTextureLevel(GLuint tex, GLenum target, GLint level, bool defined) {
    glTex_ = tex;
    glTarget_ = target;
    glLevel_ = level;
    glDefined_ = defined;
  }

 private:
  void* Find(REFIID riid) override;
  void CreateGL();
  void FreeGL();
  // Whether OpenGL's BGRA bytes are the memory copy's bytes as they stand.
  bool ReadsAsBGRA() const;
  // Whether OpenGL holds the contents (not the memory copy); if so, their
  // framebuffer is bound for reading, rows packed without padding.
  bool BoundForGLRead();

  Kind kind_;
  D3DFORMAT format_;
  UINT width_, height_;
  DWORD usage_;
  D3DPOOL pool_;
  // Gives a memory copy never written its zeros (a new texture level's).
  void DefineMemory();
  // Sends the dirty region: only its rectangle when OpenGL holds the rest.
  void UploadDirty();

  TexelStore mem_;
  bool memValid_ = true;    // the memory copy holds the current contents
  bool memDefined_ = true;  // false until a new level's memory is cleared or written whole
  bool glStale_ = false;  // the memory copy was unlocked and not yet uploaded
  bool glDefined_ = true;  // OpenGL holds the level's storage (a texture level's is made by its first upload)
  bool ownsGL_ = false;
  GLuint glTex_ = 0;
  GLenum glTarget_ = GL_TEXTURE_2D;
  GLint glLevel_ = 0;
  GLuint fbo_ = 0;
  RECT lockRect_{};
  bool noDirtyLock_ = false;  // the lock was made with D3DLOCK_NO_DIRTY_UPDATE
  bool dirty_ = false;        // dirtyRect_ holds memory OpenGL lacks
  RECT dirtyRect_{};
};

class BaseTexture : public ResourceLink {
 public:
  BaseTexture(Device* device, D3DRESOURCETYPE type, D3DFORMAT format, UINT width, UINT height, UINT levels,
              DWORD usage, D3DPOOL pool);
  ~BaseTexture() override;

  D3DRESOURCETYPE type() const { return type_; }
  D3DFORMAT format() const { return format_; }
  UINT levels() const { return levels_; }
  DWORD usage() const { return usage_; }
  GLuint glTexture() const { return glTex_; }
  GLenum glBindTarget() const { return type_ == D3DRTYPE_CUBETEXTURE ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D; }
  D3DPOOL PoolOf() const override { return pool_; }
  void Orphan() override;
  Surface* Level(UINT face, UINT level) { return surfaces_[face * levels_ + level]; }
  UINT faces() const { return type_ == D3DRTYPE_CUBETEXTURE ? 6 : 1; }

  // Before drawing: palette textures follow the device's current palette.
  void PrepareForDraw(UINT paletteNumber, uint64_t paletteVersion);
  // Sampler state applied last, so repeated binds skip the GL calls.
  std::array<DWORD, 6> appliedSampler{};  // min, mag, mip, u, v, maxlevel
  bool samplerValid = false;
  std::atomic<bool> pendingUpload{false};

  virtual ULONG AddRefTex() = 0;
  virtual ULONG ReleaseTex() = 0;
  virtual IDirect3DBaseTexture8* Iface() = 0;

 protected:
  // Deletes the OpenGL texture on the device's context, if both are there.
  void FreeGLTexture();

  D3DRESOURCETYPE type_;
  D3DFORMAT format_;
  UINT width_, height_, levels_;
  DWORD usage_;
  D3DPOOL pool_;
  GLuint glTex_ = 0;
  std::vector<Surface*> surfaces_;
  UINT uploadedPalette_ = ~0u;
  uint64_t uploadedPaletteVersion_ = ~0ull;
  DWORD lod_ = 0;
};

class Texture final : public com::Unknown<IDirect3DTexture8>, public BaseTexture {
 public:
  Texture(Device* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool);
  HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice8** ppDevice) override;
  HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID, const void*, DWORD, DWORD) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID, void*, DWORD*) override { return D3DERR_NOTFOUND; }
  HRESULT STDMETHODCALLTYPE FreePrivateData(REFGUID) override { return D3DERR_NOTFOUND; }
  DWORD STDMETHODCALLTYPE SetPriority(DWORD p) override { DWORD o = priority_; priority_ = p; return o; }
  DWORD STDMETHODCALLTYPE GetPriority() override { return priority_; }
  void STDMETHODCALLTYPE PreLoad() override {}
  D3DRESOURCETYPE STDMETHODCALLTYPE GetType() override { return D3DRTYPE_TEXTURE; }
  DWORD STDMETHODCALLTYPE SetLOD(DWORD l) override { DWORD o = lod_; lod_ = l; return o; }
  DWORD STDMETHODCALLTYPE GetLOD() override { return lod_; }
  DWORD STDMETHODCALLTYPE GetLevelCount() override { return levels_; }
  HRESULT STDMETHODCALLTYPE GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) override;
  HRESULT STDMETHODCALLTYPE GetSurfaceLevel(UINT Level, IDirect3DSurface8** ppSurfaceLevel) override;
  HRESULT STDMETHODCALLTYPE LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect,
                                     DWORD Flags) override;
  HRESULT STDMETHODCALLTYPE UnlockRect(UINT Level) override;
  HRESULT STDMETHODCALLTYPE AddDirtyRect(const RECT* pDirtyRect) override;

  ULONG AddRefTex() override { return AddRef(); }
  ULONG ReleaseTex() override { return Release(); }
  IDirect3DBaseTexture8* Iface() override { return this; }

 private:
  void* Find(REFIID riid) override;
  DWORD priority_ = 0;
};

class CubeTexture final : public com::Unknown<IDirect3DCubeTexture8>, public BaseTexture {
 public:
  CubeTexture(Device* device, UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool);
  HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice8** ppDevice) override;
  HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID, const void*, DWORD, DWORD) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID, void*, DWORD*) override { return D3DERR_NOTFOUND; }
  HRESULT STDMETHODCALLTYPE FreePrivateData(REFGUID) override { return D3DERR_NOTFOUND; }
  DWORD STDMETHODCALLTYPE SetPriority(DWORD p) override { DWORD o = priority_; priority_ = p; return o; }
  DWORD STDMETHODCALLTYPE GetPriority() override { return priority_; }
  void STDMETHODCALLTYPE PreLoad() override {}
  D3DRESOURCETYPE STDMETHODCALLTYPE GetType() override { return D3DRTYPE_CUBETEXTURE; }
  DWORD STDMETHODCALLTYPE SetLOD(DWORD l) override { DWORD o = lod_; lod_ = l; return o; }
  DWORD STDMETHODCALLTYPE GetLOD() override { return lod_; }
  DWORD STDMETHODCALLTYPE GetLevelCount() override { return levels_; }
  HRESULT STDMETHODCALLTYPE GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) override;
  HRESULT STDMETHODCALLTYPE GetCubeMapSurface(D3DCUBEMAP_FACES FaceType, UINT Level,
                                              IDirect3DSurface8** ppCubeMapSurface) override;
  HRESULT STDMETHODCALLTYPE LockRect(D3DCUBEMAP_FACES FaceType, UINT Level, D3DLOCKED_RECT* pLockedRect,
                                     const RECT* pRect, DWORD Flags) override;
  HRESULT STDMETHODCALLTYPE UnlockRect(D3DCUBEMAP_FACES FaceType, UINT Level) override;
  HRESULT STDMETHODCALLTYPE AddDirtyRect(D3DCUBEMAP_FACES FaceType, const RECT* pDirtyRect) override;

  ULONG AddRefTex() override { return AddRef(); }
  ULONG ReleaseTex() override { return Release(); }
  IDirect3DBaseTexture8* Iface() override { return this; }

 private:
  void* Find(REFIID riid) override;
  DWORD priority_ = 0;
};

// Vertex and index buffers share their storage: a memory copy the caller
// locks, sent to an OpenGL buffer when unlocked.
class BufferStore {
 public:
  // length bytes of zeros, all to be sent on the first upload.
  explicit BufferStore(UINT length) : mem(length, 0), dirtyHi(length) {}
  std::vector<uint8_t> mem;
  GLuint glBuffer = 0;
  bool dirty = true;
  bool locked = false;
  UINT dirtyLo = 0, dirtyHi = 0;
  // Index buffers: the largest index, taken again by the first draw after an
  // unlock (IndexBuffer::LargestIndex).
  UINT maxIndex = 0;
  bool maxIndexStale = false;
  void Upload(Device* device, GLenum target);
  // Deletes the OpenGL buffer on the current context (the device's, whose
  // shadow then forgets it, when given).
  void Free(Device* device = nullptr);
  // Free on the device's context, when there is a device.
  void FreeOn(Device* device);
};

class VertexBuffer final : public com::Unknown<IDirect3DVertexBuffer8>, public ResourceLink {
 public:
  VertexBuffer(Device* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);
  ~VertexBuffer() override;
  HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice8** ppDevice) override;
  HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID, const void*, DWORD, DWORD) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID, void*, DWORD*) override { return D3DERR_NOTFOUND; }
  HRESULT STDMETHODCALLTYPE FreePrivateData(REFGUID) override { return D3DERR_NOTFOUND; }
  DWORD STDMETHODCALLTYPE SetPriority(DWORD) override { return 0; }
  DWORD STDMETHODCALLTYPE GetPriority() override { return 0; }
  void STDMETHODCALLTYPE PreLoad() override {}
  D3DRESOURCETYPE STDMETHODCALLTYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
  HRESULT STDMETHODCALLTYPE Lock(UINT OffsetToLock, UINT SizeToLock, BYTE** ppbData, DWORD Flags) override;
  HRESULT STDMETHODCALLTYPE Unlock() override;
  HRESULT STDMETHODCALLTYPE GetDesc(D3DVERTEXBUFFER_DESC* pDesc) override;
  void Orphan() override { store.Free(); device_ = nullptr; }
  D3DPOOL PoolOf() const override { return pool_; }
  DWORD usage() const { return usage_; }

  BufferStore store;

 private:
  void* Find(REFIID riid) override;
  DWORD usage_, fvf_;
  D3DPOOL pool_;
};

class IndexBuffer final : public com::Unknown<IDirect3DIndexBuffer8>, public ResourceLink {
 public:
  IndexBuffer(Device* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool);
  ~IndexBuffer() override;
  HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice8** ppDevice) override;
  HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID, const void*, DWORD, DWORD) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID, void*, DWORD*) override { return D3DERR_NOTFOUND; }
  HRESULT STDMETHODCALLTYPE FreePrivateData(REFGUID) override { return D3DERR_NOTFOUND; }
  DWORD STDMETHODCALLTYPE SetPriority(DWORD) override { return 0; }
  DWORD STDMETHODCALLTYPE GetPriority() override { return 0; }
  void STDMETHODCALLTYPE PreLoad() override {}
  D3DRESOURCETYPE STDMETHODCALLTYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
  HRESULT STDMETHODCALLTYPE Lock(UINT OffsetToLock, UINT SizeToLock, BYTE** ppbData, DWORD Flags) override;
  HRESULT STDMETHODCALLTYPE Unlock() override;
  HRESULT STDMETHODCALLTYPE GetDesc(D3DINDEXBUFFER_DESC* pDesc) override;
  void Orphan() override { store.Free(); device_ = nullptr; }
  D3DPOOL PoolOf() const override { return pool_; }
  D3DFORMAT format() const { return format_; }
  DWORD usage() const { return usage_; }
  // The largest index the buffer holds, against which draws are checked.
  UINT LargestIndex();

  BufferStore store;

 private:
  void* Find(REFIID riid) override;
  DWORD usage_;
  D3DFORMAT format_;
  D3DPOOL pool_;
};

// --- the fixed-function program cache ---

struct Program {
  GLuint id = 0;
  // Uniform locations.
  GLint uWVP = -1, uWV = -1, uNormalMat = -1, uView = -1;
  GLint uRhw = -1, uDepthMap = -1;
  GLint uTexMat[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  GLint uSampler[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  GLint uBumpMat[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  GLint uBumpLum[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  GLint uOpScale[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  GLint uMatDiffuse = -1, uMatAmbient = -1, uMatSpecular = -1, uMatEmissive = -1, uMatPower = -1;
  GLint uGlobalAmbient = -1;
  GLint uLightPos[8], uLightDir[8], uLightDiffuse[8], uLightSpecular[8], uLightAmbient[8], uLightAtt[8],
      uLightSpot[8];
  GLint uFog = -1, uFogColor = -1, uTFactor = -1, uAlphaRef = -1;
  GLint uClipPlane[6] = {-1, -1, -1, -1, -1, -1};
  GLint uVertexConst = -1, uPixelConst = -1;  // shader constant arrays c[96], kxPC[8] (element 0)
  // Versions of the uniform groups last sent to this program.
  uint64_t sentTransform = ~0ull, sentLighting = ~0ull, sentMisc = ~0ull;
  uint64_t sentWorld = ~0ull, sentTexMat = ~0ull, sentViewport = ~0ull, sentMaterial = ~0ull, sentClip = ~0ull;
  uint64_t sentOpScale = ~0ull;
  uint64_t sentVertexConst = ~0ull, sentPixelConst = ~0ull;
};

// The program key's words (see Device::UpdateKey): the fixed-function
// states, then whether shaders take the vertex and the fragment half, and
// their handles.
inline constexpr size_t kKeyShaderFlags = 29, kKeyVertexShader = 30, kKeyPixelShader = 31;
constexpr size_t kKeyWords = 32;
inline constexpr uint32_t kKeyVertexShaderBit = 1, kKeyPixelShaderBit = 2;
using ProgramKey = std::array<uint32_t, kKeyWords>;
struct ProgramKeyHash {
  size_t operator()(const ProgramKey& k) const;
};

std::string BuildVertexShader(const std::vector<uint32_t>& key);
std::string BuildFragmentShader(const std::vector<uint32_t>& key);
// Fog, alpha test and the colour written, after the stages or a pixel shader
// have left the colour in `outc`; and the uniforms they read.
std::string FragmentTail(const std::vector<uint32_t>& key);
std::string FragmentTailUniforms();
std::string BuildPixelShaderProgram(const PixelShaderCode& code, const std::vector<uint32_t>& key);

// --- the device ---

class Direct3D8;

struct LightSlot {
  D3DLIGHT8 light{};
  bool enabled = false;
  uint64_t enableOrder = 0;
};

class Device final : public com::UnknownOf<IDirect3DDevice8, IID_IDirect3DDevice8> {
 public:
  Device(Direct3D8* d3d, UINT adapter, D3DDEVTYPE type, HWND focus, DWORD flags);
  ~Device() override;
  HRESULT Init(D3DPRESENT_PARAMETERS* pp);

  HRESULT STDMETHODCALLTYPE TestCooperativeLevel() override;
  UINT STDMETHODCALLTYPE GetAvailableTextureMem() override;
  HRESULT STDMETHODCALLTYPE ResourceManagerDiscardBytes(DWORD) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetDirect3D(IDirect3D8** ppD3D8) override;
  HRESULT STDMETHODCALLTYPE GetDeviceCaps(D3DCAPS8* pCaps) override;
  HRESULT STDMETHODCALLTYPE GetDisplayMode(D3DDISPLAYMODE* pMode) override;
  HRESULT STDMETHODCALLTYPE GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* pParameters) override;
  HRESULT STDMETHODCALLTYPE SetCursorProperties(UINT, UINT, IDirect3DSurface8*) override { return D3D_OK; }
  void STDMETHODCALLTYPE SetCursorPosition(int, int, DWORD) override {}
  BOOL STDMETHODCALLTYPE ShowCursor(BOOL) override { return FALSE; }
  HRESULT STDMETHODCALLTYPE CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS*, IDirect3DSwapChain8**) override {
    return D3DERR_NOTAVAILABLE;
  }
  HRESULT STDMETHODCALLTYPE Reset(D3DPRESENT_PARAMETERS* pp) override;
  HRESULT STDMETHODCALLTYPE Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                                    const RGNDATA* pDirtyRegion) override;
  HRESULT STDMETHODCALLTYPE GetBackBuffer(UINT BackBuffer, D3DBACKBUFFER_TYPE Type,
                                          IDirect3DSurface8** ppBackBuffer) override;
  HRESULT STDMETHODCALLTYPE GetRasterStatus(D3DRASTER_STATUS* pRasterStatus) override;
  void STDMETHODCALLTYPE SetGammaRamp(DWORD, const D3DGAMMARAMP* pRamp) override;
  void STDMETHODCALLTYPE GetGammaRamp(D3DGAMMARAMP* pRamp) override;
  HRESULT STDMETHODCALLTYPE CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format,
                                          D3DPOOL Pool, IDirect3DTexture8** ppTexture) override;
  HRESULT STDMETHODCALLTYPE CreateVolumeTexture(UINT, UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL,
                                                IDirect3DVolumeTexture8** pp) override {
    if (pp) *pp = nullptr;
    return D3DERR_NOTAVAILABLE;
  }
  HRESULT STDMETHODCALLTYPE CreateCubeTexture(UINT EdgeLength, UINT Levels, DWORD Usage, D3DFORMAT Format,
                                              D3DPOOL Pool, IDirect3DCubeTexture8** ppCubeTexture) override;
  HRESULT STDMETHODCALLTYPE CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                                               IDirect3DVertexBuffer8** ppVertexBuffer) override;
  HRESULT STDMETHODCALLTYPE CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                              IDirect3DIndexBuffer8** ppIndexBuffer) override;
  HRESULT STDMETHODCALLTYPE CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE,
                                               BOOL Lockable, IDirect3DSurface8** ppSurface) override;
  HRESULT STDMETHODCALLTYPE CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format,
                                                      D3DMULTISAMPLE_TYPE, IDirect3DSurface8** ppSurface) override;
  HRESULT STDMETHODCALLTYPE CreateImageSurface(UINT Width, UINT Height, D3DFORMAT Format,
                                               IDirect3DSurface8** ppSurface) override;
  HRESULT STDMETHODCALLTYPE CopyRects(IDirect3DSurface8* pSourceSurface, const RECT* pSourceRectsArray,
                                      UINT cRects, IDirect3DSurface8* pDestinationSurface,
                                      const POINT* pDestPointsArray) override;
  HRESULT STDMETHODCALLTYPE UpdateTexture(IDirect3DBaseTexture8* pSourceTexture,
                                          IDirect3DBaseTexture8* pDestinationTexture) override;
  HRESULT STDMETHODCALLTYPE GetFrontBuffer(IDirect3DSurface8* pDestSurface) override;
  HRESULT STDMETHODCALLTYPE SetRenderTarget(IDirect3DSurface8* pRenderTarget,
                                            IDirect3DSurface8* pNewZStencil) override;
  HRESULT STDMETHODCALLTYPE GetRenderTarget(IDirect3DSurface8** ppRenderTarget) override;
  HRESULT STDMETHODCALLTYPE GetDepthStencilSurface(IDirect3DSurface8** ppZStencilSurface) override;
  HRESULT STDMETHODCALLTYPE BeginScene() override;
  HRESULT STDMETHODCALLTYPE EndScene() override;
  HRESULT STDMETHODCALLTYPE Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z,
                                  DWORD Stencil) override;
  HRESULT STDMETHODCALLTYPE SetTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) override;
  HRESULT STDMETHODCALLTYPE GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) override;
  HRESULT STDMETHODCALLTYPE MultiplyTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) override;
  HRESULT STDMETHODCALLTYPE SetViewport(const D3DVIEWPORT8* pViewport) override;
  HRESULT STDMETHODCALLTYPE GetViewport(D3DVIEWPORT8* pViewport) override;
  HRESULT STDMETHODCALLTYPE SetMaterial(const D3DMATERIAL8* pMaterial) override;
  HRESULT STDMETHODCALLTYPE GetMaterial(D3DMATERIAL8* pMaterial) override;
  HRESULT STDMETHODCALLTYPE SetLight(DWORD Index, const D3DLIGHT8* pLight) override;
  HRESULT STDMETHODCALLTYPE GetLight(DWORD Index, D3DLIGHT8* pLight) override;
  HRESULT STDMETHODCALLTYPE LightEnable(DWORD Index, BOOL Enable) override;
  HRESULT STDMETHODCALLTYPE GetLightEnable(DWORD Index, BOOL* pEnable) override;
  HRESULT STDMETHODCALLTYPE SetClipPlane(DWORD Index, const float* pPlane) override;
  HRESULT STDMETHODCALLTYPE GetClipPlane(DWORD Index, float* pPlane) override;
  HRESULT STDMETHODCALLTYPE SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) override;
  HRESULT STDMETHODCALLTYPE GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) override;
  HRESULT STDMETHODCALLTYPE BeginStateBlock() override { return D3DERR_NOTAVAILABLE; }
  HRESULT STDMETHODCALLTYPE EndStateBlock(DWORD*) override { return D3DERR_NOTAVAILABLE; }
  HRESULT STDMETHODCALLTYPE ApplyStateBlock(DWORD) override { return D3DERR_NOTAVAILABLE; }
  HRESULT STDMETHODCALLTYPE CaptureStateBlock(DWORD) override { return D3DERR_NOTAVAILABLE; }
  HRESULT STDMETHODCALLTYPE DeleteStateBlock(DWORD) override { return D3DERR_NOTAVAILABLE; }
  HRESULT STDMETHODCALLTYPE CreateStateBlock(D3DSTATEBLOCKTYPE, DWORD*) override { return D3DERR_NOTAVAILABLE; }
  HRESULT STDMETHODCALLTYPE SetClipStatus(const D3DCLIPSTATUS8* p) override;
  HRESULT STDMETHODCALLTYPE GetClipStatus(D3DCLIPSTATUS8* p) override;
  HRESULT STDMETHODCALLTYPE GetTexture(DWORD Stage, IDirect3DBaseTexture8** ppTexture) override;
  HRESULT STDMETHODCALLTYPE SetTexture(DWORD Stage, IDirect3DBaseTexture8* pTexture) override;
  HRESULT STDMETHODCALLTYPE GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type,
                                                 DWORD* pValue) override;
  HRESULT STDMETHODCALLTYPE SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) override;
  HRESULT STDMETHODCALLTYPE ValidateDevice(DWORD* pNumPasses) override;
  HRESULT STDMETHODCALLTYPE GetInfo(DWORD, void*, DWORD) override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE SetPaletteEntries(UINT PaletteNumber, const PALETTEENTRY* pEntries) override;
  HRESULT STDMETHODCALLTYPE GetPaletteEntries(UINT PaletteNumber, PALETTEENTRY* pEntries) override;
  HRESULT STDMETHODCALLTYPE SetCurrentTexturePalette(UINT PaletteNumber) override;
  HRESULT STDMETHODCALLTYPE GetCurrentTexturePalette(UINT* PaletteNumber) override;
  HRESULT STDMETHODCALLTYPE DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex,
                                          UINT PrimitiveCount) override;
  HRESULT STDMETHODCALLTYPE DrawIndexedPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT minIndex, UINT NumVertices,
                                                 UINT startIndex, UINT primCount) override;
  HRESULT STDMETHODCALLTYPE DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount,
                                            const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) override;
  HRESULT STDMETHODCALLTYPE DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT MinVertexIndex,
                                                   UINT NumVertexIndices, UINT PrimitiveCount,
                                                   const void* pIndexData, D3DFORMAT IndexDataFormat,
                                                   const void* pVertexStreamZeroData,
                                                   UINT VertexStreamZeroStride) override;
  HRESULT STDMETHODCALLTYPE ProcessVertices(UINT, UINT, UINT, IDirect3DVertexBuffer8*, DWORD) override {
    return D3DERR_INVALIDCALL;
  }
  HRESULT STDMETHODCALLTYPE CreateVertexShader(const DWORD* pDeclaration, const DWORD* pFunction, DWORD* pHandle,
                                               DWORD Usage) override;
  HRESULT STDMETHODCALLTYPE SetVertexShader(DWORD Handle) override;
  HRESULT STDMETHODCALLTYPE GetVertexShader(DWORD* pHandle) override;
  HRESULT STDMETHODCALLTYPE DeleteVertexShader(DWORD Handle) override;
  HRESULT STDMETHODCALLTYPE SetVertexShaderConstant(DWORD Register, const void* pConstantData,
                                                    DWORD ConstantCount) override;
  HRESULT STDMETHODCALLTYPE GetVertexShaderConstant(DWORD Register, void* pConstantData,
                                                    DWORD ConstantCount) override;
  HRESULT STDMETHODCALLTYPE GetVertexShaderDeclaration(DWORD, void*, DWORD*) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetVertexShaderFunction(DWORD, void*, DWORD*) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer8* pStreamData,
                                            UINT Stride) override;
  HRESULT STDMETHODCALLTYPE GetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer8** ppStreamData,
                                            UINT* pStride) override;
  HRESULT STDMETHODCALLTYPE SetIndices(IDirect3DIndexBuffer8* pIndexData, UINT BaseVertexIndex) override;
  HRESULT STDMETHODCALLTYPE GetIndices(IDirect3DIndexBuffer8** ppIndexData, UINT* pBaseVertexIndex) override;
  HRESULT STDMETHODCALLTYPE CreatePixelShader(const DWORD* pFunction, DWORD* pHandle) override;
  HRESULT STDMETHODCALLTYPE SetPixelShader(DWORD Handle) override;
  HRESULT STDMETHODCALLTYPE GetPixelShader(DWORD* pHandle) override;
  HRESULT STDMETHODCALLTYPE DeletePixelShader(DWORD Handle) override;
  HRESULT STDMETHODCALLTYPE SetPixelShaderConstant(DWORD Register, const void* pConstantData,
                                                   DWORD ConstantCount) override;
  HRESULT STDMETHODCALLTYPE GetPixelShaderConstant(DWORD Register, void* pConstantData,
                                                   DWORD ConstantCount) override;
  HRESULT STDMETHODCALLTYPE GetPixelShaderFunction(DWORD, void*, DWORD*) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE DrawRectPatch(UINT, const float*, const void*) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE DrawTriPatch(UINT, const float*, const void*) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE DeletePatch(UINT) override { return D3DERR_INVALIDCALL; }

  // --- for the layer's own objects ---
  void MakeCurrent();
  void Register(ResourceLink* r) { resources_.insert(r); }
  void Unregister(ResourceLink* r) { resources_.erase(r); }
  const PALETTEENTRY* Palette(UINT number);
  uint64_t PaletteVersion() const { return paletteVersion_; }
  UINT CurrentPalette() const { return currentPalette_; }
  kxp::d3dtest::Counters counters;
  kxp::d3dtest::DrawInfo lastDraw;
  Surface* renderTarget() const { return renderTarget_; }
  Surface* depthStencil() const { return depthStencil_; }
  bool lost() const { return lost_; }
  void ForceLoss() { forcedLoss_ = true; lost_ = true; }
  void EndLoss() { forcedLoss_ = false; }
  void SetActive(bool a);
  void TextureGone(BaseTexture* t);  // a texture is being destroyed: drop GL caches
  GLuint scratchFbo();
  // A vertex shader from declaration tokens and a GLSL body (shader_internal.h).
  HRESULT CreateBodyVertexShader(const DWORD* declaration, std::string body, DWORD usage, DWORD* handle);
  // The OpenGL state last sent on this device's context.
  GLState& glState() { return glState_; }
  // State changed behind the layer: everything is sent again.
  void ForgetGLState() {
    MakeCurrent();
    glState_.Forget();
    rasterDirty_ = true;
    attributes_ = AttributeSetup{};
    for (auto& p : programs_) p.second->sentTransform = p.second->sentLighting = p.second->sentMisc = ~0ull;
  }
  uint64_t glStateCallsAtReset = 0;  // the shadow's call count when the counters were last reset
  // OpenGL is used from the thread that made the device only; texels
  // unlocked on another thread (a movie's decoder) are sent at the next draw.
  bool OnGLThread() const { return std::this_thread::get_id() == glThread_; }

 private:
  HRESULT SetupBackBuffer(const D3DPRESENT_PARAMETERS& pp);
  void ApplyWindowMode(const D3DPRESENT_PARAMETERS& pp);
  void SetDefaultStates();
  void BindTarget();
  HRESULT Draw(D3DPRIMITIVETYPE type, UINT primCount, const uint8_t* upVerts, UINT upStride, UINT startVertex,
               const void* upIndices, D3DFORMAT indexFormat, UINT startIndex, bool indexed, UINT numVertices,
               UINT minIndex);
  bool PrepareDraw(DWORD fvf);
  Program* CurrentProgram(DWORD fvf);
  void UpdateKey(DWORD fvf);
  void ApplyRaster();
  void ApplyTextures();
  void SendUniforms(Program* p, DWORD fvf);
  void SetupAttributes(DWORD fvf, UINT stride, GLuint buffer);
  // Shader draws: the current shaders (null for the fixed function), the
  // input registers fed from the streams, the program and its constants.
  VertexShaderObject* CurrentVertexShader() const;
  PixelShaderObject* CurrentPixelShader() const;
  void SetupDeclAttributes(const VertexDeclaration& decl, const GLuint* buffers, const UINT* strides);
  void UseProgram(Program* p);
  void SendShaderConstants(Program* p);
  GLuint CompileShader(GLenum type, const std::string& src, bool quiet = false);
  void DropShaderPrograms(DWORD handle);
  void FreeShaderObjects();
  void ActiveLights(std::vector<const LightSlot*>& out) const;
  // Listens to the window layer's SDL events (window/sdl_seam.h): the device
  // window's focus and minimising make a full-screen device lost.
  static void WindowEvent(void* context, const SDL_Event& event);

  Direct3D8* d3d_;
  UINT adapter_;
  D3DDEVTYPE type_;
  HWND focus_;
  DWORD flags_;
  D3DPRESENT_PARAMETERS pp_{};
  SDL_Window* window_ = nullptr;
  bool ownWindow_ = false;
  HWND hwnd_ = nullptr;       // the device window of the Windows layer, if any
  bool tookScreen_ = false;   // full screen: the layer reports our mode
  SDL_GLContext gl_ = nullptr;
  bool lost_ = false;
  bool forcedLoss_ = false;
  bool active_ = true;
  bool inScene_ = false;
  std::thread::id glThread_ = std::this_thread::get_id();

  std::set<ResourceLink*> resources_;
  Surface* backBuffer_ = nullptr;
  Surface* autoDepth_ = nullptr;
  Surface* renderTarget_ = nullptr;
  Surface* depthStencil_ = nullptr;
  GLuint drawFbo_ = 0, scratchFbo_ = 0;
  bool targetDirty_ = true;

  // State.
  std::array<DWORD, 256> rs_{};
  std::array<std::array<DWORD, 32>, 8> tss_{};
  D3DMATRIX world_[4], view_, proj_, texMat_[8];
  D3DVIEWPORT8 viewport_{};
  D3DMATERIAL8 material_{};
  std::map<DWORD, LightSlot> lights_;
  uint64_t lightOrder_ = 0;
  float clipPlanes_[32][4] = {};
  BaseTexture* textures_[8] = {};
  VertexBuffer* streams_[16] = {};
  UINT strides_[16] = {};
  IndexBuffer* indices_ = nullptr;
  UINT baseVertex_ = 0;
  DWORD fvf_ = 0;
  std::map<UINT, std::array<PALETTEENTRY, 256>> palettes_;
  UINT currentPalette_ = 0;
  uint64_t paletteVersion_ = 1;
  D3DGAMMARAMP gamma_{};
  D3DCLIPSTATUS8 clipStatus_{};

  // Shaders: handles are odd with no position bits, so no vertex format is
  // one, and never given twice.
  std::map<DWORD, std::unique_ptr<VertexShaderObject>> vertexShaders_;
  std::map<DWORD, std::unique_ptr<PixelShaderObject>> pixelShaders_;
  DWORD shaderCounter_ = 0;
  DWORD pixelShader_ = 0;
  float vertexConst_[kVertexConstants][4] = {};
  float pixelConst_[kPixelConstants][4] = {};
  uint64_t vertexConstVersion_ = 1, pixelConstVersion_ = 1;
  // The version at which each vertex register last changed, so a program is
  // sent only the registers changed since it last had them.
  uint64_t vertexRegVersion_[kVertexConstants] = {};

  // Drawing machinery. keyDirty_ makes the whole key again; keyParts_ the
  // parts whose states changed. The coarse versions (transforms, lighting)
  // send every uniform block they cover; the finer ones a block alone.
  enum KeyPart : uint32_t { kKeyLayout = 1, kKeyLighting = 2, kKeyMisc = 4, kKeyStages = 8, kKeyAll = 15 };
  bool rasterDirty_ = true, keyDirty_ = true;
  uint32_t keyParts_ = kKeyAll;
  uint64_t transformVersion_ = 1, lightingVersion_ = 1, miscVersion_ = 1;
  uint64_t worldVersion_ = 1, texMatVersion_ = 1, viewportVersion_ = 1, materialVersion_ = 1, clipVersion_ = 1;
  uint64_t opScaleVersion_ = 1;  // the stages' modulate scales
  DWORD keyFvf_ = 0;
  Program* program_ = nullptr;
  ProgramKey keyWords_{}, programKey_{};
  std::unordered_map<ProgramKey, std::unique_ptr<Program>, ProgramKeyHash> programs_;
  GLuint vao_ = 0, upVbo_ = 0, upIbo_ = 0;
  // Vertices drawn from memory are appended to upVbo_'s storage and drawn
  // from where they landed; a full buffer gets fresh storage (orphaned), so
  // no range a draw read is written again and no draw waits for another.
  size_t upVboSize_ = 0, upVboUsed_ = 0;
  // The vertex arrays last set: the format, stride and buffer they read,
  // and the shadow's vertex epoch they were set in.
  struct AttributeSetup {
    DWORD fvf = 0;
    UINT stride = 0;
    GLuint buffer = 0;
    uint64_t epoch = ~0ull;
    bool operator==(const AttributeSetup&) const = default;
  };
  AttributeSetup attributes_;
  GLState glState_;
};

class Direct3D8 final : public com::UnknownOf<IDirect3D8, IID_IDirect3D8> {
 public:
  Direct3D8();
  ~Direct3D8() override;
  HRESULT STDMETHODCALLTYPE RegisterSoftwareDevice(void*) override { return D3DERR_NOTAVAILABLE; }
  UINT STDMETHODCALLTYPE GetAdapterCount() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetAdapterIdentifier(UINT Adapter, DWORD Flags,
                                                 D3DADAPTER_IDENTIFIER8* pIdentifier) override;
  UINT STDMETHODCALLTYPE GetAdapterModeCount(UINT Adapter) override;
  HRESULT STDMETHODCALLTYPE EnumAdapterModes(UINT Adapter, UINT Mode, D3DDISPLAYMODE* pMode) override;
  HRESULT STDMETHODCALLTYPE GetAdapterDisplayMode(UINT Adapter, D3DDISPLAYMODE* pMode) override;
  HRESULT STDMETHODCALLTYPE CheckDeviceType(UINT Adapter, D3DDEVTYPE CheckType, D3DFORMAT DisplayFormat,
                                            D3DFORMAT BackBufferFormat, BOOL Windowed) override;
  HRESULT STDMETHODCALLTYPE CheckDeviceFormat(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat,
                                              DWORD Usage, D3DRESOURCETYPE RType, D3DFORMAT CheckFormat) override;
  HRESULT STDMETHODCALLTYPE CheckDeviceMultiSampleType(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT SurfaceFormat,
                                                       BOOL Windowed, D3DMULTISAMPLE_TYPE MultiSampleType) override;
  HRESULT STDMETHODCALLTYPE CheckDepthStencilMatch(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat,
                                                   D3DFORMAT RenderTargetFormat,
                                                   D3DFORMAT DepthStencilFormat) override;
  HRESULT STDMETHODCALLTYPE GetDeviceCaps(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS8* pCaps) override;
  HMONITOR STDMETHODCALLTYPE GetAdapterMonitor(UINT Adapter) override;
  HRESULT STDMETHODCALLTYPE CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                                         D3DPRESENT_PARAMETERS* pPresentationParameters,
                                         IDirect3DDevice8** ppReturnedDeviceInterface) override;

  bool DeviceTypeOk(D3DDEVTYPE t) const;
};

// Failures a test asked for, used up by the next buffer creation or lock.
struct InjectedFailures {
  bool bufferCreation = false;
  bool bufferLock = false;
};
InjectedFailures& Injected();

// The SDL window behind a window handle of the Windows layer, or null.
SDL_Window* WindowOf(HWND hwnd);
Device* AsDevice(IDirect3DDevice8* d);
Surface* AsSurface(IDirect3DSurface8* s);
BaseTexture* AsBaseTexture(IDirect3DBaseTexture8* t);

}  // namespace kxp::d3d
