// Drawing BSP entities, read back from the device: what each kind of face
// shows, the sky switch, visibility from the camera's cluster, the camera
// pulled into the level, faces drawn once, animated stages, and the wall's
// edge where the test's own projection puts it.
#include "bsp_render_fixture.h"
#include "method_pass.h"

namespace {

using namespace bsptest;
using bspmake::Plain;

constexpr uint32_t kWallColour = 0xFFC08040;
constexpr uint32_t kOtherColour = 0xFF2060A0;

TEST_F(BspRenderTest, TexturedFacesShowThePictureTimesTheLightmapOrThePictureAlone) {
  const struct {
    const char* what;
    int32_t lightmap;
    uint32_t lightmapColour;
  } cases[] = {{"lit grey", 0, 0x808080}, {"lit coloured", 0, 0xFF40C0}, {"no lightmap", -1, 0}};
  int n = 0;
  for (const auto& c : cases) {
    ViewLevel v;
    v.id = "t" + std::to_string(n);
    v.archive = v.id + ".pbs";
    v.walls[0].lightmap = c.lightmap;
    v.lightmaps = {c.lightmapColour};
    ASSERT_NE(Make(v, {Plain("wall.tga", 8, 8, kWallColour)}), nullptr) << c.what;
    Draw();
    const uint32_t want = c.lightmap >= 0 ? Times(kWallColour, 0xFF000000 | c.lightmapColour) : kWallColour;
    for (auto [x, y] : {std::pair{32, 32}, {2, 2}, {61, 60}}) EXPECT_TRUE(Near(Pixel(x, y), want)) << c.what << " " << x;
    EXPECT_EQ(KXBSP_Globals.FacesDrawn, 1) << c.what;
    EXPECT_EQ(entity_->CameraInside, 1);
    ++n;
  }
}

TEST_F(BspRenderTest, ShaderStagesBlendAsTheirScriptsSay) {
  const uint32_t a = 0xFF804020, b = 0xFF204080;
  const struct {
    const char* what;
    const char* stages;
    // Expected at the left and right of the screen: the picture's right
    // half shows on the left (texture coordinates run -0.5 to 0.5).
    uint32_t left, right;
  } cases[] = {
      {"picture then lightmap filter", "{\nmap textures/v/a.tga\n}\n{\nmap $lightmap\nblendFunc filter\n}\n",
       Times(a, 0xFF808080), Times(a, 0xFF808080)},
      // The lightmap first draws itself; the picture's filter then gives
      // the same as the other order.
      {"lightmap then picture filter", "{\nmap $lightmap\n}\n{\nmap textures/v/a.tga\nblendFunc filter\n}\n",
       Times(a, 0xFF808080), Times(a, 0xFF808080)},
      {"picture plus picture", "{\nmap textures/v/a.tga\n}\n{\nmap textures/v/b.tga\nblendFunc add\n}\n", Plus(a, b),
       Plus(a, b)},
      {"alpha test", "{\nmap textures/v/half.tga\nalphaFunc GE128\n}\n", a, kBlack},
  };
  // The picture "half": transparent left half, opaque right half of a.
  bspmake::Picture half{"half.tga", 8, 8, {}};
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) half.argb.push_back(x < 4 ? (a & 0x00FFFFFF) : a);
  int n = 0;
  for (const auto& c : cases) {
    ViewLevel v;
    v.id = "s" + std::to_string(n);
    v.archive = v.id + ".pbs";
    v.textures = {"textures/v/wall" + std::to_string(n)};
    const std::string script = v.textures[0] + "\n{\n" + c.stages + "}\n";
    ASSERT_NE(Make(v, {Plain("a.tga", 8, 8, a), Plain("b.tga", 8, 8, b), half}, {{"v.shader", script}}), nullptr)
        << c.what;
    ASSERT_GE(level_->FaceDraws[0].Shader, 0) << c.what;
    Draw();
    EXPECT_TRUE(Near(Pixel(8, 32), c.left)) << c.what;
    EXPECT_TRUE(Near(Pixel(56, 32), c.right)) << c.what;
    ++n;
  }
}

TEST_F(BspRenderTest, SkyFacesStayClearUntilTheSkySwitchIsOn) {
  ViewLevel v;
  v.textures = {"textures/v/sky"};
  const char* script = "textures/v/sky\n{\nsurfaceparm sky\n{\nmap textures/v/stars.tga\n}\n}\n";
  ASSERT_NE(Make(v, {Plain("stars.tga", 8, 8, kOtherColour)}, {{"sky.shader", script}}), nullptr);
  Draw();
  EXPECT_EQ(Pixel(32, 32), kBlack);
  EXPECT_EQ(entity_->SkySeen, 1);
  KXBSP_Globals.SkySwitch = 1;
  Draw();
  EXPECT_TRUE(Near(Pixel(32, 32), kOtherColour));
  EXPECT_EQ(entity_->SkySeen, 0);
}

TEST_F(BspRenderTest, OnlyClustersTheCameraMaySeeAreDrawn) {
  const struct {
    const char* what;
    std::vector<std::vector<int32_t>> sees;
    Vec3 camera;  // engine axes
    bool drawn;
    int32_t cluster;
  } cases[] = {
      {"seen", {{0, 1}, {0, 1}, {2}}, {0, 0, kCameraY}, true, kClusterA},
      {"hidden", {{0}, {0, 1}, {2}}, {0, 0, kCameraY}, false, kClusterA},
      {"no visibility data", {}, {0, 0, kCameraY}, true, kClusterA},
      // Behind the level's box, in room X, which sees only itself: the
      // camera point is pulled 12 units into the box, into room A.
      {"camera outside the level", {{0, 1}, {0, 1}, {2}}, {0, 0, -300}, true, kClusterA},
  };
  int n = 0;
  for (const auto& c : cases) {
    ViewLevel v;
    v.id = "c" + std::to_string(n);
    v.archive = v.id + ".pbs";
    v.sees = c.sees;
    ASSERT_NE(Make(v, {Plain("wall.tga", 8, 8, kWallColour)}), nullptr) << c.what;
    Look(c.camera, {0, 0, kWallY});
    Draw();
    EXPECT_EQ(level_->CameraCluster, c.cluster) << c.what;
    EXPECT_EQ(Pixel(32, 32) != kBlack, c.drawn) << c.what;
    EXPECT_EQ(entity_->CameraInside, c.camera[2] > 0 ? 1 : 0) << c.what;
    ++n;
  }
}

TEST_F(BspRenderTest, AFaceOfTwoLeavesIsDrawnOnceAndSharedBatchesDrawEachFaceOwnRange) {
  ViewLevel v;
  v.wallInRoomAToo = true;
  v.textures = {"wall", "other"};
  // Two walls of one batch: the right one starts six indices in.
  v.walls = {{0, -kHalf, 0, -1}, {1, 0, kHalf, -1}};
  ASSERT_NE(Make(v, {Plain("wall.tga", 8, 8, kWallColour), Plain("other.tga", 8, 8, kOtherColour)}), nullptr);
  ASSERT_EQ(level_->FaceDraws[0].Batch, level_->FaceDraws[1].Batch);
  IDirect3DDevice8* d = KX_Globals.Device;
  kxp::d3dtest::ResetCounters(d);
  Draw();
  EXPECT_TRUE(Near(Pixel(8, 32), kWallColour));
  EXPECT_TRUE(Near(Pixel(56, 32), kOtherColour));
  EXPECT_EQ(KXBSP_Globals.FacesDrawn, 2);
  EXPECT_EQ(kxp::d3dtest::GetCounters(d).drawCalls, 2u);
  EXPECT_EQ(KXBSP_Globals.VerticesDrawn, 2 * (2 + 2));
}

TEST_F(BspRenderTest, AnimatedStagesShowTheFrameOfTheShaderClock) {
  const uint32_t frames[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};
  const struct {
    int frequency;
    float clock;
    int frame;
  } cases[] = {{2, 30, 1}, {2, 0, 0}, {2, 89, 2}, {2, 120, 0}, {-2, 30, 3}, {-2, 90, 1}};
  ViewLevel v;
  v.textures = {"textures/v/anim"};
  std::vector<bspmake::ShaderScript> scripts;
  std::vector<bspmake::Picture> pictures;
  std::string names;
  for (int i = 0; i < 4; ++i) {
    pictures.push_back(Plain("f" + std::to_string(i) + ".tga", 4, 4, frames[i]));
    names += " textures/v/f" + std::to_string(i) + ".tga";
  }
  int n = 0;
  for (const auto& c : cases) {
    v.id = "a" + std::to_string(n);
    v.archive = v.id + ".pbs";
    const std::string script =
        "textures/v/anim\n{\n{\nanimmap " + std::to_string(c.frequency) + names + "\n}\n}\n";
    ASSERT_NE(Make(v, pictures, {{"anim.shader", script}}), nullptr);
    KXBSP_Globals.ShaderClock = c.clock;
    Draw();
    EXPECT_TRUE(Near(Pixel(32, 32), frames[c.frame])) << c.frequency << " at " << c.clock;
    ++n;
  }
}

// The first column of the middle row that is not black.
int FirstLitColumn(int y) {
  for (int x = 0; x < 64; ++x)
    if (kxp::d3dtest::ReadPixel(KX_Globals.Device, UINT(x), UINT(y)) != 0xFF000000) return x;
  return 64;
}

TEST_F(BspRenderTest, TheWallEdgeLandsWhereTheProjectionPutsIt) {
  // A wall from level x = e rightwards; the camera at the origin looking
  // along engine z with a 90-degree view over 64 columns: a point (x, y, z)
  // in front lands in column 32 + 32 x / z.
  ViewLevel v;
  v.walls = {{0, 40, kHalf, -1}};
  v.sees.clear();
  ASSERT_NE(Make(v, {Plain("wall.tga", 8, 8, kWallColour)}), nullptr);
  Look({0, 0, 0}, {0, 0, 1});
  const struct {
    float yaw, scale;
    Vec3 position;
  } cases[] = {{0, 1, {0, 0, 0}}, {0, 1, {-60, 0, 0}}, {0, 0.5f, {0, 0, 0}}, {15, 1, {0, 0, 0}}, {-20, 1.5f, {10, 0, -100}}};
  for (const auto& c : cases) {
    KXBSP_PositionEntity(entity_, c.position[0], c.position[1], c.position[2]);
    KXBSP_RotateEntityAbs(entity_, 0, c.yaw, 0);
    KXBSP_ScaleEntityAbs(entity_, c.scale);
    Draw();
    // The edge's point at eye height, scaled, turned about the vertical
    // (row vectors: x' = x cos + z sin, z' = z cos - x sin) and moved.
    const float a = c.yaw * float(M_PI) / 180, x = 40 * c.scale, z = kWallY * c.scale;
    const float wx = x * std::cos(a) + z * std::sin(a) + c.position[0];
    const float wz = z * std::cos(a) - x * std::sin(a) + c.position[2];
    const float column = 32 + 32 * wx / wz;
    EXPECT_NEAR(FirstLitColumn(32), column, 1.0) << c.yaw << " " << c.scale;
    // The entity's matrix is its world matrix alone: the edge point again.
    const float* m = entity_->Matrix;
    EXPECT_NEAR(40 * m[0] + 0 * m[4] + kWallY * m[8] + m[12], wx, 1e-3);
  }
}

}  // namespace

namespace {

TEST_F(BspRenderTest, BumpedFacesDrawThePictureTimesTheLightmapThroughTheBumpStage) {
  ViewLevel v;
  v.lightmaps = {0x80C0FF};
  // A flat bump map (one height everywhere) leaves the lightmap where it is.
  ASSERT_NE(Make(v, {Plain("wall.tga", 8, 8, kWallColour), Plain("wall_b.pcx", 8, 8, 0xFF400000)}), nullptr);
  const KX_Material& m = KX_Globals.MaterialTable[level_->FaceDraws[0].Material];
  ASSERT_EQ(m.Method, 249);
  Draw();
  EXPECT_TRUE(Near(Pixel(32, 32), Times(kWallColour, 0xFF80C0FF)));
  DWORD op = 0, matrix = 0;
  KX_Globals.Device->GetTextureStageState(1, D3DTSS_COLOROP, &op);
  KX_Globals.Device->GetTextureStageState(1, D3DTSS_BUMPENVMAT00, &matrix);
  EXPECT_EQ(op, DWORD(D3DTOP_BUMPENVMAP));
  float m00 = 0;
  std::memcpy(&m00, &matrix, sizeof m00);
  EXPECT_EQ(m00, 0.25f);
}

TEST_F(BspRenderTest, AFullVisibleListDrawsNoMoreFaces) {
  ViewLevel v;
  v.textures = {"wall", "other"};
  v.walls = {{0, -kHalf, 0, -1}, {1, 0, kHalf, -1}};
  ASSERT_NE(Make(v, {Plain("wall.tga", 8, 8, kWallColour), Plain("other.tga", 8, 8, kOtherColour)}), nullptr);
  // A list of two keeps one face: its last entry stays free.
  KXBSP_InitEngine(2, 4000);
  Draw();
  EXPECT_EQ(KXBSP_Globals.VisibleCount, 1);
  EXPECT_EQ(KXBSP_Globals.FacesDrawn, 1);
  EXPECT_NE(Pixel(8, 32) == kBlack, Pixel(56, 32) == kBlack);
}

}  // namespace

namespace {

TEST_F(BspRenderTest, AFaceWithoutItsPictureDrawsTheSameEveryTime) {
  // The face without a picture sorts first (texture record 0), the wall
  // after it: without care, the second frame's first face would show the
  // wall's picture the first frame left bound. It shows its lightmap alone.
  const uint32_t lightmap = 0x808080;
  const struct {
    const char* what;
    std::string texture;
    std::vector<bspmake::ShaderScript> scripts;
  } cases[] = {
      {"plain face", "textures/v/missing", {}},
      {"shader stage", "textures/v/gone",
       {{"gone.shader", "textures/v/gone\n{\n{\nmap textures/v/nothing.tga\n}\n{\nmap $lightmap\nblendFunc filter\n}\n}\n"}}},
  };
  int n = 0;
  for (const auto& c : cases) {
    ViewLevel v;
    v.id = "m" + std::to_string(n++);
    v.archive = v.id + ".pbs";
    v.textures = {c.texture, "wall"};
    v.walls = {{0, -kHalf, 0, 0}, {1, 0, kHalf, 0}};
    v.lightmaps = {lightmap};
    ASSERT_NE(Make(v, {Plain("wall.tga", 8, 8, kWallColour)}, c.scripts), nullptr) << c.what;
    ASSERT_EQ(level_->FaceDraws[0].Shader >= 0, !c.scripts.empty()) << c.what;
    std::vector<uint32_t> frames[2];
    for (auto& frame : frames) {
      Draw();
      UINT width = 0, height = 0;
      ASSERT_TRUE(kxp::d3dtest::ReadPixels(KX_Globals.Device, frame, width, height));
      EXPECT_TRUE(Near(Pixel(8, 32), 0xFF000000 | lightmap)) << c.what;
      EXPECT_TRUE(Near(Pixel(56, 32), Times(kWallColour, 0xFF000000 | lightmap))) << c.what;
    }
    EXPECT_EQ(frames[0], frames[1]) << c.what;
  }
}

}  // namespace

namespace {

TEST_F(BspRenderTest, FacesDrawInTheOrderOfTheirTextureAndShaderKeys) {
  // Key: the face's texture record, plus, for a shader face, 100,000, the
  // shader's index and its flags (0x20000 per blended stage, 0x40000 per
  // additive one): plain faces by texture, then shaders, blended ones and
  // additive ones last.
  ViewLevel v;
  v.textures = {"textures/v/add", "plainb", "textures/v/blend", "plaina", "textures/v/solid"};
  v.walls.clear();
  for (int32_t t = 0; t < 5; ++t) v.walls.push_back({t, -kHalf + float(t) * 400, -kHalf + float(t + 1) * 400, -1});
  const std::string script =
      "textures/v/add\n{\n{\nmap textures/v/a.tga\nblendFunc add\n}\n}\n"
      "textures/v/blend\n{\n{\nmap textures/v/a.tga\nblendFunc blend\n}\n}\n"
      "textures/v/solid\n{\n{\nmap textures/v/a.tga\n}\n}\n";
  ASSERT_NE(Make(v, {Plain("a.tga", 4, 4, kWallColour), Plain("plaina.tga", 4, 4, kWallColour),
                     Plain("plainb.tga", 4, 4, kOtherColour)},
                 {{"v.shader", script}}),
            nullptr);
  Draw();
  ASSERT_EQ(KXBSP_Globals.VisibleCount, 5);
  const std::vector<int32_t> drawn(KXBSP_Globals.VisibleFaces, KXBSP_Globals.VisibleFaces + 5);
  EXPECT_EQ(drawn, (std::vector<int32_t>{1, 3, 4, 2, 0}));
  // The same from the keys as the level gives them.
  auto key = [&](int32_t f) {
    const KXBSP_FaceDraw& d = level_->FaceDraws[f];
    int64_t k = level_->Faces[f].Texture;
    if (d.Shader != KXBSP_NO_SHADER) k += 100000 + d.Shader + KXBSP_Globals.Shaders[d.Shader].Record->Flags;
    return k;
  };
  for (size_t i = 1; i < drawn.size(); ++i) EXPECT_LT(key(drawn[i - 1]), key(drawn[i])) << i;
}

}  // namespace

namespace {

// A device that draws one texture a pass: the lightmap method (picture times
// lightmap) is its two-pass member.
class BspRenderSingleTexture : public BspRenderTest {
 protected:
  void ChooseProfile() override { profile_ = kxp::d3dtest::SingleTextureCapsProfile(); }
};

TEST_F(BspRenderSingleTexture, ALightmappedFaceIsDrawnAsTheFirstPassWhateverTheSoftwarePathLeft) {
  ViewLevel v;
  ASSERT_NE(Make(v, {Plain("wall.tga", 8, 8, kWallColour)}), nullptr);
  const int32_t method = KX_Globals.MaterialTable[level_->FaceDraws[0].Material].Method;
  ASSERT_EQ(KX_Globals.MethodTables.PassCount[method], 2);
  // The pass fields a software face left behind, with its vertices in a
  // segment freed since.
  for (const auto& c : kxtest::kLeftPasses) {
    SCOPED_TRACE(c.what);
    auto segment = std::make_unique<KX_TransformedVertex[]>(3);
    for (int i = 0; i < 3; ++i) KX_Globals.MethodVertices[i] = &segment[i];
    segment.reset();
    kxtest::SetMethodPassFields(c.fields);
    Draw();
    // The first pass: the picture alone, unblended.
    EXPECT_TRUE(Near(Pixel(32, 32), kWallColour));
    EXPECT_EQ(KX_Globals.MethodPass, 1);
  }
}

}  // namespace
