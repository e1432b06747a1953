// The octree's debug view: every node box drawn as twelve lines on a real
// device, in the entity's frame.
#include <d3d8.h>

#include "../lib/engine_device.h"
#include "kxp/d3d_test.h"
#include "octree_fixture.h"
#include "present.h"

namespace {

constexpr UINT kSide = 64;

class OctreeDraw : public OctreeTest {
 protected:
  void SetUp() override {
    OctreeTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(InstallEngineDevice(kxtest::WindowedPresent(kSide, kSide), &d3d_, &dev_));
    // Looking along +z from 10 units back, 90 degrees across.
    D3DMATRIX view = {}, projection = {};
    view._11 = view._22 = view._33 = view._44 = 1;
    view._43 = 10;
    const float nearZ = 1, farZ = 100, q = farZ / (farZ - nearZ);
    projection._11 = projection._22 = 1;
    projection._33 = q;
    projection._34 = 1;
    projection._43 = -q * nearZ;
    dev_->SetTransform(D3DTS_VIEW, &view);
    dev_->SetTransform(D3DTS_PROJECTION, &projection);
    dev_->SetRenderState(D3DRS_ZENABLE, FALSE);
  }
  void TearDown() override {
    RemoveEngineDevice(d3d_, dev_);
    OctreeTest::TearDown();
  }

  IDirect3D8* d3d_ = nullptr;
  IDirect3DDevice8* dev_ = nullptr;
};

TEST_F(OctreeDraw, EveryNodeBoxIsTwelveLines) {
  // Two specks in opposite corners of [-4, 4]^3: a root and two leaves.
  SegmentShape shape = {{{-4, -4, -4}, {-3, -4, -4}, {-4, -4, -3}, {4, 4, 4}, {3, 4, 4}, {4, 4, 3}},
                      {{0, 1, 2}, {3, 4, 5}}};
  KX_Entity* entity = EntityOf(Keep(BuildObject({shape})));
  KX_MatrixIdentity(entity->World);
  KXOCT_Node* root = KXOCT_CreateCollisionData(entity->Object, 8, 0.1f);
  ASSERT_NE(root, nullptr);
  int32_t bytes = 0, nodes = 0;
  KXOCT_GetStats(root, &bytes, &nodes);
  ASSERT_EQ(nodes, 3);

  KX_Globals.LastMethodState = 7;
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
  dev_->BeginScene();
  kxp::d3dtest::ResetCounters(dev_);
  KXOCT_DrawOctTree(entity);
  const kxp::d3dtest::Counters counters = kxp::d3dtest::GetCounters(dev_);
  dev_->EndScene();
  EXPECT_EQ(counters.drawCalls, 1u);
  EXPECT_EQ(counters.primitives, 12u * nodes);
  EXPECT_EQ(KX_Globals.LastMethodState, -1) << "the methods set their states again";

  // The root's front square at z = -4 lies 6 units away: its sides at
  // +-4/6 of the half screen; its left edge runs down column 32 - 21.
  const D3DCOLOR left = kxp::d3dtest::ReadPixel(dev_, kSide / 2 - 21, kSide / 2);
  const D3DCOLOR centre = kxp::d3dtest::ReadPixel(dev_, kSide / 2 + 3, kSide / 2 + 5);
  EXPECT_EQ(left & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(centre & 0xFFFFFF, 0u);
}

}  // namespace
