// Vertex and index buffers, primitive kinds, texture-coordinate generation
// and transforms, clip planes and shading.
#include "d3d_fixture.h"

namespace {
// The fields must stay in the order Direct3D reads for D3DFVF_XYZRHW | D3DFVF_DIFFUSE: four
// floats, then the colour. sizeof(ColourVertex), 20 bytes, is passed as the stride.
struct ColourVertex {
  float x, y, z, rhw;
  DWORD c;
};
}  // namespace

// The fixture of this file, so a filter on its suite selects this file.
class D3DBuffersTest : public D3DTest {};

TEST_F(D3DBuffersTest, VertexAndIndexBuffers) {
  // SELECTARG2 with the diffuse colour as argument 2 makes stage 0 output the vertex colour alone,
  // so no texture is needed.
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  IDirect3DVertexBuffer8* vb = nullptr;
  ASSERT_EQ(dev->CreateVertexBuffer(8 * sizeof(ColourVertex), D3DUSAGE_WRITEONLY, D3DFVF_XYZRHW | D3DFVF_DIFFUSE,
                                    D3DPOOL_MANAGED, &vb),
            D3D_OK);
  BYTE* p = nullptr;
  ASSERT_EQ(vb->Lock(0, 0, &p, 0), D3D_OK);
  ColourVertex* v = reinterpret_cast<ColourVertex*>(p);
  // Vertices 0-3: left square (red); 4-7: right square (green).
  float xs[2] = {0, 32};
  DWORD cs[2] = {0xFFFF0000, 0xFF00FF00};
  // Each square is written in strip order: top left, top right, bottom left, bottom right. For q =
  // 1 the x values are 32 and 64 and the vertices are 4 to 7.
  for (int q = 0; q < 2; ++q) {
    v[q * 4 + 0] = {xs[q], 0, .5f, 1, cs[q]};
    v[q * 4 + 1] = {xs[q] + 32, 0, .5f, 1, cs[q]};
    v[q * 4 + 2] = {xs[q], 64, .5f, 1, cs[q]};
    v[q * 4 + 3] = {xs[q] + 32, 64, .5f, 1, cs[q]};
  }
  vb->Unlock();
  D3DVERTEXBUFFER_DESC vd;
  vb->GetDesc(&vd);
  EXPECT_EQ(vd.Size, 8 * sizeof(ColourVertex));
  EXPECT_EQ(vd.FVF, (DWORD)(D3DFVF_XYZRHW | D3DFVF_DIFFUSE));
  dev->SetStreamSource(0, vb, sizeof(ColourVertex));
  dev->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.f, 0);
  // Starting at vertex 4, a strip of two triangles reads vertices 4 to 7. The left half stays
  // black because the red square is never read.
  ASSERT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 4, 2), D3D_OK);
  EXPECT_RGB(Pixel(40, 10), 0x00FF00);
  EXPECT_RGB(Pixel(10, 10), 0);
  // Two strip triangles need four vertices, here 7 to 10, but the buffer ends at 7. The call has
  // to fail instead of drawing a part.
  EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 7, 2), D3DERR_INVALIDCALL);  // past the end

  for (D3DFORMAT f : {D3DFMT_INDEX16, D3DFMT_INDEX32}) {
    UINT isz = f == D3DFMT_INDEX16 ? 2 : 4;
    IDirect3DIndexBuffer8* ib = nullptr;
    ASSERT_EQ(dev->CreateIndexBuffer(6 * isz, D3DUSAGE_WRITEONLY, f, D3DPOOL_MANAGED, &ib), D3D_OK);
    ASSERT_EQ(ib->Lock(0, 0, &p, 0), D3D_OK);
    // As a list, (0,1,2) and (1,3,2) cover the same square as the strip, and both triangles keep
    // the same winding.
    const uint32_t idx[6] = {0, 1, 2, 1, 3, 2};
    for (int i = 0; i < 6; ++i) {
      // The indices must be stored at the width the buffer was created with, or the draw would
      // read wrong vertex numbers.
      if (isz == 2) reinterpret_cast<uint16_t*>(p)[i] = (uint16_t)idx[i];
      else reinterpret_cast<uint32_t*>(p)[i] = idx[i];
    }
    ib->Unlock();
    // The base is added to each index, so 0 to 3 fetch vertices 4 to 7. In Direct3D 8 it is set
    // here and not in the draw call.
    dev->SetIndices(ib, 4);  // base vertex: the green square
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.f, 0);
    ASSERT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3D_OK);
    EXPECT_RGB(Pixel(40, 10), 0x00FF00) << "index size " << isz;
    EXPECT_RGB(Pixel(10, 10), 0);
    dev->SetIndices(ib, 0);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.f, 0);
    // Start index 3 reads 1, 3, 2 with base 0: the corners (32,0), (32,64) and (0,64) of the red
    // square. Pixel (28,60) is inside that half and (2,2) is in the half left out.
    ASSERT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 3, 1), D3D_OK);  // second triangle only
    EXPECT_RGB(Pixel(28, 60), 0xFF0000);
    EXPECT_RGB(Pixel(2, 2), 0);
    // Changed data is sent again; unchanged data is not.
    auto before = kxp::d3dtest::GetCounters(dev).bufferUploads;
    // Both buffers were already drawn from and have not been locked since, so this draw must leave
    // the upload count as it was.
    dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2);
    EXPECT_EQ(kxp::d3dtest::GetCounters(dev).bufferUploads, before);
    dev->SetIndices(nullptr, 0);
    ib->Release();
  }
  // A changed vertex buffer draws its new contents.
  vb->Lock(0, sizeof(ColourVertex) * 4, &p, 0);
  // Just the colours of the first four vertices are rewritten. The draw below still needs the
  // positions written earlier, so the lock must keep the old contents.
  for (int i = 0; i < 4; ++i) reinterpret_cast<ColourVertex*>(p)[i].c = 0xFF0000FF;
  vb->Unlock();
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.f, 0);
  dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
  EXPECT_RGB(Pixel(10, 10), 0x0000FF);
  dev->SetStreamSource(0, nullptr, 0);
  vb->Release();
}

TEST_F(D3DBuffersTest, IndexedFromMemoryAndLines) {
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  ColourVertex v[4] = {{0, 0, .5f, 1, 0xFFFFFF00}, {64, 0, .5f, 1, 0xFFFFFF00}, {0, 64, .5f, 1, 0xFFFFFF00},
             {64, 64, .5f, 1, 0xFFFFFF00}};
  const uint16_t idx[6] = {0, 1, 2, 1, 3, 2};
  dev->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.f, 0);
  ASSERT_EQ(dev->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, idx, D3DFMT_INDEX16, v, sizeof(ColourVertex)), D3D_OK);
  // (60,60) lies in the second triangle, so this also shows that the last three indices were used.
  EXPECT_RGB(Pixel(60, 60), 0xFFFF00);
  // Index 9 is outside the four vertices declared in the call, which must be refused before
  // anything is read beyond the array.
  const uint16_t bad[3] = {0, 1, 9};
  EXPECT_EQ(dev->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 1, bad, D3DFMT_INDEX16, v, sizeof(ColourVertex)),
            D3DERR_INVALIDCALL);
  // A horizontal line list across row 10.
  ColourVertex line[2] = {{0.f, 10.f, .5f, 1, 0xFF00FFFF}, {64.f, 10.f, .5f, 1, 0xFF00FFFF}};
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.f, 0);
  ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_LINELIST, 1, line, sizeof(ColourVertex)), D3D_OK);
  EXPECT_RGB(Pixel(30, 10), 0x00FFFF);
  EXPECT_RGB(Pixel(30, 20), 0);
  EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, nullptr, sizeof(ColourVertex)), D3DERR_INVALIDCALL);
}

TEST_F(D3DBuffersTest, FlatShadingTakesTheFirstVertex) {
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  // With smooth shading, (20,20) would blend about a third of each corner colour. Pure red shows
  // that the first vertex alone sets the colour.
  dev->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
  ColourVertex v[3] = {{0, 0, .5f, 1, 0xFFFF0000}, {64, 0, .5f, 1, 0xFF00FF00}, {0, 64, .5f, 1, 0xFF0000FF}};
  dev->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.f, 0);
  dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(ColourVertex));
  EXPECT_RGB(Pixel(20, 20), 0xFF0000);
}

TEST_F(D3DBuffersTest, CameraSpaceNormalsThroughATextureMatrix) {
  // A 2x1 texture: left red, right green. u = 0.5 + 0.5 nx, as the engine's
  // environment mapping sets it up.
  IDirect3DTexture8* t = RowTexture({0xFFFF0000, 0xFF00FF00});
  ASSERT_NE(t, nullptr);
  D3DMATRIX m{};
  // Vectors are rows, so the offsets sit in the fourth row: u = 0.5 nx + 0.5 and v = -0.5 ny +
  // 0.5.
  m._11 = 0.5f;
  m._22 = -0.5f;
  m._33 = 0.5f;
  m._41 = 0.5f;
  m._42 = 0.5f;
  dev->SetTransform(D3DTS_TEXTURE0, &m);
  dev->SetTexture(0, t);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  // The vertices carry no texture coordinates; the stage takes the camera-space normal as its
  // input instead.
  dev->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL);
  // Without a count here the matrix is not applied. COUNT2 keeps the first two results, u and v.
  dev->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
  struct V {
    float x, y, z, nx, ny, nz;
  };
  // nx = -0.9 gives u = 0.05, in the red texel, and nx = 0.9 gives u = 0.95, in the green one. All
  // four corners share the normal, so the whole square has one colour.
  for (float nx : {-0.9f, 0.9f}) {
    V v[4] = {{-1, 1, .5f, nx, 0, -0.3f}, {1, 1, .5f, nx, 0, -0.3f}, {-1, -1, .5f, nx, 0, -0.3f},
              {1, -1, .5f, nx, 0, -0.3f}};
    // Positions are given without RHW because coordinate generation belongs to the transform step,
    // which pretransformed vertices skip.
    dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.f, 0);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(V));
    EXPECT_RGB(Pixel(32, 32), nx < 0 ? 0xFF0000 : 0x00FF00);
  }
  dev->SetTexture(0, nullptr);
  t->Release();
}

TEST_F(D3DBuffersTest, UserClipPlane) {
  const auto v = WhiteSquare();
  float plane[4] = {1, 0, 0, 0};  // keeps x >= 0
  dev->SetClipPlane(0, plane);
  // Setting a plane does not switch it on; its bit in this state does.
  dev->SetRenderState(D3DRS_CLIPPLANEENABLE, D3DCLIPPLANE0);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.f, 0);
  DrawStrip(v);
  EXPECT_RGB(Pixel(10, 32), 0);
  EXPECT_RGB(Pixel(50, 32), 0xFFFFFF);
}

TEST_F(D3DBuffersTest, StateChangesReuseProgramsAndCounters) {
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  Quad(0, 0, 8, 8, 0xFFFFFFFF);
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  Quad(0, 0, 8, 8, 0xFFFFFFFF);
  // Two different stage setups have been drawn by now, so exactly two programs are expected.
  auto built = kxp::d3dtest::GetCounters(dev).programBuilds;
  EXPECT_EQ(built, 2u);
  // Odd turns repeat the second setup and even turns the first, so neither needs a new program.
  // The texture factor differs on each turn and must not cause a build either.
  for (int i = 0; i < 20; ++i) {
    dev->SetTextureStageState(0, D3DTSS_COLOROP, i % 2 ? D3DTOP_MODULATE : D3DTOP_SELECTARG2);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, i % 2);
    dev->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF000000 | i);
    Quad(0, 0, 8, 8, 0xFFFFFFFF);
  }
  auto c = kxp::d3dtest::GetCounters(dev);
  EXPECT_EQ(c.programBuilds, built);
  EXPECT_EQ(c.drawCalls, 22u);
  // Three states take a new value on each of the 20 turns, which makes 60. The setup before the
  // loop may add more, hence the lower bound.
  EXPECT_GE(c.stateChanges, 60u);
}

TEST_F(D3DBuffersTest, PretransformedVerticesAreClippedByTheViewport) {
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.f, 0);
  D3DVIEWPORT8 vp{32, 16, 32, 32, 0, 1};
  ASSERT_EQ(dev->SetViewport(&vp), D3D_OK);
  // The quad covers the whole target, so the viewport, columns 32 to 63 and rows 16 to 47, is what
  // limits it. The three black samples lie left of, above and below it.
  Quad(-100, -100, 200, 200, 0xFFFFFFFF);
  EXPECT_RGB(Pixel(40, 20), 0xFFFFFF);
  EXPECT_RGB(Pixel(20, 20), 0);
  EXPECT_RGB(Pixel(40, 10), 0);
  EXPECT_RGB(Pixel(40, 50), 0);
  // 32 + 64 = 96 goes beyond the 64-pixel width of the target.
  D3DVIEWPORT8 tooBig{32, 0, 64, 64, 0, 1};
  EXPECT_EQ(dev->SetViewport(&tooBig), D3DERR_INVALIDCALL);
}

TEST_F(D3DBuffersTest, TextureAddressModes) {
  IDirect3DTexture8* t = RowTexture({0xFFFF0000, 0xFF00FF00});
  ASSERT_NE(t, nullptr);
  dev->SetTexture(0, t);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  // Blue is in neither texel nor the clear colour, so the border case can't be mistaken for
  // another.
  dev->SetTextureStageState(0, D3DTSS_BORDERCOLOR, 0xFF0000FF);
  // u runs from 0 to 2 across the screen; sample at u = 1.25 (texel 0 of the
  // second repeat) and u = 1.75.
  struct Case {
    DWORD mode;
    // Wrap keeps the fraction, 0.25 (red) and 0.75 (green). Mirror runs the second repeat
    // backwards: 2 - 1.25 = 0.75 is green and 2 - 1.75 = 0.25 is red. Clamp stays on the last
    // texel, green.
    D3DCOLOR at125, at175;
  } cases[] = {{D3DTADDRESS_WRAP, 0xFF0000, 0x00FF00},
               {D3DTADDRESS_MIRROR, 0x00FF00, 0xFF0000},
               {D3DTADDRESS_CLAMP, 0x00FF00, 0x00FF00},
               {D3DTADDRESS_BORDER, 0x0000FF, 0x0000FF}};
  for (const auto& c : cases) {
    dev->SetTextureStageState(0, D3DTSS_ADDRESSU, c.mode);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.f, 0);
    // 64 pixels span u = 2, so column 40 is at 40 / 32 = 1.25 and column 56 at 1.75. Both fall on
    // texel centres.
    Quad(0, 0, 64, 64, 0xFFFFFFFF, 0.5f, 0, 0, 2, 1);
    EXPECT_RGB(Pixel(40, 32), c.at125) << "mode " << c.mode;
    EXPECT_RGB(Pixel(56, 32), c.at175) << "mode " << c.mode;
  }
  dev->SetTexture(0, nullptr);
  t->Release();
}
