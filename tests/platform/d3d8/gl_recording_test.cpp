// A device's OpenGL calls recorded frame by frame and played on another
// context: the played frame draws the device's picture, from the objects as
// the frame found them, and the recorder takes the frames asked for.
#include <SDL.h>
#include <d3dx8.h>

#include <set>
#include <string>
#include <vector>

#include "d3d_fixture.h"

namespace {

using kxp::d3dtest::GLFramePtr;

// The layout must match kShaderInputDecl: three floats at offset 0, then the colour at offset 12,
// 16 bytes in all, which is also the stride DrawFrame passes.
struct ShaderVertex {
  float x, y, z;
  DWORD colour;
};
// Register 1 is declared to match the vertex's colour field, but ColourShader reads only v0 and
// takes its colour from constant c1.
const DWORD kShaderInputDecl[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3),
                                     D3DVSD_REG(1, D3DVSDT_D3DCOLOR), D3DVSD_END()};

// Pictures the same, or where they first differ.
::testing::AssertionResult SamePicture(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want, UINT width) {
  // Checked first, so that the loop can index `want` by positions in `got`.
  if (got.size() != want.size())
    return ::testing::AssertionFailure() << got.size() << " pixels, want " << want.size();
  for (size_t i = 0; i < got.size(); ++i)
    if (got[i] != want[i]) {
      char text[96];
      // Pixels are stored row by row: at width 64, index 130 is reported as (2, 2).
      std::snprintf(text, sizeof text, "(%u, %u) is %08X, want %08X", (unsigned)(i % width), (unsigned)(i / width),
                    (unsigned)got[i], (unsigned)want[i]);
      return ::testing::AssertionFailure() << text;
    }
  return ::testing::AssertionSuccess();
}

class GLRecording : public D3DTest {
 protected:
  void SetUp() override { Open(64, 64); }
  void TearDown() override {
    // The recorder is reached through free functions, not through the device, so a recording or
    // untaken frames could outlast a test that failed early. Stopping comes first, then the
    // finished frames are taken and dropped, all before the base class releases the device.
    kxp::d3dtest::StopRecordingGL();
    kxp::d3dtest::TakeGLFrames();
    D3DTest::TearDown();
  }

  // Returns 0 when assembly fails, with the failure already noted; FreeObjects skips a zero
  // handle.
  DWORD ColourShader() {
    LPD3DXBUFFER code = nullptr;
    const std::string text = "vs.1.1\nmov oPos, v0\nmov oD0, c1\n";
    EXPECT_EQ(D3DXAssembleShader(text.data(), (UINT)text.size(), 0, nullptr, &code, nullptr), D3D_OK);
    DWORD h = 0;
    if (code) {
      EXPECT_EQ(dev->CreateVertexShader(kShaderInputDecl, static_cast<const DWORD*>(code->GetBufferPointer()), &h, 0),
                D3D_OK);
      code->Release();
    }
    return h;
  }

  // Goes to c1, the register ColourShader reads, in the order red, green, blue, alpha: 0xFF80C040
  // becomes about 0.50, 0.75, 0.25, 1.
  void SetColourConstant(DWORD argb) {
    const float c[4] = {((argb >> 16) & 0xFF) / 255.f, ((argb >> 8) & 0xFF) / 255.f, (argb & 0xFF) / 255.f,
                        (argb >> 24) / 255.f};
    dev->SetVertexShaderConstant(1, c, 1);
  }

  // For 4x4 textures of 32-bit texels only: `texels` must hold 16 values. Rows are copied one at a
  // time, 16 bytes each, because the pitch may be wider than a row.
  void FillTexture(IDirect3DTexture8* t, const std::vector<DWORD>& texels) {
    D3DLOCKED_RECT lr;
    ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < 4; ++y) std::memcpy(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch, &texels[y * 4], 16);
    t->UnlockRect(0);
  }

  // One frame of everything the layer sends: a render-target texture drawn
  // and sampled, a managed texture, vertices from memory and from a buffer,
  // a vertex shader whose constant was set before the frame.
  void DrawFrame() {
    // The getters each add a reference, released below once the back buffer and its depth surface
    // are set again.
    IDirect3DSurface8 *back = nullptr, *depth = nullptr, *rt = nullptr;
    dev->GetRenderTarget(&back);
    dev->GetDepthStencilSurface(&depth);
    target->GetSurfaceLevel(0, &rt);
    dev->SetRenderTarget(rt, nullptr);
    dev->SetTexture(0, nullptr);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.f, 0);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    // Leaves the 32x32 target red in its left half and green in its right, so a play that skips
    // the clear or the draw shows in the later quad.
    Quad(0, 0, 16, 32, 0xFFFF0000);
    dev->SetRenderTarget(back, depth);
    rt->Release();
    back->Release();
    depth->Release();

    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.f, 0);
    // The second argument is still the diffuse colour set above, and the quads are white, so the
    // texels come through unchanged.
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    dev->SetTexture(0, texture);
    Quad(0, 0, 32, 32, 0xFFFFFFFF);
    dev->SetTexture(0, target);
    Quad(32, 0, 64, 32, 0xFFFFFFFF);
    dev->SetTexture(0, nullptr);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);

    dev->SetVertexShader(shader);
    // In clip space this is the lower left quarter of the screen. The vertex colours are 0, so the
    // colour seen can only come from c1.
    const ShaderVertex strip[] = {{-1, 0, .5f, 0}, {0, 0, .5f, 0}, {-1, -1, .5f, 0}, {0, -1, .5f, 0}};
    dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, strip, sizeof(ShaderVertex));

    dev->SetVertexShader(kTLFvf);
    dev->SetStreamSource(0, buffer, sizeof(TLVertex));
    dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    dev->SetStreamSource(0, nullptr, 0);
    dev->Present(nullptr, nullptr, nullptr, nullptr);
  }

  void MakeObjects() {
    ASSERT_EQ(dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    std::vector<DWORD> texels(16);
    // Gives 16 different colours: texel 0 is 0xFF00FF40, texel 1 is 0xFF10EF40 and texel 15 is
    // 0xFFF00F40.
    for (DWORD i = 0; i < 16; ++i) texels[i] = 0xFF000000 | (i * 16) << 16 | (255 - i * 16) << 8 | 0x40;
    FillTexture(texture, texels);
    ASSERT_EQ(dev->CreateTexture(32, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &target),
              D3D_OK);
    ASSERT_EQ(dev->CreateVertexBuffer(4 * sizeof(TLVertex), D3DUSAGE_WRITEONLY, kTLFvf, D3DPOOL_MANAGED, &buffer),
              D3D_OK);
    TLVertex* v = nullptr;
    ASSERT_EQ(buffer->Lock(0, 0, reinterpret_cast<BYTE**>(&v), 0), D3D_OK);
    const float corners[4][2] = {{32, 32}, {64, 32}, {32, 64}, {64, 64}};
    // The lower right quarter in strip order, each corner a different colour: 0xFFFFFF00, then
    // 0xFFFFFED0, 0xFFFFFEA0 and 0xFFFFFE70.
    for (int i = 0; i < 4; ++i) v[i] = {corners[i][0], corners[i][1], .5f, 1.f, 0xFFFFFF00u - i * 0x30, 0, 0};
    buffer->Unlock();
    shader = ColourShader();
    SetColourConstant(0xFF80C040);
  }
  void FreeObjects() {
    // Takes the shader out of use before it is deleted.
    dev->SetVertexShader(kTLFvf);
    if (shader) dev->DeleteVertexShader(shader);
    if (buffer) buffer->Release();
    if (target) target->Release();
    if (texture) texture->Release();
  }

  // The frame played on a context of its own on the device's window; the
  // device's context is current again after.
  std::vector<uint32_t> Replay(const GLFramePtr& frame, int plays) {
    std::vector<uint32_t> picture;
    kxp::d3dtest::ReadPixels(dev, picture, width, height);  // makes the device's context current
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    SDL_GLContext device = SDL_GL_GetCurrentContext();
    SDL_GLContext peer = SDL_GL_CreateContext(window);
    EXPECT_NE(peer, nullptr) << SDL_GetError();
    // Drops the device's own pixels, so a replay that fails cannot pass them off as its picture.
    picture.clear();
    if (peer) {
      {
        // SDL made the new context current on creating it, so the replayer works there. The inner
        // block destroys the replayer before that context is left and deleted.
        kxp::d3dtest::GLReplayer replayer;
        EXPECT_TRUE(replayer.Prepare(frame));
        for (int i = 0; i < plays; ++i) replayer.Play();
        UINT w = 0, h = 0;
        EXPECT_TRUE(replayer.ReadPresented(picture, w, h));
        EXPECT_EQ(w, width);
        EXPECT_EQ(h, height);
      }
      SDL_GL_MakeCurrent(window, device);
      SDL_GL_DeleteContext(peer);
    }
    SDL_GL_MakeCurrent(window, device);
    return picture;
  }

  IDirect3DTexture8* texture = nullptr;
  IDirect3DTexture8* target = nullptr;
  IDirect3DVertexBuffer8* buffer = nullptr;
  DWORD shader = 0;
  // Zero until ReadPixels fills them in, in the test or in Replay.
  UINT width = 0, height = 0;
};

TEST_F(GLRecording, APlayedFrameDrawsTheDevicesPictureFromTheObjectsAsItFoundThem) {
  MakeObjects();
  DrawFrame();  // programs linked and texels sent before the recorded frame
  ASSERT_TRUE(kxp::d3dtest::RecordGLFrames(dev, 1));
  dev->Present(nullptr, nullptr, nullptr, nullptr);  // the recording starts here
  DrawFrame();
  EXPECT_FALSE(kxp::d3dtest::IsRecordingGL());
  std::vector<uint32_t> want;
  ASSERT_TRUE(kxp::d3dtest::ReadPixels(dev, want, width, height));
  std::set<uint32_t> colours(want.begin(), want.end());
  EXPECT_GE(colours.size(), 6u) << "every part of the frame shows";

  // The objects change after the frame: the play uses them as they were.
  FillTexture(texture, std::vector<DWORD>(16, 0xFFFFFFFF));
  SetColourConstant(0xFF000000);
  // Draws with the new texels and constant, so the device has really used them before the replay.
  // The recording is over, so this frame is not taken.
  DrawFrame();

  const std::vector<GLFramePtr> frames = kxp::d3dtest::TakeGLFrames();
  ASSERT_EQ(frames.size(), 1u);
  const kxp::d3dtest::GLFrameSize size = kxp::d3dtest::SizeOf(*frames[0]);
  // One quad into the target, two textured quads, the shader strip and the buffer strip; clears
  // are not counted.
  EXPECT_EQ(size.draws, 5u);
  EXPECT_GT(size.objects, 0u);
  EXPECT_TRUE(SamePicture(Replay(frames[0], 1), want, width));
  EXPECT_TRUE(SamePicture(Replay(frames[0], 2), want, width)) << "played twice";
  FreeObjects();
}

TEST_F(GLRecording, RecordsTheFramesAskedForBackToBackUntilStopped) {
  EXPECT_FALSE(kxp::d3dtest::RecordGLFrames(nullptr, 1));
  EXPECT_FALSE(kxp::d3dtest::RecordGLFrames(dev, 0));
  ASSERT_TRUE(kxp::d3dtest::RecordGLFrames(dev, 2));
  EXPECT_FALSE(kxp::d3dtest::RecordGLFrames(dev, 1)) << "one recording at a time";
  for (int i = 0; i < 4; ++i) {
    // The Present of round 0 starts the recording, and rounds 1 and 2 are the two frames. It
    // counts as recording from the request on, and has ended by the check in round 3.
    EXPECT_EQ(kxp::d3dtest::IsRecordingGL(), i < 3) << i;
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u + i, 1.f, 0);
    dev->Present(nullptr, nullptr, nullptr, nullptr);
  }
  std::vector<GLFramePtr> frames = kxp::d3dtest::TakeGLFrames();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_TRUE(kxp::d3dtest::TakeGLFrames().empty()) << "taken once";
  // The second frame is round 2, cleared to 0xFF000002. The width is written out because the
  // `width` field may be read before Replay sets it: the order of arguments is unspecified.
  EXPECT_TRUE(SamePicture(Replay(frames[1], 1), std::vector<uint32_t>(64 * 64, 0xFF000002u), 64));

  // Stopped in a frame: that frame is dropped.
  ASSERT_TRUE(kxp::d3dtest::RecordGLFrames(dev, 3));
  dev->Present(nullptr, nullptr, nullptr, nullptr);
  // Completes the first frame; the clear below belongs to a second one that never reaches its
  // Present, so one frame is left to take.
  dev->Present(nullptr, nullptr, nullptr, nullptr);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0);
  kxp::d3dtest::StopRecordingGL();
  EXPECT_FALSE(kxp::d3dtest::IsRecordingGL());
  EXPECT_EQ(kxp::d3dtest::TakeGLFrames().size(), 1u);

  // A device released while recording ends the recording.
  ASSERT_TRUE(kxp::d3dtest::RecordGLFrames(dev, 3));
  dev->Present(nullptr, nullptr, nullptr, nullptr);
  // Also nulls the pointers, so the Close in TearDown finds nothing left to release.
  Close();
  EXPECT_FALSE(kxp::d3dtest::IsRecordingGL());
}

}  // namespace
