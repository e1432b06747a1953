// The terrain shadows' software fill: locking tile textures, halving runs of
// pixels that wrap across tiles, and scanning projected triangles into runs,
// plain or through a caster's see-through texels.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "KX_Globals.h"
#include "KX_Math.h"
#include "KX_Surface.h"
#include "KX_Texture.h"
#include "KX_Transform.h"
#include "TW_Engine.h"
#include "TW_TerrainShadows.h"

namespace {

constexpr int64_t kFixedOne = 65535;  // coordinates scale by this, not 65536

int32_t Wrap(int64_t v, int32_t size) {
  v %= size;
  return int32_t(v < 0 ? v + size : v);
}

IDirect3DTexture8* TileTexture(const TW_ShadowTile& tile) {
  const KX_GlobalsRecord& g = KX_Globals;
  if (!g.Textures || tile.Texture < 0 || tile.Texture >= g.NumTextures) return nullptr;
  return static_cast<IDirect3DTexture8*>(g.Textures[tile.Texture].DeviceTexture);
}

// The part of each locked tile written since its lock (rows its restore
// changed, runs halved): only that part goes to the driver at the unlock.
// Empty while right <= left.
RECT g_written[TW_MAX_TILES];
bool g_wholeTile[TW_MAX_TILES];

void MarkWritten(int32_t t, LONG left, LONG top, LONG right, LONG bottom) {
  RECT& w = g_written[t];
  if (w.right <= w.left) {
    w = RECT{left, top, right, bottom};
    return;
  }
  w.left = std::min(w.left, left), w.top = std::min(w.top, top);
  w.right = std::max(w.right, right), w.bottom = std::max(w.bottom, bottom);
}

// Tile t's locked pixels, locking it when needed; null when it cannot be.
uint16_t* TilePixels(int32_t t) {
  TW_ShadowTile& tile = Terrain_Globals.Tiles[t];
  if (!tile.Locked) TW_LockShadowTile(t);
  return tile.Locked ? tile.Pixels : nullptr;
}

// Calls run(tile, local x, local y, first pixel of the span, count) for the
// pieces of a span, one per tile it crosses.
template <class Run>
void ForEachPiece(int32_t x0, int32_t x1, int32_t y, Run run) {
  int64_t n = int64_t(x1) - x0 + 1;
  if (n < 1) return;
  n = std::min<int64_t>(n, TW_SHADOW_IMAGE);  // a longer run covers the whole row once
  int32_t x = Wrap(x0, TW_SHADOW_IMAGE);
  const int32_t row = Wrap(y, TW_SHADOW_IMAGE);
  const int32_t tileRow = row / TW_SHADOW_TILE, ly = row % TW_SHADOW_TILE;
  int32_t done = 0;
  while (n > 0) {
    const int32_t lx = x % TW_SHADOW_TILE;
    const int32_t count = int32_t(std::min<int64_t>(n, TW_SHADOW_TILE - lx));
    run(tileRow * TW_SHADOW_TILES_PER_SIDE + x / TW_SHADOW_TILE, lx, ly, done, count);
    n -= count;
    done += count;
    x = (x + count) % TW_SHADOW_IMAGE;
  }
}

// The caster texel at 16.16 (u, v), after bringing both into range.
uint32_t Texel(const TW_CasterTexels& t, int64_t& u, int64_t& v) {
  const int64_t U = int64_t(t.Width) * 65536 - 1, V = int64_t(t.Height) * 65536 - 1;
  if (u < 0 || u > U) u = ((u % U) + U) % U;
  if (v < 0 || v > V) v = ((v % V) + V) % V;
  const uint8_t* p = t.Bits + (v >> 16) * t.Pitch + (u >> 16) * t.TexelBytes;
  if (t.TexelBytes == 4) {
    uint32_t texel;
    std::memcpy(&texel, p, 4);
    return texel;
  }
  uint16_t texel;
  std::memcpy(&texel, p, 2);
  return texel;
}

struct Vertex {
  int64_t x, y;  // column and row, whole pixels
  int64_t u, v;  // 16.16 texel coordinates (textured triangles)
};

// Scans a triangle into spans: span(x0, x1, y, left vertex u and v on the
// row). Vertices sorted by row; the edges step in fixed point.
struct Edge {
  int64_t x, dx, u, du, v, dv;
  void Start(const Vertex& a, const Vertex& b) {
    const int64_t h = b.y - a.y;
    x = a.x * kFixedOne;
    u = a.u, v = a.v;
    dx = h ? (b.x - a.x) * kFixedOne / h : 0;
    du = h ? (b.u - a.u) / h : 0;
    dv = h ? (b.v - a.v) / h : 0;
  }
  void Step() { x += dx, u += du, v += dv; }
};

template <class Span>
void Scan(Vertex p[3], Span span) {
  std::sort(p, p + 3, [](const Vertex& a, const Vertex& b) { return a.y < b.y; });
  const Vertex &top = p[0], &mid = p[1], &bottom = p[2];
  if (top.y == bottom.y) return;
  // A triangle far beyond the image is no caster the terrain can show.
  if (bottom.y - top.y > 4 * TW_SHADOW_IMAGE) return;
  Edge longEdge, shortEdge;
  longEdge.Start(top, bottom);
  shortEdge.Start(top, mid);
  const auto part = [&](int64_t from, int64_t to, bool shortIsLeft) {
    for (int64_t y = from; y < to; ++y) {
      const Edge& l = shortIsLeft ? shortEdge : longEdge;
      const Edge& r = shortIsLeft ? longEdge : shortEdge;
      span(l.x >> 16, r.x >> 16, y, l.u, l.v);
      longEdge.Step();
      shortEdge.Step();
    }
  };
  part(top.y, mid.y, shortEdge.dx < longEdge.dx);
  shortEdge.Start(mid, bottom);
  part(mid.y, bottom.y, shortEdge.dx > longEdge.dx);
}

// Rows and columns far outside any terrain (or not numbers) cast nothing.
bool Usable(const KX_TransformedVertex* t) {
  return t && std::fabs(t->ViewX) < 1e8f && std::fabs(t->ViewZ) < 1e8f;
}

Vertex Projected(const KX_TransformedVertex* t) {
  return Vertex{int64_t(t->ViewZ), int64_t(t->ViewX), 0, 0};
}

}  // namespace

void TW_LockShadowTile(int32_t t) {
  if (t < 0 || t >= TW_MAX_TILES) return;
  TW_GlobalsRecord& g = Terrain_Globals;
  TW_ShadowTile& tile = g.Tiles[t];
  if (tile.Locked) return;
  IDirect3DTexture8* texture = TileTexture(tile);
  D3DLOCKED_RECT locked{};
  // The texture's memory holds what the driver holds, so the rows the
  // restore leaves alone need not go up again: the unlock names what changed.
  if (!texture || FAILED(texture->LockRect(0, &locked, nullptr, D3DLOCK_NO_DIRTY_UPDATE)) || !locked.pBits)
    return;
  tile.Pitch = locked.Pitch / 2;
  tile.Pixels = static_cast<uint16_t*>(locked.pBits);
  tile.Locked = 1;
  g_written[t] = RECT{};
  constexpr size_t kRowBytes = TW_SHADOW_TILE * sizeof(uint16_t);
  // Texels of another size than the fill's: the unlock sends the whole tile.
  g_wholeTile[t] = size_t(locked.Pitch) != kRowBytes;
  const uint16_t* from = g.LockSource == 1 ? tile.Working : tile.Clean;
  if (!from) return;
  for (int32_t y = 0; y < TW_SHADOW_TILE; ++y) {
    uint16_t* row = tile.Pixels + y * tile.Pitch;
    if (std::memcmp(row, from + y * TW_SHADOW_TILE, kRowBytes) == 0) continue;
    std::memcpy(row, from + y * TW_SHADOW_TILE, kRowBytes);
    MarkWritten(t, 0, y, TW_SHADOW_TILE, y + 1);
  }
}

void TW_UnlockShadowTiles(void) {
  for (int32_t t = 0; t < TW_MAX_TILES; ++t) {
    TW_ShadowTile& tile = Terrain_Globals.Tiles[t];
    if (!tile.Locked) continue;
    if (IDirect3DTexture8* texture = TileTexture(tile)) {
      if (g_wholeTile[t])
        texture->AddDirtyRect(nullptr);
      else if (g_written[t].right > g_written[t].left)
        texture->AddDirtyRect(&g_written[t]);
      texture->UnlockRect(0);
    }
    g_written[t] = RECT{};
    tile.Locked = 0;
    tile.Pixels = nullptr;
  }
}

void TW_ShadowSpan(int32_t x0, int32_t x1, int32_t y) {
  const uint16_t mask = Terrain_Globals.HalvingMask;
  ForEachPiece(x0, x1, y, [mask](int32_t t, int32_t lx, int32_t ly, int32_t, int32_t count) {
    uint16_t* pixels = TilePixels(t);
    const uint16_t* clean = Terrain_Globals.Tiles[t].Clean;
    if (!pixels || !clean) return;
    uint16_t* dst = pixels + ly * Terrain_Globals.Tiles[t].Pitch + lx;
    const uint16_t* src = clean + ly * TW_SHADOW_TILE + lx;
    for (int32_t i = 0; i < count; ++i) dst[i] = uint16_t((src[i] & mask) >> 1);
    MarkWritten(t, lx, ly, lx + count, ly + 1);
  });
}

void TW_ShadowSpanTextured(int32_t x0, int32_t x1, int32_t u, int32_t v, int32_t du, int32_t dv, int32_t y,
                           const TW_CasterTexels* texels) {
  if (!texels || !texels->Bits || texels->Width < 1 || texels->Height < 1) return;
  const uint16_t mask = Terrain_Globals.HalvingMask;
  int64_t pu = u, pv = v;
  ForEachPiece(x0, x1, y, [&](int32_t t, int32_t lx, int32_t ly, int32_t, int32_t count) {
    uint16_t* pixels = TilePixels(t);
    const uint16_t* clean = Terrain_Globals.Tiles[t].Clean;
    uint16_t* dst = pixels ? pixels + ly * Terrain_Globals.Tiles[t].Pitch + lx : nullptr;
    const uint16_t* src = clean ? clean + ly * TW_SHADOW_TILE + lx : nullptr;
    for (int32_t i = 0; i < count; ++i, pu += du, pv += dv)
      if (Texel(*texels, pu, pv) != 0 && dst && src) dst[i] = uint16_t((src[i] & mask) >> 1);
    if (dst && src) MarkWritten(t, lx, ly, lx + count, ly + 1);
  });
}

void TW_ShadowTriangle(const KX_TransformedVertex* a, const KX_TransformedVertex* b, const KX_TransformedVertex* c) {
  if (!Usable(a) || !Usable(b) || !Usable(c)) return;
  Vertex p[3] = {Projected(a), Projected(b), Projected(c)};
  Scan(p, [](int64_t x0, int64_t x1, int64_t y, int64_t, int64_t) {
    TW_ShadowSpan(int32_t(std::clamp<int64_t>(x0, INT32_MIN / 2, INT32_MAX / 2)),
                  int32_t(std::clamp<int64_t>(x1, INT32_MIN / 2, INT32_MAX / 2)), Wrap(y, TW_SHADOW_IMAGE));
  });
}

void TW_ShadowTriangleTextured(const KX_TransformedVertex* a, const KX_TransformedVertex* b,
                               const KX_TransformedVertex* c, const float* u, const float* v, KX_Surface* surface) {
  if (!Usable(a) || !Usable(b) || !Usable(c) || !u || !v || !surface) return;
  D3DSURFACE_DESC desc{};
  if (FAILED(surface->GetDesc(&desc))) return;
  int32_t pitch = 0;
  auto* bits = static_cast<const uint8_t*>(KX_LockSurface(surface, &pitch));
  if (!bits) return;
  const bool wide = desc.Format == D3DFMT_A8R8G8B8 || desc.Format == D3DFMT_X8R8G8B8;
  const TW_CasterTexels texels{bits, pitch, int32_t(desc.Width), int32_t(desc.Height), wide ? 4 : 2};
  const KX_TransformedVertex* corners[3] = {a, b, c};
  Vertex p[3];
  for (int k = 0; k < 3; ++k) {
    p[k] = Projected(corners[k]);
    p[k].u = int64_t(double(u[k]) * texels.Width * 65536.0);
    p[k].v = int64_t(double(v[k]) * texels.Height * 65536.0);
  }
  // The per-pixel steps are constant over the triangle: the difference of
  // the long and a short edge's u (or v) slopes over that of their x slopes.
  Vertex s[3] = {p[0], p[1], p[2]};
  std::sort(s, s + 3, [](const Vertex& l, const Vertex& r) { return l.y < r.y; });
  Edge longEdge, shortEdge;
  longEdge.Start(s[0], s[2]);
  if (s[1].y != s[0].y)
    shortEdge.Start(s[0], s[1]);
  else
    shortEdge.Start(s[1], s[2]);
  const int32_t du = KX_FixedDiv(int32_t(longEdge.du - shortEdge.du), int32_t(longEdge.dx - shortEdge.dx));
  const int32_t dv = KX_FixedDiv(int32_t(longEdge.dv - shortEdge.dv), int32_t(longEdge.dx - shortEdge.dx));
  Scan(p, [&](int64_t x0, int64_t x1, int64_t y, int64_t lu, int64_t lv) {
    TW_ShadowSpanTextured(int32_t(std::clamp<int64_t>(x0, INT32_MIN / 2, INT32_MAX / 2)),
                          int32_t(std::clamp<int64_t>(x1, INT32_MIN / 2, INT32_MAX / 2)), int32_t(lu), int32_t(lv),
                          du, dv, Wrap(y, TW_SHADOW_IMAGE), &texels);
  });
  KX_UnlockSurface(surface);
}
