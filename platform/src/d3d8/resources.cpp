// Surfaces, textures and buffers of the Direct3D 8 layer.
#include <algorithm>
#include <cstring>
#include <utility>

#include "d3d8_internal.h"

namespace kxp::d3d {

namespace {

// Keeps Direct3D surfaces, textures and buffers as memory copies paired with OpenGL objects, and
// moves contents between the two when one side is out of date. A lock hands out a pointer into the
// memory copy; unlocking a texture level sends the changed rectangle, while a render target is
// only marked stale. Contents drawn by OpenGL come back through a framebuffer when memory is next
// needed. A texture owns its levels as surfaces that share its reference count, and PrepareForDraw
// must run before a draw to send owed uploads. Buffers collect one dirty range until their Upload.
// Deleted OpenGL names are reported to the device's state shadow.
struct GLFormat {
  GLint internal;
  GLenum format;
  GLenum type;
};

// Picks the storage and the upload layout for a format. A target and a plain texture of the same
// format can differ: X8R8G8B8 is stored as GL_RGB8 for a target and as GL_RGBA for a texture.
GLFormat GLFormatFor(D3DFORMAT f, bool target) {
  const FormatInfo* info = GetFormatInfo(f);
  // Every depth format shares one packed 24-bit depth and 8-bit stencil storage, so Download must
  // narrow it for a 16-bit format.
  if (info && info->storage == Storage::Depth) return {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8};
  if (info && info->storage == Storage::Signed) return {GL_RGBA8_SNORM, GL_RGBA, GL_BYTE};
  if (target) {
    // Targets without alpha read back an alpha of one, as Direct3D's do.
    if (f == D3DFMT_R5G6B5) return {GL_RGB565, GL_RGBA, GL_UNSIGNED_BYTE};
    if (f == D3DFMT_X8R8G8B8) return {GL_RGB8, GL_RGBA, GL_UNSIGNED_BYTE};
  }
  // 8-8-8-8 textures: an unsized format with the texels' own order lets the
  // driver keep them as they are, so an upload is a copy.
  if (f == D3DFMT_A8R8G8B8 || f == D3DFMT_X8R8G8B8) return {GL_RGBA, GL_BGRA, GL_UNSIGNED_BYTE};
  if (f == D3DFMT_R5G6B5) return {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
  // Everything left, palettes included, is stored as RGBA bytes. The upload functions may replace
  // the format and type through DirectUploadFormat, but the internal format chosen here stands.
  return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
}

// Halves once per level and stops at 1: a width of 20 gives 20, 10, 5, 2, 1, 1.
UINT LevelDim(UINT size, UINT level) { return std::max(1u, size >> level); }

// Counts levels until both sides are 1, with the shorter side waiting at 1. A 256 x 64 texture
// halves eight times and so has 9 levels.
UINT FullChain(UINT w, UINT h) {
  UINT n = 1;
  while (w > 1 || h > 1) {
    w = std::max(1u, w / 2);
    h = std::max(1u, h / 2);
    ++n;
  }
  return n;
}

}  // namespace

// --- ResourceLink ---

ResourceLink::ResourceLink(Device* device) : device_(device) {
  if (device_) device_->Register(this);
}
ResourceLink::~ResourceLink() {
  // The device is null once the resource has been orphaned, and then there is nothing to
  // unregister from.
  if (device_) device_->Unregister(this);
}
HRESULT ResourceLink::DeviceOf(IDirect3DDevice8** pp) const {
  if (!pp) return D3DERR_INVALIDCALL;
  *pp = device_;
  if (!device_) return D3DERR_INVALIDCALL;
  // The caller gets a reference of its own and must release it. An orphaned resource fails above,
  // after storing null.
  device_->AddRef();
  return D3D_OK;
}

// --- Surface ---

Surface::Surface(Device* device, Kind kind, D3DFORMAT format, UINT width, UINT height, DWORD usage, D3DPOOL pool)
    : ResourceLink(kind == Kind::TextureLevel ? nullptr : device),
      kind_(kind),
      format_(format),
      width_(width),
      height_(height),
      usage_(usage),
      pool_(pool) {
  // Texture levels belong to their texture's registration; keep the device
  // pointer for GL access all the same.
  device_ = device;
  if (kind_ == Kind::TextureLevel) {
    // Cleared only when read before it is written whole (DefineMemory).
    mem_.resize(FormatLevelSize(format, width, height));
    memDefined_ = false;
  } else {
    mem_.assign(FormatLevelSize(format, width, height), 0);
  }
  // Only these kinds make their own texture. A texture level is given its texture's name through
  // BindTextureLevel, and the remaining kinds live in memory alone.
  if (kind_ == Kind::RenderTarget || kind_ == Kind::DepthStencil || kind_ == Kind::BackBuffer) CreateGL();
}

Surface::~Surface() {
  FreeGL();
  // The base destructor runs after this and would unregister any non-null device. The pointer is
  // cleared only now because FreeGL needs it.
  if (kind_ == Kind::TextureLevel) device_ = nullptr;  // not registered
}

// Targets are textures, so they can be drawn into through a framebuffer and also bound for
// editing. The name is made on the device's context, which has to be current first.
void Surface::CreateGL() {
  if (!device_) return;
  device_->MakeCurrent();
  GLFormat gf = GLFormatFor(format_, true);
  glGenTextures(1, &glTex_);
  device_->glState().BindTextureForEdit(GL_TEXTURE_2D, glTex_);
  // There is only level 0. With OpenGL's default maximum level the texture would count as
  // incomplete once a filter used mipmaps.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, gf.internal, (GLsizei)width_, (GLsizei)height_, 0, gf.format, gf.type, nullptr);
  glTarget_ = GL_TEXTURE_2D;
  glLevel_ = 0;
  ownsGL_ = true;
  // From here on OpenGL holds the contents, and the next call to Memory downloads them.
  memValid_ = false;
}

// Deletes the framebuffer, and the texture only if this surface made it. Each deletion is reported
// to the state shadow while the name is still at hand; the fields are cleared afterwards.
void Surface::FreeGL() {
  if (device_ && (fbo_ || (ownsGL_ && glTex_))) {
    device_->MakeCurrent();
    if (fbo_) glDeleteFramebuffers(1, &fbo_), device_->glState().FramebufferDeleted(fbo_);
    if (ownsGL_ && glTex_) glDeleteTextures(1, &glTex_), device_->glState().TextureDeleted(glTex_);
  }
  fbo_ = 0;
  if (ownsGL_) glTex_ = 0;
}

// For levels, whose texture name is borrowed: only the framebuffer is deleted here.
// BaseTexture::FreeGLTexture deletes the texture once all its levels have let go.
void Surface::FreeLevelGL() {
  if (device_ && fbo_) {
    device_->MakeCurrent();
    glDeleteFramebuffers(1, &fbo_);
    device_->glState().FramebufferDeleted(fbo_);
  }
  fbo_ = 0;
  glTex_ = 0;
}

void Surface::Orphan() {
  if (kind_ == Kind::TextureLevel) return;  // handled by the texture
  // The last chance to save what only OpenGL holds, so it comes before FreeGL. Depth contents are
  // not saved.
  if (!memValid_ && glTex_ && IsDepthFormat(format_) == false) Download();
  FreeGL();
  glTex_ = 0;
  device_ = nullptr;
}

void Surface::Resize(D3DFORMAT format, UINT width, UINT height) {
  FreeGL();
  format_ = format;
  width_ = width;
  height_ = height;
  mem_.assign(FormatLevelSize(format, width, height), 0);
  // CreateGL turns this to false again when there is a device. Without one the zeroed memory stays
  // the valid copy.
  memValid_ = true;
  CreateGL();
}

void* Surface::Find(REFIID riid) {
  return riid == IID_IUnknown || riid == IID_IDirect3DSurface8 ? static_cast<IDirect3DSurface8*>(this) : nullptr;
}

// A level has no life of its own: its references count on the texture, so holding one level keeps
// the texture and all the other levels alive.
ULONG Surface::AddRef() { return container ? container->AddRefTex() : Unknown::AddRef(); }
ULONG Surface::Release() { return container ? container->ReleaseTex() : Unknown::Release(); }

HRESULT Surface::GetDevice(IDirect3DDevice8** pp) { return DeviceOf(pp); }
HRESULT Surface::SetPrivateData(REFGUID, const void*, DWORD, DWORD) { return D3D_OK; }
HRESULT Surface::GetPrivateData(REFGUID, void*, DWORD*) { return D3DERR_NOTFOUND; }
HRESULT Surface::FreePrivateData(REFGUID) { return D3DERR_NOTFOUND; }

HRESULT Surface::GetContainer(REFIID riid, void** pp) {
  if (!pp) return D3DERR_INVALIDCALL;
  *pp = nullptr;
  // A level answers with its texture, any other surface with its device. QueryInterface adds the
  // reference that the caller must release.
  if (container) return container->Iface()->QueryInterface(riid, pp);
  if (device_) return device_->QueryInterface(riid, pp);
  return E_NOINTERFACE;
}

HRESULT Surface::GetDesc(D3DSURFACE_DESC* d) {
  if (!d) return D3DERR_INVALIDCALL;
  d->Format = format_;
  d->Type = D3DRTYPE_SURFACE;
  d->Usage = usage_;
  d->Pool = pool_;
  d->Size = FormatLevelSize(format_, width_, height_);
  d->MultiSampleType = D3DMULTISAMPLE_NONE;
  d->Width = width_;
  d->Height = height_;
  return D3D_OK;
}

void Surface::DefineMemory() {
  // Clears at most once. A new level's memory stays unspecified until it is read or partly locked,
  // and a lock that discards the whole level skips the clearing.
  if (memDefined_) return;
  std::memset(mem_.data(), 0, mem_.size());  // std::fill with an int went a byte at a time unoptimised
  memDefined_ = true;
}

TexelStore& Surface::Memory() {
  // Download defines the memory itself; the call after it serves a copy that is valid but was
  // never written.
  if (!memValid_) Download();
  DefineMemory();
  return mem_;
}

// Makes the framebuffer on first use and keeps it. Creating it binds it for both reading and
// drawing, so callers must bind what they need afterwards. Returns 0 when there is no texture or
// no device.
GLuint Surface::Framebuffer() {
  if (!glTex_ || !device_) return 0;
  if (!fbo_) {
    device_->MakeCurrent();
    glGenFramebuffers(1, &fbo_);
    device_->glState().BindFramebuffer(GL_FRAMEBUFFER, fbo_);
    GLenum target = glTarget_ == GL_TEXTURE_2D ? GL_TEXTURE_2D : glTarget_;
    if (IsDepthFormat(format_))
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, target, glTex_, glLevel_);
    else
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, glTex_, glLevel_);
  }
  return fbo_;
}

void Surface::Download() {
  // Set before the early returns, so that a surface without a texture counts its memory as current
  // and later reads do not try again.
  memValid_ = true;
  DefineMemory();
  if (!glTex_ || !device_) return;
  device_->MakeCurrent();
  device_->counters.surfaceDownloads++;
  GLuint fbo = Framebuffer();
  if (!fbo) return;
  device_->glState().BindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
  // Rows come without padding, matching the tightly sized buffers used below.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  if (IsDepthFormat(format_)) {
    std::vector<uint32_t> ds((size_t)width_ * height_);
    glReadPixels(0, 0, (GLsizei)width_, (GLsizei)height_, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, ds.data());
    UINT pitch = FormatPitch(format_, width_);
    for (UINT y = 0; y < height_; ++y)
      for (UINT x = 0; x < width_; ++x) {
        uint32_t v = ds[(size_t)y * width_ + x];
        uint8_t* d = mem_.data() + (size_t)y * pitch;
        // The pitch tells the depth formats apart: four bytes a texel take the packed value whole,
        // with depth in the upper 24 bits and stencil in the lower 8.
        if (pitch >= width_ * 4) {
          std::memcpy(d + x * 4, &v, 4);
        } else {
          // Keeps the upper 16 of the 24 depth bits: 0x80000012 becomes 0x8000, and the stencil is
          // dropped.
          uint16_t d16 = (uint16_t)(v >> 16);
          std::memcpy(d + x * 2, &d16, 2);
        }
      }
  } else if (ReadsAsBGRA()) {
    // Straight into the memory copy: an engine that locks the back buffer to
    // read a pixel or two each frame pays for no picture-sized buffer and no
    // conversion.
    glReadPixels(0, 0, (GLsizei)width_, (GLsizei)height_, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, mem_.data());
  } else {
    // The other formats are read as RGBA bytes and then packed into the surface's own layout.
    std::vector<uint8_t> rgba((size_t)width_ * height_ * 4);
    glReadPixels(0, 0, (GLsizei)width_, (GLsizei)height_, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    EncodeTexels(format_, rgba.data(), width_, height_, mem_.data(), FormatPitch(format_, width_));
  }
}

bool Surface::ReadsAsBGRA() const {
  // X8R8G8B8 targets are RGB in OpenGL, so their alpha reads back as one, the
  // X byte the memory copy holds; a texture level of that format may hold
  // any alpha.
  const bool oneAlpha = kind_ != Kind::TextureLevel || (usage_ & D3DUSAGE_RENDERTARGET);
  // glReadPixels writes one row straight after another, so the pitch must be exactly four bytes a
  // texel for the direct read.
  return FormatPitch(format_, width_) == width_ * 4 &&
         (format_ == D3DFMT_A8R8G8B8 || (format_ == D3DFMT_X8R8G8B8 && oneAlpha));
}

void Surface::Upload() {
  if (!glTex_ || !device_) return;
  // The mutex is recursive because UnlockRect reaches this function while it already holds it.
  std::lock_guard<std::recursive_mutex> texels(texelLock);
  const FormatInfo* info = GetFormatInfo(format_);
  if (!info || info->storage == Storage::Depth) return;
  if (!device_->OnGLThread()) {
    // Another thread cannot use the context, so the upload is only noted. The level's flag is set
    // before the texture's: PrepareForDraw clears the texture's flag and then looks for flagged
    // levels, so the other order could let it pass this level by.
    pendingUpload = true;
    if (container) container->pendingUpload = true;
    return;
  }
  // The whole level goes up below, which covers any owed upload and any dirty rectangle.
  pendingUpload = false;
  glStale_ = false;
  dirty_ = false;
  DefineMemory();
  device_->MakeCurrent();
  GLFormat gf = GLFormatFor(format_, false);
  // Layouts OpenGL reads as they are go up from the memory copy; the others
  // are decoded to RGBA bytes first.
  TexelStore rgba;
  const void* pixels = mem_.data();
  GLenum directFormat = 0, directType = 0;
  // Only the description of the incoming texels changes; the internal format is kept, so the
  // storage is the same on either path.
  if (DirectUploadFormat(format_, &directFormat, &directType)) {
    gf.format = directFormat;
    gf.type = directType;
  } else {
    rgba.resize((size_t)width_ * height_ * 4);
    // Palette indices are resolved on the way up, so the level must be sent again whenever the
    // palette changes. PrepareForDraw sees to that.
    const PALETTEENTRY* pal = info->palette ? device_->Palette(device_->CurrentPalette()) : nullptr;
    DecodeTexels(format_, mem_.data(), FormatPitch(format_, width_), width_, height_, rgba.data(), pal);
    pixels = rgba.data();
  }
  // A face's own target serves for uploads but cannot be bound; its texture binds as
  // GL_TEXTURE_CUBE_MAP.
  GLenum bindTarget = glTarget_ == GL_TEXTURE_2D ? GL_TEXTURE_2D : GL_TEXTURE_CUBE_MAP;
  device_->glState().BindTextureForEdit(bindTarget, glTex_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (glDefined_) {
    glTexSubImage2D(glTarget_, glLevel_, 0, 0, (GLsizei)width_, (GLsizei)height_, gf.format, gf.type, pixels);
  } else {
    // The level's storage is defined by its first upload, with its texels.
    glTexImage2D(glTarget_, glLevel_, gf.internal, (GLsizei)width_, (GLsizei)height_, 0, gf.format, gf.type, pixels);
    glDefined_ = true;
  }
  device_->counters.textureUploads++;
  // Widened before the product, so a large level cannot overflow it.
  device_->counters.texelsUploaded += (uint64_t)width_ * height_;
}

void Surface::AddDirty(const RECT* r) {
  std::lock_guard<std::recursive_mutex> texels(texelLock);
  RECT add{0, 0, (LONG)width_, (LONG)height_};
  if (r) {
    add.left = std::clamp<LONG>(r->left, 0, (LONG)width_);
    add.top = std::clamp<LONG>(r->top, 0, (LONG)height_);
    // The right edge is held at or beyond the clamped left one. On a level 128 wide, 200 to 300
    // becomes 128 to 128, which is empty and dropped below.
    add.right = std::clamp<LONG>(r->right, add.left, (LONG)width_);
    add.bottom = std::clamp<LONG>(r->bottom, add.top, (LONG)height_);
    if (add.left == add.right || add.top == add.bottom) return;
  }
  if (!dirty_) {
    dirtyRect_ = add;
  } else {
    // One rectangle bounds all the changes: 0,0 to 10,10 joined with 50,50 to 60,60 gives 0,0 to
    // 60,60, including the unchanged texels between them.
    dirtyRect_.left = std::min(dirtyRect_.left, add.left);
    dirtyRect_.top = std::min(dirtyRect_.top, add.top);
    dirtyRect_.right = std::max(dirtyRect_.right, add.right);
    dirtyRect_.bottom = std::max(dirtyRect_.bottom, add.bottom);
  }
  dirty_ = true;
  // While the level is locked its texels may still be changing, so the upload waits for
  // UnlockRect.
  if (!locked) UploadDirty();
}

void Surface::UploadDirty() {
  std::lock_guard<std::recursive_mutex> texels(texelLock);
  if (!dirty_) return;
  const RECT r = dirtyRect_;
  const FormatInfo* info = GetFormatInfo(format_);
  const bool whole = r.left == 0 && r.top == 0 && r.right == (LONG)width_ && r.bottom == (LONG)height_;
  // The whole level goes up when OpenGL lacks more than the rectangle (its
  // storage not made yet, a full upload owed) or the layout has no texel
  // rows of its own (blocks, palettes).
  if (whole || !glTex_ || !device_ || !device_->OnGLThread() || !glDefined_ || pendingUpload || !info ||
      info->storage != Storage::Color || info->blockBytes || info->palette) {
    Upload();
    return;
  }
  // Cleared only on this path. Upload clears the flag itself, or leaves it set when it has to
  // postpone the work.
  dirty_ = false;
  device_->MakeCurrent();
  const UINT w = (UINT)(r.right - r.left), h = (UINT)(r.bottom - r.top);
  const UINT pitch = FormatPitch(format_, width_);
  // Byte offset of the rectangle's first texel. For a 16-bit format with a pitch of 256, left 10
  // and top 2 give 2 * 256 + 10 * 16 / 8 = 532.
  const uint8_t* first = mem_.data() + (size_t)r.top * pitch + (size_t)r.left * info->bits / 8;
  GLFormat gf = GLFormatFor(format_, false);
  TexelStore rgba;
  const void* pixels = first;
  // Counted in texels: OpenGL must step a whole level row between the rectangle's rows. The
  // decoded copy holds the rectangle alone and uses 0, which means rows as long as the width.
  GLint rowLength = (GLint)width_;
  if (DirectUploadFormat(format_, &gf.format, &gf.type)) {
    // OpenGL reads the rectangle's rows straight from the level's memory.
  } else {
    rgba.resize((size_t)w * h * 4);
    DecodeTexels(format_, first, pitch, w, h, rgba.data(), nullptr);
    pixels = rgba.data();
    rowLength = 0;
  }
  const GLenum bindTarget = glTarget_ == GL_TEXTURE_2D ? GL_TEXTURE_2D : GL_TEXTURE_CUBE_MAP;
  device_->glState().BindTextureForEdit(bindTarget, glTex_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
  glTexSubImage2D(glTarget_, glLevel_, r.left, r.top, (GLsizei)w, (GLsizei)h, gf.format, gf.type, pixels);
  // Put back because Upload and WriteRGBA set only the alignment and rely on a row length of 0.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  device_->counters.textureUploads++;
  device_->counters.texelsUploaded += (uint64_t)w * h;
}

// True means OpenGL has the newer contents and the framebuffer is bound, ready for glReadPixels.
// False sends the caller to the memory copy, and depth formats always go that way.
bool Surface::BoundForGLRead() {
  if (!glTex_ || !device_ || memValid_ || IsDepthFormat(format_)) return false;
  device_->MakeCurrent();
  device_->glState().BindFramebuffer(GL_READ_FRAMEBUFFER, Framebuffer());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  return true;
}

void Surface::ReadRGBA(std::vector<uint8_t>& out) {
  // Always four bytes a texel, whatever the surface's format.
  out.assign((size_t)width_ * height_ * 4, 0);
  // Reading this way leaves the memory copy out of date, so a later lock still downloads.
  if (BoundForGLRead()) {
    glReadPixels(0, 0, (GLsizei)width_, (GLsizei)height_, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    return;
  }
  DefineMemory();
  const FormatInfo* info = GetFormatInfo(format_);
  const PALETTEENTRY* pal = (info && info->palette && device_) ? device_->Palette(device_->CurrentPalette()) : nullptr;
  DecodeTexels(format_, mem_.data(), FormatPitch(format_, width_), width_, height_, out.data(), pal);
}

void Surface::ReadARGB(std::vector<uint32_t>& out) {
  out.resize((size_t)width_ * height_);
  if (BoundForGLRead()) {
    // This layout puts blue in the lowest byte and alpha in the highest, so each texel arrives as
    // 0xAARRGGBB without a conversion.
    glReadPixels(0, 0, (GLsizei)width_, (GLsizei)height_, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, out.data());
    return;
  }
  std::vector<uint8_t> rgba;
  ReadRGBA(rgba);
  for (size_t i = 0; i < out.size(); ++i) out[i] = ArgbOf(&rgba[i * 4]);
}

void Surface::ReadRGBAAt(UINT x, UINT y, uint8_t rgba[4]) {
  if (BoundForGLRead()) {
    // One texel is read instead of the whole picture. The memory path below decodes the entire
    // surface to pick one, and there x and y must lie inside it.
    glReadPixels((GLint)x, (GLint)y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return;
  }
  std::vector<uint8_t> all;
  ReadRGBA(all);
  std::memcpy(rgba, &all[((size_t)y * width_ + x) * 4], 4);
}

void Surface::WriteRGBA(const RECT& r, const uint8_t* rgba) {
  UINT w = (UINT)(r.right - r.left), h = (UINT)(r.bottom - r.top);
  // The write goes where the newer contents are. Here that is OpenGL, and the memory copy stays
  // out of date; otherwise memory is written and then uploaded.
  if (glTex_ && device_ && !memValid_) {
    device_->MakeCurrent();
    device_->glState().BindTextureForEdit(GL_TEXTURE_2D, glTex_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, glLevel_, r.left, r.top, (GLsizei)w, (GLsizei)h, GL_RGBA, GL_UNSIGNED_BYTE,
                    rgba);
    return;
  }
  const FormatInfo* info = GetFormatInfo(format_);
  // Blocks, palettes and non-colour storage cannot be encoded from separate RGBA texels, so such
  // surfaces are left unchanged.
  if (!info || info->blockBytes || info->storage != Storage::Color || info->palette) return;
  DefineMemory();
  UINT pitch = FormatPitch(format_, width_);
  EncodeTexels(format_, rgba, w, h, mem_.data() + (size_t)r.top * pitch + (size_t)r.left * info->bits / 8, pitch);
  if (glTex_) Upload();
}

HRESULT Surface::LockRect(D3DLOCKED_RECT* lr, const RECT* pRect, DWORD Flags) {
  if (!lr) return D3DERR_INVALIDCALL;
  // Cleared before the checks, so a failed lock leaves the caller a null pointer and not an old
  // one.
  lr->pBits = nullptr;
  lr->Pitch = 0;
  // Taken here, given back by UnlockRect (or at once when the lock fails).
  std::unique_lock<std::recursive_mutex> texels(texelLock);
  // A second lock from the same thread passes the recursive mutex and is refused here, while
  // another thread waits at the mutex until the surface is unlocked.
  if (locked || !lockable) return D3DERR_INVALIDCALL;
  const FormatInfo* info = GetFormatInfo(format_);
  // Of the depth formats only the lockable one may be locked, as in Direct3D.
  if (!info || (info->storage == Storage::Depth && format_ != D3DFMT_D16_LOCKABLE)) return D3DERR_INVALIDCALL;
  RECT r = pRect ? *pRect : RECT{0, 0, (LONG)width_, (LONG)height_};
  // Unlike AddDirty, a lock does not clamp: a rectangle that is empty, inverted or reaches outside
  // is refused.
  if (r.left < 0 || r.top < 0 || r.right > (LONG)width_ || r.bottom > (LONG)height_ || r.left >= r.right ||
      r.top >= r.bottom)
    return D3DERR_INVALIDCALL;
  // Compressed texels exist only as 4 x 4 blocks, so the lock must start on a block corner for the
  // pointer to mean anything.
  if (info->blockBytes && ((r.left & 3) || (r.top & 3))) return D3DERR_INVALIDCALL;
  const bool discard = (Flags & D3DLOCK_DISCARD) != 0;
  const bool whole = r.left == 0 && r.top == 0 && r.right == (LONG)width_ && r.bottom == (LONG)height_;
  // Without discard the caller may read the old texels, so the memory copy must be current first.
  if (!discard || !memValid_)
    Memory();
  else if (whole)
    memDefined_ = true;  // the caller writes all of it: a new level's memory is never cleared
  else
    DefineMemory();
  TexelStore& m = mem_;
  UINT pitch = FormatPitch(format_, width_);
  // Blocks count rows of four texels: left 8 and top 4 with 8-byte blocks give one pitch plus 2 *
  // 8 bytes. Other formats count single rows and texels.
  size_t off = info->blockBytes ? (size_t)(r.top / 4) * pitch + (size_t)(r.left / 4) * info->blockBytes
                                : (size_t)r.top * pitch + (size_t)r.left * info->bits / 8;
  lr->pBits = m.data() + off;
  lr->Pitch = (INT)pitch;
  // Kept with the flags below for UnlockRect, which has no parameters to tell it what was locked.
  lockRect_ = r;
  locked = true;
  readOnlyLock_ = (Flags & D3DLOCK_READONLY) != 0;
  noDirtyLock_ = (Flags & D3DLOCK_NO_DIRTY_UPDATE) != 0;
  // Lets go of the guard without unlocking, so the mutex stays held while the caller has the
  // pointer. A mutex belongs to its thread, so the same thread must call UnlockRect.
  texels.release();
  return D3D_OK;
}

HRESULT Surface::UnlockRect() {
  // A second hold on top of LockRect's. It keeps the surface guarded through the upload after the
  // first hold is given back.
  std::unique_lock<std::recursive_mutex> texels(texelLock);
  if (!locked) return D3DERR_INVALIDCALL;
  locked = false;
  texelLock.unlock();  // the hold LockRect kept
  // Nothing was written, so OpenGL's copy and the validity flags stay as they were.
  if (readOnlyLock_) return D3D_OK;
  // A surface without a texture lives in memory alone and owes no upload.
  if (!glTex_) return D3D_OK;
  if (kind_ == Kind::TextureLevel) {
    // Only what was written goes up: the locked rectangle, and what
    // AddDirtyRect named (a 128 x 128 tile with a few rows changed sends
    // those rows, not the tile).
    if (!noDirtyLock_) AddDirty(&lockRect_);
    // AddDirty has already sent the rectangle when it ran, and then this finds nothing dirty. It
    // matters for a lock without dirty update, where rectangles named during the lock still wait.
    UploadDirty();
    return D3D_OK;
  }
  // Render targets upload once before OpenGL next uses them, so that a run of
  // locks (a line of text each) costs one download and one upload.
  memValid_ = true;
  // The memory copy stays valid as well, so the next lock does not download again and keeps what
  // this one wrote.
  glStale_ = true;
  return D3D_OK;
}

// --- textures ---

BaseTexture::BaseTexture(Device* device, D3DRESOURCETYPE type, D3DFORMAT format, UINT width, UINT height,
                         UINT levels, DWORD usage, D3DPOOL pool)
    : ResourceLink(device),
      type_(type),
      format_(format),
      width_(width),
      height_(height),
      levels_(levels ? levels : FullChain(width, height)),
      usage_(usage),
      pool_(pool) {
  // Zero levels means the full chain for an ordinary texture but a single level for a target.
  if (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) levels_ = levels ? levels : 1;
  // More levels than the chain down to 1 x 1 has are not made.
  levels_ = std::min(levels_, FullChain(width, height));
  device->MakeCurrent();
  GLenum bind = glBindTarget();
  bool target = (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) != 0;
  GLFormat gf = GLFormatFor(format, target);
  glGenTextures(1, &glTex_);
  device->glState().BindTextureForEdit(bind, glTex_);
  // Tells OpenGL where the chain ends. A shorter chain with a larger maximum would be incomplete
  // and could not be sampled with mipmaps.
  glTexParameteri(bind, GL_TEXTURE_MAX_LEVEL, (GLint)levels_ - 1);
  for (UINT face = 0; face < faces(); ++face) {
    // The six face targets have consecutive values, so the face number is added to the first.
    GLenum target2 = type == D3DRTYPE_CUBETEXTURE ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D;
    for (UINT l = 0; l < levels_; ++l) {
      UINT w = LevelDim(width, l), h = LevelDim(height, l);
      // Targets are drawn into before anything is uploaded: their storage is
      // defined now. Other levels go up before any draw reads them (see
      // below), and the first upload defines the storage with the texels, so
      // the driver never clears storage that is then written whole.
      if (target) glTexImage2D(target2, (GLint)l, gf.internal, (GLsizei)w, (GLsizei)h, 0, gf.format, gf.type, nullptr);
      // Surfaces are stored face by face, each with all its levels: with 4 levels, face 2 level 1
      // is at index 9. For this reason surfaces_[Level] alone is right for a 2D texture and for
      // the first face of a cube.
      auto* s = new Surface(device, Surface::Kind::TextureLevel, format, w, h, usage, pool);
      s->container = this;
      s->BindTextureLevel(glTex_, target2, (GLint)l, target);
      // The levels of a target are drawn into and never handed out by LockRect.
      if (target) s->lockable = false;
      surfaces_.push_back(s);
    }
  }
  if (IsDepthFormat(format)) {
    // Depth textures are sampled with a comparison (shadow maps).
    glTexParameteri(bind, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    // Sampling gives 1 where the reference depth is less than or equal to the stored one,
    // otherwise 0, before any filtering.
    glTexParameteri(bind, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  }
  // Layouts without alpha bits sample an alpha of one, whatever the bits hold.
  if (!target && IgnoresAlphaBits(format)) glTexParameteri(bind, GL_TEXTURE_SWIZZLE_A, GL_ONE);
  // A level never locked draws as zeros, as Direct3D's would: it goes up
  // before the first draw that uses it, not now, so a level locked and
  // written first is sent once.
  if (!target && !GetFormatInfo(format)->palette) {
    // Both flags are needed: the texture's makes PrepareForDraw look, the level's tells it which
    // to send. Paletted textures are left out, as they are sent when their palette is checked.
    for (Surface* s : surfaces_) s->pendingUpload = true;
    pendingUpload = true;
  }
  if (target)
    for (Surface* s : surfaces_) s->MarkGLAuthoritative();
}

BaseTexture::~BaseTexture() {
  if (device_) device_->TextureGone(this);
  for (Surface* s : surfaces_) {
    s->container = nullptr;
    // Clears the level's names first, so that the surface's destructor finds no OpenGL object to
    // delete. The shared texture goes last, after every framebuffer that refers to it.
    s->FreeLevelGL();
    delete s;
  }
  FreeGLTexture();
}

void BaseTexture::FreeGLTexture() {
  if (device_ && glTex_) {
    device_->MakeCurrent();
    glDeleteTextures(1, &glTex_);
    device_->glState().TextureDeleted(glTex_);
  }
  glTex_ = 0;
}

void BaseTexture::Orphan() {
  // Deleting needs the device's context, so the levels lose their device only after all the OpenGL
  // objects are gone.
  for (Surface* s : surfaces_) s->FreeLevelGL();
  FreeGLTexture();
  for (Surface* s : surfaces_) s->DetachDevice();
  device_ = nullptr;
}

void BaseTexture::PrepareForDraw(UINT paletteNumber, uint64_t paletteVersion) {
  // The flag is cleared before the levels are visited. An upload that another thread owes during
  // the loop raises it again and is found at the next draw, not lost.
  if (pendingUpload.exchange(false)) {
    for (Surface* s : surfaces_)
      if (s->pendingUpload) s->Upload();
  }
  const FormatInfo* info = GetFormatInfo(format_);
  if (!info || !info->palette) return;
  // OpenGL holds colours already looked up, so another palette number or a newer version of the
  // same one means decoding every level again.
  if (uploadedPalette_ == paletteNumber && uploadedPaletteVersion_ == paletteVersion) return;
  uploadedPalette_ = paletteNumber;
  uploadedPaletteVersion_ = paletteVersion;
  // Upload decodes with the device's current palette, so paletteNumber has to be that one for the
  // record above to be true.
  for (Surface* s : surfaces_) s->Upload();
}

Texture::Texture(Device* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : BaseTexture(device, D3DRTYPE_TEXTURE, format, width, height, levels, usage, pool) {}

void* Texture::Find(REFIID riid) {
  return riid == IID_IUnknown || riid == IID_IDirect3DResource8 || riid == IID_IDirect3DBaseTexture8 ||
                 riid == IID_IDirect3DTexture8
             ? static_cast<IDirect3DTexture8*>(this)
             : nullptr;
}
HRESULT Texture::GetDevice(IDirect3DDevice8** pp) { return DeviceOf(pp); }
HRESULT Texture::GetLevelDesc(UINT Level, D3DSURFACE_DESC* d) {
  if (Level >= levels_ || !d) return D3DERR_INVALIDCALL;
  HRESULT hr = surfaces_[Level]->GetDesc(d);
  return hr;
}
HRESULT Texture::GetSurfaceLevel(UINT Level, IDirect3DSurface8** pp) {
  if (!pp) return D3DERR_INVALIDCALL;
  *pp = nullptr;
  if (Level >= levels_) return D3DERR_INVALIDCALL;
  *pp = surfaces_[Level];
  // The reference goes to the texture, which is also where the level's Release takes it back.
  AddRef();
  return D3D_OK;
}
HRESULT Texture::LockRect(UINT Level, D3DLOCKED_RECT* lr, const RECT* r, DWORD Flags) {
  if (Level >= levels_) return D3DERR_INVALIDCALL;
  return surfaces_[Level]->LockRect(lr, r, Flags);
}
HRESULT Texture::UnlockRect(UINT Level) {
  if (Level >= levels_) return D3DERR_INVALIDCALL;
  return surfaces_[Level]->UnlockRect();
}

// The rectangle is the top level's; every other level gets its part of it
// (null: every level whole).
static void AddDirtyToLevels(BaseTexture& texture, UINT face, UINT levels, const RECT* r) {
  for (UINT l = 0; l < levels; ++l) {
    if (!r) {
      texture.Level(face, l)->AddDirty(nullptr);
      continue;
    }
    // Rounds the far edges up while the near ones round down, so each part covers every texel
    // touched. At level 2 the round is 3: 5 to 9 becomes 1 to 3, which stands for top-level texels
    // 4 to 11.
    const LONG round = (1L << l) - 1;
    const RECT part{r->left >> l, r->top >> l, (r->right + round) >> l, (r->bottom + round) >> l};
    texture.Level(face, l)->AddDirty(&part);
  }
}

HRESULT Texture::AddDirtyRect(const RECT* pDirtyRect) {
  if (pDirtyRect && (pDirtyRect->left > pDirtyRect->right || pDirtyRect->top > pDirtyRect->bottom))
    return D3DERR_INVALIDCALL;
  // A 2D texture keeps all its levels under face 0.
  AddDirtyToLevels(*this, 0, levels_, pDirtyRect);
  return D3D_OK;
}

CubeTexture::CubeTexture(Device* device, UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : BaseTexture(device, D3DRTYPE_CUBETEXTURE, format, edge, edge, levels, usage, pool) {}

void* CubeTexture::Find(REFIID riid) {
  return riid == IID_IUnknown || riid == IID_IDirect3DResource8 || riid == IID_IDirect3DBaseTexture8 ||
                 riid == IID_IDirect3DCubeTexture8
             ? static_cast<IDirect3DCubeTexture8*>(this)
             : nullptr;
}
HRESULT CubeTexture::GetDevice(IDirect3DDevice8** pp) { return DeviceOf(pp); }
HRESULT CubeTexture::GetLevelDesc(UINT Level, D3DSURFACE_DESC* d) {
  if (Level >= levels_ || !d) return D3DERR_INVALIDCALL;
  return surfaces_[Level]->GetDesc(d);
}
HRESULT CubeTexture::GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT Level, IDirect3DSurface8** pp) {
  if (!pp) return D3DERR_INVALIDCALL;
  *pp = nullptr;
  // The cast makes a negative face a large number, so one comparison refuses both ends.
  if (Level >= levels_ || (UINT)face >= 6) return D3DERR_INVALIDCALL;
  *pp = BaseTexture::Level((UINT)face, Level);
  AddRef();
  return D3D_OK;
}
HRESULT CubeTexture::LockRect(D3DCUBEMAP_FACES face, UINT Level, D3DLOCKED_RECT* lr, const RECT* r, DWORD Flags) {
  if (Level >= levels_ || (UINT)face >= 6) return D3DERR_INVALIDCALL;
  return BaseTexture::Level((UINT)face, Level)->LockRect(lr, r, Flags);
}
HRESULT CubeTexture::UnlockRect(D3DCUBEMAP_FACES face, UINT Level) {
  if (Level >= levels_ || (UINT)face >= 6) return D3DERR_INVALIDCALL;
  return BaseTexture::Level((UINT)face, Level)->UnlockRect();
}

HRESULT CubeTexture::AddDirtyRect(D3DCUBEMAP_FACES face, const RECT* pDirtyRect) {
  if ((UINT)face >= 6) return D3DERR_INVALIDCALL;
  if (pDirtyRect && (pDirtyRect->left > pDirtyRect->right || pDirtyRect->top > pDirtyRect->bottom))
    return D3DERR_INVALIDCALL;
  AddDirtyToLevels(*this, (UINT)face, levels_, pDirtyRect);
  return D3D_OK;
}

// --- buffers ---

void BufferStore::Upload(Device* device, GLenum target) {
  if (!device) return;
  // The first upload creates the buffer from all of the memory, so any dirty range is covered and
  // can be dropped. The device's context must already be current here.
  if (!glBuffer) {
    glGenBuffers(1, &glBuffer);
    device->glState().BindBuffer(target, glBuffer);
    glBufferData(target, (GLsizeiptr)mem.size(), mem.data(), GL_STATIC_DRAW);
    device->counters.bufferUploads++;
    dirty = false;
    return;
  }
  // Binds even when nothing is dirty, so the buffer is ready for the caller. An element buffer is
  // bound into the current vertex array.
  device->glState().BindBuffer(target, glBuffer);
  if (dirty) {
    // Only the bytes from dirtyLo up to but not including dirtyHi are sent; an empty range sends
    // none but still clears the flag.
    if (dirtyHi > dirtyLo)
      glBufferSubData(target, dirtyLo, dirtyHi - dirtyLo, mem.data() + dirtyLo);
    device->counters.bufferUploads++;
    dirty = false;
  }
}

void BufferStore::Free(Device* device) {
  if (glBuffer) {
    glDeleteBuffers(1, &glBuffer);
    // The state shadow must drop the name, or a later buffer with the same name would look as if
    // it were already bound. A null device skips only this report, not the deletion.
    if (device) device->glState().BufferDeleted(glBuffer);
  }
  glBuffer = 0;
}

void BufferStore::FreeOn(Device* device) {
  // Without a device there is no context to make current, so no OpenGL call is made.
  if (!device) return;
  device->MakeCurrent();
  Free(device);
}

namespace {
HRESULT LockStore(BufferStore& s, UINT offset, UINT size, BYTE** pp, DWORD flags) {
  if (!pp) return D3DERR_INVALIDCALL;
  *pp = nullptr;
  // A requested failure hits one lock: the exchange reads the flag and clears it, so the next lock
  // works again.
  if (std::exchange(Injected().bufferLock, false)) return D3DERR_INVALIDCALL;
  if (offset > s.mem.size()) return D3DERR_INVALIDCALL;
  // Size 0 means everything from the offset on: in a 100-byte store, offset 40 gives 60 bytes.
  if (size == 0) size = (UINT)s.mem.size() - offset;
  // Added as size_t so that, where it is 64 bits wide, offset plus size cannot wrap around and
  // pass the check.
  if ((size_t)offset + size > s.mem.size()) return D3DERR_INVALIDCALL;
  *pp = s.mem.data() + offset;
  // A flag and not a count: a store may be locked again while locked, but the first unlock ends
  // all the locks and a second one fails.
  s.locked = true;
  if (!(flags & D3DLOCK_READONLY)) {
    if (!s.dirty) {
      s.dirtyLo = offset;
      s.dirtyHi = offset + size;
    } else {
      // Write locks since the last upload merge into one range: 0 to 16 and then 64 to 80 gives 0
      // to 80.
      s.dirtyLo = std::min(s.dirtyLo, offset);
      s.dirtyHi = std::max(s.dirtyHi, offset + size);
    }
    // Marked at the lock, before the caller has written. The writes must be finished before the
    // next Upload, which sends the range and clears this flag.
    s.dirty = true;
  }
  return D3D_OK;
}
HRESULT UnlockStore(BufferStore& s) {
  if (!s.locked) return D3DERR_INVALIDCALL;
  s.locked = false;
  return D3D_OK;
}
}  // namespace

VertexBuffer::VertexBuffer(Device* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool)
    : ResourceLink(device), store(length), usage_(usage), fvf_(fvf), pool_(pool) {}
// The device pointer is still set here, since the base that unregisters is destroyed after this
// body.
VertexBuffer::~VertexBuffer() { store.FreeOn(device_); }
void* VertexBuffer::Find(REFIID riid) {
  return riid == IID_IUnknown || riid == IID_IDirect3DResource8 || riid == IID_IDirect3DVertexBuffer8
             ? static_cast<IDirect3DVertexBuffer8*>(this)
             : nullptr;
}
HRESULT VertexBuffer::GetDevice(IDirect3DDevice8** pp) { return DeviceOf(pp); }
HRESULT VertexBuffer::Lock(UINT offset, UINT size, BYTE** pp, DWORD flags) {
  return LockStore(store, offset, size, pp, flags);
}
HRESULT VertexBuffer::Unlock() { return UnlockStore(store); }
HRESULT VertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* d) {
  if (!d) return D3DERR_INVALIDCALL;
  d->Format = D3DFMT_VERTEXDATA;
  d->Type = D3DRTYPE_VERTEXBUFFER;
  d->Usage = usage_;
  d->Pool = pool_;
  d->Size = (UINT)store.mem.size();
  d->FVF = fvf_;
  return D3D_OK;
}

IndexBuffer::IndexBuffer(Device* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : ResourceLink(device), store(length), usage_(usage), format_(format), pool_(pool) {}
IndexBuffer::~IndexBuffer() { store.FreeOn(device_); }
void* IndexBuffer::Find(REFIID riid) {
  return riid == IID_IUnknown || riid == IID_IDirect3DResource8 || riid == IID_IDirect3DIndexBuffer8
             ? static_cast<IDirect3DIndexBuffer8*>(this)
             : nullptr;
}
HRESULT IndexBuffer::GetDevice(IDirect3DDevice8** pp) { return DeviceOf(pp); }
HRESULT IndexBuffer::Lock(UINT offset, UINT size, BYTE** pp, DWORD flags) {
  return LockStore(store, offset, size, pp, flags);
}
HRESULT IndexBuffer::Unlock() {
  const HRESULT hr = UnlockStore(store);
  // A failed unlock changed nothing, so the largest index already known stays good.
  if (FAILED(hr)) return hr;
  // Taken again when a draw needs it, not here: a buffer locked only to be
  // read (the shadow volumes read the model's indices every frame) is then
  // not scanned at every unlock.
  store.maxIndexStale = true;
  return D3D_OK;
}
// Scans the whole buffer, not the part a draw uses, and keeps the result until the next successful
// Unlock. An empty buffer gives 0.
UINT IndexBuffer::LargestIndex() {
  if (!store.maxIndexStale) return store.maxIndex;
  store.maxIndexStale = false;
  UINT largest = 0;
  const uint8_t* data = store.mem.data();
  if (format_ == D3DFMT_INDEX32) {
    // Whole indices only: a 10-byte store is read at 0 and 4, and the last two bytes are ignored.
    // The copy avoids reading bytes through a pointer to another type.
    for (size_t i = 0; i + 4 <= store.mem.size(); i += 4) {
      uint32_t v;
      std::memcpy(&v, data + i, 4);
      largest = std::max<UINT>(largest, v);
    }
  } else {
    // Any format other than the 32-bit one is read as 16-bit indices.
    for (size_t i = 0; i + 2 <= store.mem.size(); i += 2) {
      uint16_t v;
      std::memcpy(&v, data + i, 2);
      largest = std::max<UINT>(largest, v);
    }
  }
  store.maxIndex = largest;
  return largest;
}
HRESULT IndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* d) {
  if (!d) return D3DERR_INVALIDCALL;
  d->Format = format_;
  d->Type = D3DRTYPE_INDEXBUFFER;
  d->Usage = usage_;
  d->Pool = pool_;
  d->Size = (UINT)store.mem.size();
  return D3D_OK;
}

InjectedFailures& Injected() {
  // One set shared by the whole process and made at the first call. Callers get a reference, so a
  // flag set through it is what LockStore later reads and clears.
  static InjectedFailures failures;
  return failures;
}

// Unchecked: the pointer must be null or a surface of this layer, since static_cast would accept
// another implementation's object as well.
Surface* AsSurface(IDirect3DSurface8* s) { return static_cast<Surface*>(s); }
// The cast is checked at run time and gives null for an object that is not a BaseTexture.
BaseTexture* AsBaseTexture(IDirect3DBaseTexture8* t) { return t ? dynamic_cast<BaseTexture*>(t) : nullptr; }

}  // namespace kxp::d3d
