// Building an indoor level's arrays piece by piece (textures, box brushes,
// faces, leaves, nodes, visibility, lightmaps), in the level's axes (third
// axis up), for the package writer.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "KXBSP.h"

namespace bspmake {

using Vec3 = std::array<float, 3>;

// A face's part of a lightmap: corner and size in texels.
struct LightmapRect {
  int32_t lightmap = -1;  // none
  int32_t x = 0, y = 0, width = 0, height = 0;
};

class LevelBuilder {
 public:
  explicit LevelBuilder(const std::string& id);

  int32_t Texture(const std::string& name, int32_t surfaceFlags = 0, int32_t contentFlags = 1);
  int32_t Plane(const Vec3& normal, float distance);
  // A box of six sides (planes facing out) of the texture.
  int32_t BoxBrush(const Vec3& min, const Vec3& max, int32_t texture);
  // A convex brush bounded by the planes (unit normal facing out, distance).
  int32_t Brush(const std::vector<std::pair<Vec3, float>>& planes, int32_t texture);
  // A four-cornered face, corners in drawing order, as a polygon or a mesh
  // (two triangles through mesh vertices), its texture coordinates spanning
  // uvScale units per texture repeat and its lightmap coordinates the rect.
  int32_t Quad(KXBSP_FaceType type, int32_t texture, const std::array<Vec3, 4>& corners,
               const LightmapRect& lightmap = {}, float uvScale = 128.0f);
  // A curved patch of 3 x 3 control points (rows of three, row-major).
  int32_t Patch(int32_t texture, const std::array<Vec3, 9>& points, const LightmapRect& lightmap = {});
  // A curved patch of columns x rows control points (row-major); its
  // texture coordinates run 0-1 across and down.
  int32_t Patch(int32_t texture, int32_t columns, int32_t rows, const std::vector<Vec3>& points,
                const LightmapRect& lightmap = {});
  // A billboard at a point (one vertex, no mesh).
  int32_t Billboard(int32_t texture, const Vec3& at);
  // A leaf of a cluster holding the faces and brushes given.
  int32_t Leaf(int32_t cluster, const Vec3& min, const Vec3& max, const std::vector<int32_t>& faces,
               const std::vector<int32_t>& brushes);
  // A node; children are node indices, or -1 - leaf for a leaf.
  int32_t Node(int32_t plane, int32_t front, int32_t back, const Vec3& min, const Vec3& max);
  // Points a node made earlier at its children (a tree is built root first).
  void SetNodeChildren(int32_t node, int32_t front, int32_t back);
  // Visibility of clusters in rows of rowBytes: sees[r] lists the clusters
  // cluster r may see.
  void Visibility(int32_t clusters, int32_t rowBytes, const std::vector<std::vector<int32_t>>& sees);
  // A lightmap of 128 x 128 texels of bytes red, green, blue; its index.
  int32_t Lightmap(const std::vector<uint8_t>& rgb);

  // A record whose arrays point into the builder (valid while it lives and
  // is not changed): what the level data writer takes.
  KXBSP_Level View() const;
  const std::vector<KXBSP_Texture>& Textures() const { return textures_; }
  const std::vector<std::vector<uint8_t>>& Lightmaps() const { return lightmaps_; }
  const std::string& Id() const { return id_; }

 private:
  int32_t Vertex(const Vec3& at, float u, float v, float lu, float lv, const Vec3& normal);

  std::string id_;
  std::vector<KXBSP_Plane> planes_;
  std::vector<KXBSP_Node> nodes_;
  std::vector<KXBSP_Leaf> leaves_;
  std::vector<int32_t> leafFaces_;
  std::vector<KXBSP_Texture> textures_;
  std::vector<KXBSP_Vertex> vertices_;
  std::vector<KXBSP_Brush> brushes_;
  std::vector<int32_t> leafBrushes_;
  std::vector<KXBSP_BrushSide> brushSides_;
  std::vector<KXBSP_Face> faces_;
  std::vector<int32_t> meshVertices_;
  std::vector<uint8_t> visibility_;  // whole 12-byte units
  std::vector<std::vector<uint8_t>> lightmaps_;
};

}  // namespace bspmake
