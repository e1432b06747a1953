// The pipeline switch and the stream table the software path clears.
#include "KX_Material.h"
#include "KX_TnL.h"
#include "KX_VertexBuffer.h"
#include "method_fixture.h"

namespace {

using TnLPipeline = MethodTest;

// Asking for the mode already set must leave the cached method and material alone, while a real
// change drops both, so the next batch cannot rely on states set under the other mode.
TEST_F(TnLPipeline, OnlyAChangeEmptiesTheStateCacheAndSetsStates) {
  ASSERT_NO_FATAL_FAILURE(StartWithMode());
  KX_Material material{};
  KX_Globals.D3DPipeline = 0;
  // Values that differ from the emptied ones, -1 and null, so an unwanted reset shows.
  KX_Globals.LastMethodState = 5;
  KX_Globals.LastMethodMaterial = &material;
  KX_SetD3DPipeline(0);
  EXPECT_EQ(KX_Globals.LastMethodState, 5);
  EXPECT_EQ(KX_Globals.LastMethodMaterial, &material);

  KX_SetD3DPipeline(1);
  EXPECT_EQ(KX_Globals.D3DPipeline, 1);
  EXPECT_EQ(KX_Globals.LastMethodState, -1);
  EXPECT_EQ(KX_Globals.LastMethodMaterial, nullptr);
  EXPECT_EQ(RenderState(D3DRS_CULLMODE), DWORD(D3DCULL_CCW));

  // Reversed indices, stage 0 taking 7 and stage 7 taking 0, leave no stage on its own number, so
  // the loop after the switch proves that all eight were written.
  for (DWORD s = 0; s < 8; ++s) KX_Globals.Device->SetTextureStageState(s, D3DTSS_TEXCOORDINDEX, 7 - s);
  KX_Globals.Device->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
  KX_SetD3DPipeline(0);
  EXPECT_EQ(RenderState(D3DRS_CULLMODE), DWORD(D3DCULL_NONE));
  EXPECT_EQ(RenderState(D3DRS_NORMALIZENORMALS), DWORD(FALSE));
  for (DWORD s = 0; s < 8; ++s) EXPECT_EQ(StageState(s, D3DTSS_TEXCOORDINDEX), s);
}

TEST_F(TnLPipeline, StreamTableTakesSixteenStreams) {
  ASSERT_NO_FATAL_FAILURE(StartWithMode());
  IDirect3DVertexBuffer8* buffer = nullptr;
  // Room for three vertices at the 32-byte stride used below.
  ASSERT_EQ(KX_Globals.Device->CreateVertexBuffer(96, 0, 0x1C4, D3DPOOL_MANAGED, &buffer), D3D_OK);
  EXPECT_EQ(KX_SetStreamSource(15, buffer, 32), D3D_OK);
  IDirect3DVertexBuffer8* bound = nullptr;
  UINT stride = 0;
  KX_Globals.Device->GetStreamSource(15, &bound, &stride);
  EXPECT_EQ(bound, buffer);
  EXPECT_EQ(stride, 32u);
  // GetStreamSource adds a reference, which has to be given back.
  if (bound) bound->Release();
  EXPECT_EQ(KX_SetStreamSource(15, nullptr, 0), D3D_OK);
  // Valid slots run from 0 to 15, so 16 is the first one refused.
  EXPECT_EQ(KX_SetStreamSource(16, buffer, 32), D3DERR_INVALIDCALL);
  EXPECT_EQ(KX_SetStreamSource(-1, buffer, 32), D3DERR_INVALIDCALL);
  buffer->Release();
}

}  // namespace
