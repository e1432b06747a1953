// Bitmap fonts in the in-memory format: every code drawn from the input at
// clipped and unclipped places of 16- and 32-bit surfaces, in every mode.
#include <d3d8.h>

#include <cstdlib>

#include "KXGFX.h"
#include "KXGFX_Internal.h"
#include "KX_Globals.h"
#include "KX_SurfaceInternal.h"
#include "fuzz_input.h"

namespace {

volatile int32_t g_advance;

struct Targets {
  KX_Surface* surfaces[2];
};

// The engine's device and two small destinations, made once.
const Targets& OpenOnce() {
  static Targets targets = [] {
    kxfuzz::OpenDeviceOnce();
    Targets t{};
    t.surfaces[0] = KX_AllocateSurface(24, 20, D3DFMT_R5G6B5);
    t.surfaces[1] = KX_AllocateSurface(24, 20, D3DFMT_X8R8G8B8);
    if (!t.surfaces[0] || !t.surfaces[1]) std::abort();
    return t;
  }();
  return targets;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Targets& targets = OpenOnce();
  const int32_t places[][2] = {{0, 0}, {-5, -3}, {20, 16}, {30, 2}};
  for (KX_Surface* surface : targets.surfaces) {
    KX_SetDest(surface);
    KXGFX_Clip(1, 1, 22, 18);
    if (!KX_BeginScreen()) std::abort();
    for (int32_t mode = 0; mode < 3; ++mode) {
      KX_Dest.TextTransparent = int16_t(mode);
      for (int32_t code = -1; code <= 128; ++code)
        for (const auto& p : places) g_advance = KXGFX_outcharSized(code, p[0], p[1], data, size);
    }
    KX_EndScreen();
  }
  return 0;
}
