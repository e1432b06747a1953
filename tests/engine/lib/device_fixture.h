// Starts the engine on a real window of the platform layer, with a chosen
// capability profile of the Direct3D stand-in, and records fatal errors
// instead of ending the process.
#pragma once

#include <windows.h>

#include <d3d8.h>
#include <kxp/d3d_test.h>

#include <string>
#include <vector>

#include "KX_D3D.h"
#include "KX_Device.h"
#include "KX_Globals.h"
#include "KX_Init.h"
#include "KX_Log.h"
#include "core_fixture.h"
#include "fatal_record.h"
#include "popup_window.h"

using kxtest::Fatals;
using kxtest::RecordFatal;

class DeviceTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    Fatals().clear();
    KX_RegisterErrorHandler(RecordFatal);
    profile_ = kxp::d3dtest::DefaultCapsProfile();
  }

  void TearDown() override {
    if (started_) KX_ShutDown();
    if (window_) DestroyWindow(window_);
    kxp::d3dtest::ResetCapsProfile();
    kxp::d3dtest::ResetDisplayModes();
    CoreTest::TearDown();
  }

  // A borderless window, so its client area is exactly width x height.
  HWND MakeWindow(int width, int height) {
    window_ = kxtest::MakePopupWindow("KXDeviceTest", DefWindowProcA, "device test", width, height);
    return window_;
  }

  // The game's start-up up to the point where the world sets the mode.
  void Start(int windowWidth = 640, int windowHeight = 480) {
    kxp::d3dtest::SetCapsProfile(profile_);
    KX_SetWindow(MakeWindow(windowWidth, windowHeight), 0);
    KX_Initialize(1000);
    ASSERT_EQ(KX_DetectD3D(), 6);
    KX_InitializeD3D();
    started_ = true;
  }

  D3DPRESENT_PARAMETERS& Present() { return KX_Globals.Adapters[KX_Globals.CurrentAdapter].PresentParameters; }

  DWORD RenderState(D3DRENDERSTATETYPE state) {
    DWORD v = 0xDEADBEEF;
    KX_Globals.Device->GetRenderState(state, &v);
    return v;
  }

  DWORD StageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type) {
    DWORD v = 0xDEADBEEF;
    KX_Globals.Device->GetTextureStageState(stage, type, &v);
    return v;
  }

  static bool HasFatal(const std::string& message) {
    for (const auto& f : Fatals())
      if (f.message == message) return true;
    return false;
  }

  kxp::d3dtest::CapsProfile profile_;
  HWND window_ = nullptr;
  bool started_ = false;
};
