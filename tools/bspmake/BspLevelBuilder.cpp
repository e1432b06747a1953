/*
 * Gathers a level's records in growing arrays and hands them out as one level record. Methods that
 * add something append to an array and return the new entry's index, which later calls take as
 * their reference: textures and planes come before the brushes, faces and nodes that name them,
 * and faces and brushes before their leaf. Records that own a run of entries elsewhere store its
 * start and count, so each run is appended in one go. Indices are not checked here. View then
 * points a level record at the arrays without copying them.
 */
#include "BspLevelBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <kxp/byte_order.h>

namespace bspmake {

namespace {

Vec3 Minus(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

// Right-handed: the x axis crossed with the y axis gives the z axis, so the order of the arguments
// decides which way a face's normal points.
Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

Vec3 Unit(const Vec3& v) {
  const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // A zero vector, as from corners on one line, has no direction and becomes straight up, which
  // avoids a division by zero.
  return length > 0 ? Vec3{v[0] / length, v[1] / length, v[2] / length} : Vec3{0, 0, 1};
}

// The two axes a face's texture is laid along: those its normal leans on least.
std::array<int, 2> TextureAxes(const Vec3& normal) {
  const float x = std::fabs(normal[0]), y = std::fabs(normal[1]), z = std::fabs(normal[2]);
  // Ties go to z first, then y: a slope with normal (0.7, 0, 0.7) is laid along x and y like a
  // floor.
  if (z >= x && z >= y) return {0, 1};
  if (y >= x) return {0, 2};
  return {1, 2};
}

void Copy3(float* out, const Vec3& v) { std::copy(v.begin(), v.end(), out); }

}  // namespace

// The id is cut to leave room for the terminating zero in the level record's field.
LevelBuilder::LevelBuilder(const std::string& id) : id_(id.substr(0, KXBSP_ID_SIZE - 1)) {}

int32_t LevelBuilder::Texture(const std::string& name, int32_t surfaceFlags, int32_t contentFlags) {
  KXBSP_Texture t{};
  // The record starts zeroed and the copy stops one byte short, so a name that is too long is cut
  // but still terminated.
  std::strncpy(t.Name, name.c_str(), KXBSP_TEXTURE_NAME_SIZE - 1);
  t.SurfaceFlags = surfaceFlags;
  t.ContentFlags = contentFlags;
  textures_.push_back(t);
  return int32_t(textures_.size() - 1);
}

// Equal planes are not merged; every call adds an entry, so a box always adds six.
int32_t LevelBuilder::Plane(const Vec3& normal, float distance) {
  KXBSP_Plane p{};
  Copy3(p.Normal, normal);
  p.Distance = distance;
  planes_.push_back(p);
  return int32_t(planes_.size() - 1);
}

int32_t LevelBuilder::BoxBrush(const Vec3& min, const Vec3& max, int32_t texture) {
  // The first side's index is read before any side is added; the six sides that follow must stay
  // adjacent.
  KXBSP_Brush b{int32_t(brushSides_.size()), 6, texture};
  for (int axis = 0; axis < 3; ++axis) {
    Vec3 n{0, 0, 0};
    n[axis] = 1;
    brushSides_.push_back({Plane(n, max[axis]), texture});
    n[axis] = -1;
    // A plane holds the points whose dot product with the normal equals the distance, so the side
    // facing down an axis negates the minimum: a box from z -16 has normal (0, 0, -1) and distance
    // 16.
    brushSides_.push_back({Plane(n, -min[axis]), texture});
  }
  brushes_.push_back(b);
  return int32_t(brushes_.size() - 1);
}

int32_t LevelBuilder::Brush(const std::vector<std::pair<Vec3, float>>& planes, int32_t texture) {
  KXBSP_Brush b{int32_t(brushSides_.size()), int32_t(planes.size()), texture};
  for (const auto& [normal, distance] : planes) brushSides_.push_back({Plane(normal, distance), texture});
  brushes_.push_back(b);
  return int32_t(brushes_.size() - 1);
}

int32_t LevelBuilder::Vertex(const Vec3& at, float u, float v, float lu, float lv, const Vec3& normal) {
  KXBSP_Vertex vertex{};
  Copy3(vertex.Position, at);
  vertex.TexCoord[0] = u;
  vertex.TexCoord[1] = v;
  vertex.LightmapCoord[0] = lu;
  vertex.LightmapCoord[1] = lv;
  Copy3(vertex.Normal, normal);
  std::fill(vertex.Color, vertex.Color + 4, uint8_t(255));
  vertices_.push_back(vertex);
  return int32_t(vertices_.size() - 1);
}

int32_t LevelBuilder::Quad(KXBSP_FaceType type, int32_t texture, const std::array<Vec3, 4>& corners,
                           const LightmapRect& lightmap, float uvScale) {
  // The first three corners set the facing: (0,0,0), (256,0,0), (256,256,0) give (0,0,1), a floor
  // seen from above. Listing the corners the other way round turns the face over.
  const Vec3 normal = Unit(Cross(Minus(corners[1], corners[0]), Minus(corners[2], corners[0])));
  const auto axes = TextureAxes(normal);
  KXBSP_Face f{};
  f.Texture = texture;
  f.Effect = -1;
  f.Type = type;
  // Both starts are taken before the vertices and mesh vertices are appended below, so they point
  // at this face's own entries.
  f.FirstVertex = int32_t(vertices_.size());
  f.NumVertices = 4;
  f.FirstMeshVertex = int32_t(meshVertices_.size());
  f.NumMeshVertices = 6;
  f.Lightmap = lightmap.lightmap;
  f.LightmapCorner[0] = lightmap.x;
  f.LightmapCorner[1] = lightmap.y;
  f.LightmapSize[0] = lightmap.width;
  f.LightmapSize[1] = lightmap.height;
  Copy3(f.LightmapOrigin, corners[0]);
  Copy3(f.LightmapVectors[0], Unit(Minus(corners[1], corners[0])));
  Copy3(f.LightmapVectors[1], Unit(Minus(corners[3], corners[0])));
  Copy3(f.Normal, normal);
  // Lightmap corners run around the rect in the order of the face's corners.
  static constexpr float kCornerS[4] = {0, 1, 1, 0}, kCornerT[4] = {0, 0, 1, 1};
  for (int i = 0; i < 4; ++i) {
    // Texels become fractions of the lightmap: a rect at x 16, 16 wide, in a lightmap of 128 runs
    // from 0.125 to 0.25. The default empty rect gives 0 throughout.
    const float lu = (lightmap.x + kCornerS[i] * lightmap.width) / KXBSP_LIGHTMAP_SIZE;
    const float lv = (lightmap.y + kCornerT[i] * lightmap.height) / KXBSP_LIGHTMAP_SIZE;
    Vertex(corners[i], corners[i][axes[0]] / uvScale, corners[i][axes[1]] / uvScale, lu, lv, normal);
  }
  // Mesh vertices count from the face's first vertex, not from the start of the vertex array, so
  // every quad adds the same six numbers.
  for (int32_t m : {0, 1, 2, 0, 2, 3}) meshVertices_.push_back(m);
  faces_.push_back(f);
  return int32_t(faces_.size() - 1);
}

int32_t LevelBuilder::Patch(int32_t texture, const std::array<Vec3, 9>& points, const LightmapRect& lightmap) {
  return Patch(texture, 3, 3, std::vector<Vec3>(points.begin(), points.end()), lightmap);
}

int32_t LevelBuilder::Patch(int32_t texture, int32_t columns, int32_t rows, const std::vector<Vec3>& points,
                            const LightmapRect& lightmap) {
  // Needs at least two columns and two rows, as the coordinates below divide by one less than
  // each, and exactly columns x rows points, since the vertex count is taken from the points but
  // the loop adds columns x rows.
  KXBSP_Face f{};
  f.Texture = texture;
  f.Effect = -1;
  f.Type = KXBSP_FACE_PATCH;
  f.FirstVertex = int32_t(vertices_.size());
  f.NumVertices = int32_t(points.size());
  f.Lightmap = lightmap.lightmap;
  f.LightmapCorner[0] = lightmap.x;
  f.LightmapCorner[1] = lightmap.y;
  f.LightmapSize[0] = lightmap.width;
  f.LightmapSize[1] = lightmap.height;
  f.PatchSize[0] = columns;
  f.PatchSize[1] = rows;
  const size_t last = points.size() - 1;
  // One normal serves the whole patch, taken from three of its corners: for 3 x 3 points these are
  // 0, 2 and 6. The curve between them has no effect on it.
  const Vec3 normal = Unit(Cross(Minus(points[size_t(columns - 1)], points[0]), Minus(points[last - size_t(columns - 1)], points[0])));
  Copy3(f.Normal, normal);
  Copy3(f.LightmapOrigin, points[0]);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      const float s = float(c) / float(columns - 1), t = float(r) / float(rows - 1);
      Vertex(points[size_t(r * columns + c)], s, t, (lightmap.x + s * lightmap.width) / KXBSP_LIGHTMAP_SIZE,
             (lightmap.y + t * lightmap.height) / KXBSP_LIGHTMAP_SIZE, normal);
    }
  faces_.push_back(f);
  return int32_t(faces_.size() - 1);
}

int32_t LevelBuilder::Billboard(int32_t texture, const Vec3& at) {
  KXBSP_Face f{};
  f.Texture = texture;
  f.Effect = -1;
  f.Type = KXBSP_FACE_BILLBOARD;
  f.FirstVertex = Vertex(at, 0, 0, 0, 0, {0, 0, 1});
  f.NumVertices = 1;
  f.FirstMeshVertex = int32_t(meshVertices_.size());
  f.Lightmap = -1;
  Copy3(f.Normal, {0, 0, 1});
  faces_.push_back(f);
  return int32_t(faces_.size() - 1);
}

int32_t LevelBuilder::Leaf(int32_t cluster, const Vec3& min, const Vec3& max, const std::vector<int32_t>& faces,
                           const std::vector<int32_t>& brushes) {
  KXBSP_Leaf l{};
  l.Cluster = cluster;
  for (int k = 0; k < 3; ++k) {
    // Rounding outwards keeps the whole box inside its integer bounds: -0.5 becomes -1 and 0.5
    // becomes 1.
    l.Min[k] = int32_t(std::floor(min[k]));
    l.Max[k] = int32_t(std::ceil(max[k]));
  }
  l.FirstLeafFace = int32_t(leafFaces_.size());
  l.NumLeafFaces = int32_t(faces.size());
  leafFaces_.insert(leafFaces_.end(), faces.begin(), faces.end());
  l.FirstLeafBrush = int32_t(leafBrushes_.size());
  l.NumLeafBrushes = int32_t(brushes.size());
  leafBrushes_.insert(leafBrushes_.end(), brushes.begin(), brushes.end());
  leaves_.push_back(l);
  return int32_t(leaves_.size() - 1);
}

int32_t LevelBuilder::Node(int32_t plane, int32_t front, int32_t back, const Vec3& min, const Vec3& max) {
  KXBSP_Node n{};
  n.Plane = plane;
  n.Front = front;
  n.Back = back;
  for (int k = 0; k < 3; ++k) {
    n.Min[k] = int32_t(std::floor(min[k]));
    n.Max[k] = int32_t(std::ceil(max[k]));
  }
  nodes_.push_back(n);
  return int32_t(nodes_.size() - 1);
}

void LevelBuilder::SetNodeChildren(int32_t node, int32_t front, int32_t back) {
  // The node must be an index that Node returned; children given to Node earlier are replaced.
  nodes_[size_t(node)].Front = front;
  nodes_[size_t(node)].Back = back;
}

void LevelBuilder::Visibility(int32_t clusters, int32_t rowBytes, const std::vector<std::vector<int32_t>>& sees) {
  // Eight bytes hold the two counts ahead of the rows. The total is rounded up to whole units: 20
  // clusters in rows of 3 bytes need 68 bytes, which become 72 in units of 12.
  const size_t bytes = 8 + size_t(clusters) * size_t(rowBytes);
  visibility_.assign((bytes + KXBSP_VISIBILITY_UNIT - 1) / KXBSP_VISIBILITY_UNIT * KXBSP_VISIBILITY_UNIT, 0);
  kxp::PutLE32(&visibility_[0], uint32_t(clusters));
  kxp::PutLE32(&visibility_[4], uint32_t(rowBytes));
  // Clusters without a list see nothing, and lists past the last cluster are ignored. A listed
  // cluster must fit in the row: cluster 10 sets bit 2 of byte 1.
  for (size_t r = 0; r < sees.size() && r < size_t(clusters); ++r)
    for (int32_t b : sees[r]) visibility_[8 + r * size_t(rowBytes) + size_t(b) / 8] |= uint8_t(1u << (b % 8));
}

int32_t LevelBuilder::Lightmap(const std::vector<uint8_t>& rgb) {
  lightmaps_.push_back(rgb);
  // Short data is filled up with black and longer data cut, so every lightmap has the same size.
  lightmaps_.back().resize(KXBSP_LIGHTMAP_SIZE * KXBSP_LIGHTMAP_SIZE * 3, 0);
  return int32_t(lightmaps_.size() - 1);
}

KXBSP_Level LevelBuilder::View() const {
  KXBSP_Level l{};
  std::strncpy(l.Id, id_.c_str(), KXBSP_ID_SIZE - 1);
  // The writer reads the arrays and never writes them.
  auto take = [](auto& vector, uint32_t& count, auto*& array) {
    count = uint32_t(vector.size());
    // The cast drops the const that a const builder puts on its arrays, because the level record's
    // pointers are not const.
    array = const_cast<std::remove_const_t<std::remove_reference_t<decltype(*array)>>*>(vector.data());
  };
  take(planes_, l.NumPlanes, l.Planes);
  take(nodes_, l.NumNodes, l.Nodes);
  take(leaves_, l.NumLeaves, l.Leaves);
  take(leafFaces_, l.NumLeafFaces, l.LeafFaces);
  take(textures_, l.NumTextures, l.Textures);
  take(vertices_, l.NumVertices, l.Vertices);
  take(brushes_, l.NumBrushes, l.Brushes);
  take(leafBrushes_, l.NumLeafBrushes, l.LeafBrushes);
  take(brushSides_, l.NumBrushSides, l.BrushSides);
  take(faces_, l.NumFaces, l.Faces);
  take(meshVertices_, l.NumMeshVertices, l.MeshVertices);
  l.NumVisibilityUnits = uint32_t(visibility_.size() / KXBSP_VISIBILITY_UNIT);
  l.Visibility = visibility_.empty() ? nullptr : const_cast<uint8_t*>(visibility_.data());
  // Only the number of lightmaps goes into the record; their texels are read through Lightmaps().
  l.NumLightmaps = uint32_t(lightmaps_.size());
  return l;
}

}  // namespace bspmake
