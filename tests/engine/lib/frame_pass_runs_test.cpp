// Two-pass faces drawn a run at a time: the picture is the one drawn face
// by face, where faces of a run share corners, where they overlap, and where
// lighting relights the corners that the second pass whitened; and which
// neighbours may share a run.
#include <deque>
#include <vector>

#include "KX_Light.h"
#include "KX_MethodHighlight.h"
#include "KX_MethodModulate.h"
#include "two_texture_fixture.h"

namespace {

constexpr float kDepth = 10.0f;

// Faces over shared corners, as a model's segment holds them.
struct SharedMesh {
  std::deque<KX_Vertex> vertices;
  std::deque<KX_TransformedVertex> drawn;
  std::vector<KX_Face> faces;
  std::vector<float> sets;  // one extra coordinate set, six floats a face
};

class FramePassRuns : public TwoTextureTest {
 protected:
  void SetUp() override {
    TwoTextureTest::SetUp();
    if (HasFatalFailure()) return;
    base_ = Texture4x4("base", 0, 37);
    second_ = Texture4x4("second", 1, 91);
    light_.Type = KX_LIGHT_POINT;
    light_.On = 1;
    light_.LightColor[0] = light_.LightColor[1] = light_.LightColor[2] = 1;
    light_.ViewPosition[0] = 3;
    light_.ViewPosition[2] = 5;
    light_.Falloff = 20;
    light_.Step = 0.05f;
  }

  void TearDown() override {
    KX_Globals.SceneLights = {};
    TwoTextureTest::TearDown();
  }

  // A 4 x 4 texture whose texels step through the colours by step.
  static int32_t Texture4x4(const char* name, int32_t stage, int step) {
    uint8_t* pixels = static_cast<uint8_t*>(KX_malloc(4 * 4 * 4));
    for (int i = 0; i < 4 * 4 * 4; ++i) pixels[i] = uint8_t(i % 4 == 3 ? 255 : 60 + i * step % 190);
    KX_SetTextureStage(stage);
    const int32_t index = KX_AddTexture32(name, pixels, 4, 4);
    KX_SetTextureStage(0);
    return index;
  }

  // The member under the id with two passes, and a two-sided material of its
  // textures.
  int32_t TwoPassMaterial(int32_t id, KX_RenderMethod member) {
    KX_LightMethod[id] = member;
    KX_Globals.MethodTables.PassCount[id] = 2;
    KX_Globals.MethodTables.PassFlag[id] = 0;
    const int32_t m = AddMaterial(id, 255, 255, 255, 255.0f, 1);
    KX_Globals.MaterialTable[m].Texture = base_;
    KX_Globals.MaterialTable[m].StageTextures[0] = second_;
    return m;
  }

  // A corner at screen position (x, y) of the 64 x 64 view.
  static KX_Vertex& Corner(SharedMesh& mesh, float x, float y) {
    const float h = kSize / 2.0f;
    mesh.drawn.push_back(At((x - h) * kDepth / h, (h - y) * kDepth / h, kDepth));
    KX_Vertex v{};
    v.Normal[2] = -1024;
    v.Transformed = &mesh.drawn.back();
    mesh.vertices.push_back(v);
    return mesh.vertices.back();
  }

  // A face of the corners with corner colours from seed, texture coordinates
  // from the corners' screen positions, and its extra set from them swapped.
  static void Face(SharedMesh& mesh, int32_t material, KX_Vertex& a, KX_Vertex& b, KX_Vertex& c, uint32_t seed) {
    KX_Face f{};
    f.Material = uint16_t(material);
    KX_Vertex* corners[3] = {&a, &b, &c};
    for (int i = 0; i < 3; ++i) {
      f.Corners[i] = corners[i];
      f.U[i] = corners[i]->Transformed->ScreenX / 16.0f;
      f.V[i] = corners[i]->Transformed->ScreenY / 16.0f;
      f.Shade[i].Color = (seed * 2654435761u >> (i * 5)) & 0x00FFFFFFu;
      f.Shade[i].Intensity = 1.0f;
    }
    f.Normal[2] = -1024;
    mesh.faces.push_back(f);
    for (int i = 0; i < 3; ++i) mesh.sets.push_back(f.V[i]);
    for (int i = 0; i < 3; ++i) mesh.sets.push_back(f.U[i]);
  }

  // A grid of cells x cells squares over the view from (4, 4) to (60, 60),
  // two faces a square on shared corners.
  static void Grid(SharedMesh& mesh, int32_t material, int cells) {
    std::vector<KX_Vertex*> at;
    const float step = 56.0f / float(cells);
    for (int y = 0; y <= cells; ++y)
      for (int x = 0; x <= cells; ++x) at.push_back(&Corner(mesh, 4 + x * step, 4 + y * step));
    const int row = cells + 1;
    uint32_t seed = 1;
    for (int y = 0; y < cells; ++y)
      for (int x = 0; x < cells; ++x) {
        KX_Vertex* tl = at[y * row + x];
        KX_Vertex* tr = at[y * row + x + 1];
        KX_Vertex* bl = at[(y + 1) * row + x];
        KX_Vertex* br = at[(y + 1) * row + x + 1];
        Face(mesh, material, *tl, *tr, *bl, seed++);
        Face(mesh, material, *tr, *br, *bl, seed++);
      }
  }

  // One frame of the mesh, queued whole or face by face (each face then
  // drawn on its own, as before runs), read back.
  std::vector<uint32_t> DrawFrame(SharedMesh& mesh, bool faceByFace) {
    for (KX_TransformedVertex& v : mesh.drawn) {
      v.LitMaterial = 0xFBFF;
      v.LitColor[0] = v.LitColor[1] = v.LitColor[2] = v.LitAlpha = 0;
    }
    KX_GlobalsRecord& g = KX_Globals;
    Clear(kBackground);
    KX_NewFrame();
    g.SceneLights = {1, 1, &light_};
    g.MethodUVSetCount = 1;
    const int32_t count = int32_t(mesh.faces.size());
    draws_ = Draws();
    if (faceByFace) {
      for (int32_t f = 0; f < count; ++f) {
        g.MethodUVSets[0] = mesh.sets.data() + 6 * f;
        KX_AddElement(&mesh.faces[f], nullptr, nullptr, 1);
      }
    } else {
      g.MethodUVSets[0] = mesh.sets.data();
      KX_AddElement(mesh.faces.data(), nullptr, nullptr, count);
    }
    draws_ = Draws() - draws_;
    KX_RenderFrame();
    g.MethodUVSetCount = 0;
    g.MethodUVSets[0] = nullptr;
    std::vector<uint32_t> argb;
    UINT w = 0, h = 0;
    EXPECT_TRUE(kxp::d3dtest::ReadPixels(g.Device, argb, w, h));
    return argb;
  }

  // Draws the mesh both ways and expects the same pixels.
  void ExpectSamePicture(SharedMesh& mesh, const char* what) {
    const std::vector<uint32_t> alone = DrawFrame(mesh, true);
    const std::vector<uint32_t> runs = DrawFrame(mesh, false);
    ASSERT_EQ(alone.size(), runs.size()) << what;
    size_t differing = 0, first = 0;
    for (size_t i = 0; i < alone.size(); ++i)
      if (alone[i] != runs[i] && differing++ == 0) first = i;
    EXPECT_EQ(differing, 0u) << what << ": first at " << first % kSize << ", " << first / kSize << std::hex
                             << " face by face " << alone[first] << ", in runs " << runs[first];
  }

  KX_Light light_{};
  uint64_t draws_ = 0;
};

// A grid of faces on shared corners, lit (the second pass whitens corners
// that the next face relights), by corner colours and unlit: each member's
// picture is the one drawn face by face, in a handful of draws.
TEST_F(FramePassRuns, AGridOnSharedCornersDrawsTheSamePictureInFewDraws) {
  const struct {
    const char* name;
    int32_t id;
    KX_RenderMethod member;
  } members[] = {
      {"GOURTEX_MODULATE2pass", 110, KX_LightFunc_GOURTEX_MODULATE2pass},
      {"RGBTEX_MODULATE2pass", 111, KX_LightFunc_RGBTEX_MODULATE2pass},
      {"TEX_MODULATE2pass", 112, KX_LightFunc_TEX_MODULATE2pass},
      {"GOURTEX_SPEC_ADD2pass", 107, KX_LightFunc_GOURTEX_SPEC_ADD2pass},
  };
  for (const auto& c : members) {
    SharedMesh mesh;
    Grid(mesh, TwoPassMaterial(c.id, c.member), 6);
    ExpectSamePicture(mesh, c.name);
    // 72 faces: the first drawn alone, then 64 held and 7 held.
    EXPECT_EQ(draws_, 6u) << c.name;
  }
  // The picture is no flat fill: the test would see a pass out of order.
  SharedMesh mesh;
  Grid(mesh, TwoPassMaterial(110, KX_LightFunc_GOURTEX_MODULATE2pass), 6);
  const std::vector<uint32_t> picture = DrawFrame(mesh, false);
  EXPECT_NE(picture[20 * kSize + 20], picture[40 * kSize + 44]);
}

// Faces laid over each other in queue order keep their order: where a later
// face covers an earlier one, the later one's colours show.
TEST_F(FramePassRuns, OverlappingFacesKeepTheirOrder) {
  SharedMesh mesh;
  const int32_t m = TwoPassMaterial(111, KX_LightFunc_RGBTEX_MODULATE2pass);
  // A face far off, drawn alone; then five faces each over the one before.
  Face(mesh, m, Corner(mesh, 1, 1), Corner(mesh, 3, 1), Corner(mesh, 1, 3), 7);
  for (int k = 0; k < 5; ++k) {
    const float x = 10 + 6.0f * float(k);
    Face(mesh, m, Corner(mesh, x, 10), Corner(mesh, x + 20, 12), Corner(mesh, x + 2, 40), uint32_t(11 + k));
  }
  ExpectSamePicture(mesh, "overlapping");
  EXPECT_EQ(draws_, 2u + 2u * 5u) << "each face held alone";
}

// Which faces may share a run: after a face drawn alone far off, two more
// faces are held together (four draws in all) only when no pixel can belong
// to both.
TEST_F(FramePassRuns, OnlyFacesNoPixelCanShareJoinARun) {
  const struct {
    const char* name;
    float second[3][2];
    uint64_t draws;
  } cases[] = {
      {"the square's other half, on its diagonal", {{40, 10}, {40, 40}, {10, 40}}, 4},
      {"far apart", {{50, 50}, {60, 50}, {50, 60}}, 4},
      {"touching at a corner only", {{40, 10}, {60, 10}, {40, 30}}, 4},
      {"sharing a corner, their edges in line", {{10, 10}, {2, 10}, {10, 2}}, 4},
      {"boxes overlapping, an edge between them", {{41, 12}, {41, 45}, {14, 45}}, 4},
      {"a corner a twentieth of a pixel inside the other's edge", {{25.0f, 24.95f}, {45, 25}, {45, 45}}, 6},
      {"a corner on the other's edge, not shared", {{25, 25}, {45, 25}, {45, 45}}, 6},
      {"overlapping", {{20, 20}, {50, 20}, {20, 50}}, 6},
  };
  for (const auto& c : cases) {
    SharedMesh mesh;
    const int32_t m = TwoPassMaterial(112, KX_LightFunc_TEX_MODULATE2pass);
    Face(mesh, m, Corner(mesh, 1, 60), Corner(mesh, 3, 60), Corner(mesh, 1, 62), 3);
    // The first of the pair: the square's upper left half.
    KX_Vertex& tl = Corner(mesh, 10, 10);
    KX_Vertex& tr = Corner(mesh, 40, 10);
    KX_Vertex& bl = Corner(mesh, 10, 40);
    Face(mesh, m, tl, tr, bl, 5);
    auto corner = [&](const float (&p)[2]) -> KX_Vertex& {
      if (p[0] == 10 && p[1] == 10) return tl;
      if (p[0] == 40 && p[1] == 10) return tr;
      if (p[0] == 10 && p[1] == 40) return bl;
      return Corner(mesh, p[0], p[1]);
    };
    Face(mesh, m, corner(c.second[0]), corner(c.second[1]), corner(c.second[2]), 9);
    ExpectSamePicture(mesh, c.name);
    EXPECT_EQ(draws_, c.draws) << c.name;
  }
}

// Another member or a clipped face draws the held faces first, and fogged
// two-pass members never hold: each of them covers a held face, so the
// picture shows any face drawn out of turn.
TEST_F(FramePassRuns, HeldFacesAreDrawnBeforeAnythingElse) {
  SharedMesh mesh;
  const int32_t lit = TwoPassMaterial(110, KX_LightFunc_GOURTEX_MODULATE2pass);
  const int32_t fogged = TwoPassMaterial(127, KX_LightFunc_FOG_GOURTEX_MODULATE2pass);
  Face(mesh, lit, Corner(mesh, 2, 2), Corner(mesh, 30, 2), Corner(mesh, 2, 30), 1);
  Face(mesh, lit, Corner(mesh, 34, 2), Corner(mesh, 62, 2), Corner(mesh, 34, 30), 2);
  Face(mesh, fogged, Corner(mesh, 30, 4), Corner(mesh, 60, 4), Corner(mesh, 30, 28), 3);
  Face(mesh, lit, Corner(mesh, 2, 34), Corner(mesh, 30, 34), Corner(mesh, 2, 62), 4);
  Face(mesh, lit, Corner(mesh, 34, 34), Corner(mesh, 62, 34), Corner(mesh, 34, 62), 5);
  // Partly outside the view (x = 80): clipped.
  Face(mesh, lit, Corner(mesh, 36, 36), Corner(mesh, 60, 36), Corner(mesh, 80, 60), 6);
  ExpectSamePicture(mesh, "mixed");
}

}  // namespace
