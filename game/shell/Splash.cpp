// The splash logo (fade in, hold, fade out), the movies played before and
// after the game, and the black screen shown between phases.
#include <windows.h>

#include <dinput.h>
#include <objbase.h>

#include <algorithm>
#include <cmath>

#include "GameApp.h"
#include "GameGlobals.h"
#include "GameInput.h"
#include "GameMath.h"
#include "GameMgr.h"
#include "Image.h"
#include "KXGFX.h"
#include "KX_Camera.h"
#include "KX_Frame.h"
#include "KX_Globals.h"
#include "KX_Input.h"
#include "KX_Movie.h"
#include "KX_RenderState.h"
#include "KX_Screen.h"
#include "KX_Timer.h"

namespace {

// Fades a logo in, holds it and fades it out, and plays movies scaled to the window's height, each
// in a blocking loop that draws and flips its own frames. The splash advances by elapsed timer
// ticks, so its length does not hang on the frame rate; the movie loop runs until playing stops.
// Space ends either one early.
constexpr uint32_t kOpaqueBlack = 255;
constexpr int kTimerRate = 60;
constexpr float kLogoWidth = 800.0f;
constexpr float kLogoHeight = 364.0f;
constexpr float kLogoFirstDepth = 0.05f;
// From 0 to 255 takes about 128 ticks, a little over two seconds at 60 a second.
constexpr float kAlphaPerTick = 2.0f;
constexpr float kMaxAlpha = 255.0f;
constexpr float kHoldTicks = 120.0f;  // two seconds
// The movie's frame inside the window rectangle.
constexpr int kMovieInset = 4;

// The running value can pass either end by part of a step: 254 plus 3 ticks makes 260, drawn as
// 255.
int ClampedAlpha(float alpha) { return std::clamp(static_cast<int>(alpha), 0, 255); }

}  // namespace

void BlackScreen() {
  KXGFX_SetColor(kOpaqueBlack);
  KX_OpenScreen(1);
  KXGFX_ClearScreen();
  KX_Flip(0);
}

void GameMgr::ShowSplash() {
  IDirect3DDevice8* device = KX_Globals.Device;
  Image* logo = Image::CreateFromFile(device, LogoPath, 0.0f, 0.0f, kLogoFirstDepth, kLogoWidth, kLogoHeight);
  if (!logo) return;
  app->InitTimer(kTimerRate);
  float target[2] = {0.0f, 0.0f};
  GetRenderTargetSize(device, target);
  // The logo is sized for the 800 x 600 design screen; a 1600 x 1200 target doubles it.
  logo->SetScale(target[0] / DesignScreenWidth, target[1] / DesignScreenHeight);
  logo->SetPosition((target[0] - logo->GetWidth()) * 0.5f, (target[1] - logo->GetHeight()) * 0.5f,
                    ScreenImageDepth);
  PollInput();
  BlackScreen();

  float alpha = 0.0f;
  do {
    const float frameTime = KX_GetTicks();
    PollInput();
    if (KeyWentDown(DIK_SPACE)) {
      logo->Release();
      return;
    }
    alpha += kAlphaPerTick * frameTime;
    KXGFX_SetColor(kOpaqueBlack);
    KX_OpenScreen(1);
    KXGFX_ClearScreen();
    logo->SetAlpha(ClampedAlpha(alpha));
    logo->Draw();
    KX_Flip(0);
  } while (alpha < kMaxAlpha);

  // The hold shows the last faded-in picture: nothing is drawn.
  float held = KX_GetTicks();
  held += KX_GetTicks();
  while (held < kHoldTicks) {
    // Polled although nothing is drawn, so that space still ends the hold.
    PollInput();
    if (KeyWentDown(DIK_SPACE)) {
      logo->Release();
      return;
    }
    held += KX_GetTicks();
  }

  while (alpha > 0.0f) {
    const float frameTime = KX_GetTicks();
    PollInput();
    if (KeyWentDown(DIK_SPACE)) break;
    alpha -= kAlphaPerTick * frameTime;
    KXGFX_SetColor(kOpaqueBlack);
    KXGFX_ClearScreen();
    KX_OpenScreen(1);
    logo->SetAlpha(ClampedAlpha(alpha));
    logo->Draw();
    KX_Flip(1);
  }
  logo->Release();
}

void PlayMovie(const std::string& path) {
  CoInitialize(nullptr);
  KX_Movie* movie = KX_InitializeMovie(path.c_str(), 1, 0);
  if (!movie) return;
  if (movie->VideoWidth == 0 || movie->VideoHeight == 0) {
    KX_FreeMovie(movie);
    return;
  }
  const float aspect = movie->VideoWidth / movie->VideoHeight;
  RECT r{};
  GetWindowRect(KX_Globals.GameWindow, &r);
  const int windowWidth = r.right - r.left;
  const int windowHeight = r.bottom - r.top;
  // In an 800 x 600 window an aspect of 1.5 gives 592 x 1.5 = 888, so x1 is -44 and x2 is 844.
  const int drawn = static_cast<int>(aspect * static_cast<float>(windowHeight - 2 * kMovieInset));
  // Signed: a video wider than the window starts left of it.
  const int x1 = (windowWidth - drawn) / 2;
  const int x2 = x1 + drawn;
  const int y1 = kMovieInset;
  // The video may fill only part of the texture's height, so the whole texture is drawn taller: at
  // a ratio of 0.9375 the 592 pixels become 631 and y2 is 635.
  const int y2 = kMovieInset + static_cast<int>(std::floor(static_cast<float>(windowHeight - 2 * kMovieInset) /
                                                           (movie->VideoHeight / movie->TextureHeight)));

  KX_OpenScreen(1);
  KXGFX_SetColor(kOpaqueBlack);
  KXGFX_ClearScreen();
  KX_Flip(1);
  KX_SetConstantZ(1.0f);
  // The movie is drawn with the depth buffer mode at 0; it is set back to 1 after the loop.
  KX_DepthBufferMode(0);
  bool last = false;
  while (!last) {
    UpdateMessages();
    ReleaseKeyLatches();
    KX_OpenScreen(1);
    KXGFX_SetColor(kOpaqueBlack);
    KXGFX_ClearScreen();
    KX_NewFrame();
    KXGFX_ResizeTexture(x1, y1, x2, y2, movie->Texture, 0);
    KX_RenderFrame();
    KX_UpdateMovie(movie);
    // Only noted here, so the frame drawn above is still flipped before the loop ends.
    last = KeyWentDown(DIK_SPACE) || !movie->Playing;
    KX_Flip(1);
  }
  KX_FreeMovie(movie);
  CoUninitialize();
  KX_DepthBufferMode(1);
}

void PlayOpeningMovie() { PlayMovie(OpeningMoviePath); }

void PlayClosingMovie() { PlayMovie(ClosingMoviePath); }
