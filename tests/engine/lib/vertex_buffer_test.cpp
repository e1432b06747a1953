// Device buffers with the engine's usage rules, the stream table and the
// vertex-processing switch.
#include "KX_VertexBuffer.h"
#include "method_fixture.h"

namespace {

// The processing mode, the stream table and the index width are globals that outlive a test, so
// they are reset around each one.
class VertexBuffer : public MethodTest {
 protected:
  void SetUp() override {
    MethodTest::SetUp();
    // Neither hardware (0) nor software (1), so the first request of a test is not mistaken for a
    // repeat.
    LastVertexProcessing = -1;
    KX_InitializeStreams();
  }
  void TearDown() override {
    kxp::d3dtest::ClearInjectedFailures();
    KX_Settings.Index32 = 0;
    LastVertexProcessing = -1;
    KX_InitializeStreams();
    MethodTest::TearDown();
  }
  static D3DVERTEXBUFFER_DESC Desc(IDirect3DVertexBuffer8* b) {
    D3DVERTEXBUFFER_DESC d{};
    b->GetDesc(&d);
    return d;
  }
  static D3DINDEXBUFFER_DESC Desc(IDirect3DIndexBuffer8* b) {
    D3DINDEXBUFFER_DESC d{};
    b->GetDesc(&d);
    return d;
  }
};

// With 16-bit indices 65535 vertices are accepted and 65536 give null; 32-bit indices lift that
// limit. The refusal is quiet: unlike a failed creation, it reports no fatal error.
TEST_F(VertexBuffer, SixteenBitIndicesLimitTheVertexCount) {
  ASSERT_NO_FATAL_FAILURE(StartWithMode());
  IDirect3DVertexBuffer8* b = KX_MakeVertexBuffer(0x152, 36, 65535, 0);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(Desc(b).Size, 36u * 65535u);
  EXPECT_EQ(Desc(b).FVF, 0x152u);
  EXPECT_EQ(Desc(b).Pool, D3DPOOL_MANAGED);
  KX_FreeVertexBuffer(b);
  EXPECT_EQ(KX_MakeVertexBuffer(0x152, 36, 65536, 0), nullptr);
  KX_Settings.Index32 = 1;
  b = KX_MakeVertexBuffer(0x152, 36, 65536, 0);
  ASSERT_NE(b, nullptr);
  KX_FreeVertexBuffer(b);
  EXPECT_TRUE(Fatals().empty());
}

// The length comes from the stride and count passed in, 72 x 10 = 720 bytes, even though the
// buffer itself is created with format 0.
TEST_F(VertexBuffer, ExtraBytesFormatHasNoVertexFormatButFullLength) {
  ASSERT_NO_FATAL_FAILURE(StartWithMode());
  IDirect3DVertexBuffer8* b = KX_MakeVertexBuffer(0x153, 72, 10, 0);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(Desc(b).FVF, 0u);
  EXPECT_EQ(Desc(b).Size, 720u);
  KX_FreeVertexBuffer(b);
}

TEST_F(VertexBuffer, UsageFollowsWriteOnlySwitchAndProcessing) {
  struct Case {
    int32_t writeOnly, hardwareTnL, software;
    DWORD usage;
  };
  // Software processing is asked for either by a device without hardware transform and light or by
  // the caller's own argument, as the last row shows with the hardware on. The write-only bit is
  // independent of both.
  const Case cases[] = {
      {0, 1, 0, 0},
      {1, 1, 0, D3DUSAGE_WRITEONLY},
      {0, 0, 0, D3DUSAGE_SOFTWAREPROCESSING},
      {1, 1, 1, D3DUSAGE_WRITEONLY | D3DUSAGE_SOFTWAREPROCESSING},
  };
  ASSERT_NO_FATAL_FAILURE(StartWithMode());
  // The index width changes the format and size of index buffers but must not change any usage.
  for (int32_t index32 : {0, 1}) {
    KX_Settings.Index32 = index32;
    for (const Case& c : cases) {
      KX_Globals.WriteOnlyBuffers = c.writeOnly;
      KX_Globals.HardwareTnL = c.hardwareTnL;
      IDirect3DVertexBuffer8* v = KX_MakeVertexBuffer(0x52, 28, 3, c.software);
      // The vertex limit does not apply to a number of indices: 70000 take 140000 bytes at 16 bits
      // and 280000 at 32.
      IDirect3DIndexBuffer8* i = KX_MakeIndexBuffer(70000, c.software);  // no count limit
      ASSERT_NE(v, nullptr);
      ASSERT_NE(i, nullptr);
      EXPECT_EQ(Desc(v).Usage, c.usage);
      EXPECT_EQ(Desc(i).Usage, c.usage);
      EXPECT_EQ(Desc(i).Format, index32 ? D3DFMT_INDEX32 : D3DFMT_INDEX16);
      EXPECT_EQ(Desc(i).Size, 70000u * (index32 ? 4 : 2));
      KX_FreeVertexBuffer(v);
      KX_FreeIndexBuffer(i);
    }
  }
  // TearDown does not reset this switch, so the test does.
  KX_Globals.WriteOnlyBuffers = 0;
}

TEST_F(VertexBuffer, CreationFailureIsFatalWithTheOperationAsCaption) {
  ASSERT_NO_FATAL_FAILURE(StartWithMode());
  // An injected failure is used up by one creation, so it is armed again before the index buffer.
  kxp::d3dtest::FailNextBufferCreation();
  EXPECT_EQ(KX_MakeVertexBuffer(0x52, 28, 3, 0), nullptr);
  kxp::d3dtest::FailNextBufferCreation();
  EXPECT_EQ(KX_MakeIndexBuffer(3, 0), nullptr);
  ASSERT_EQ(Fatals().size(), 2u);
  EXPECT_EQ(Fatals()[0].title, "MakeVertexBuffer");
  EXPECT_EQ(Fatals()[0].message, KX_getErrorString(D3DERR_OUTOFVIDEOMEMORY));
  EXPECT_EQ(Fatals()[1].title, "MakeIndexBuffer");
}

// The lock size is in bytes: four 16-bit indices make 8, so a lock of 8 fits and one of 10 gives
// null. Locks that gave null are not unlocked.
TEST_F(VertexBuffer, LocksGiveTheDataOrNull) {
  ASSERT_NO_FATAL_FAILURE(StartWithMode());
  IDirect3DIndexBuffer8* i = KX_MakeIndexBuffer(4, 0);
  auto* all = static_cast<uint16_t*>(KX_LockIndexBuffer(i, 0));
  ASSERT_NE(all, nullptr);
  all[3] = 7;  // the last index: a zero-byte lock reaches the whole buffer
  KX_UnlockIndexBuffer(i);
  EXPECT_NE(KX_LockIndexBuffer(i, 8), nullptr);
  KX_UnlockIndexBuffer(i);
  EXPECT_EQ(KX_LockIndexBuffer(i, 10), nullptr);  // past the end
  kxp::d3dtest::RefuseNextBufferLock();
  EXPECT_EQ(KX_LockIndexBuffer(i, 0), nullptr);
  KX_FreeIndexBuffer(i);

  IDirect3DVertexBuffer8* v = KX_MakeVertexBuffer(0x52, 28, 3, 0);
  kxp::d3dtest::RefuseNextBufferLock();
  EXPECT_EQ(KX_LockVertexBuffer(v), nullptr);
  // The refusal covered one lock only, so the same buffer can be locked again.
  EXPECT_NE(KX_LockVertexBuffer(v), nullptr);
  KX_UnlockVertexBuffer(v);
  KX_FreeVertexBuffer(v);
  EXPECT_EQ(KX_LockVertexBuffer(nullptr), nullptr);
}

// Restoring rebinds what the table holds and passes over empty entries, rather than unbinding
// their streams on the device.
TEST_F(VertexBuffer, RestoreStreamsSkipsClearedStreams) {
  ASSERT_NO_FATAL_FAILURE(StartWithMode());
  IDirect3DDevice8* d = KX_Globals.Device;
  IDirect3DVertexBuffer8* a = KX_MakeVertexBuffer(0x52, 28, 3, 0);
  IDirect3DVertexBuffer8* b = KX_MakeVertexBuffer(0x52, 28, 3, 0);
  KX_SetStreamSource(2, a, 28);
  KX_SetStreamSource(3, b, 32);
  // Entry 3 is filled and then cleared, so the restore must not bring back the earlier binding
  // with stride 32.
  KX_SetStreamSource(3, nullptr, 0);
  // Going straight to the device leaves the table still holding buffer a for stream 2, which the
  // restore has to put back.
  d->SetStreamSource(2, nullptr, 0);
  d->SetStreamSource(3, b, 28);  // bound behind the table's back
  KX_RestoreStreams();
  IDirect3DVertexBuffer8* bound = nullptr;
  UINT stride = 0;
  d->GetStreamSource(2, &bound, &stride);
  EXPECT_EQ(bound, a);
  EXPECT_EQ(stride, 28u);
  if (bound) bound->Release();
  d->GetStreamSource(3, &bound, &stride);
  EXPECT_EQ(bound, b);  // the cleared entry binds nothing over it
  if (bound) bound->Release();
  // The device and then the table let go of the buffers before they are freed, so neither is left
  // referring to them.
  d->SetStreamSource(2, nullptr, 0);
  d->SetStreamSource(3, nullptr, 0);
  KX_InitializeStreams();
  KX_FreeVertexBuffer(a);
  KX_FreeVertexBuffer(b);
}

// The first argument asks for vertex shaders and the second for software. The result is 1 when the
// request can be met and 0 when it is refused; the steps build on each other, since each starts
// from the mode the last one left.
TEST_F(VertexBuffer, VertexProcessingModes) {
  profile_.vertexShaderVersion = 0;  // hardware transform and light, no shaders
  ASSERT_NO_FATAL_FAILURE(StartWithMode());
  IDirect3DDevice8* d = KX_Globals.Device;
  KX_Globals.HardwareTnL = 1;
  EXPECT_EQ(KX_SetVertexProcessing(0, 0), 1);
  EXPECT_EQ(LastVertexProcessing, 0);
  EXPECT_EQ(RenderState(D3DRS_SOFTWAREVERTEXPROCESSING), DWORD(FALSE));

  // Shader version 0 cannot run shaders in hardware, so this fails until software is asked for as
  // well.
  EXPECT_EQ(KX_SetVertexProcessing(1, 0), 0);  // refused, hardware stays
  EXPECT_EQ(LastVertexProcessing, 0);
  EXPECT_EQ(KX_SetVertexProcessing(1, 1), 1);
  EXPECT_EQ(LastVertexProcessing, 1);
  EXPECT_EQ(RenderState(D3DRS_SOFTWAREVERTEXPROCESSING), DWORD(TRUE));

  // A refusal from software puts hardware back.
  EXPECT_EQ(KX_SetVertexProcessing(1, 0), 0);
  EXPECT_EQ(LastVertexProcessing, 0);
  EXPECT_EQ(RenderState(D3DRS_SOFTWAREVERTEXPROCESSING), DWORD(FALSE));

  // The same request twice changes the device once.
  kxp::d3dtest::ResetCounters(d);
  // The device is in hardware mode here, so the first call makes the one counted change and the
  // second finds software already set.
  EXPECT_EQ(KX_SetVertexProcessing(0, 1), 1);
  EXPECT_EQ(KX_SetVertexProcessing(0, 1), 1);
  EXPECT_EQ(kxp::d3dtest::GetCounters(d).stateChanges, 1u);

  KX_Globals.HardwareTnL = 0;
  // Without hardware transform and light, a plain hardware request still succeeds but ends in
  // software mode.
  EXPECT_EQ(KX_SetVertexProcessing(0, 0), 1);
  EXPECT_EQ(LastVertexProcessing, 1);

  // With shader version 1.1 a shader request gets hardware mode even though HardwareTnL is still
  // 0, so the shader version decides that case.
  KX_Globals.VertexShaderVersion = int32_t(D3DVS_VERSION(1, 1));
  EXPECT_EQ(KX_SetVertexProcessing(1, 0), 1);
  EXPECT_EQ(LastVertexProcessing, 0);
}

}  // namespace
