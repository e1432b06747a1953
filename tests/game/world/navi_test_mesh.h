// Small navigation meshes for the tests, written as NMDF files.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include <kxp/byte_order.h>

#include "NaviMesh.h"

namespace navitest {

struct Tri {
  std::array<NaviVector3, 3> v;
  std::array<int32_t, 3> n{-1, -1, -1};
};

// Triangles with their neighbours found by shared sides.
struct MeshDesc {
  std::vector<Tri> tris;

  void Add(const NaviVector3& a, const NaviVector3& b, const NaviVector3& c) { tris.push_back(Tri{{a, b, c}}); }

  // A square [x0, x0 + size] x [z0, z0 + size] at height y as two cells,
  // wound clockwise seen from above (x right, z up the page).
  void AddSquare(float x0, float z0, float size, float y = 0.0f) {
    NaviVector3 a{x0, y, z0}, b{x0, y, z0 + size}, c{x0 + size, y, z0 + size}, d{x0 + size, y, z0};
    Add(a, b, c);
    Add(a, c, d);
  }

  void Link() {
    using Key = std::pair<std::array<float, 3>, std::array<float, 3>>;
    auto key = [](const NaviVector3& p, const NaviVector3& q) {
      return Key{{p.x, p.y, p.z}, {q.x, q.y, q.z}};
    };
    std::map<Key, int> sides;
    for (size_t i = 0; i < tris.size(); ++i)
      for (int s = 0; s < 3; ++s) sides[key(tris[i].v[s], tris[i].v[(s + 1) % 3])] = int(i);
    for (auto& t : tris)
      for (int s = 0; s < 3; ++s) {
        auto it = sides.find(key(t.v[(s + 1) % 3], t.v[s]));
        t.n[s] = it == sides.end() ? -1 : it->second;
      }
  }
};

inline void PutU32(std::vector<unsigned char>& out, uint32_t v) {
  out.resize(out.size() + 4);
  kxp::PutLE32(&out[out.size() - 4], v);
}

inline void PutF32(std::vector<unsigned char>& out, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  PutU32(out, bits);
}

// The bytes of an NMDF file; count overrides the cell count in the header.
inline std::vector<unsigned char> Encode(const MeshDesc& m, int64_t count = -1) {
  std::vector<unsigned char> out;
  PutU32(out, 0x46444D4Eu);
  PutU32(out, count < 0 ? uint32_t(m.tris.size()) : uint32_t(count));
  for (const Tri& t : m.tris)
    for (const NaviVector3& p : t.v) {
      PutF32(out, p.x);
      PutF32(out, p.y);
      PutF32(out, p.z);
    }
  for (const Tri& t : m.tris)
    for (int32_t n : t.n) PutU32(out, uint32_t(n));
  return out;
}

inline std::string WriteFile(const std::string& name, const std::vector<unsigned char>& bytes) {
  std::string path = ::testing::TempDir() + "navi_" + std::to_string(::getpid()) + "_" + name;
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path;
}

inline bool LoadDesc(NaviMesh& mesh, const MeshDesc& desc, const std::string& name = "mesh.nmd") {
  return mesh.Load(WriteFile(name, Encode(desc)).c_str());
}

// Squares of side 10 on a grid: cell pairs (2k, 2k + 1) for square k in the
// order given.
inline MeshDesc Squares(const std::vector<std::pair<int, int>>& cells, float size = 10.0f) {
  MeshDesc m;
  for (auto [i, j] : cells) m.AddSquare(float(i) * size, float(j) * size, size);
  m.Link();
  return m;
}

// A corridor that bends: east along z 0..10, then north along x 20..30.
inline MeshDesc BentCorridor() { return Squares({{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}}); }

// A ring of eight squares around a missing centre square (10..20, 10..20).
inline MeshDesc RingWithHole() {
  return Squares({{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}});
}

// Two squares, and an island far away linked to neither.
inline MeshDesc WithIsland() { return Squares({{0, 0}, {1, 0}, {10, 10}}); }

inline NaviVector3 P(float x, float y, float z) { return NaviVector3{x, y, z}; }

}  // namespace navitest
