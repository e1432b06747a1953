// Buffer failures on demand, index bounds of draws from buffers, and what the
// last draw ran with.
#include "d3d_fixture.h"

namespace {

// The members follow the order kCVFvf describes, four position floats and then the colour, 20
// bytes in all. The size is also the stream's stride, so the struct and the format must change
// together.
struct CV {
  float x, y, z, rhw;
  DWORD c;
};
constexpr DWORD kCVFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

class D3DBufferChecks : public D3DTest {
 protected:
  // Injected failures are set through free functions, not on the device, so one left unused could
  // strike a buffer in a later test.
  void TearDown() override {
    kxp::d3dtest::ClearInjectedFailures();
    D3DTest::TearDown();
  }

  // Three screen vertices and an index buffer holding the given indices.
  void Bind(const std::vector<uint16_t>& indices, DWORD vbUsage = 0, DWORD ibUsage = 0) {
    // Overwrites vb and ib, so Release has to come before the next Bind. The index buffer is made
    // but not set on the device: each test calls SetIndices itself, because the base vertex is
    // given there.
    ASSERT_EQ(dev->CreateVertexBuffer(3 * sizeof(CV), vbUsage, kCVFvf, D3DPOOL_MANAGED, &vb), D3D_OK);
    BYTE* p = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &p, 0), D3D_OK);
    const CV v[3] = {{0, 0, .5f, 1, 0xFFFFFFFF}, {64, 0, .5f, 1, 0xFFFFFFFF}, {0, 64, .5f, 1, 0xFFFFFFFF}};
    std::memcpy(p, v, sizeof v);
    vb->Unlock();
    ASSERT_EQ(dev->CreateIndexBuffer(UINT(indices.size() * 2), ibUsage, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib),
              D3D_OK);
    ASSERT_EQ(ib->Lock(0, 0, &p, 0), D3D_OK);
    std::memcpy(p, indices.data(), indices.size() * 2);
    ib->Unlock();
    dev->SetStreamSource(0, vb, sizeof(CV));
    dev->SetVertexShader(kCVFvf);
  }
  // The device lets go of the buffers first, then the fixture gives up its own references. The
  // null checks cover a Bind that stopped before both buffers were made.
  void Release() {
    dev->SetStreamSource(0, nullptr, 0);
    dev->SetIndices(nullptr, 0);
    if (vb) vb->Release();
    if (ib) ib->Release();
    vb = nullptr;
    ib = nullptr;
  }

  IDirect3DVertexBuffer8* vb = nullptr;
  IDirect3DIndexBuffer8* ib = nullptr;
};

// Each request strikes the next matching call and is then used up. A creation failure takes either
// kind of buffer: first an index buffer, later a vertex buffer.
TEST_F(D3DBufferChecks, InjectedCreationAndLockFailuresAreUsedOnce) {
  IDirect3DVertexBuffer8* v = nullptr;
  IDirect3DIndexBuffer8* i = nullptr;
  kxp::d3dtest::FailNextBufferCreation();
  EXPECT_EQ(dev->CreateIndexBuffer(12, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &i), D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(i, nullptr);
  // Succeeds because the index buffer above has already used up the failure.
  ASSERT_EQ(dev->CreateVertexBuffer(60, 0, kCVFvf, D3DPOOL_MANAGED, &v), D3D_OK);
  v->Release();
  kxp::d3dtest::FailNextBufferCreation();
  EXPECT_EQ(dev->CreateVertexBuffer(60, 0, kCVFvf, D3DPOOL_MANAGED, &v), D3DERR_OUTOFVIDEOMEMORY);

  ASSERT_EQ(dev->CreateVertexBuffer(60, 0, kCVFvf, D3DPOOL_MANAGED, &v), D3D_OK);
  // Starts as a value other than null, so the null found after the refused lock shows that Lock
  // itself cleared it.
  BYTE* p = reinterpret_cast<BYTE*>(1);
  kxp::d3dtest::RefuseNextBufferLock();
  EXPECT_EQ(v->Lock(0, 0, &p, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(v->Lock(0, 0, &p, 0), D3D_OK);
  EXPECT_NE(p, nullptr);
  v->Unlock();
  v->Release();
}

// The highest vertex a draw reaches is its index plus the base vertex, and the buffer has vertices
// 0 to 2. The draw is refused as a whole if any index leads past them.
TEST_F(D3DBufferChecks, IndexedDrawsFromBuffersStayInsideTheVertexBuffer) {
  Bind({0, 1, 2});
  dev->SetIndices(ib, 0);
  EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 0, 1), D3D_OK);
  // Index 2 plus base 1 asks for vertex 3.
  dev->SetIndices(ib, 1);  // the base vertex moves index 2 past the buffer
  EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 0, 1), D3DERR_INVALIDCALL);
  Release();

  // The same vertex 3, reached this time by the index itself with a base of 0.
  Bind({0, 1, 3});
  dev->SetIndices(ib, 0);
  EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 0, 1), D3DERR_INVALIDCALL);
  Release();

  // The bound buffer written again between draws: each draw checks what the
  // buffer holds now, and a read-only lock changes nothing.
  Bind({0, 1, 2});
  dev->SetIndices(ib, 0);
  ASSERT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 0, 1), D3D_OK);
  // Replaces the third index alone: byte offset 4, two bytes long. A lock of part of the buffer
  // must count as a change just as a full one does.
  const auto write = [&](uint16_t last) {
    BYTE* p = nullptr;
    ASSERT_EQ(ib->Lock(4, 2, &p, 0), D3D_OK);
    std::memcpy(p, &last, 2);
    ib->Unlock();
  };
  write(3);
  EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 0, 1), D3DERR_INVALIDCALL);
  BYTE* p = nullptr;
  // The index 3 is still in the buffer after this lock, so the next draw has to be refused again;
  // only writing 2 back makes it valid.
  ASSERT_EQ(ib->Lock(0, 0, &p, D3DLOCK_READONLY), D3D_OK);
  ib->Unlock();
  EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 0, 1), D3DERR_INVALIDCALL);
  write(2);
  EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 0, 1), D3D_OK);
  Release();
}

// The two answers have separate sources: softwareProcessing follows the render state at the draw,
// and softwareBuffers follows the usage the bound buffers were created with.
TEST_F(D3DBufferChecks, LastDrawTellsProcessingAndBufferUsage) {
  Bind({0, 1, 2}, D3DUSAGE_SOFTWAREPROCESSING, 0);
  dev->SetIndices(ib, 0);
  dev->SetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, TRUE);
  ASSERT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 0, 1), D3D_OK);
  kxp::d3dtest::DrawInfo info = kxp::d3dtest::LastDrawInfo(dev);
  EXPECT_TRUE(info.softwareProcessing);
  EXPECT_TRUE(info.softwareBuffers);
  Release();

  // Now the index buffer alone has the usage, where before it was the vertex buffer, so one of the
  // two is enough. The render state is off, which must not change the answer about the buffers.
  Bind({0, 1, 2}, 0, D3DUSAGE_SOFTWAREPROCESSING);
  dev->SetIndices(ib, 0);
  dev->SetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, FALSE);
  ASSERT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 0, 1), D3D_OK);
  info = kxp::d3dtest::LastDrawInfo(dev);
  EXPECT_FALSE(info.softwareProcessing);
  EXPECT_TRUE(info.softwareBuffers);
  Release();

  // Neither buffer has the usage, so the answer must come from the buffers bound now and not
  // linger from the draw before.
  Bind({0, 1, 2});
  dev->SetIndices(ib, 0);
  ASSERT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 0, 1), D3D_OK);
  EXPECT_FALSE(kxp::d3dtest::LastDrawInfo(dev).softwareBuffers);
  Release();
}

}  // namespace
