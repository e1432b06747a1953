// Small navigation meshes for the tests, written as NMDF files by the data
// tools' mesh writer.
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

#include "NaviMesh.h"
#include "NaviMeshWriter.h"

namespace navitest {

using Tri = demodata::NaviTri;

// The mesh writer's description, taking the mesh's own points.
struct MeshDesc : demodata::NaviMeshDesc {
  using NaviMeshDesc::Add;
  void Add(const NaviVector3& a, const NaviVector3& b, const NaviVector3& c) {
    NaviMeshDesc::Add({a.x, a.y, a.z}, {b.x, b.y, b.z}, {c.x, c.y, c.z});
  }
};

// The bytes of an NMDF file; count overrides the cell count in the header.
inline std::vector<unsigned char> Encode(const MeshDesc& m, int64_t count = -1) {
  return demodata::EncodeNaviMesh(m, count);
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
