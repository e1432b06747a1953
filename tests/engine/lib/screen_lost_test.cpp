// The lost-device wait of KX_Flip against a scripted device: how long it
// waits, what it does with answers that waiting cannot change, and how many
// resets it tries.
#include <gtest/gtest.h>

#include <windows.h>

#include <d3d8.h>
#include <kxp/clock_test.h>

#include <deque>
#include <string>
#include <vector>

#include "KX_Globals.h"
#include "KX_Log.h"
#include "KX_Math.h"
#include "KX_Screen.h"
#include "fatal_record.h"
#include "popup_window.h"

namespace {

// Answers TestCooperativeLevel from a script and counts presents and resets;
// every other call is refused.
class ScriptedDevice : public IDirect3DDevice8 {
 public:
  // Must hold at least one answer before TestCooperativeLevel is called, since front() on an empty
  // deque is undefined.
  std::deque<HRESULT> cooperative;  // answers in turn; the last one repeats
  // With this default a flip goes straight into the lost-device path; a test that wants another
  // failure sets it.
  HRESULT presentResult = D3DERR_DEVICELOST;
  HRESULT resetResult = D3D_OK;
  // They start at zero for each test, because the fixture owns the device and GoogleTest builds a
  // new fixture per test.
  int presents = 0, resets = 0, cooperativeCalls = 0, states = 0;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // No references are counted: the device is a plain member of the fixture and lives exactly as
  // long as it, whatever the engine adds or releases.
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  // With the script LOST, LOST, NOTRESET the calls return those three in turn and then NOTRESET
  // for good. The count goes up on repeats too, so it tells how often the engine looked.
  HRESULT STDMETHODCALLTYPE TestCooperativeLevel() override {
    ++cooperativeCalls;
    // Copied out first, because pop_front destroys the element.
    const HRESULT hr = cooperative.front();
    if (cooperative.size() > 1) cooperative.pop_front();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE Present(const RECT*, const RECT*, HWND, const RGNDATA*) override {
    ++presents;
    return presentResult;
  }
  // A reset leaves the script alone, even when it succeeds: the device goes on giving its scripted
  // answers. A caller has to go by the result returned here, not by another look at the
  // cooperative level.
  HRESULT STDMETHODCALLTYPE Reset(D3DPRESENT_PARAMETERS*) override {
    ++resets;
    return resetResult;
  }
  // The pointer is cleared before the refusal, so a caller that ignores the result finds null and
  // not an indeterminate value.
  HRESULT STDMETHODCALLTYPE GetBackBuffer(UINT, D3DBACKBUFFER_TYPE, IDirect3DSurface8** out) override {
    *out = nullptr;
    return D3DERR_INVALIDCALL;
  }
  // Accepted and counted without storing the value: enough to show that states were sent after a
  // reset, not which ones.
  HRESULT STDMETHODCALLTYPE SetRenderState(D3DRENDERSTATETYPE, DWORD) override {
    ++states;
    return D3D_OK;
  }
  // Returns a byte count, not an HRESULT, so refusing takes the form of no memory available.
  UINT STDMETHODCALLTYPE GetAvailableTextureMem() override { return 0; }
  // The calls from here on need a body because the interface's methods are pure virtual, and
  // override makes the compiler reject a signature that differs from the header. Refusals write
  // nothing through their out pointers, so callers must check the result.
  HRESULT STDMETHODCALLTYPE ResourceManagerDiscardBytes(DWORD Bytes) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetDirect3D(IDirect3D8** ppD3D8) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetDeviceCaps(D3DCAPS8* pCaps) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetDisplayMode(D3DDISPLAYMODE* pMode) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* pParameters) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetCursorProperties(UINT XHotSpot, UINT YHotSpot, IDirect3DSurface8* pCursorBitmap) override { return D3DERR_INVALIDCALL; }
  // There is no result to refuse with, so the call is simply dropped; the same goes for the two
  // gamma ramp calls.
  void STDMETHODCALLTYPE SetCursorPosition(int X, int Y, DWORD Flags) override {}
  BOOL STDMETHODCALLTYPE ShowCursor(BOOL bShow) override { return 0; }
  HRESULT STDMETHODCALLTYPE CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* pPresentationParameters, IDirect3DSwapChain8** pSwapChain) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetRasterStatus(D3DRASTER_STATUS* pRasterStatus) override { return D3DERR_INVALIDCALL; }
  void STDMETHODCALLTYPE SetGammaRamp(DWORD Flags, const D3DGAMMARAMP* pRamp) override {}
  void STDMETHODCALLTYPE GetGammaRamp(D3DGAMMARAMP* pRamp) override {}
  // Creation calls are refused, so this device owns no resources that a reset would have to see
  // released first.
  HRESULT STDMETHODCALLTYPE CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DTexture8** ppTexture) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE CreateVolumeTexture(UINT Width, UINT Height, UINT Depth, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DVolumeTexture8** ppVolumeTexture) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE CreateCubeTexture(UINT EdgeLength, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DCubeTexture8** ppCubeTexture) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool, IDirect3DVertexBuffer8** ppVertexBuffer) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DIndexBuffer8** ppIndexBuffer) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample, BOOL Lockable, IDirect3DSurface8** ppSurface) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample, IDirect3DSurface8** ppSurface) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE CreateImageSurface(UINT Width, UINT Height, D3DFORMAT Format, IDirect3DSurface8** ppSurface) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE CopyRects(IDirect3DSurface8* pSourceSurface, const RECT* pSourceRectsArray, UINT cRects, IDirect3DSurface8* pDestinationSurface, const POINT* pDestPointsArray) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE UpdateTexture(IDirect3DBaseTexture8* pSourceTexture, IDirect3DBaseTexture8* pDestinationTexture) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetFrontBuffer(IDirect3DSurface8* pDestSurface) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetRenderTarget(IDirect3DSurface8* pRenderTarget, IDirect3DSurface8* pNewZStencil) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetRenderTarget(IDirect3DSurface8** ppRenderTarget) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetDepthStencilSurface(IDirect3DSurface8** ppZStencilSurface) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE BeginScene() override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE EndScene() override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z, DWORD Stencil) override { return D3DERR_INVALIDCALL; }
  // Accepted, unlike the calls around it, though not counted: transforms can be sent again after a
  // reset without an error.
  HRESULT STDMETHODCALLTYPE SetTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE MultiplyTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetViewport(const D3DVIEWPORT8* pViewport) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetViewport(D3DVIEWPORT8* pViewport) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetMaterial(const D3DMATERIAL8* pMaterial) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetMaterial(D3DMATERIAL8* pMaterial) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetLight(DWORD Index, const D3DLIGHT8* pLight) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetLight(DWORD Index, D3DLIGHT8* pLight) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE LightEnable(DWORD Index, BOOL Enable) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetLightEnable(DWORD Index, BOOL* pEnable) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetClipPlane(DWORD Index, const float* pPlane) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetClipPlane(DWORD Index, float* pPlane) override { return D3DERR_INVALIDCALL; }
  // The states sent cannot be read back, which leaves the states counter as the evidence of a
  // rebuild.
  HRESULT STDMETHODCALLTYPE GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE BeginStateBlock() override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE EndStateBlock(DWORD* pToken) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE ApplyStateBlock(DWORD Token) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE CaptureStateBlock(DWORD Token) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE DeleteStateBlock(DWORD Token) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE CreateStateBlock(D3DSTATEBLOCKTYPE Type, DWORD* pToken) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetClipStatus(const D3DCLIPSTATUS8* pClipStatus) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetClipStatus(D3DCLIPSTATUS8* pClipStatus) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetTexture(DWORD Stage, IDirect3DBaseTexture8** ppTexture) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetTexture(DWORD Stage, IDirect3DBaseTexture8* pTexture) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE ValidateDevice(DWORD* pNumPasses) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetInfo(DWORD DevInfoID, void* pDevInfoStruct, DWORD DevInfoStructSize) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetPaletteEntries(UINT PaletteNumber, const PALETTEENTRY* pEntries) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetPaletteEntries(UINT PaletteNumber, PALETTEENTRY* pEntries) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetCurrentTexturePalette(UINT PaletteNumber) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetCurrentTexturePalette(UINT* PaletteNumber) override { return D3DERR_INVALIDCALL; }
  // Drawing is refused and there are no pixels to read back; the tests judge by counters, reports
  // and the clock.
  HRESULT STDMETHODCALLTYPE DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE DrawIndexedPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT minIndex, UINT NumVertices, UINT startIndex, UINT primCount) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount, const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT MinVertexIndex, UINT NumVertexIndices, UINT PrimitiveCount, const void* pIndexData, D3DFORMAT IndexDataFormat, const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE ProcessVertices(UINT SrcStartIndex, UINT DestIndex, UINT VertexCount, IDirect3DVertexBuffer8* pDestBuffer, DWORD Flags) override { return D3DERR_INVALIDCALL; }
  // No handle is written, so a caller that ignores the refusal holds whatever it had before.
  HRESULT STDMETHODCALLTYPE CreateVertexShader(const DWORD* pDeclaration, const DWORD* pFunction, DWORD* pHandle, DWORD Usage) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetVertexShader(DWORD Handle) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetVertexShader(DWORD* pHandle) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE DeleteVertexShader(DWORD Handle) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetVertexShaderConstant(DWORD Register, const void* pConstantData, DWORD ConstantCount) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetVertexShaderConstant(DWORD Register, void* pConstantData, DWORD ConstantCount) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetVertexShaderDeclaration(DWORD Handle, void* pData, DWORD* pSizeOfData) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetVertexShaderFunction(DWORD Handle, void* pData, DWORD* pSizeOfData) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer8* pStreamData, UINT Stride) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer8** ppStreamData, UINT* pStride) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetIndices(IDirect3DIndexBuffer8* pIndexData, UINT BaseVertexIndex) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetIndices(IDirect3DIndexBuffer8** ppIndexData, UINT* pBaseVertexIndex) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE CreatePixelShader(const DWORD* pFunction, DWORD* pHandle) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetPixelShader(DWORD Handle) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetPixelShader(DWORD* pHandle) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE DeletePixelShader(DWORD Handle) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetPixelShaderConstant(DWORD Register, const void* pConstantData, DWORD ConstantCount) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetPixelShaderConstant(DWORD Register, void* pConstantData, DWORD ConstantCount) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetPixelShaderFunction(DWORD Handle, void* pData, DWORD* pSizeOfData) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE DrawRectPatch(UINT Handle, const float* pNumSegs, const void* pRectPatchInfo) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE DrawTriPatch(UINT Handle, const float* pNumSegs, const void* pTriPatchInfo) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE DeletePatch(UINT Handle) override { return D3DERR_INVALIDCALL; }
};

using kxtest::Fatals;
using kxtest::RecordFatal;

// The fixture puts the scripted device straight into KX_Globals with a real window and runs on the
// test clock, so KX_Flip can be called without a started engine or any real waiting. Tests write a
// script, flip, then read the device's counters, the recorded reports and the seconds passed.
class ScreenLost : public ::testing::Test {
 protected:
  void SetUp() override {
    // The list of reports outlives a test, so leftovers from an earlier one are dropped.
    Fatals().clear();
    KX_InitializeMath();
    // Reports go to the list that Fatals() returns, so a test can carry on after one and count
    // them.
    KX_RegisterErrorHandler(RecordFatal);
    // The window has a size, 64 by 48. KX_Flip does not present to a minimised window with an
    // empty client area, and these tests need Present to be reached.
    window_ = kxtest::MakePopupWindow("KXLostTest", DefWindowProcA, "", 64, 48);
    KX_Globals.GameWindow = window_;
    KX_Globals.Device = &device_;
    kxp::UseTestClock();
    // Read after the switch to the test clock, since a reading of the system clock would make the
    // difference meaningless.
    start_ = kxp::ClockMicroseconds();
  }
  void TearDown() override {
    // Cleared first, because device_ is destroyed with the fixture and the global pointer would
    // dangle.
    KX_Globals.Device = nullptr;
    DestroyWindow(window_);
    kxp::UseSystemClock();
  }
  // Whole seconds, rounded down: 3,999,999 microseconds count as 3.
  uint64_t SecondsWaited() { return (kxp::ClockMicroseconds() - start_) / 1000000; }

  ScriptedDevice device_;
  HWND window_ = nullptr;
  uint64_t start_ = 0;  // the test clock's reading when the test began
};

TEST_F(ScreenLost, WaitsWhileTheDeviceIsLostThenResets) {
  // Each lost answer costs a wait of one second and another look; the fourth answer asks for the
  // reset. That makes four looks, three seconds and one reset.
  device_.cooperative = {D3DERR_DEVICELOST, D3DERR_DEVICELOST, D3DERR_DEVICELOST, D3DERR_DEVICENOTRESET};
  KX_Flip(0);
  // The lost frame is not presented again after the reset.
  EXPECT_EQ(device_.presents, 1);
  EXPECT_EQ(device_.cooperativeCalls, 4);
  EXPECT_EQ(SecondsWaited(), 3u);  // one second a look
  EXPECT_EQ(device_.resets, 1);
  EXPECT_GT(device_.states, 0);  // the default state again
  for (const auto& f : Fatals()) ADD_FAILURE() << f.title << ": " << f.message;
  EXPECT_EQ(KX_Globals.FlipParity, 1);
}

TEST_F(ScreenLost, AnAnswerNoWaitWillChangeIsReported) {
  // Neither answer asks for a wait or a reset. D3D_OK is odd here because Present has just
  // reported a loss, and a driver internal error is not cured by time.
  for (HRESULT answer : {D3D_OK, D3DERR_DRIVERINTERNALERROR}) {
    // Both rounds share one fixture, so reports and resets of the first round must be cleared
    // before the second.
    Fatals().clear();
    // The first look finds the device lost and waits, so the answer arrives in the middle of the
    // wait and then repeats.
    device_.cooperative = {D3DERR_DEVICELOST, answer};
    device_.resets = 0;
    KX_Flip(0);
    EXPECT_EQ(device_.resets, 0);
    ASSERT_EQ(Fatals().size(), 1u);
    EXPECT_EQ(Fatals()[0].title, "KX_Flip") << Fatals()[0].message;
  }
}

TEST_F(ScreenLost, ThreeFailedResetsAreReportedOnce) {
  // A single answer repeats for ever, so the first look already allows a reset and no second is
  // spent waiting.
  device_.cooperative = {D3DERR_DEVICENOTRESET};
  device_.resetResult = D3DERR_INVALIDCALL;
  KX_Flip(0);
  // Three tries are the limit, and the failure is reported once for all of them, not once a try.
  EXPECT_EQ(device_.resets, 3);
  ASSERT_EQ(Fatals().size(), 1u);
  EXPECT_EQ(Fatals()[0].title, "KX_Flip");
  // Retries are not spaced by the one-second wait. A pause of less than a second would not show,
  // as SecondsWaited drops the fraction.
  EXPECT_EQ(SecondsWaited(), 0u);
}

TEST_F(ScreenLost, OtherPresentFailuresAreIgnored) {
  // A failure other than D3DERR_DEVICELOST: the flip drops it without asking for the cooperative
  // level or reporting.
  device_.presentResult = D3DERR_INVALIDCALL;
  // The script still needs an answer, so that a stray look would be counted and not read an empty
  // deque.
  device_.cooperative = {D3DERR_DEVICELOST};
  KX_Flip(0);
  EXPECT_EQ(device_.cooperativeCalls, 0);
  EXPECT_TRUE(Fatals().empty());
}

}  // namespace
