// How fast is text drawn into the back buffer? Each frame clears an 800 x 600
// back buffer, draws 20 lines of 40 characters with KX_printf (a lock per
// line, glyphs of the built-in font) and presents it. The peer writes the
// same glyph pixels itself within one lock of the back buffer. The ratio is
// our frames per second over the peer's (1.0 = no cost beyond one lock),
// from alternating rounds of ten frames a side, each round finished by
// OpenGL before the next (paired_rounds.h).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <windows.h>

#include <d3d8.h>

#include "KXGFX.h"
#include "KX_D3D.h"
#include "KX_Device.h"
#include "KXGFX_Internal.h"
#include "KX_Globals.h"
#include "KX_Init.h"
#include "KX_Screen.h"
#include "gl_peer.h"
#include "paired_rounds.h"
#include "short_round.h"

namespace {

constexpr int kWidth = 800, kHeight = 600;
constexpr int kLines = 20, kColumns = 40, kLineStep = 12, kCell = 8;
constexpr int kGlyphTable = 1553, kGlyphRows = 4;

struct Screen {
  bool ok = false;
  HWND window = nullptr;
  std::string lines[kLines];

  Screen() {
    if (!benchpeer::OpenEngineScreen("KXTextBench", kWidth, kHeight, 1000, &window)) return;
    KX_OpenScreen(1);
    KXGFX_SetTextForeground(KXGFX_MakeColor(255, 255, 255));
    KXGFX_SetTextTransparent(0);
    for (int l = 0; l < kLines; ++l)
      for (int c = 0; c < kColumns; ++c) lines[l] += char(' ' + 1 + (l * kColumns + c) % 94);
    ok = true;
  }
  ~Screen() {
    KX_ShutDown();
    if (window) DestroyWindow(window);
  }
};

Screen& TheScreen() {
  static Screen s;
  return s;
}

void Clear() {
  KXGFX_SetColor(KXGFX_MakeColor(0, 0, 64));
  KXGFX_Bar(0, 0, kWidth - 1, kHeight - 1);
}

void OursFrame(const Screen& s) {
  Clear();
  for (int l = 0; l < kLines; ++l) KX_printf(8, 8 + l * kLineStep, "%s", s.lines[l].c_str());
  KX_Globals.Device->Present(nullptr, nullptr, nullptr, nullptr);
}

// The textbook loop: one lock, every glyph's set bits written as pixels.
void PeerFrame(const Screen& s) {
  Clear();
  IDirect3DSurface8* back = KX_Globals.BackBuffer;
  D3DLOCKED_RECT lr{};
  if (back->LockRect(&lr, nullptr, 0) == D3D_OK) {
    const uint32_t white = KXGFX_PackColour(KXGFX_MakeColor(255, 255, 255));
    const int bytes = KX_Globals.ScreenBPP / 8;
    auto* bits = static_cast<uint8_t*>(lr.pBits);
    for (int l = 0; l < kLines; ++l) {
      const int y = 8 + l * kLineStep;
      for (int c = 0; c < kColumns; ++c) {
        const int code = s.lines[l][size_t(c)];
        const uint8_t* font = KXGFX_BuiltinFont;
        const int at = font[kGlyphTable + code * 2] | font[kGlyphTable + code * 2 + 1] << 8;
        for (int r = 0; r < kCell; ++r) {
          const uint8_t row = font[at + kGlyphRows + r];
          uint8_t* to = bits + (ptrdiff_t)(y + r) * lr.Pitch;
          for (int b = 0; b < kCell; ++b)
            if (row & (0x80 >> b)) KXGFX_PutPixel(to, 8 + c * kCell + b, bytes, white);
        }
      }
    }
    back->UnlockRect();
  }
  KX_Globals.Device->Present(nullptr, nullptr, nullptr, nullptr);
}

void BM_Text(benchmark::State& state) {
  const Screen& s = TheScreen();
  if (!s.ok) {
    state.SkipWithError("no device");
    return;
  }
  constexpr int kFramesARound = 10;
  paired::RunRounds(
      state, "20 lines of 40 characters, frames a second", paired::Direction::PeerOverOurs,
      [&] {
        for (int f = 0; f < kFramesARound; ++f) OursFrame(s);
        glFinish();
      },
      [&] {
        for (int f = 0; f < kFramesARound; ++f) PeerFrame(s);
        glFinish();
      });
}
BENCHMARK(BM_Text)->Iterations(kxbench::Rounds(21))->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return paired::Main(argc, argv); }
