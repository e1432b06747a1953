// The writer of navigation mesh files (magic "NMDF"): triangles given by
// their corners, their neighbours found by shared sides, and the file's
// bytes. Header-only, so that tests and fuzz seeds take it as it is.
//
// The file: the magic, the cell count, then each cell's three corners (x, y,
// z as 32-bit floats), then each cell's three neighbour indices (-1 for an
// outer side), every number little-endian.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ByteWriter.h"

namespace demodata {

constexpr std::uint32_t kNaviMeshMagic = 0x46444D4Eu;  // "NMDF"

struct NaviPoint {
  float x, y, z;
};

struct NaviTri {
  std::array<NaviPoint, 3> v;
  std::array<std::int32_t, 3> n{-1, -1, -1};  // the cell across side (v[i], v[i + 1])
};

// Triangles with their neighbours found by shared sides.
struct NaviMeshDesc {
  std::vector<NaviTri> tris;

  void Add(const NaviPoint& a, const NaviPoint& b, const NaviPoint& c) { tris.push_back(NaviTri{{a, b, c}}); }

  // A square [x0, x0 + size] x [z0, z0 + size] at height y as two cells,
  // wound clockwise seen from above (x right, z up the page).
  void AddSquare(float x0, float z0, float size, float y = 0.0f) {
    const NaviPoint a{x0, y, z0}, b{x0, y, z0 + size}, c{x0 + size, y, z0 + size}, d{x0 + size, y, z0};
    Add(a, b, c);
    Add(a, c, d);
  }

  // Each side that another triangle has the other way round links the two.
  void Link() {
    using Key = std::pair<std::array<float, 3>, std::array<float, 3>>;
    const auto key = [](const NaviPoint& p, const NaviPoint& q) { return Key{{p.x, p.y, p.z}, {q.x, q.y, q.z}}; };
    std::map<Key, int> sides;
    for (std::size_t i = 0; i < tris.size(); ++i)
      for (int s = 0; s < 3; ++s) sides[key(tris[i].v[s], tris[i].v[(s + 1) % 3])] = int(i);
    for (NaviTri& t : tris)
      for (int s = 0; s < 3; ++s) {
        const auto it = sides.find(key(t.v[(s + 1) % 3], t.v[s]));
        t.n[s] = it == sides.end() ? -1 : it->second;
      }
  }
};

// The file's bytes; a count of 0 or more overrides the cell count of the
// header (for damaged files).
inline std::vector<unsigned char> EncodeNaviMesh(const NaviMeshDesc& m, std::int64_t count = -1) {
  ByteWriter out;
  out.PutLE32(kNaviMeshMagic);
  out.PutLE32(count < 0 ? std::uint32_t(m.tris.size()) : std::uint32_t(count));
  for (const NaviTri& t : m.tris)
    for (const NaviPoint& p : t.v) {
      out.PutFloat(p.x);
      out.PutFloat(p.y);
      out.PutFloat(p.z);
    }
  for (const NaviTri& t : m.tris)
    for (std::int32_t n : t.n) out.PutLE32(std::uint32_t(n));
  return std::move(out.Bytes());
}

// Writes the mesh's file; false when it cannot be written.
inline bool WriteNaviMesh(const std::string& path, const NaviMeshDesc& m) {
  return WriteBytes(path, EncodeNaviMesh(m));
}

}  // namespace demodata
