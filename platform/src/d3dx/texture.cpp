// Extension library textures: creation, filling from a callback, loading
// BMP, TGA, PNG and JPEG files.
#include <png.h>
#include <setjmp.h>
#include <jpeglib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "d3dx8.h"
#include "kxp/byte_order.h"
#include "kxp/d3d_test.h"
#include "kxp/paths.h"
#include "../d3d8/d3d8_internal.h"

namespace {

// What a picture's header claims is checked against the file's size before
// anything is allocated for it: a compressed picture cannot hold more pixels
// than its format packs into the file's bytes. Deflate gives at most about
// 1032 bytes for a byte; a JPEG spends at least a bit on every 8 x 8 block.
constexpr uint64_t kMaxInflateRatio = 1032;
constexpr uint64_t kInflateSlack = 64;
constexpr uint64_t kMaxJpegPixelsPerByte = 4096;
constexpr uint64_t kJpegPixelSlack = 64 * 64;
// A progressive JPEG may repeat a scan of a few bytes as often as it likes,
// and libjpeg goes over every block of the picture for each one, so a file of
// some kilobytes could take minutes. Decoding stops at the first scan past
// this number, as the library's own decoder does when told to (its
// -maxscans) and its own fuzzing does at this same hundred. No encoder we
// know of comes near it: libjpeg's progression writes 10 scans for a colour
// picture, 6 for a grey one and 18 for CMYK, and finer scripts stay within a
// few dozen. So the work is at most a hundred passes over a picture whose
// size the file's size already bounds.
constexpr int kMaxJpegScans = 100;
constexpr UINT kMaxSide = 16384;

std::atomic<uint64_t> g_largestBuffer{0};

// Every buffer a picture needs is made here, so tests can see the largest.
void MakeBuffer(std::vector<uint8_t>& buffer, size_t bytes, uint8_t fill) {
  uint64_t seen = g_largestBuffer.load();
  while (bytes > seen && !g_largestBuffer.compare_exchange_weak(seen, bytes)) {
  }
  buffer.assign(bytes, fill);
}

class Buffer final : public kxp::com::UnknownOf<ID3DXBuffer, IID_ID3DXBuffer> {
 public:
  explicit Buffer(DWORD n) : data_(n) {}
  void* STDMETHODCALLTYPE GetBufferPointer() override { return data_.data(); }
  DWORD STDMETHODCALLTYPE GetBufferSize() override { return (DWORD)data_.size(); }

 private:
  std::vector<uint8_t> data_;
};

struct Image {
  UINT width = 0, height = 0;
  std::vector<uint8_t> rgba;  // rows top first
  bool alpha = false;
};

int MaskShift(uint32_t m) {
  int s = 0;
  if (!m) return 0;
  while (!(m & 1)) m >>= 1, ++s;
  return s;
}
int MaskBits(uint32_t m) {
  int b = 0;
  while (m) b += m & 1, m >>= 1;
  return b;
}
uint8_t FromMask(uint32_t v, uint32_t mask) {
  if (!mask) return 0;
  uint32_t x = (v & mask) >> MaskShift(mask);
  int bits = MaskBits(mask);
  if (bits >= 8) return (uint8_t)(x >> (bits - 8));
  uint32_t max = (1u << bits) - 1;
  return (uint8_t)((x * 255 + max / 2) / max);
}

bool DecodeBmp(const std::vector<uint8_t>& f, Image& img) {
  if (f.size() < 54 || f[0] != 'B' || f[1] != 'M') return false;
  uint32_t dataOff = kxp::LE32(&f[10]);
  uint32_t hdr = kxp::LE32(&f[14]);
  if (hdr < 40 || 14 + (size_t)hdr > f.size()) return false;
  int32_t w = (int32_t)kxp::LE32(&f[18]);
  int32_t h = (int32_t)kxp::LE32(&f[22]);
  uint32_t bpp = kxp::LE16(&f[28]);
  uint32_t comp = kxp::LE32(&f[30]);
  uint32_t clrUsed = kxp::LE32(&f[46]);
  if (w <= 0 || h == 0 || w > (int32_t)kMaxSide || h > (int32_t)kMaxSide || h < -(int32_t)kMaxSide) return false;
  // The depths the format defines; bit fields only for 16 and 32 bits.
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
  bool topDown = h < 0;
  UINT H = (UINT)(topDown ? -h : h), W = (UINT)w;
  uint32_t rm = 0, gm = 0, bmask = 0, am = 0;
  if (comp == 3) {  // bit fields
    if ((bpp != 16 && bpp != 32) || f.size() < 14 + 40 + 12) return false;
    rm = kxp::LE32(&f[54]);
    gm = kxp::LE32(&f[58]);
    bmask = kxp::LE32(&f[62]);
    if (hdr >= 56 && f.size() >= 14 + 56) am = kxp::LE32(&f[66]);
  } else if (comp != 0) {
    return false;  // compressed bitmaps are not read
  } else if (bpp == 16) {
    rm = 0x7C00, gm = 0x03E0, bmask = 0x001F;
  } else if (bpp == 32) {
    rm = 0xFF0000, gm = 0xFF00, bmask = 0xFF;
  }
  std::vector<uint8_t> pal;
  if (bpp <= 8) {
    uint32_t n = clrUsed ? clrUsed : (1u << bpp);
    if (n > 256) return false;
    size_t palOff = 14 + hdr;
    if (palOff + (size_t)n * 4 > f.size()) return false;
    pal.assign(256 * 4, 0);
    std::memcpy(pal.data(), &f[palOff], (size_t)n * 4);
  }
  size_t stride = (((size_t)W * bpp + 31) / 32) * 4;
  if (dataOff > f.size() || stride * H > f.size() - dataOff) return false;
  img.width = W;
  img.height = H;
  MakeBuffer(img.rgba, (size_t)W * H * 4, 255);
  img.alpha = am != 0;
  for (UINT y = 0; y < H; ++y) {
    const uint8_t* row = &f[dataOff + stride * (topDown ? y : H - 1 - y)];
    uint8_t* o = &img.rgba[(size_t)y * W * 4];
    for (UINT x = 0; x < W; ++x, o += 4) {
      if (bpp <= 8) {
        uint32_t idx;
        if (bpp == 8) idx = row[x];
        else if (bpp == 4) idx = (row[x / 2] >> ((1 - (x & 1)) * 4)) & 15;
        else idx = (row[x / 8] >> (7 - (x & 7))) & 1;
        o[0] = pal[idx * 4 + 2];
        o[1] = pal[idx * 4 + 1];
        o[2] = pal[idx * 4 + 0];
      } else if (bpp == 24) {
        o[0] = row[x * 3 + 2];
        o[1] = row[x * 3 + 1];
        o[2] = row[x * 3 + 0];
      } else {
        uint32_t v = bpp == 16 ? kxp::LE16(row + x * 2) : kxp::LE32(row + x * 4);
        o[0] = FromMask(v, rm);
        o[1] = FromMask(v, gm);
        o[2] = FromMask(v, bmask);
        if (am) o[3] = FromMask(v, am);
      }
    }
  }
  return true;
}

bool DecodeTga(const std::vector<uint8_t>& f, Image& img) {
  if (f.size() < 18) return false;
  uint32_t idLen = f[0], cmapType = f[1], type = f[2];
  uint32_t cmapFirst = kxp::LE16(&f[3]), cmapLen = kxp::LE16(&f[5]), cmapBits = f[7];
  UINT W = kxp::LE16(&f[12]), H = kxp::LE16(&f[14]);
  uint32_t bpp = f[16], desc = f[17];
  bool rle = type >= 9;
  uint32_t base = rle ? type - 8 : type;
  if (base != 1 && base != 2 && base != 3) return false;
  if (W == 0 || H == 0 || cmapType > 1) return false;
  size_t pos = 18 + idLen;
  std::vector<uint8_t> cmap;
  uint32_t cmapBytes = (cmapBits + 7) / 8;
  if (cmapType == 1) {
    if (cmapBytes < 2 || cmapBytes > 4 || cmapLen == 0) return false;
    if (pos + (size_t)cmapLen * cmapBytes > f.size()) return false;
    cmap.assign(&f[pos], &f[pos] + (size_t)cmapLen * cmapBytes);
    pos += (size_t)cmapLen * cmapBytes;
  }
  if (base == 1 && (cmapType != 1 || (bpp != 8 && bpp != 16))) return false;
  if (base == 2 && bpp != 15 && bpp != 16 && bpp != 24 && bpp != 32) return false;
  if (base == 3 && bpp != 8) return false;
  uint32_t pb = (bpp + 7) / 8;
  size_t n = (size_t)W * H;
  // Raw pixels must all be in the file; a run packet of one pixel's bytes
  // and its count byte gives at most 128.
  const size_t left = f.size() - std::min(pos, f.size());
  if (rle ? n > left / (1 + pb) * 128 : n * pb > left) return false;
  // Raw pixels are read where they lie in the file; runs are unpacked into
  // a buffer of their own.
  std::vector<uint8_t> raw;
  const uint8_t* pixels = rle ? nullptr : &f[pos];
  if (rle) {
    MakeBuffer(raw, n * pb, 0);
    pixels = raw.data();
    size_t o = 0;
    while (o < n) {
      if (pos >= f.size()) return false;
      uint8_t c = f[pos++];
      size_t count = (c & 0x7f) + 1u;
      if (o + count > n) return false;
      if (c & 0x80) {
        if (pos + pb > f.size()) return false;
        for (size_t i = 0; i < count; ++i) std::memcpy(&raw[(o + i) * pb], &f[pos], pb);
        pos += pb;
      } else {
        if (pos + count * pb > f.size()) return false;
        std::memcpy(&raw[o * pb], &f[pos], count * pb);
        pos += count * pb;
      }
      o += count;
    }
  }
  auto colour = [&](const uint8_t* p, uint32_t bytes, uint32_t bits, uint8_t* o) {
    if (bytes == 1) {
      o[0] = o[1] = o[2] = p[0];
      o[3] = 255;
    } else if (bytes == 2) {
      uint32_t v = kxp::LE16(p);
      o[0] = FromMask(v, 0x7C00);
      o[1] = FromMask(v, 0x03E0);
      o[2] = FromMask(v, 0x001F);
      o[3] = (bits == 16 && !(v & 0x8000) && (desc & 15)) ? 0 : 255;
    } else {
      o[0] = p[2];
      o[1] = p[1];
      o[2] = p[0];
      o[3] = bytes == 4 ? p[3] : 255;
    }
  };
  img.width = W;
  img.height = H;
  MakeBuffer(img.rgba, n * 4, 255);
  img.alpha = (bpp == 32) || (cmapBits == 32) || (bpp == 16 && (desc & 15));
  bool topDown = (desc & 0x20) != 0;
  for (UINT y = 0; y < H; ++y) {
    UINT sy = topDown ? y : H - 1 - y;
    const uint8_t* p = pixels + (size_t)sy * W * pb;
    uint8_t* o = img.rgba.data() + (size_t)y * W * 4;
    for (UINT x = 0; x < W; ++x, p += pb, o += 4) {
      if (base == 1) {
        uint32_t idx = pb == 1 ? p[0] : kxp::LE16(p);
        if (idx < cmapFirst || idx - cmapFirst >= cmapLen) {
          o[0] = o[1] = o[2] = 0;
          continue;
        }
        colour(&cmap[(idx - cmapFirst) * cmapBytes], cmapBytes, cmapBits, o);
      } else {
        colour(p, pb, bpp, o);
      }
    }
  }
  return true;
}

bool DecodePng(const std::vector<uint8_t>& f, Image& img) {
  if (f.size() < 8 || png_sig_cmp(f.data(), 0, 8) != 0) return false;
  png_image pi;
  std::memset(&pi, 0, sizeof(pi));
  pi.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&pi, f.data(), f.size())) return false;
  bool alpha = (pi.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  pi.format = PNG_FORMAT_RGBA;
  // Each stored row holds its filter byte and at least a bit a pixel.
  const uint64_t leastStored = (uint64_t)pi.height * (1 + ((uint64_t)pi.width + 7) / 8);
  if (pi.width == 0 || pi.height == 0 || pi.width > kMaxSide || pi.height > kMaxSide ||
      leastStored > (uint64_t)f.size() * kMaxInflateRatio + kInflateSlack) {
    png_image_free(&pi);
    return false;
  }
  img.width = pi.width;
  img.height = pi.height;
  MakeBuffer(img.rgba, (size_t)pi.width * pi.height * 4, 0);
  if (!png_image_finish_read(&pi, nullptr, img.rgba.data(), 0, nullptr)) {
    png_image_free(&pi);
    return false;
  }
  img.alpha = alpha;
  return true;
}

struct JpegError {
  jpeg_error_mgr mgr;
  jmp_buf jump;
};
void JpegErrorExit(j_common_ptr cinfo) { longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1); }
void JpegSilence(j_common_ptr, int) {}
// Called as the library reads on, with the number of the scan it is in. The
// error's text is never shown (JpegErrorExit only jumps back), so none is set.
void JpegLimitScans(j_common_ptr cinfo) {
  if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxJpegScans) cinfo->err->error_exit(cinfo);
}

bool DecodeJpeg(const std::vector<uint8_t>& f, Image& img) {
  if (f.size() < 4 || f[0] != 0xFF || f[1] != 0xD8) return false;
  jpeg_decompress_struct cinfo;
  JpegError err;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = JpegErrorExit;
  err.mgr.emit_message = JpegSilence;
  jpeg_progress_mgr progress = {};
  progress.progress_monitor = JpegLimitScans;
  std::vector<uint8_t> row;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.progress = &progress;
  jpeg_mem_src(&cinfo, const_cast<unsigned char*>(f.data()), (unsigned long)f.size());
  jpeg_read_header(&cinfo, TRUE);
  // Refused before the library sets up its buffers for the picture.
  if (cinfo.image_width == 0 || cinfo.image_height == 0 || cinfo.image_width > kMaxSide ||
      cinfo.image_height > kMaxSide ||
      (uint64_t)cinfo.image_width * cinfo.image_height > (uint64_t)f.size() * kMaxJpegPixelsPerByte + kJpegPixelSlack) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  UINT W = cinfo.output_width, H = cinfo.output_height;
  if (W == 0 || H == 0 || W > kMaxSide || H > kMaxSide || cinfo.output_components != 3) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  img.width = W;
  img.height = H;
  MakeBuffer(img.rgba, (size_t)W * H * 4, 255);
  row.resize((size_t)W * 3);
  while (cinfo.output_scanline < H) {
    UINT y = cinfo.output_scanline;
    JSAMPROW r = row.data();
    jpeg_read_scanlines(&cinfo, &r, 1);
    for (UINT x = 0; x < W; ++x) std::memcpy(&img.rgba[((size_t)y * W + x) * 4], &row[x * 3], 3);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  img.alpha = false;
  return true;
}

UINT NextPow2(UINT v) {
  UINT p = 1;
  while (p < v) p <<= 1;
  return p;
}

bool Supported(IDirect3DDevice8* dev, D3DFORMAT f) {
  IDirect3D8* d3d = nullptr;
  if (FAILED(dev->GetDirect3D(&d3d))) return false;
  D3DDEVICE_CREATION_PARAMETERS cp;
  dev->GetCreationParameters(&cp);
  D3DDISPLAYMODE mode;
  dev->GetDisplayMode(&mode);
  HRESULT hr = d3d->CheckDeviceFormat(cp.AdapterOrdinal, cp.DeviceType, mode.Format, 0, D3DRTYPE_TEXTURE, f);
  d3d->Release();
  return SUCCEEDED(hr);
}

D3DFORMAT PickFormat(IDirect3DDevice8* dev, D3DFORMAT want) {
  if (Supported(dev, want)) return want;
  const kxp::d3d::FormatInfo* info = kxp::d3d::GetFormatInfo(want);
  bool alpha = info && info->alpha;
  const D3DFORMAT withAlpha[] = {D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4, D3DFMT_A1R5G5B5};
  const D3DFORMAT opaque[] = {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_A8R8G8B8};
  if (alpha) {
    for (auto f : withAlpha)
      if (Supported(dev, f)) return f;
  }
  for (auto f : opaque)
    if (Supported(dev, f)) return f;
  return D3DFMT_UNKNOWN;
}

// Writes RGBA texels into a locked level of the given format.
void StoreLevel(D3DFORMAT fmt, const D3DLOCKED_RECT& lr, UINT w, UINT h, const uint8_t* rgba) {
  kxp::d3d::EncodeTexels(fmt, rgba, w, h, static_cast<uint8_t*>(lr.pBits), (UINT)lr.Pitch);
}

}  // namespace

namespace kxp::d3dtest {

uint64_t LargestPictureBuffer() { return g_largestBuffer.load(); }
void ResetLargestPictureBuffer() { g_largestBuffer = 0; }

}  // namespace kxp::d3dtest

extern "C" {

HRESULT WINAPI D3DXCreateBuffer(DWORD NumBytes, LPD3DXBUFFER* pp) {
  if (!pp) return D3DERR_INVALIDCALL;
  *pp = new Buffer(NumBytes);
  return D3D_OK;
}

HRESULT WINAPI D3DXCreateTexture(LPDIRECT3DDEVICE8 dev, UINT w, UINT h, UINT levels, DWORD usage, D3DFORMAT fmt,
                                 D3DPOOL pool, LPDIRECT3DTEXTURE8* pp) {
  if (!dev || !pp) return D3DERR_INVALIDCALL;
  *pp = nullptr;
  D3DCAPS8 caps;
  dev->GetDeviceCaps(&caps);
  if (w == D3DX_DEFAULT || w == 0) w = (h == D3DX_DEFAULT || h == 0) ? 256 : h;
  if (h == D3DX_DEFAULT || h == 0) h = w;
  if (caps.TextureCaps & D3DPTEXTURECAPS_POW2) w = NextPow2(w), h = NextPow2(h);
  if (caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) w = h = std::max(w, h);
  w = std::min<UINT>(w, caps.MaxTextureWidth);
  h = std::min<UINT>(h, caps.MaxTextureHeight);
  if (levels == D3DX_DEFAULT) levels = 0;
  D3DFORMAT f = (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) ? fmt : PickFormat(dev, fmt);
  if (f == D3DFMT_UNKNOWN) return D3DERR_NOTAVAILABLE;
  return dev->CreateTexture(w, h, levels, usage, f, pool, pp);
}

HRESULT WINAPI D3DXFillTexture(LPDIRECT3DTEXTURE8 tex, LPD3DXFILL2D fn, LPVOID data) {
  if (!tex || !fn) return D3DERR_INVALIDCALL;
  DWORD levels = tex->GetLevelCount();
  for (DWORD l = 0; l < levels; ++l) {
    D3DSURFACE_DESC d;
    if (FAILED(tex->GetLevelDesc(l, &d))) return D3DERR_INVALIDCALL;
    const kxp::d3d::FormatInfo* info = kxp::d3d::GetFormatInfo(d.Format);
    if (!info || info->storage != kxp::d3d::Storage::Color || info->blockBytes || info->palette)
      return D3DERR_INVALIDCALL;
    std::vector<uint8_t> rgba((size_t)d.Width * d.Height * 4);
    D3DXVECTOR2 size(1.f / (float)d.Width, 1.f / (float)d.Height);
    for (UINT y = 0; y < d.Height; ++y)
      for (UINT x = 0; x < d.Width; ++x) {
        D3DXVECTOR2 c(((float)x + 0.5f) * size.x, ((float)y + 0.5f) * size.y);
        D3DXVECTOR4 v(0, 0, 0, 0);
        fn(&v, &c, &size, data);
        uint8_t* o = &rgba[((size_t)y * d.Width + x) * 4];
        auto q = [](float f) { return (uint8_t)(std::clamp(f, 0.f, 1.f) * 255.f + 0.5f); };
        o[0] = q(v.x);
        o[1] = q(v.y);
        o[2] = q(v.z);
        o[3] = q(v.w);
      }
    D3DLOCKED_RECT lr;
    if (FAILED(tex->LockRect(l, &lr, nullptr, 0))) return D3DERR_INVALIDCALL;
    StoreLevel(d.Format, lr, d.Width, d.Height, rgba.data());
    tex->UnlockRect(l);
  }
  return D3D_OK;
}

HRESULT WINAPI D3DXCreateTextureFromFileA(LPDIRECT3DDEVICE8 dev, LPCSTR file, LPDIRECT3DTEXTURE8* pp) {
  if (!dev || !file || !pp) return D3DERR_INVALIDCALL;
  *pp = nullptr;
  std::string path = kxp::ResolvePath(file);
  // A folder opens as a stream on Linux and reports a size of no meaning.
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) return D3DERR_NOTFOUND;
  std::ifstream in(path, std::ios::binary);
  if (!in) return D3DERR_NOTFOUND;
  // The file in one read: taken a byte at a time through a stream iterator,
  // reading was most of a menu's load time in the Debug build.
  std::vector<uint8_t> bytes;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  if (size > 0) {
    bytes.resize(size_t(size));
    in.read(reinterpret_cast<char*>(bytes.data()), size);
    bytes.resize(size_t(in.gcount()));
  } else if (size < 0) {  // not a file one can seek in: read it as a stream
    in.clear();
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  Image img;
  bool ok = DecodePng(bytes, img) || DecodeJpeg(bytes, img) || DecodeBmp(bytes, img);
  if (!ok) {
    std::string lower = path;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return (char)std::tolower(c); });
    if (lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".tga") == 0) ok = DecodeTga(bytes, img);
  }
  if (!ok) return D3DXERR_INVALIDDATA;
  D3DCAPS8 caps;
  dev->GetDeviceCaps(&caps);
  UINT w = img.width, h = img.height;
  if (caps.TextureCaps & D3DPTEXTURECAPS_POW2) w = NextPow2(w), h = NextPow2(h);
  if (caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) w = h = std::max(w, h);
  if (w > caps.MaxTextureWidth || h > caps.MaxTextureHeight) return D3DERR_INVALIDCALL;
  D3DFORMAT f = PickFormat(dev, img.alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8);
  if (f == D3DFMT_UNKNOWN) return D3DERR_NOTAVAILABLE;
  IDirect3DTexture8* tex = nullptr;
  HRESULT hr = dev->CreateTexture(w, h, 0, 0, f, D3DPOOL_MANAGED, &tex);
  if (FAILED(hr)) return hr;
  // Level 0: the picture 1:1 at the top left; padding is transparent black.
  // A picture of the texture's size is level 0 as it was decoded: under the
  // sanitizers every large buffer is pages the system has to map afresh, and
  // those were most of a menu's load time.
  std::vector<uint8_t> level;
  if (w == img.width && h == img.height) {
    level.swap(img.rgba);
  } else {
    MakeBuffer(level, (size_t)w * h * 4, 0);
    for (UINT y = 0; y < img.height; ++y)
      std::memcpy(&level[(size_t)y * w * 4], &img.rgba[(size_t)y * img.width * 4], (size_t)img.width * 4);
    std::vector<uint8_t>().swap(img.rgba);
  }
  UINT lw = w, lh = h;
  const DWORD levels = tex->GetLevelCount();
  for (DWORD l = 0; l < levels; ++l) {
    // A new managed texture goes to the driver whole before its first draw:
    // the unlocks send nothing, so a picture never drawn (the screens of a
    // language not shown) never reaches it.
    D3DLOCKED_RECT lr;
    if (FAILED(tex->LockRect(l, &lr, nullptr, D3DLOCK_NO_DIRTY_UPDATE))) break;
    StoreLevel(f, lr, lw, lh, level.data());
    tex->UnlockRect(l);
    if (l + 1 == levels) break;
    // Next level: a 2x2 box filter, written over the level it is made from.
    // Texel k of the next level reads texels at or after k of this one, and
    // the later ones read further on still, so nothing is read after it has
    // been written over.
    const UINT nw = lw > 1 ? lw / 2 : 1, nh = lh > 1 ? lh / 2 : 1;
    uint8_t* p = level.data();
    for (UINT y = 0; y < nh; ++y) {
      const uint8_t* r0 = p + (size_t)(2 * y < lh ? 2 * y : lh - 1) * lw * 4;
      const uint8_t* r1 = p + (size_t)(2 * y + 1 < lh ? 2 * y + 1 : lh - 1) * lw * 4;
      uint8_t* o = p + (size_t)y * nw * 4;
      for (UINT x = 0; x < nw; ++x, o += 4) {
        const size_t x0 = (size_t)(2 * x < lw ? 2 * x : lw - 1) * 4, x1 = (size_t)(2 * x + 1 < lw ? 2 * x + 1 : lw - 1) * 4;
        for (int c = 0; c < 4; ++c) o[c] = (uint8_t)((r0[x0 + c] + r0[x1 + c] + r1[x0 + c] + r1[x1 + c] + 2u) / 4);
      }
    }
    lw = nw;
    lh = nh;
  }
  *pp = tex;
  return D3D_OK;
}

}  // extern "C"
