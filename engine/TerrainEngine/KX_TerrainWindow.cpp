// The terrain's tile window: following the active camera, refreshing the
// window when the camera enters another tile, and building each tile's
// vertices and triangle strip.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "KX_Camera.h"
#include "KX_LogInternal.h"
#include "KX_TerrainInternal.h"
#include "KX_VertexBuffer.h"

namespace {

// Keeps a fixed array of tiles filled with the part of the heightfield around the active camera.
// KX_UpdateTerrain turns the camera position into a tile and an origin offset, and calls
// KX_RefreshTerrainTiles only when that tile changes; the refresh cuts the window at tile
// boundaries and has each piece's vertices, box, material and strip written into its tile's
// buffers. Grid columns run along z and rows along x throughout. The offsets place the finished
// window when it is drawn, so the update belongs before the draw.
constexpr uint32_t kWhite = 0xFFFFFFFFu;
// Camera coordinates beyond this are held to it before rounding, so that the
// integer arithmetic below cannot overflow.
constexpr double kFarCoordinate = 1.0e9;

// Adds or subtracts the extent until the value lies in [0, extent] (the
// extent itself stays), by the remainder.
int64_t IntoRange(int64_t v, int64_t extent) {
  if (extent <= 0 || (v >= 0 && v <= extent)) return v;
  // The remainder keeps the sign of v: -30 with extent 2560 stays -30 and becomes 2530.
  v %= extent;
  return v < 0 ? v + extent : v;
}

// A tile coordinate reduced modulo the count: a positive value becomes value
// mod count, 0 or below becomes count - (|value| mod count).
int32_t TileModulo(int64_t v, int32_t count) {
  if (v > 0) return int32_t(v % count);
  // With count 8, -3 gives 5 and 0 gives 8, so results run from 0 up to count itself and are never
  // -1.
  return int32_t(count - (-v) % count);
}

int32_t RoundCoordinate(float v) {
  // Infinities and NaN count as 0; the limit also keeps the result of lround within 32 bits.
  const double d = std::isfinite(v) ? std::fmax(-kFarCoordinate, std::fmin(kFarCoordinate, double(v))) : 0.0;
  return int32_t(std::lround(d));
}

// The tile map entry at (row, column); -1 past the map's end or without a map.
int16_t TileMaterial(const KX_Terrain* t, int32_t row, int32_t column) {
  KX_TerrainModule& m = KX_TerrainState();
  const int16_t* map = t->Sets[0].TileMap;
  if (!map) {
    if (!m.NoTileMapLogged) KX_LOG("Terrain: no tile map; no tile is drawn");
    m.NoTileMapLogged = true;
    return -1;
  }
  const int64_t i = int64_t(row) * t->Width + column;
  return i >= 0 && i < t->TileMapEntries[0] ? map[i] : int16_t(-1);
}

struct TexCoords {
  int32_t P;
  float Step, Offset;
  float At(int32_t i, bool last) const {
    int32_t r = i % P;
    if (r < 0) r += P;
    // The far edge of a tile takes the end of the texture, not its start. With P = 8, columns 8 to
    // 16 give 0 to 8; without this, column 16 would give 0 and the last cell would run the texture
    // backwards.
    if (last && r == 0) r = P;
    return float(r) * Step + Offset;
  }
};

// The heightfield normal at a grid point, from its four neighbours.
void Normal(const uint8_t* bytes, int32_t pitch, const KX_Terrain* t, int32_t r, int32_t c, float* out) {
  auto h = [&](int32_t row, int32_t col) {
    return float(bytes[KX_WrapTerrainIndex(row, t->Height) * pitch + KX_WrapTerrainIndex(col, t->Width)]) *
           float(t->HeightScale);
  };
  const float twoCells = 2.0f * float(t->CellSize);
  // Central differences give the slope along x from the rows and along z from the columns. Row
  // neighbours 20 apart in height with cells of 10 give dx = 1, and with dz = 0 the normal is
  // about (-0.71, 0.71, 0). The 1 under the root keeps the length from being zero.
  const float dx = (h(r + 1, c) - h(r - 1, c)) / twoCells, dz = (h(r, c + 1) - h(r, c - 1)) / twoCells;
  const float length = std::sqrt(dx * dx + 1.0f + dz * dz);
  out[0] = -dx / length;
  out[1] = 1.0f / length;
  out[2] = -dz / length;
}

void WriteVertices(const KX_Terrain* t, KX_TerrainTile& tile, uint8_t* vertices, const uint8_t* bytes,
                   int32_t pitch, float zStart, float xStart, int32_t fc, int32_t fr, int32_t lc, int32_t lr) {
  const KX_TerrainGlobalsRecord& g = KX_TerrainGlobals;
  const TexCoords tc{g.CellsPerTexture, g.TextureStep, g.TextureOffset};
  const float detail = float(g.CellsPerTexture) * g.DetailRepeat;
  const float cell = float(t->CellSize);
  float low = 0, high = 0;
  int32_t count = 0;
  // Both ends are included, so adjoining tiles repeat their shared edge and meet without a gap.
  // The row-by-row order is the numbering KX_BuildTerrainStrip relies on.
  for (int32_t r = fr; r <= lr; ++r) {
    for (int32_t c = fc; c <= lc; ++c, ++count) {
      float* v = reinterpret_cast<float*>(vertices + size_t(count) * tile.VertexSize);
      const float y =
          float(bytes[KX_WrapTerrainIndex(r, t->Height) * pitch + KX_WrapTerrainIndex(c, t->Width)]) *
          float(t->HeightScale);
      v[0] = xStart + float(r - fr) * cell;
      v[1] = y;
      v[2] = zStart + float(c - fc) * cell;
      Normal(bytes, pitch, t, r, c, v + 3);
      std::memcpy(v + 6, &kWhite, 4);
      if (tile.VertexSize > 28) {
        v[7] = tc.At(c, c == lc);
        v[8] = tc.At(r, r == lr);
      }
      if (tile.VertexSize > 36) {
        v[9] = v[7] * detail;
        v[10] = v[8] * detail;
      }
      if (count == 0 || y < low) low = y;
      if (count == 0 || y > high) high = y;
    }
  }
  tile.VertexCount = int16_t(count);
  tile.Box[2] = low;
  tile.Box[3] = high;
}

}  // namespace

int32_t KX_BuildTerrainStrip(uint16_t* out, int32_t m, int32_t rows) {
  // With m = 3 and rows = 2 this yields 3 0 4 1 5 2, the join 5 5, then 5 8 4 7 3 6. Triangles
  // across the join repeat an index and cover no area. A row takes 2m indices and a join two, so
  // each row starts at an even position, which the winding depends on.
  int32_t n = 0, v = 0;
  for (int32_t k = 0; k < rows; ++k) {
    if (k % 2 == 0) {
      out[n++] = uint16_t(v + m), out[n++] = uint16_t(v);
      for (int32_t i = 0; i < m - 1; ++i, ++v) out[n++] = uint16_t(v + m + 1), out[n++] = uint16_t(v + 1);
    } else {
      out[n++] = uint16_t(v), out[n++] = uint16_t(v + m);
      for (int32_t i = 0; i < m - 1; ++i) --v, out[n++] = uint16_t(v), out[n++] = uint16_t(v + m);
    }
    if (k < rows - 1) {
      v += m;
      out[n++] = uint16_t(v), out[n++] = uint16_t(v);
    }
  }
  return n;
}

namespace {

void BuildTerrainTile(KX_Terrain* t, KX_TerrainTile& tile, float zStart, float xStart, int32_t fc, int32_t fr,
                      int32_t lc, int32_t lr) {
  const KX_TerrainGlobalsRecord& g = KX_TerrainGlobals;
  if (KX_TerrainGlobals.NoWrap && (fc < 0 || fr < 0 || lc >= t->Width || lr >= t->Height)) {
    tile.Material = -1;
    return;
  }
  if (fc >= t->Width) {
    // Moves the tile back by whole field widths: with width 256, columns 300 to 308 become 44 to
    // 52. The last column may still pass the edge, so height reads wrap each index.
    const int32_t shift = fc - fc % t->Width;
    fc -= shift, lc -= shift;
  }
  if (fr >= t->Height) {
    const int32_t shift = fr - fr % t->Height;
    fr -= shift, lr -= shift;
  }
  // A span wider than a tile's buffers can only come from a window that
  // starts before the heightfield; it is not built.
  if (fc < 0 || fr < 0 || lc - fc > g.TileSize || lr - fr > g.TileSize || lc < fc || lr < fr) {
    tile.Material = -1;
    return;
  }
  tile.Present = 1;
  tile.Material = TileMaterial(t, fr, fc);
  const float cell = float(t->CellSize);
  tile.Box[0] = xStart;
  // The box reaches two cells past the last vertex: 8 cells of 10 end at 80, the box at 100. The
  // slack can only make culling keep more. WriteVertices fills the y range.
  tile.Box[1] = xStart + float(lr - fr + 2) * cell;
  tile.Box[4] = zStart;
  tile.Box[5] = zStart + float(lc - fc + 2) * cell;

  KX_Surface* field = t->Sets[0].Heightfield;
  int32_t pitch = 0;
  auto* bytes = field ? static_cast<const uint8_t*>(KX_LockSurface(field, &pitch)) : nullptr;
  auto* vertices = bytes ? static_cast<uint8_t*>(KX_LockVertexBuffer(tile.VertexBuffer)) : nullptr;
  if (!vertices) {
    if (bytes) KX_UnlockSurface(field);
    tile.Present = 0;
    return;
  }
  WriteVertices(t, tile, vertices, bytes, pitch, zStart, xStart, fc, fr, lc, lr);
  KX_UnlockVertexBuffer(tile.VertexBuffer);
  KX_UnlockSurface(field);

  const int32_t count = KX_BuildTerrainStrip(g.IndexWork, lc - fc + 1, lr - fr);
  tile.IndexCount = int16_t(count);
  if (count == 0) return;
  auto* indices = static_cast<uint16_t*>(KX_LockIndexBuffer(tile.IndexBuffer, uint32_t(count) * 2));
  if (!indices) return;
  std::memcpy(indices, g.IndexWork, size_t(count) * 2);
  KX_UnlockIndexBuffer(tile.IndexBuffer);
}

}  // namespace

void KX_RefreshTerrainTiles(KX_Terrain* t, int32_t cameraCellColumn, int32_t cameraCellRow) {
  KX_TerrainGlobalsRecord& g = KX_TerrainGlobals;
  KX_TerrainModule& m = KX_TerrainState();
  // Tiles the loops below don't reach stay absent and are not drawn.
  for (int32_t i = 0; i < m.TileCount; ++i) m.Tiles[i].Present = 0;
  if (!g.IndexWork || t->Width <= 0 || t->Height <= 0) return;
  const int32_t T = g.TileSize, n = g.TilesPerSide;
  int32_t c0 = cameraCellColumn - t->ViewRange, r0 = cameraCellRow - t->ViewRange;
  if (!g.NoWrap) {
    if (c0 < 0) c0 = KX_WrapTerrainIndex(c0, t->Width);
    if (r0 < 0) r0 = KX_WrapTerrainIndex(r0, t->Height);
  }
  const int32_t c1 = c0 + 2 * t->ViewRange, r1 = r0 + 2 * t->ViewRange;
  const int32_t across = (c1 - 1) / T - c0 / T + 1, down = (r1 - 1) / T - r0 / T + 1;
  if (down < 1) return;
  const float cell = float(t->CellSize);
  float x = g.WindowOriginX;
  int32_t r = r0;
  for (int32_t tr = 0; tr < down && tr < n && r < r1; ++tr) {
    // Pieces end at multiples of T or at the window's end. With T = 8 and columns 20 to 132, the
    // first piece is 20 to 24, then 24 to 32, and the last 128 to 132: 15 pieces, one more than an
    // aligned window needs. Positions advance by each piece's real width.
    const int32_t rEnd = std::min((r / T + 1) * T, r1);
    float z = g.WindowOriginZ;
    int32_t c = c0;
    for (int32_t tc = 0; tc < across && tc < n && c < c1; ++tc) {
      const int32_t cEnd = std::min((c / T + 1) * T, c1);
      BuildTerrainTile(t, m.Tiles[tr * n + tc], z, x, c, r, cEnd, rEnd);
      z += float(cEnd - c) * cell;
      c = cEnd;
    }
    x += float(rEnd - r) * cell;
    r = rEnd;
  }
}

void KX_UpdateTerrain(KX_Terrain* t) {
  KX_Camera* camera = KX_GetActiveCamera();
  if (!t || !camera || t->Width <= 0 || t->Height <= 0 || t->CellSize <= 0) return;
  const KX_TerrainGlobalsRecord& g = KX_TerrainGlobals;
  const int32_t cell = t->CellSize, T = g.TileSize;
  // A field of large cells may span more units than 32 bits hold.
  int64_t a = RoundCoordinate(camera->Source[2]), b = RoundCoordinate(camera->Source[0]);
  if (!g.NoWrap) {
    a = IntoRange(a, int64_t(cell) * t->Width);
    b = IntoRange(b, int64_t(cell) * t->Height);
  }
  const int64_t span = int64_t(cell) * T;
  // With width 256, cells of 10, T = 8 and a = 1000, this is 12 + 1280 = 1292, modulo 256 again
  // 12; the refresh then starts from cell 96.
  t->CameraTileColumn = TileModulo(a / span + int64_t(t->Width / 2) * cell, t->Width);
  t->CameraTileRow = TileModulo(b / span + int64_t(t->Height / 2) * cell, t->Height);
  const float S = float(span);
  auto intoTile = [S](float v) {
    v = std::fmod(v, S);
    return v < 0 ? v + S : v;
  };
  // Minus the start of the camera's tile: 1000 with S = 80 gives 40 - 1000 = -960. DrawTerrain
  // negates it to place the window.
  t->ZOriginOffset = intoTile(float(a)) - float(a);
  t->XOriginOffset = intoTile(float(b)) - float(b);
  // The initial -1 matches no tile, so the first update builds the window. While the camera stays
  // in one tile, changed heights are not picked up here.
  if (t->CameraTileColumn != t->BuiltTileColumn || t->CameraTileRow != t->BuiltTileRow) {
    t->BuiltTileColumn = t->CameraTileColumn;
    t->BuiltTileRow = t->CameraTileRow;
    KX_RefreshTerrainTiles(t, t->CameraTileColumn * T, t->CameraTileRow * T);
  }
}
