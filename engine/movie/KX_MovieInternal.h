// Inside the movie player: the renderer filter that copies each decoded frame
// into the active player's texture, and the lock that guards that player.
#pragma once

#include <mutex>

#include "KX_Movie.h"
#include "streams.h"

// {71771540-2017-11CF-AE26-0020AFD79767}
DEFINE_GUID(CLSID_MovieTextureRenderer, 0x71771540, 0x2017, 0x11CF, 0xAE, 0x26, 0x00, 0x20, 0xAF, 0xD7, 0x97,
            0x67);

class MovieTextureRenderer : public CBaseVideoRenderer {
 public:
  explicit MovieTextureRenderer(HRESULT* hr);
  ~MovieTextureRenderer() override;
  HRESULT SetMediaType(const CMediaType* mt) override;
  HRESULT DoRenderSample(IMediaSample* sample) override;
  HRESULT CheckMediaType(const CMediaType* mt) override;

  int32_t VideoWidth = 0;
  int32_t VideoHeight = 0;
  int32_t SourcePitch = 0;  // bytes per frame row
};

// The player frames go to (null: none), and the lock held while it is
// changed, freed or written through.
KX_MoviePlayer*& KX_ActiveMoviePlayer();
std::mutex& KX_MovieLock();

// Copies one bottom-up 24-bit frame into a locked texture, flipped so the
// frame's top row lands in row 0; only texels inside both the frame and the
// texture are written. Kinds other than 16 and 1 copy nothing.
void KX_CopyMovieFrame(const uint8_t* frame, int32_t width, int32_t height, int32_t pitch, int32_t kind,
                       uint8_t* texels, int32_t texturePitch, int32_t textureWidth, int32_t textureHeight);
