// Drawing indoor levels on the device: a view level of three leaves (the
// camera's room, a room with a wall ahead of it, a room behind the level's
// box), written through bspmake with the pictures and scripts a test gives,
// loaded, placed as an entity and drawn from a camera on black.
#pragma once

#include <d3d8.h>
#include <kxp/d3d_test.h>

#include <cmath>

#include "BspLevels.h"
#include "KX_Camera.h"
#include "KX_TnL.h"
#include "bsp_fixture.h"

namespace bsptest {

using bspmake::LevelBuilder;
using bspmake::Vec3;

// Level axes (third up). The camera's room A spans y 0-128 (cluster 0), the
// wall room B y 128-512 (cluster 1), room X lies behind y = -100 (cluster
// 2, outside the root box). The wall stands at y = 256.
constexpr float kWallY = 256;
constexpr float kCameraY = 20;
constexpr float kHalf = 1024;
constexpr int32_t kClusterA = 0, kClusterB = 1, kClusterX = 2;

struct ViewLevel {
  std::string id = "vw";
  std::string archive = "view.pbs";
  // Texture records: index 0 the wall's.
  std::vector<std::string> textures{"wall"};
  // Each wall: texture record, x range, lightmap (-1 none).
  struct Wall {
    int32_t texture = 0;
    float x0 = -kHalf, x1 = kHalf;
    int32_t lightmap = 0;
  };
  std::vector<Wall> walls{Wall{}};
  std::vector<uint32_t> lightmaps{0x808080};  // uniform colours
  // Visibility rows of clusters A, B, X; empty: the level has none.
  std::vector<std::vector<int32_t>> sees{{kClusterA, kClusterB}, {kClusterA, kClusterB}, {kClusterX}};
  bool wallInRoomAToo = false;  // the wall listed by both rooms' leaves
};

inline LevelBuilder BuildView(const ViewLevel& v) {
  LevelBuilder l(v.id);
  for (const auto& t : v.textures) l.Texture(t);
  for (uint32_t c : v.lightmaps) l.Lightmap(bspmake::GradientLightmap(c, c));
  std::vector<int32_t> walls;
  for (const auto& w : v.walls) {
    const bspmake::LightmapRect rect = w.lightmap >= 0 ? bspmake::LightmapRect{w.lightmap, 0, 0, 16, 16}
                                                       : bspmake::LightmapRect{};
    // Texture coordinates run 0-1 across the full width of the wall.
    walls.push_back(l.Quad(KXBSP_FACE_POLYGON, w.texture,
                           {{{w.x0, kWallY, -kHalf}, {w.x1, kWallY, -kHalf}, {w.x1, kWallY, kHalf}, {w.x0, kWallY, kHalf}}},
                           rect, 2 * kHalf));
  }
  const int32_t leafB = l.Leaf(kClusterB, {-kHalf, 128, -kHalf}, {kHalf, 512, kHalf}, walls, {});
  const int32_t leafA =
      l.Leaf(kClusterA, {-kHalf, -100, -kHalf}, {kHalf, 128, kHalf}, v.wallInRoomAToo ? walls : std::vector<int32_t>{}, {});
  const int32_t leafX = l.Leaf(kClusterX, {-kHalf, -400, -kHalf}, {kHalf, -100, kHalf}, {}, {});
  const int32_t root = l.Node(l.Plane({0, 1, 0}, 128), -1 - leafB, 0, {-kHalf, 0, -kHalf}, {kHalf, 512, kHalf});
  const int32_t inner = l.Node(l.Plane({0, 1, 0}, -100), -1 - leafA, -1 - leafX, {-kHalf, -400, -kHalf}, {kHalf, 128, kHalf});
  l.SetNodeChildren(root, -1 - leafB, inner);
  if (!v.sees.empty()) l.Visibility(3, 1, v.sees);
  return l;
}

class BspRenderTest : public BspDeviceTest {
 protected:
  static constexpr uint32_t kBlack = 0xFF000000;

  void SetUp() override {
    BspDeviceTest::SetUp();
    ChooseProfile();
    ASSERT_NO_FATAL_FAILURE(Start());
    KX_AllocTextures(64);
    KX_AllocMaterials(64);
    KX_SetD3DPipeline(1);
    IDirect3DDevice8* d = KX_Globals.Device;
    d->SetRenderState(D3DRS_ZENABLE, TRUE);
    d->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
    camera_ = KX_AllocCamera();
    KX_InitializeCamera(camera_);
    camera_->FOV = float(M_PI / 2);
    camera_->Aspect = 1.0f;
    camera_->Near = 1.0f;
    camera_->Far = 100000.0f;
    // In engine axes: (x, up, forward); level (0, 20, 0) looking along its y.
    Look({0, 0, kCameraY}, {0, 0, kWallY});
  }

  // Changes the device's capability profile before it is made.
  virtual void ChooseProfile() {}

  void TearDown() override {
    Drop();
    KX_Globals.ActiveCamera = nullptr;
    if (camera_) KX_FreeCamera(camera_);
    BspDeviceTest::TearDown();
  }

  void Look(const Vec3& from, const Vec3& to) {
    KX_PositionCameraSource(camera_, from[0], from[1], from[2]);
    KX_PositionCameraTarget(camera_, to[0], to[1], to[2]);
    KX_SetActiveCamera(camera_);
  }

  // Writes the level with its pictures and scripts, loads it and places it.
  KXBSP_Entity* Make(const ViewLevel& v, const std::vector<bspmake::Picture>& pictures,
                     const std::vector<bspmake::ShaderScript>& scripts = {}) {
    Drop();
    const auto here = std::filesystem::current_path();
    EXPECT_TRUE(bspmake::WritePackage(here, v.archive, BuildView(v), scripts));
    EXPECT_TRUE(bspmake::WritePictures(here, pictures));
    level_ = KXBSP_Load(v.archive.c_str());
    if (!level_) return nullptr;
    entity_ = KXBSP_CreateEntity(level_);
    return entity_;
  }

  void Drop() {
    KXBSP_FreeEntity(entity_);
    entity_ = nullptr;
    KXBSP_Free(level_);
    level_ = nullptr;
  }

  // Draws one frame of the entity on black.
  void Draw() {
    IDirect3DDevice8* d = KX_Globals.Device;
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlack, 1.0f, 0);
    KXBSP_RenderEntity(entity_);
  }

  static uint32_t Pixel(int x, int y) { return kxp::d3dtest::ReadPixel(KX_Globals.Device, UINT(x), UINT(y)); }

  KX_Camera* camera_ = nullptr;
  KXBSP_Level* level_ = nullptr;
  KXBSP_Entity* entity_ = nullptr;
};

// Channels within tolerance (pictures go through 16-bit textures).
inline ::testing::AssertionResult Near(uint32_t got, uint32_t want, int tolerance = 10) {
  for (int shift : {16, 8, 0}) {
    const int g = int((got >> shift) & 0xFF), w = int((want >> shift) & 0xFF);
    if (std::abs(g - w) > tolerance) {
      char text[64];
      std::snprintf(text, sizeof text, "got 0x%08X, want 0x%08X", got, want);
      return ::testing::AssertionFailure() << text;
    }
  }
  return ::testing::AssertionSuccess();
}

// Channel-wise product and saturated sum of two colours.
inline uint32_t Times(uint32_t a, uint32_t b) {
  uint32_t out = 0xFF000000;
  for (int shift : {16, 8, 0}) out |= ((((a >> shift) & 0xFF) * ((b >> shift) & 0xFF)) / 255) << shift;
  return out;
}

inline uint32_t Plus(uint32_t a, uint32_t b) {
  uint32_t out = 0xFF000000;
  for (int shift : {16, 8, 0}) out |= std::min(255u, ((a >> shift) & 0xFF) + ((b >> shift) & 0xFF)) << shift;
  return out;
}

}  // namespace bsptest
