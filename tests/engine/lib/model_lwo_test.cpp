// The LightWave object reader: polygons cut into triangles, layers, tags and
// surfaces, image projections and UV maps from files built chunk by chunk;
// the package's sample files; refused forms and broken files.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include <kxp/byte_order.h>

#include "KX_SurfaceInternal.h"
#include "model_fixture.h"
#include "model_lwo_bytes.h"

using namespace kxtest::byteslwo;

namespace {

// The points go round the square in order at z = 0, so {0, 1, 2, 3} is a proper quad and point 1
// is (1, 0, 0), which the planar UV case relies on.
const std::vector<std::array<float, 3>> kSquare = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};

// Spaces n points evenly round the unit circle at z = 0, starting at (1, 0, 0). The known first
// point lets a test read the load scale straight from vertex 0: scale 2 must give x = 2.
std::vector<std::array<float, 3>> Ring(int n) {
  std::vector<std::array<float, 3>> points;
  for (int i = 0; i < n; ++i)
    points.push_back({std::cos(6.2831853f * float(i) / float(n)), std::sin(6.2831853f * float(i) / float(n)), 0});
  return points;
}

// Returns the corner indices of the faces in order and, on the way, checks that each corner
// pointer leads to the vertex its index names. The checks are EXPECTs, so a bad face is reported
// and the list still comes back whole; a caller may use it for the checks alone.
std::vector<std::array<int, 3>> Corners(const KX_Segment& s) {
  std::vector<std::array<int, 3>> out;
  for (int32_t f = 0; f < s.NumFaces; ++f) {
    const KX_Face& face = s.Faces[f];
    for (int c = 0; c < 3; ++c) EXPECT_EQ(face.Corners[c], &s.Vertices[face.CornerIndex[c]]);
    out.push_back({face.CornerIndex[0], face.CornerIndex[1], face.CornerIndex[2]});
  }
  return out;
}

}  // namespace

class ModelLwoTest : public ModelTest {};

// The cases fix the exact cutting order as well as the number of faces. A quad closes with {2, 3,
// 0}, whereas five corners fan from corner 0. Two points still make a face by repeating the first,
// and one point makes none but must still give an object with one segment.
TEST_F(ModelLwoTest, PolygonsBecomeTrianglesAndEveryCornerIsCovered) {
  const struct {
    const char* what;
    std::vector<uint32_t> polygon;
    std::vector<std::array<int, 3>> faces;
  } cases[] = {
      {"triangle", {0, 1, 2}, {{0, 1, 2}}},
      {"quad", {0, 1, 2, 3}, {{0, 1, 2}, {2, 3, 0}}},
      {"two points", {4, 5}, {{4, 5, 4}}},
      {"pentagon, fanned", {0, 1, 2, 3, 4}, {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}}},
      {"one point", {3}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Six points are enough for the cases' indices, up to the 5 of the two-point polygon.
    WriteFile("p.lwo", Form("LWO2", {Points(Ring(6)), Polygons({c.polygon})}));
    KX_Object* o = KX_LoadLWO("p.lwo", 1.0f, KX_MODEL_NO_TEXTURES);
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(o->NumSegments, 1);
    EXPECT_EQ(Corners(o->Segments[0]), c.faces);
    KX_FreeObject(o);
  }
  // Fourteen corners give twelve faces; four-byte indices read as such.
  std::vector<uint32_t> big(14);
  // A fan of n corners gives n - 2 faces, the last being {0, n - 2, n - 1}: for 14 corners that is
  // 12 faces ending in {0, 12, 13}.
  for (uint32_t i = 0; i < 14; ++i) big[i] = i;
  WriteFile("big.lwo", Form("LWO2", {Points(Ring(14)), Polygons({big}, "FACE", true)}));
  KX_Object* o = KX_LoadLWO("big.lwo", 2.0f, KX_MODEL_NO_TEXTURES);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->Segments[0].NumFaces, 12);
  EXPECT_EQ(Corners(o->Segments[0]).back(), (std::array<int, 3>{0, 12, 13}));
  EXPECT_FLOAT_EQ(o->Segments[0].Vertices[0].Position[0], 2.0f);  // scaled, axes kept
  EXPECT_EQ(o->Segments[0].Faces[0].FaceFlags & 2, 2);
  KX_FreeObject(o);
}

TEST_F(ModelLwoTest, LayersAreAppendedWithTheirPolygonsAndTags) {
  // Indices count from the start of their own layer. The second PNTS starts at vertex 4, so its
  // {1, 2, 3} must come out as {5, 6, 7}. The PTCH polygons add no faces, and polygon numbers in
  // the second PTAG count from the FACE list just before it: polygon 1 is the quad, which covers
  // faces 2 and 3.
  WriteFile("l.lwo", Form("LWO2", {Tags({"Red", "Blue"}), Points(kSquare), Polygons({{0, 1, 2}}),
                                   PolygonTags({{0, 0}}), Points(kSquare), Polygons({{0, 1, 2, 3}, {3, 2, 1}}, "PTCH"),
                                   Polygons({{1, 2, 3}, {0, 1, 2, 3}}), PolygonTags({{1, 1}})}));
  KX_Object* o = KX_LoadLWO("l.lwo", 1.0f, KX_MODEL_NO_TEXTURES);
  ASSERT_NE(o, nullptr);
  const KX_Segment& s = o->Segments[0];
  EXPECT_EQ(s.NumVertices, 8);
  EXPECT_EQ(Corners(s), (std::vector<std::array<int, 3>>{{0, 1, 2}, {5, 6, 7}, {4, 5, 6}, {6, 7, 4}}));
  const int32_t red = KX_FindMaterial("Red"), blue = KX_FindMaterial("Blue");
  EXPECT_EQ(s.Faces[0].Material, red);
  // Polygon 0 of the second list has no tag pair, so its face keeps material 0.
  EXPECT_EQ(s.Faces[1].Material, 0);
  EXPECT_EQ(s.Faces[2].Material, blue);
  EXPECT_EQ(s.Faces[3].Material, blue);
  KX_FreeObject(o);
}

TEST_F(ModelLwoTest, TagsMakeMaterialsAndSurfacesSetThemUp) {
  // A material already in the table keeps tag numbers and material numbers from being the same by
  // chance, so the checks below have to look materials up by name.
  AddMaterial("Other");
  WriteFile("s.lwo",
            Form("LWO2", {Tags({"1st tag", "a_tag_longer_than_eighteen", "Glass"}), Points(kSquare),
                          Polygons({{0, 1, 2}}),
                          Surface("N1st tag", {Sub("COLR", Join({BF({0.5f, 1.0f, 0.0f}), VX(0)}))}),
                          Surface("Glass", {Sub("TRAN", Join({BF({0.5f}), VX(0)})), Sub("LUMI", Join({BF({0.5f}), VX(0)}))}),
                          Surface("Nowhere", {Sub("TRAN", Join({BF({0.5f}), VX(0)}))})}));
  KX_Object* o = KX_LoadLWO("s.lwo", 1.0f, KX_MODEL_NO_TEXTURES);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(NumMaterialColors, 3);
  // A tag that starts with a digit gets an N in front and its space becomes an underscore. The
  // surface is written as "N1st tag", so its name needs the same space rule to find this material.
  const int32_t first = KX_FindMaterial("N1st_tag");
  // Names are cut to 18 characters, which leaves the trailing underscore here.
  const int32_t longTag = KX_FindMaterial("a_tag_longer_than_");
  const int32_t glass = KX_FindMaterial("Glass");
  ASSERT_GE(first, 0);
  ASSERT_GE(longTag, 0);
  ASSERT_GE(glass, 0);
  const KX_Material& m = KX_Globals.MaterialTable[first];
  EXPECT_EQ(m.Method, 5);
  EXPECT_FLOAT_EQ(m.Alpha, 255.0f);
  EXPECT_EQ(m.PaletteShades, 32);
  // Colour is scaled to 255 and keeps its fraction, 0.5 * 255 = 127.5, while the palette entry for
  // the same component runs to 63 and drops it: 0.5 gives 31 and 1.0 gives 63.
  EXPECT_FLOAT_EQ(m.Color[0], 127.5f);
  EXPECT_FLOAT_EQ(m.Color[1], 255.0f);
  EXPECT_EQ(MaterialColors[first][0], 31);
  EXPECT_EQ(MaterialColors[first][1], 63);
  // No surface names this tag, so these are the values a material has from its tag alone.
  EXPECT_EQ(KX_Globals.MaterialTable[longTag].Method, 5);
  EXPECT_FLOAT_EQ(KX_Globals.MaterialTable[longTag].Color[2], 255.0f);
  // Unlike colour, alpha loses its fraction: half of 255 is 127.5, stored as 127.
  EXPECT_FLOAT_EQ(KX_Globals.MaterialTable[glass].Alpha, 127.0f);
  EXPECT_EQ(KX_Globals.MaterialTable[glass].Method, 71);
  // A surface whose name matches no tag must not add a material of its own.
  EXPECT_EQ(KX_FindMaterial("Nowhere"), KX_MATERIAL_NOT_FOUND);
  KX_FreeObject(o);
}

// Coordinates by the image-map rules, worked out per case.
TEST_F(ModelLwoTest, ProjectionsGiveTheRulesCoordinates) {
  WriteTga("earth.tga", 8, 8, 0xFF0000FFu);
  // H is slightly less than pi / 2, and the difference matters. In the pole case V is 0.5 - H /
  // pi, about 0.000015, whereas an exact pi / 2 would give 0 and miss the 1e-5 tolerance used
  // below.
  const float H = 1.57075f, pi = 3.14159265f;
  const struct {
    const char* what;
    uint32_t mode, axis;
    std::array<float, 3> point, centre, size;
    float s, t;
  } cases[] = {
      {"planar x", 0, 0, {9, 1, 2}, {0, 0, 0}, {4, 4, 8}, 2.0f / 8 + 0.5f, 0.5f - 1.0f / 4},
      {"planar y", 0, 1, {1, 9, 2}, {0, 0, 0}, {4, 4, 8}, 1.0f / 4 + 0.5f, 0.5f - 2.0f / 8},
      {"planar z, centred", 0, 2, {3, 3, 9}, {1, 1, 0}, {4, 8, 1}, 2.0f / 4 + 0.5f, 0.5f - 2.0f / 8},
      // (a, b, c) = (-px, py, pz) = (-1, 0, 0): c = 0, a < 0 gives h = H.
      {"cylindrical y", 1, 1, {1, 2, 0}, {0, 0, 0}, {1, 4, 1}, 1 - H / (2 * pi), 0.5f - 2.0f / 4},
      // axis x: (pz, px, -py) = (1, 3, 0): h = -H.
      {"cylindrical x", 1, 0, {3, 0, 1}, {0, 0, 0}, {6, 1, 1}, 1 + H / (2 * pi), 0.5f - 3.0f / 6},
      // axis z: (-px, pz, -py) = (0, 0, -1): c < 0 gives h = pi - atan(0).
      {"cylindrical z", 1, 2, {0, 1, 0}, {0, 0, 0}, {1, 1, 2}, 1 - pi / (2 * pi), 0.5f},
      // axis z: (0, 1, 0): a = c = 0, b > 0: h = 0, q = H.
      {"spherical z, pole", 2, 2, {0, 0, 1}, {0, 0, 0}, {1, 1, 1}, 1.0f, 0.5f - H / pi},
      // axis y: (-px, py, pz) = (0, 1, 1): h = -atan(0) = 0, q = atan(1 / 1).
      {"spherical y", 2, 1, {0, 1, 1}, {0, 0, 0}, {1, 1, 1}, 1.0f, 0.5f - std::atan(1.0f) / pi},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one tag name, so the table is emptied first; otherwise the lookup of "Earth"
    // could return the material of an earlier case.
    KX_DeleteAllMaterials();
    // Just the first point carries the case's values; the other two sit at the origin to complete
    // a triangle. The clip names a folder with mixed separators, yet the texture must be found by
    // its bare file name, the one written above.
    WriteFile("e.lwo", Form("LWO2", {Tags({"Earth"}), Points({c.point, {0, 0, 0}, {0, 0, 0}}), Polygons({{0, 1, 2}}),
                                     PolygonTags({{0, 0}}), Clip(1, "C:\\maps/earth.tga"),
                                     Surface("Earth", {ImageBlock(c.mode, c.axis, c.centre, c.size, 1)})}));
    KX_Object* o = KX_LoadLWO("e.lwo", 1.0f, 0);
    ASSERT_NE(o, nullptr);
    const KX_Material& m = KX_Globals.MaterialTable[KX_FindMaterial("Earth")];
    EXPECT_GE(m.Texture, 0);
    EXPECT_EQ(m.Method, 8);
    const KX_Face& face = o->Segments[0].Faces[0];
    EXPECT_NEAR(face.U[0], c.s, 1e-5);
    EXPECT_NEAR(face.V[0], c.t, 1e-5);
    KX_FreeObject(o);
  }
}

TEST_F(ModelLwoTest, UVMapsServeUnprojectedBlocksAndOtherMapsAreSkipped) {
  WriteTga("skin.tga", 4, 4, 0xFF00FF00u);
  // Builds the same file for either projection mode. The map entry for point 9 lies past the four
  // points and must be ignored, and the second map has another type, so its 0.9 values must not
  // show up in any face.
  const auto file = [](uint32_t mode) {
    return Form("LWO2", {Tags({"Skin"}), Points(kSquare), Polygons({{0, 1, 2}}), PolygonTags({{0, 0}}),
                         UVMap("TXUV", {{0, {0.25f, 0.5f}}, {1, {1.0f, 0.0f}}, {9, {1, 1}}}),
                         UVMap("RGB ", {{0, {0.9f, 0.9f}}}), Clip(3, "skin.tga"),
                         Surface("Skin", {Sub("TRAN", Join({BF({0.5f}), VX(0)})),
                                          ImageBlock(mode, 2, {0, 0, 0}, {2, 2, 2}, 3)})});
  };
  WriteFile("uv.lwo", file(5));
  KX_Object* o = KX_LoadLWO("uv.lwo", 1.0f, 0);
  ASSERT_NE(o, nullptr);
  const KX_Face& f = o->Segments[0].Faces[0];
  EXPECT_FLOAT_EQ(f.U[0], 0.25f);
  EXPECT_FLOAT_EQ(f.V[0], 0.5f);
  EXPECT_FLOAT_EQ(f.U[1], 1.0f);
  // V is turned over on reading, so the map's 0.0 becomes 1.0. Point 0 cannot show this, because
  // 0.5 turns into itself.
  EXPECT_FLOAT_EQ(f.V[1], 1.0f);
  EXPECT_FLOAT_EQ(f.U[2], 0.0f);  // no map gave point 2 any
  EXPECT_EQ(KX_Globals.MaterialTable[KX_FindMaterial("Skin")].Method, 34);
  KX_FreeObject(o);
  // The planar projection replaces them: point 1 = (1, 0, 0) on z with size 2.
  WriteFile("uv.lwo", file(0));
  o = KX_LoadLWO("uv.lwo", 1.0f, 0);
  ASSERT_NE(o, nullptr);
  EXPECT_FLOAT_EQ(o->Segments[0].Faces[0].U[1], 1.0f / 2 + 0.5f);
  EXPECT_FLOAT_EQ(o->Segments[0].Faces[0].V[1], 0.5f);
  KX_FreeObject(o);
}

// --- Image blocks among other chunks ---

namespace {

// The tests refer to tags and clip files by their position in these two arrays, which is also the
// tag number written to the file.
const char* const kBlockTags[] = {"A", "B", "C"};
const char* const kBlockClips[] = {"a.tga", "b.tga"};

// A file's chunks after its TAGS, as the test draws them and as the reader
// should apply them one after the other.
struct LwoChunk {
  // The order matters: DrawLwoChunks casts 0 and 1 to get points and polygons first, then draws
  // from all six by number.
  enum Kind { kPoints, kPolygons, kPolygonTags, kUVMap, kClip, kSurface } kind;
  std::vector<std::array<float, 3>> points;
  std::vector<std::vector<uint32_t>> polygons;
  std::vector<std::pair<uint32_t, uint32_t>> pairs;  // polygon, tag
  std::vector<std::pair<uint32_t, std::array<float, 2>>> uv;
  uint32_t clip = 0;  // a CLIP's index, or a block's
  int name = 0;       // the clip's file, or the surface's tag
  struct Block {
    uint32_t mode, clip;
    std::array<float, 3> centre, size;
  };
  std::vector<Block> blocks;
};

struct LwoFaceCoords {
  uint16_t material = 0;
  // These are indices into the points of all layers together, with the layer's start already
  // added.
  std::array<uint32_t, 3> corners{};
  float u[3] = {}, v[3] = {};
};

// The reader's rules, applied chunk by chunk in file order: every block
// writes the faces its material has at that moment, from the coordinates
// the points have then (projected on z under mode 0, the UV maps' under
// mode 5).
struct LwoBlockModel {
  std::vector<std::array<float, 3>> points;
  // Runs parallel to points, one pair for each. Blocks and UV maps both write here, so a block
  // under mode 5 sees whatever was written last, including an earlier block's projection.
  std::vector<std::array<float, 2>> uv;
  std::vector<LwoFaceCoords> faces;
  std::vector<size_t> polygonFaces;  // first face of each polygon of the last POLS
  // Index of the first point of the latest PNTS, added to the indices of the polygons and UV maps
  // that follow.
  size_t layer = 0;
  std::map<uint32_t, int> clips;
  std::map<int32_t, int32_t> textures;  // material: its texture

  // Changes the model as one chunk should change the object. The two arrays turn tag and clip
  // numbers into the material and texture numbers of the finished load, so this can run only after
  // KX_LoadLWO. Indices are used unchecked; DrawLwoChunks keeps them in range.
  void Apply(const LwoChunk& c, const int32_t* tagMaterials, const int32_t* clipTextures) {
    switch (c.kind) {
      case LwoChunk::kPoints:
        layer = points.size();
        for (const auto& p : c.points) points.push_back(p), uv.push_back({0, 0});
        break;
      case LwoChunk::kPolygons:
        // Tag pairs number polygons within the latest list, so the earlier list's numbering is
        // dropped while its faces stay.
        polygonFaces.clear();
        for (const auto& p : c.polygons) {
          polygonFaces.push_back(faces.size());
          faces.push_back({0, {uint32_t(layer) + p[0], uint32_t(layer) + p[1], uint32_t(layer) + p[2]}});
        }
        break;
      case LwoChunk::kPolygonTags:
        for (const auto& [polygon, tag] : c.pairs) faces[polygonFaces[polygon]].material = uint16_t(tagMaterials[tag]);
        break;
      case LwoChunk::kUVMap:
        for (const auto& [point, coords] : c.uv) uv[layer + point] = {coords[0], 1.0f - coords[1]};
        break;
      // A later CLIP with the same index replaces the earlier one, but only for blocks still to
      // come.
      case LwoChunk::kClip: clips[c.clip] = c.name; break;
      case LwoChunk::kSurface:
        textures[tagMaterials[c.name]] = 0;  // the surface sets its material up anew
        for (const LwoChunk::Block& b : c.blocks) {
          const auto clip = clips.find(b.clip);
          // A block whose clip has not been read yet does nothing at all: it neither sets the
          // texture nor projects the points.
          if (clip == clips.end()) continue;
          const int32_t material = tagMaterials[c.name], texture = clipTextures[clip->second];
          textures[material] = texture;
          // The projection covers the points of every layer, not just those of this material, and
          // so overwrites earlier UV map values. With x = 3, centre 1 and size 4, u is 2 / 4 + 0.5
          // = 1.
          if (b.mode == 0)
            for (size_t i = 0; i < points.size(); ++i) {
              const float x = points[i][0] - b.centre[0], y = points[i][1] - b.centre[1];
              uv[i] = {x / b.size[0] + 0.5f, 0.5f - y / b.size[1]};
            }
          const KX_Texture& t = KX_Globals.Textures[texture];
          // The coordinates are copied into the faces now. A face added or given this material
          // later is untouched until another block runs, and one moved to another material keeps
          // what it has.
          for (LwoFaceCoords& f : faces) {
            if (f.material != material) continue;
            for (int k = 0; k < 3; ++k) {
              f.u[k] = uv[f.corners[size_t(k)]][0] * t.UScale * 255.0f;
              f.v[k] = uv[f.corners[size_t(k)]][1] * t.VScale * 255.0f;
            }
          }
        }
        break;
    }
  }
};

Bytes LwoChunkBytes(const LwoChunk& c) {
  switch (c.kind) {
    case LwoChunk::kPoints: return Points(c.points);
    case LwoChunk::kPolygons: return Polygons(c.polygons);
    case LwoChunk::kPolygonTags: return PolygonTags(c.pairs);
    case LwoChunk::kUVMap: return UVMap("TXUV", c.uv);
    case LwoChunk::kClip: return Clip(c.clip, kBlockClips[c.name]);
    case LwoChunk::kSurface: {
      // A surface's blocks are joined in drawn order, because the last one with a known clip
      // decides the texture. The axis is fixed at 2 (z), the one projection the model works out.
      Bytes blocks;
      for (const LwoChunk::Block& b : c.blocks)
        blocks = Join({blocks, ImageBlock(b.mode, 2, b.centre, b.size, b.clip)});
      return Surface(kBlockTags[c.name], {blocks});
    }
  }
  return {};
}

// A random file that mixes blocks with the chunks that change what they
// write: new points and faces, new tags for faces, UV maps, clips.
std::vector<LwoChunk> DrawLwoChunks(std::mt19937& random) {
  // Gives 0 to n - 1. n must not be zero, which is why the chunk kinds are adjusted below before
  // anything is drawn from an empty layer or polygon list.
  const auto pick = [&](uint32_t n) { return uint32_t(random() % n); };
  const auto small = [&]() { return float(int(pick(9)) - 4); };
  std::vector<LwoChunk> chunks;
  // Sizes of the latest layer and of its latest polygon list; they bound the indices drawn for the
  // chunks that follow.
  size_t layerPoints = 0, lastPolygons = 0;
  for (int k = 0, n = 8 + int(pick(24)); k < n; ++k) {
    LwoChunk c{LwoChunk::Kind(k == 0 ? 0 : k == 1 ? 1 : pick(6))};
    if (c.kind == LwoChunk::kPolygons || c.kind == LwoChunk::kUVMap)
      if (layerPoints == 0) c.kind = LwoChunk::kPoints;
    // Right after new points there is no polygon to tag, and pick(0) would divide by zero, so a
    // surface takes the chunk's place.
    if (c.kind == LwoChunk::kPolygonTags && lastPolygons == 0) c.kind = LwoChunk::kSurface;
    switch (c.kind) {
      case LwoChunk::kPoints:
        layerPoints = 2 + pick(5);
        for (size_t i = 0; i < layerPoints; ++i) c.points.push_back({small(), small(), small()});
        // The model keeps the old polygon numbering after new points, so tags have to wait until
        // this layer has polygons of its own.
        lastPolygons = 0;
        break;
      case LwoChunk::kPolygons:
        lastPolygons = 1 + pick(4);
        // Corners may repeat within a triangle; such a flat face still counts and still receives
        // coordinates.
        for (size_t i = 0; i < lastPolygons; ++i)
          c.polygons.push_back({pick(uint32_t(layerPoints)), pick(uint32_t(layerPoints)), pick(uint32_t(layerPoints))});
        break;
      case LwoChunk::kPolygonTags:
        for (uint32_t i = 0, m = 1 + pick(4); i < m; ++i) c.pairs.push_back({pick(uint32_t(lastPolygons)), pick(3)});
        break;
      case LwoChunk::kUVMap:
        for (uint32_t i = 0, m = 1 + pick(4); i < m; ++i)
          c.uv.push_back({pick(uint32_t(layerPoints)), {float(pick(9)) / 8, float(pick(9)) / 8}});
        break;
      case LwoChunk::kClip:
        // CLIP indices are 1 or 2, while blocks ask for 1 to 3. Index 3 is therefore always
        // unknown, and 1 or 2 may be asked for before their CLIP has appeared.
        c.clip = 1 + pick(2);
        c.name = int(pick(2));
        break;
      case LwoChunk::kSurface:
        c.name = int(pick(3));
        // Centres are whole numbers and sizes are 1, 2, 4 or 8, so the projected values are exact
        // in a float and the test can compare without a tolerance.
        for (uint32_t i = 0, m = 1 + pick(3); i < m; ++i)
          c.blocks.push_back({pick(2) ? 5u : 0u, 1 + pick(3), {small(), small(), 0},
                              {float(1 << pick(4)), float(1 << pick(4)), 1}});
        break;
    }
    chunks.push_back(c);
  }
  return chunks;
}

}  // namespace

TEST_F(ModelLwoTest, EveryImageBlockWritesItsMaterialsFacesInFileOrder) {
  WriteTga(kBlockClips[0], 8, 8, 0xFF0000FFu);
  WriteTga(kBlockClips[1], 16, 4, 0xFF00FF00u);
  // With a fixed seed, and braced lists evaluated left to right, the same files are drawn on each
  // run, so a failing round number can be reproduced.
  std::mt19937 random(7);
  for (int round = 0; round < 150; ++round) {
    SCOPED_TRACE(round);
    // Materials and the projection are global and outlive a load, so both are reset to keep one
    // round from affecting the next.
    KX_DeleteAllMaterials();
    KX_ResetLWOProjection();
    const std::vector<LwoChunk> chunks = DrawLwoChunks(random);
    Bytes body = Tags({kBlockTags[0], kBlockTags[1], kBlockTags[2]});
    for (const LwoChunk& c : chunks) body = Join({body, LwoChunkBytes(c)});
    // The FORM size counts the four bytes of "LWO2" as well as the chunks: a body of 100 bytes
    // gives 104, in a file of 112.
    WriteFile("blocks.lwo", Join({Id4("FORM"), B32(uint32_t(body.size() + 4)), Id4("LWO2"), body}));
    KX_Object* o = KX_LoadLWO("blocks.lwo", 1.0f, 0);
    ASSERT_NE(o, nullptr);

    int32_t tagMaterials[3], clipTextures[2];
    for (int i = 0; i < 3; ++i) tagMaterials[i] = KX_FindMaterial(kBlockTags[i]);
    // A clip that no block used may have no texture; the model reads its entry only through a
    // block that names the clip.
    for (int i = 0; i < 2; ++i) clipTextures[i] = KX_FindTexture(kBlockClips[i]);
    LwoBlockModel model;
    for (const LwoChunk& c : chunks) model.Apply(c, tagMaterials, clipTextures);

    const KX_Segment& seg = o->Segments[0];
    // This has to stop the test, because the loop below indexes the model's faces by the object's
    // count.
    ASSERT_EQ(seg.NumFaces, int32_t(model.faces.size()));
    for (int32_t f = 0; f < seg.NumFaces; ++f) {
      SCOPED_TRACE(f);
      const LwoFaceCoords& want = model.faces[size_t(f)];
      EXPECT_EQ(seg.Faces[f].Material, want.material);
      for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(seg.Faces[f].U[k], want.u[k]);
        EXPECT_EQ(seg.Faces[f].V[k], want.v[k]);
      }
    }
    // Covers just the materials that had a surface chunk. One whose blocks all lacked their clip
    // is expected to hold texture 0.
    for (const auto& [material, texture] : model.textures)
      EXPECT_EQ(KX_Globals.MaterialTable[material].Texture, texture);
    KX_FreeObject(o);
  }
}

TEST_F(ModelLwoTest, OtherFormsAreFatalAndNonIffFilesAreRefused) {
  const struct {
    const char* what;
    Bytes file;
    const char* fatal;
  } cases[] = {
      {"old form", Form("LWOB", {}),
       "Invalid file format!  The file is using the old LWO format which is no longer supported."},
      {"unknown form", Form("ILBM", {}), "Unknown file format!"},
      {"no FORM", Join({Id4("LIST"), B32(4), Id4("LWO2")}), nullptr},
      {"empty", {}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Recorded messages pile up across cases, so they are cleared to let the count below refer to
    // this file alone.
    Fatals().clear();
    WriteFile("f.lwo", c.file);
    EXPECT_EQ(KX_LoadLWO("f.lwo", 1.0f, 0), nullptr);
    // A null text marks a file that must be refused quietly, with no fatal message. A wrong form
    // inside a proper FORM must be reported and, since the recorded fatal returns here, must still
    // give null.
    if (c.fatal) {
      ASSERT_EQ(Fatals().size(), 1u);
      EXPECT_EQ(Fatals()[0].message, c.fatal);
      EXPECT_EQ(Fatals()[0].title, "KX_LoadLWO");
    } else {
      EXPECT_TRUE(Fatals().empty());
    }
  }
  EXPECT_EQ(KX_LoadLWO("absent.lwo", 1.0f, 0), nullptr);
}

TEST_F(ModelLwoTest, BrokenFilesNeverReachOutsideTheirArrays) {
  const Bytes good = Form("LWO2", {Tags({"A"}), Points(kSquare), Polygons({{0, 1, 2, 3}}), PolygonTags({{0, 0}}),
                                   UVMap("TXUV", {{0, {0, 0}}}), Clip(1, "a.tga"),
                                   Surface("A", {ImageBlock(1, 1, {0, 0, 0}, {1, 1, 1}, 1)})});
  // Cuts the file at every length from zero to one byte short, so each header, count and value is
  // broken off somewhere. A cut may give an object or null, and both are passed to KX_FreeObject;
  // nothing else is checked, as the point is to get through without a crash.
  for (size_t n = 0; n < good.size(); ++n) {
    WriteFile("cut.lwo", Bytes(good.begin(), good.begin() + long(n)));
    KX_FreeObject(KX_LoadLWO("cut.lwo", 1.0f, 0));
  }
  // Corners past the points, tags and polygons past their tables, a count
  // larger than its chunk.
  Bytes overlong = Join({Id4("FACE"), B16(900), VX(0), VX(1)});
  WriteFile("bad.lwo", Form("LWO2", {Tags({"A"}), Points(kSquare), Polygons({{0, 1, 7}, {0, 1, 2}}),
                                     PolygonTags({{0, 5}, {9, 0}, {1, 0}}), Iff("POLS", overlong)}));
  KX_Object* o = KX_LoadLWO("bad.lwo", 1.0f, 0);
  ASSERT_NE(o, nullptr);
  // The polygon with corner 7 is dropped but keeps its number, so the pair {1, 0} still means {0,
  // 1, 2}, now face 0. The pairs with tag 5 and polygon 9 are skipped, and the list that claims
  // 900 corners adds no face.
  EXPECT_EQ(Corners(o->Segments[0]), (std::vector<std::array<int, 3>>{{0, 1, 2}}));
  EXPECT_EQ(o->Segments[0].Faces[0].Material, KX_FindMaterial("A"));
  KX_FreeObject(o);
  // A coordinate that is no number becomes 0 before normals are made of it.
  WriteFile("nan.lwo", Form("LWO2", {Points({{NAN, 1, INFINITY}, {1, 0, 0}, {0, 1, 0}}), Polygons({{0, 1, 2}})}));
  o = KX_LoadLWO("nan.lwo", 1.0f, 0);
  ASSERT_NE(o, nullptr);
  // Each component is judged by itself: NaN and infinity become 0 while the finite 1 between them
  // is kept.
  EXPECT_EQ(o->Segments[0].Vertices[0].Position[0], 0.0f);
  EXPECT_EQ(o->Segments[0].Vertices[0].Position[1], 1.0f);
  EXPECT_EQ(o->Segments[0].Vertices[0].Position[2], 0.0f);
  KX_FreeObject(o);
}

// --- The package's sample files ---

namespace {

const char kLwoSamples[] = "/usr/share/assimp/models/LWO";

// IFF numbers are big-endian. There is no bounds check, so the caller must know that four bytes
// follow.
uint32_t BE32(const Bytes& b, size_t at) { return kxp::BE32(&b[at]); }

// The points and triangles a file should give, counted by a plain IFF walk:
// every PNTS chunk's points; n - 2 triangles per FACE polygon (one for two points).
std::pair<int, int> CountGeometry(const Bytes& b) {
  int points = 0, faces = 0;
  // Starts after the 12 bytes of FORM, size and form type, and goes on while a full 8-byte chunk
  // header remains.
  for (size_t pos = 12; pos + 8 <= b.size();) {
    const std::string id(b.begin() + long(pos), b.begin() + long(pos) + 4);
    // The end is held to the file's length, so a chunk that claims too much does not carry the
    // walk past the data.
    const size_t size = BE32(b, pos + 4), body = pos + 8, end = std::min(b.size(), body + size);
    if (id == "PNTS") points += int(size / 12);
    if (id == "POLS" && std::string(b.begin() + long(body), b.begin() + long(body) + 4) == "FACE") {
      for (size_t p = body + 4; p + 2 <= end;) {
        // The low ten bits are the corner count; the upper six are flags and must be masked off.
        const int n = (b[p] << 8 | b[p + 1]) & 0x3FF;
        p += 2;
        // An index takes two bytes, or four when its first byte is 0xFF, so the corners have to be
        // stepped over one by one to find the next polygon.
        for (int i = 0; i < n; ++i) p += b[p] == 0xFF ? 4 : 2;
        faces += n >= 3 ? n - 2 : n == 2 ? 1 : 0;
      }
    }
    // Chunks of odd size are followed by a padding byte: a size of 5 moves on by 6.
    pos = end + (size % 2);
  }
  return {points, faces};
}

}  // namespace

TEST_F(ModelLwoTest, SampleFilesLoadWithTheirPointsAndTriangles) {
  if (!std::filesystem::exists(kLwoSamples)) GTEST_SKIP() << "assimp-testmodels is not installed";
  int lwo2 = 0, lwob = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(kLwoSamples)) {
    if (entry.path().extension() != ".lwo") continue;
    const std::string path = entry.path().string();
    SCOPED_TRACE(path);
    std::ifstream in(path, std::ios::binary);
    const Bytes bytes((std::istreambuf_iterator<char>(in)), {});
    // The form type is read from bytes 8 to 11, so a shorter file must stop the test here.
    ASSERT_GE(bytes.size(), 12u);
    const std::string form(bytes.begin() + 8, bytes.begin() + 12);
    Fatals().clear();
    KX_DeleteAllMaterials();
    KX_Object* o = KX_LoadLWO(path.c_str(), 1.0f, KX_MODEL_NO_TEXTURES);
    if (form == "LWOB") {
      ++lwob;
      EXPECT_EQ(o, nullptr);
      ASSERT_EQ(Fatals().size(), 1u);
      EXPECT_NE(Fatals()[0].message.find("old LWO format"), std::string::npos);
      continue;
    }
    ++lwo2;
    ASSERT_NE(o, nullptr);
    const auto [points, faces] = CountGeometry(bytes);
    EXPECT_EQ(o->Segments[0].NumVertices, points);
    EXPECT_EQ(o->Segments[0].NumFaces, faces);
    // Called for its pointer checks; the list itself is not needed.
    Corners(o->Segments[0]);
    KX_FreeObject(o);
  }
  // Minimum counts keep the test from passing on a folder that is empty or holds just one of the
  // two forms.
  EXPECT_GE(lwo2, 20);
  EXPECT_GE(lwob, 3);
  WriteFile("empty.lwo", {});
  EXPECT_EQ(KX_LoadLWO("/usr/share/assimp/models/invalid/empty.lwo", 1.0f, 0), nullptr);
}
