// The software transform and the device's own transform agree: after a
// camera is activated, a small triangle drawn by the device through the view
// and projection it was given covers the pixels the software path computes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include <d3d8.h>
#include <kxp/d3d_test.h>

#include "KX_Bounds.h"
#include "engine_device.h"
#include "present.h"
#include "scene_fixture.h"

namespace {

constexpr UINT kWidth = 160, kHeight = 120;
constexpr DWORD kBackground = 0xFF000000, kTriangle = 0xFFFFFFFF;

class SceneViewDevice : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    D3DPRESENT_PARAMETERS pp = kxtest::WindowedPresent(kWidth, kHeight);
    pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    ASSERT_NO_FATAL_FAILURE(InstallEngineDevice(pp, &d3d_, &dev_));
    SetViewport(kWidth, kHeight);
    dev_->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev_->SetRenderState(D3DRS_ZENABLE, FALSE);
  }
  void TearDown() override {
    RemoveEngineDevice(d3d_, dev_);
    SceneTest::TearDown();
  }

  // Draws the triangle through the device's transforms (world = identity)
  // and reads back which pixels it covered.
  std::vector<bool> DrawOnDevice(const std::array<std::array<float, 3>, 3>& corners) {
    struct V {
      float x, y, z;
      DWORD colour;
    } v[3];
    for (int i = 0; i < 3; ++i) v[i] = {corners[i][0], corners[i][1], corners[i][2], kTriangle};
    D3DMATRIX world{};
    world._11 = world._22 = world._33 = world._44 = 1.0f;
    dev_->SetTransform(D3DTS_WORLD, &world);
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET, kBackground, 1.0f, 0);
    dev_->BeginScene();
    dev_->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    dev_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(V));
    dev_->EndScene();
    std::vector<uint32_t> argb;
    UINT w = 0, h = 0;
    EXPECT_TRUE(kxp::d3dtest::ReadPixels(dev_, argb, w, h));
    EXPECT_EQ(w, kWidth);
    EXPECT_EQ(h, kHeight);
    std::vector<bool> covered(size_t(kWidth) * kHeight, false);
    for (size_t i = 0; i < covered.size() && i < argb.size(); ++i)
      covered[i] = (argb[i] & 0xFFFFFF) == (kTriangle & 0xFFFFFF);
    return covered;
  }

  IDirect3D8* d3d_ = nullptr;
  IDirect3DDevice8* dev_ = nullptr;
};

TEST_F(SceneViewDevice, DeviceAndSoftwareTransformsLandOnTheSamePixels) {
  struct Case {
    const char* what;
    uint8_t mode;
    std::array<float, 3> source, target, freeAngles;
    float roll;
    std::array<std::array<float, 3>, 3> corners;
  } cases[] = {
      {"target camera", KX_CAMERA_TARGET, {30, 40, -200}, {0, 0, 0}, {0, 0, 0}, 0,
       {{{-12, -8, 0}, {14, -6, 5}, {2, 12, -4}}}},
      {"free camera", 0, {50, 20, 150}, {0, 0, 0}, {10, 20, 0}, 0,
       {{{-10, 10, 40}, {14, 14, 40}, {2, 30, 50}}}},
      {"rolled camera", KX_CAMERA_TARGET, {30, 40, -200}, {0, 0, 0}, {0, 0, 0}, 35,
       {{{-12, -8, 0}, {14, -6, 5}, {30, 22, -4}}}},
      {"camera looking straight down", KX_CAMERA_TARGET, {0, 300, 0}, {0, 0, 0}, {0, 0, 0}, 0,
       {{{-20, 0, -14}, {16, 0, -10}, {4, 0, 24}}}},
  };
  for (const auto& c : cases) {
    KX_Camera* cam = ActivateCamera(c.source, c.target);
    cam->Mode = c.mode;
    cam->Roll = c.roll;
    cam->FreeAngles[0] = c.freeAngles[0];
    cam->FreeAngles[1] = c.freeAngles[1];
    cam->Distance = 100;
    cam->Aspect = float(kWidth) / float(kHeight);
    // A free camera's new target takes effect at the next activation.
    KX_SetActiveCamera(cam);
    KX_SetActiveCamera(cam);

    KX_Object* object = BuildObject({{{c.corners[0], c.corners[1], c.corners[2]}, {{0, 1, 2}}}});
    KX_ObjectCalcBoundingBox(object);
    KX_Entity* entity = KX_CreateEntity(object, nullptr);
    KX_TransformEntity(entity);
    const KX_Segment& seg = object->Segments[0];
    ASSERT_NE(seg.Flags & KX_SEGMENT_UNCLIPPED, 0u) << c.what;
    // The signed distance of a pixel centre from each edge of the screen
    // triangle the software computed, positive inside.
    float sx[3], sy[3];
    for (int i = 0; i < 3; ++i) {
      sx[i] = seg.Transformed[i].ScreenX;
      sy[i] = seg.Transformed[i].ScreenY;
    }
    const float area = (sx[1] - sx[0]) * (sy[2] - sy[0]) - (sy[1] - sy[0]) * (sx[2] - sx[0]);
    ASSERT_GT(std::fabs(area), 40.0f) << c.what << ": big enough to tell a wrong matrix from rounding";
    auto inside = [&](float px, float py) {
      float d = 1e9f;
      for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        const float ex = sx[j] - sx[i], ey = sy[j] - sy[i];
        const float cross = ex * (py - sy[i]) - ey * (px - sx[i]);
        d = std::min(d, (area > 0 ? cross : -cross) / std::sqrt(ex * ex + ey * ey));
      }
      return d;
    };
    // Pixels clearly inside must be drawn, pixels clearly outside must not:
    // only a band of one pixel along the edges is left to the rasteriser.
    const std::vector<bool> covered = DrawOnDevice(c.corners);
    int drawn = 0, wrong = 0;
    for (UINT y = 0; y < kHeight; ++y)
      for (UINT x = 0; x < kWidth; ++x) {
        const bool on = covered[y * kWidth + x];
        const float d = inside(x + 0.5f, y + 0.5f);
        drawn += on;
        if ((on && d < -1.0f) || (!on && d > 1.0f)) ++wrong;
      }
    EXPECT_GT(drawn, 10) << c.what;
    EXPECT_EQ(wrong, 0) << c.what;

    KX_FreeEntity(entity);
    KX_FreeObject(object);
    FreeCamera();
  }
}

TEST_F(SceneViewDevice, DegenerateCamerasLeaveTheDeviceProjectionAlone) {
  KX_Camera* cam = ActivateCamera({0, 0, 256}, {0, 0, 0});
  D3DMATRIX before{};
  dev_->GetTransform(D3DTS_PROJECTION, &before);
  EXPECT_NE(before._11, 0.0f);
  cam->Far = cam->Near;
  KX_SetActiveCamera(cam);
  D3DMATRIX after{};
  dev_->GetTransform(D3DTS_PROJECTION, &after);
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
  D3DMATRIX view{};
  dev_->GetTransform(D3DTS_VIEW, &view);
  EXPECT_EQ(view._44, 1.0f);
  EXPECT_EQ(view._14, 0.0f);
}

}  // namespace
