// 2D toolkit pixel operations on the 2D destination: lines, palette and
// 24-bit picture puts, reading a region back, and surface grabs and puts.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "KXGFX.h"
#include "KXGFX_Internal.h"
#include "KX_Globals.h"
#include "KX_Log.h"
#include "KX_SurfaceInternal.h"

namespace {

constexpr int32_t kPaletteEntries = 256;
constexpr int32_t kPaletteScale = 4;  // 6-bit palette components to 8 bits

// The part of a width x height picture put at (x, y) that lies inside the
// writable box: its first column and row in the picture and the counts.
struct PutSpan {
  int32_t FirstColumn, FirstRow, Columns, Rows;
};

// Put at x = -10 with a box of 0 to 639, a picture 100 wide gets FirstColumn 10 and Columns
// min(100, 650) - 10 = 90. A picture wholly outside gives a count of zero or less, so the callers'
// loops do not run.
PutSpan ClipPut(int32_t x, int32_t y, int32_t width, int32_t height) {
  const KXGFX_Box box = KXGFX_DestBox();
  PutSpan s{};
  s.FirstColumn = std::max(0, box.Left - x);
  s.FirstRow = std::max(0, box.Top - y);
  s.Columns = std::min(width, box.Right - x + 1) - s.FirstColumn;
  s.Rows = std::min(y + height - 1, box.Bottom) - y + 1 - s.FirstRow;
  return s;
}

// Pitch is in bytes. Nothing is checked here: y must already lie inside the box from
// KXGFX_DestBox.
uint8_t* DestRow(int32_t y) { return KX_Dest.Bits + (ptrdiff_t)y * KX_Dest.Pitch; }

}  // namespace

// Steps one pixel at a time along the longer axis and adds the shorter length to an error sum;
// when the sum reaches the longer length, the other axis moves by one. From (0,0) to (4,2) this
// draws (0,0), (1,0), (2,1), (3,1) and (4,2).
KX_API void KXGFX_Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const int32_t dx = x2 - x1, dy = y2 - y1;
  const int32_t sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
  const int32_t ax = std::abs(dx), ay = std::abs(dy);
  const bool yMajor = ay > ax;
  const int32_t major = yMajor ? ay : ax, minor = yMajor ? ax : ay;
  if (!KX_BeginScreen()) return;
  const int32_t bytes = KXGFX_DestPixelBytes();
  const uint32_t pixel = KXGFX_PackColour(KX_Globals.DrawColor);
  const KXGFX_Box box = KXGFX_DestBox();
  int32_t x = x1, y = y1, error = 0;
  // The count includes both end points, so a line of zero length still draws one pixel. One-byte
  // and unsupported destinations draw nothing, yet KX_EndScreen is still reached.
  for (int32_t i = 0; bytes > 1 && i <= major; ++i) {
    // Points are tested one by one instead of moving the end points to the box, so clipping does
    // not change which pixels the line passes through.
    if (x >= box.Left && x <= box.Right && y >= box.Top && y <= box.Bottom) KXGFX_PutPixel(DestRow(y), x, bytes, pixel);
    error += minor;
    if (yMajor) {
      if (error >= major && major) {
        error -= major;
        x += sx;
      }
      y += sy;
    } else {
      x += sx;
      if (error >= major && major) {
        error -= major;
        y += sy;
      }
    }
  }
  KX_EndScreen();
}

// Draws nothing unless KX_Dest.Bits is already set, since it does not call KX_BeginScreen itself.
// The palette is packed once into destination pixels, which leaves a table lookup per pixel.
KX_API void KXGFX_PutSurface8bit(int32_t x, int32_t y, KX_Surface* surface, const uint8_t* palette,
                                 int32_t transparent) {
  if (!surface || !palette || !KX_Dest.Bits) return;
  const int32_t bytes = KXGFX_DestPixelBytes();
  if (bytes < 2) return;
  uint32_t table[kPaletteEntries];
  for (int32_t i = 0; i < kPaletteEntries; ++i) {
    const uint8_t* p = palette + i * 3;
    table[i] = KXGFX_PackColour(KXGFX_MakeColor(p[0] * kPaletteScale, p[1] * kPaletteScale, p[2] * kPaletteScale));
  }
  // Mode 1 makes index 0 transparent whatever its colour. Other non-zero modes skip just the
  // colours that pack to 0, and mode 0 draws every index.
  if (transparent == 1) table[0] = 0;
  const int32_t width = KX_GetSurfaceWidth(surface), height = KX_GetSurfaceHeight(surface);
  int32_t pitch = 0;
  auto* bits = static_cast<const uint8_t*>(KX_LockSurface(surface, &pitch));
  if (!bits) return;
  const PutSpan s = ClipPut(x, y, width, height);
  for (int32_t r = s.FirstRow; r < s.FirstRow + s.Rows; ++r) {
    const uint8_t* from = bits + (ptrdiff_t)r * pitch;
    uint8_t* to = DestRow(y + r);
    for (int32_t c = s.FirstColumn; c < s.FirstColumn + s.Columns; ++c) {
      const uint32_t pixel = table[from[c]];
      // A colour that packs to 0 is as transparent as index 0.
      if (transparent && !pixel) continue;
      KXGFX_PutPixel(to, x + c, bytes, pixel);
    }
  }
  KX_UnlockSurface(surface);
}

// The source has four bytes per pixel, red first, and the fourth is not read. As with the 8-bit
// put, KX_Dest.Bits must already be set.
KX_API void KXGFX_PutSurface24bit(int32_t x, int32_t y, const uint8_t* pixels, int32_t width, int32_t height,
                                  int32_t transparent) {
  if (!pixels || !KX_Dest.Bits) return;
  const int32_t bytes = KXGFX_DestPixelBytes();
  if (bytes < 2) return;
  const PutSpan s = ClipPut(x, y, width, height);
  for (int32_t r = s.FirstRow; r < s.FirstRow + s.Rows; ++r) {
    const uint8_t* from = pixels + (ptrdiff_t)r * width * 4;
    uint8_t* to = DestRow(y + r);
    for (int32_t c = s.FirstColumn; c < s.FirstColumn + s.Columns; ++c) {
      const uint8_t* p = from + c * 4;
      // Four-byte pixels are written directly as blue, green, red, and here transparency skips
      // pure black alone. In the packed case below, a dark colour that loses all its bits in
      // packing is skipped too.
      if (bytes == 4) {
        if (transparent && p[0] + p[1] + p[2] == 0) continue;
        // The fourth byte of the destination pixel is left as it was.
        uint8_t* d = to + (ptrdiff_t)(x + c) * 4;
        d[0] = p[2];
        d[1] = p[1];
        d[2] = p[0];
      } else {
        const uint32_t pixel = KXGFX_PackColour(KXGFX_MakeColor(p[0], p[1], p[2]));
        if (transparent && !pixel) continue;
        KXGFX_PutPixel(to, x + c, bytes, pixel);
      }
    }
  }
}

KX_API void KXGFX_ReadRegion(int32_t x1, int32_t y1, int32_t x2, int32_t y2, KX_Surface* surface) {
  if (!surface || x1 < 0 || y1 < 0 || x1 >= KX_Dest.Width) return;
  if (!KX_BeginScreen()) return;
  int32_t pitch = 0;
  auto* to = static_cast<uint8_t*>(KX_LockSurface(surface, &pitch));
  if (to) {
    // Pixels are counted in the destination's own size, and a row copies no
    // more than the rectangle, the surface's row and the destination's row.
    const int32_t bytes = std::max(KXGFX_DestPixelBytes(), 1);
    // With a destination 640 wide at 2 bytes, columns 630 to 649 ask for 40 bytes, but 20 remain
    // in the row, so at most 20 are copied.
    const int32_t rowBytes =
        std::min({pitch, (std::abs(x2 - x1) + 1) * bytes, (KX_Dest.Width - x1) * bytes});
    // The bottom row y2 is included. A y1 below the destination makes the count zero or negative,
    // and nothing is copied.
    const int32_t rows = std::min({y2 - y1 + 1, KX_Dest.Height - y1, KX_GetSurfaceHeight(surface)});
    for (int32_t r = 0; r < rows; ++r)
      std::memcpy(to + (ptrdiff_t)r * pitch, DestRow(y1 + r) + (ptrdiff_t)x1 * bytes, (size_t)rowBytes);
    KX_UnlockSurface(surface);
  }
  KX_EndScreen();
}

// The surface takes the back buffer's own format. The corners are inclusive, hence the + 1 in both
// sizes. The caller owns the result and releases it with KX_FreeSurface, as KX_DumpScreenshot
// does.
KX_API KX_Surface* KXGFX_NewSurface(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  D3DSURFACE_DESC desc{};
  if (!KX_Globals.BackBuffer || FAILED(KX_Globals.BackBuffer->GetDesc(&desc))) return nullptr;
  KX_Surface* surface = KX_AllocateSurface(x2 - x1 + 1, y2 - y1 + 1, int32_t(desc.Format));
  if (surface) KX_CopySurfaceRect(x1, y1, x2, y2, KX_Globals.BackBuffer, 0, 0, surface);
  return surface;
}

KX_API void KXGFX_PutSurface(int32_t x, int32_t y, int32_t a, int32_t b, KX_Surface* surface) {
  if (!surface) return;
  KX_CopySurfaceRect(0, 0, KX_GetSurfaceWidth(surface) - 1, KX_GetSurfaceHeight(surface) - 1, surface, x, y,
                     KX_Dest.Surface);
}
