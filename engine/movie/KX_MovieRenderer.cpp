// The movie's renderer filter: takes 24-bit RGB video only, makes the movie
// texture when the graph connects it, and copies each frame into the active
// player's texture on the graph's streaming thread.
#include <immintrin.h>

#include <cstdlib>
#include <cstring>

#include "KX_Globals.h"
#include "KX_Log.h"
#include "KX_MovieInternal.h"
#include "KX_Surface.h"
#include "KX_Texture.h"

namespace {

constexpr int32_t kKind32 = 16;  // 32-bit colour: bytes blue, green, red, alpha
constexpr int32_t kKind16 = 1;   // 16-bit, one alpha bit, five bits a colour

// Whether a texture's format holds what the kind writes (a fitted or
// fallen-back format must not receive texels of another size).
bool FormatFitsKind(D3DFORMAT format, int32_t kind) {
  if (kind == kKind32) return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8;
  if (kind == kKind16) return format == D3DFMT_A1R5G5B5 || format == D3DFMT_X1R5G5B5;
  return false;
}

// One row of pixels (blue, green, red) to texels (blue, green, red, 255).
void CopyRow32Plain(const uint8_t* src, uint8_t* dst, int32_t from, int32_t columns) {
  for (int32_t x = from; x < columns; ++x) {
    const uint32_t texel = 0xFF000000u | uint32_t(src[x * 3 + 2]) << 16 | uint32_t(src[x * 3 + 1]) << 8 | src[x * 3];
    std::memcpy(dst + size_t(x) * 4, &texel, sizeof(texel));  // little-endian
  }
}

// Four pixels at a time with a byte shuffle, where the processor has one.
__attribute__((target("ssse3"))) void CopyRow32Shuffled(const uint8_t* src, uint8_t* dst, int32_t columns) {
  const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
  int32_t x = 0;
  for (; x + 6 <= columns; x += 4) {  // a 16-byte read stays inside the row's pixels
    const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + size_t(x) * 3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + size_t(x) * 4), _mm_or_si128(_mm_shuffle_epi8(in, spread), alpha));
  }
  CopyRow32Plain(src, dst, x, columns);
}

void CopyRow32(const uint8_t* src, uint8_t* dst, int32_t columns) {
  static const bool shuffle = __builtin_cpu_supports("ssse3");
  if (shuffle)
    CopyRow32Shuffled(src, dst, columns);
  else
    CopyRow32Plain(src, dst, 0, columns);
}

}  // namespace

KX_MoviePlayer*& KX_ActiveMoviePlayer() {
  static KX_MoviePlayer* g_active = nullptr;
  return g_active;
}

std::mutex& KX_MovieLock() {
  static std::mutex g_lock;
  return g_lock;
}

void KX_CopyMovieFrame(const uint8_t* frame, int32_t width, int32_t height, int32_t pitch, int32_t kind,
                       uint8_t* texels, int32_t texturePitch, int32_t textureWidth, int32_t textureHeight) {
  if (kind != kKind32 && kind != kKind16) return;
  const int32_t columns = std::min(width, textureWidth);
  for (int32_t r = 0; r < height; ++r) {
    const int32_t row = height - 1 - r;
    if (row >= textureHeight) continue;
    const uint8_t* src = frame + size_t(r) * size_t(pitch);
    uint8_t* dst = texels + size_t(row) * size_t(texturePitch);
    if (kind == kKind32) {
      CopyRow32(src, dst, columns);
    } else {
      auto* d16 = reinterpret_cast<uint16_t*>(dst);
      for (int32_t x = 0; x < columns; ++x) {
        const uint8_t b = src[x * 3 + 0], g = src[x * 3 + 1], red = src[x * 3 + 2];
        d16[x] = uint16_t(0x8000 | (red >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
      }
    }
  }
}

MovieTextureRenderer::MovieTextureRenderer(HRESULT* hr)
    : CBaseVideoRenderer(CLSID_MovieTextureRenderer, "MovieTextureRenderer", nullptr, hr) {}

MovieTextureRenderer::~MovieTextureRenderer() = default;

HRESULT MovieTextureRenderer::CheckMediaType(const CMediaType* mt) {
  if (*mt->FormatType() != FORMAT_VideoInfo) return E_INVALIDARG;
  if (*mt->Type() != MEDIATYPE_Video || *mt->Subtype() != MEDIASUBTYPE_RGB24) return E_FAIL;
  return S_OK;
}

HRESULT MovieTextureRenderer::SetMediaType(const CMediaType* mt) {
  if (!mt->Format() || mt->FormatLength() < sizeof(VIDEOINFOHEADER)) return E_FAIL;
  const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(mt->Format());
  VideoWidth = info->bmiHeader.biWidth;
  VideoHeight = std::abs(info->bmiHeader.biHeight);
  SourcePitch = (VideoWidth * 3 + 3) & ~3;

  KX_SetTextureFormat(kKind32);
  KX_SetTextureStage(0);
  KX_SetTextureMulti(0);
  std::lock_guard<std::mutex> g(KX_MovieLock());
  KX_MoviePlayer* player = KX_ActiveMoviePlayer();
  if (!player) return E_FAIL;
  KX_Surface* surface = KX_AllocateSurface(VideoWidth, VideoHeight, D3DFMT_P8);
  if (!surface) return E_FAIL;
  const int32_t index = KX_AddTexture(player->FileName, surface);  // takes the surface
  if (index < 0) return E_FAIL;
  const KX_Texture& t = KX_Globals.Textures[index];
  IDirect3DTexture8* device = static_cast<IDirect3DTexture8*>(t.DeviceTexture);
  if (!device) return E_FAIL;
  device->AddRef();
  if (player->DeviceTexture) player->DeviceTexture->Release();
  player->VideoWidth = float(VideoWidth);
  player->VideoHeight = float(VideoHeight);
  player->TextureWidth = float(t.Width);
  player->TextureHeight = float(t.Height);
  player->Texture = index;
  player->DeviceTexture = device;
  player->FormatKind = t.Format;
  return S_OK;
}

HRESULT MovieTextureRenderer::DoRenderSample(IMediaSample* sample) {
  BYTE* frame = nullptr;
  if (FAILED(sample->GetPointer(&frame)) || !frame) return E_FAIL;
  if (sample->GetActualDataLength() < long(SourcePitch) * VideoHeight) return E_FAIL;
  std::lock_guard<std::mutex> g(KX_MovieLock());
  KX_MoviePlayer* player = KX_ActiveMoviePlayer();
  if (!player || !player->DeviceTexture) return S_OK;  // no movie takes frames now
  D3DSURFACE_DESC desc{};
  if (FAILED(player->DeviceTexture->GetLevelDesc(0, &desc))) return E_FAIL;
  D3DLOCKED_RECT locked{};
  if (FAILED(player->DeviceTexture->LockRect(0, &locked, nullptr, 0))) return E_FAIL;
  if (FormatFitsKind(desc.Format, player->FormatKind))
    KX_CopyMovieFrame(frame, VideoWidth, VideoHeight, SourcePitch, player->FormatKind,
                      static_cast<uint8_t*>(locked.pBits), locked.Pitch, int32_t(desc.Width), int32_t(desc.Height));
  return FAILED(player->DeviceTexture->UnlockRect(0)) ? E_FAIL : S_OK;
}
