// The device sends OpenGL only the state that changed: what it skips must
// still be in force. Each test changes OpenGL behind the draw path (locks,
// uploads, a reset, a texture deleted and its name reused, another thread's
// texels) and checks the next draw's pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "d3d_fixture.h"

namespace {

// Checks that the device's record of what it last sent to OpenGL stays true when something other
// than a draw changes bindings or states. A test draws to get states into force, disturbs them,
// draws again and compares exact pixels or counter readings. SetUp opens a small target with alpha
// and makes stage 0 show its texture unchanged, so a pixel names the texture that was really
// bound. The counters are running totals, so only the difference between two readings means
// anything.
class StateShadowTest : public D3DTest {
 protected:
  // Takes the place of the base's SetUp instead of calling it, so the device is opened once, with
  // a target whose alpha can be checked.
  void SetUp() override {
    Open(16, 16, D3DFMT_D24S8, D3DFMT_A8R8G8B8);
    SelectTexture();
  }
  // Kept apart from SetUp because a device reset puts the stage states back to their defaults and
  // the test must choose them again.
  void SelectTexture() {
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  }
  // The bytes go in from the lowest up, which is blue, green, red, alpha in memory. The caller
  // owns the texture and releases it.
  IDirect3DTexture8* Solid(DWORD argb) {
    return SolidTexture(D3DFMT_A8R8G8B8, 2, 2,
                        {(uint8_t)argb, (uint8_t)(argb >> 8), (uint8_t)(argb >> 16), (uint8_t)(argb >> 24)});
  }
  uint64_t StateCalls() { return kxp::d3dtest::GetCounters(dev).glStateCalls; }
};

TEST_F(StateShadowTest, RepeatedDrawsSendNoStateAndChangesStillTakeEffect) {
  IDirect3DTexture8* t = Solid(0x80FF0000);
  dev->SetTexture(0, t);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.f, 0);
  Quad(0, 0, 16, 16, 0xFFFFFFFF);
  // Read after one draw has sent the states. Pixel is called only after the second reading, so
  // whatever the read-back does to OpenGL stays out of the count.
  const uint64_t after = StateCalls();
  Quad(0, 0, 16, 16, 0xFFFFFFFF);
  EXPECT_EQ(StateCalls(), after) << "the same draw again sends no state";
  EXPECT_EQ(Pixel(8, 8), 0x80FF0000u);
  // Set twice to the same value, then changed: the last value counts.
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.f, 0);
  // Source alpha 0x80 is about 0.502: red becomes 255 x 0.502 = 128, or 0x80, and the blue behind
  // it 255 x 0.498 = 127, or 0x7F.
  Quad(0, 0, 16, 16, 0xFFFFFFFF);
  EXPECT_RGB(Pixel(8, 8), 0xFF80007F);
  // Blending was on at the last draw and ends up off, with changes in between that no draw saw.
  // What counts is the final value against the one OpenGL last received.
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.f, 0);
  Quad(0, 0, 16, 16, 0xFFFFFFFF);
  EXPECT_EQ(Pixel(8, 8), 0x80FF0000u) << "blending back off";
  dev->SetTexture(0, nullptr);
  t->Release();
}

TEST_F(StateShadowTest, LocksAndUploadsBetweenDrawsDoNotLeaveTheirBindings) {
  IDirect3DTexture8* red = Solid(0xFFFF0000);
  IDirect3DTexture8* green = Solid(0xFF00FF00);
  dev->SetTexture(0, red);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0);
  Quad(0, 0, 8, 16, 0xFFFFFFFF);
  // The back buffer read back and written through a lock, sent again by the
  // next clear; then another texture's level written and sent. Each binds
  // objects of its own between the two draws.
  D3DLOCKED_RECT lr;
  IDirect3DSurface8* back = nullptr;
  ASSERT_EQ(dev->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  // No flags are given, so the lock keeps the contents; the left half drawn before must survive
  // the round trip.
  ASSERT_EQ(back->LockRect(&lr, nullptr, 0), D3D_OK);
  *reinterpret_cast<DWORD*>(static_cast<uint8_t*>(lr.pBits) + 15 * lr.Pitch + 15 * 4) = 0xFF0000FF;
  back->UnlockRect();
  back->Release();
  // This covers the upper right quarter only, so it misses the pixel written at (15, 15).
  const D3DRECT top{8, 0, 16, 8};
  dev->Clear(1, &top, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0);
  ASSERT_EQ(green->LockRect(0, &lr, nullptr, 0), D3D_OK);
  // Four bytes turn one texel of the unbound texture white, enough to make the level need sending.
  std::memset(lr.pBits, 0xFF, 4);
  green->UnlockRect(0);
  // No SetTexture precedes this draw, so red must still be in force from the first one. The quad
  // stops at row 15 to leave the written pixel uncovered.
  Quad(8, 0, 16, 15, 0xFFFFFFFF);
  EXPECT_EQ(Pixel(4, 8), 0xFFFF0000u);
  EXPECT_EQ(Pixel(12, 8), 0xFFFF0000u) << "the stage's own texture, not the one uploaded last";
  EXPECT_EQ(Pixel(15, 15), 0xFF0000FFu) << "the pixel written through the lock";
  dev->SetTexture(0, nullptr);
  red->Release();
  green->Release();
}

TEST_F(StateShadowTest, TexelsSentFromAnotherThreadBindNothingOverAnEarlierStage) {
  IDirect3DTexture8* red = Solid(0xFFFF0000);
  // Despite its name the texture starts black, so stage 1 adds nothing and the first draw shows
  // plain red.
  IDirect3DTexture8* green = Solid(0xFF000000);
  dev->SetTexture(0, red);
  dev->SetTexture(1, green);
  dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
  dev->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  dev->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
  dev->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
  dev->SetTextureStageState(1, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
  Quad(0, 0, 16, 16, 0xFFFFFFFF);
  EXPECT_EQ(Pixel(8, 8), 0xFFFF0000u);
  // Stage 1's texels change on a decoder thread; they go up at the next draw.
  std::thread([green] {
    D3DLOCKED_RECT lr;
    // A failed lock leaves the texels black, and the pixel check after the next draw then reports
    // it.
    if (green->LockRect(0, &lr, nullptr, 0) != D3D_OK) return;
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 2; ++j) reinterpret_cast<DWORD*>(static_cast<uint8_t*>(lr.pBits) + i * lr.Pitch)[j] = 0xFF00FF00;
    green->UnlockRect(0);
  }).join();
  // Stage 0 is bound first in the draw, then stage 1's texels go up.
  IDirect3DTexture8* red2 = Solid(0xFFFF0000);
  dev->SetTexture(0, red2);
  Quad(0, 0, 16, 16, 0xFFFFFFFF);
  // If sending stage 1's texels left that texture on stage 0's unit, both stages would read green
  // and the red would be lost.
  EXPECT_EQ(Pixel(8, 8), 0xFFFFFF00u) << "stage 0 keeps red, stage 1 adds green";
  dev->SetTexture(0, nullptr);
  dev->SetTexture(1, nullptr);
  red->Release();
  red2->Release();
  green->Release();
}

// With white diffuse the result is the texel times the scale: 0x30 is 48, doubled 96 or 0x60,
// fourfold 192 or 0xC0. The steps go up and back down, so a scale left from the step before shows.
TEST_F(StateShadowTest, ModulateScalesShareAProgramAndFollowEachChange) {
  IDirect3DTexture8* t = Solid(0xFF303030);
  dev->SetTexture(0, t);
  dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  struct Step {
    DWORD op;
    DWORD want;
  } steps[] = {{D3DTOP_MODULATE, 0xFF303030}, {D3DTOP_MODULATE2X, 0xFF606060}, {D3DTOP_MODULATE4X, 0xFFC0C0C0},
               {D3DTOP_MODULATE, 0xFF303030}, {D3DTOP_MODULATE4X, 0xFFC0C0C0}};
  uint64_t builds = 0;
  for (const Step& s : steps) {
    dev->SetTextureStageState(0, D3DTSS_COLOROP, s.op);
    Quad(0, 0, 16, 16, 0xFFFFFFFF);
    EXPECT_EQ(Pixel(8, 8), s.want) << "operation " << s.op;
    const uint64_t now = kxp::d3dtest::GetCounters(dev).programBuilds;
    // The first step may build the program; later ones must find the count unchanged.
    if (&s != steps) {
      EXPECT_EQ(now, builds) << "operation " << s.op << " built a program";
    }
    builds = now;
  }
  dev->SetTexture(0, nullptr);
  t->Release();
}

TEST_F(StateShadowTest, ADeletedTexturesNameGivenToANewOneIsBoundAgain) {
  for (DWORD colour : {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu}) {
    IDirect3DTexture8* t = Solid(colour);
    dev->SetTexture(0, t);
    Quad(0, 0, 16, 16, 0xFFFFFFFF);
    EXPECT_EQ(Pixel(8, 8), colour);
    // The device's binding is dropped first, so that Release can give up the last reference and
    // free the name.
    dev->SetTexture(0, nullptr);
    t->Release();  // the next texture may be given the same OpenGL name
  }
}

// The draw before the reset puts the unusual states into OpenGL. If the reset restored only the
// device's own record, they would still be in force and the last quad would leave the blue clear
// colour.
TEST_F(StateShadowTest, AResetSendsTheDefaultStatesAgain) {
  IDirect3DTexture8* t = Solid(0x80FF0000);
  dev->SetTexture(0, t);
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
  dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  dev->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED);
  dev->SetRenderState(D3DRS_ZFUNC, D3DCMP_NEVER);
  // The expected pixel needs the clear to fill all the channels although the write mask admits red
  // alone; OpenGL's own clear obeys that mask.
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.f, 0);
  Quad(0, 0, 16, 16, 0xFFFFFFFF);
  EXPECT_EQ(Pixel(8, 8), 0xFF0000FFu) << "nothing drawn through those states";
  dev->SetTexture(0, nullptr);
  t->Release();
  ASSERT_EQ(dev->Reset(&present), D3D_OK);
  // Lighting and culling are on by default, so the reset has switched them back on.
  dev->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  SelectTexture();
  IDirect3DTexture8* after = Solid(0xFF00FF00);
  dev->SetTexture(0, after);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.f, 0);
  Quad(0, 0, 16, 16, 0xFFFFFFFF);
  EXPECT_EQ(Pixel(8, 8), 0xFF00FF00u) << "default blending, colour writes and depth test";
  dev->SetTexture(0, nullptr);
  after->Release();
}

}  // namespace
