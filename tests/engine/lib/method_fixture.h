// The engine started on a small window with the mode set, so the rendering
// methods are registered; the method table and its once-a-run switch are
// emptied again afterwards.
#pragma once

#include "KX_Globals.h"
#include "KX_Init.h"
#include "KX_RenderMethods.h"
#include "device_fixture.h"

class MethodTest : public DeviceTest {
 protected:
  static constexpr int kSize = 64;

  void SetUp() override {
    DeviceTest::SetUp();
    ClearMethods();
  }

  void TearDown() override {
    ClearMethods();
    DeviceTest::TearDown();
  }

  // Starts the engine on a kSize x kSize window and sets the mode.
  void StartWithMode() {
    KX_Settings.Windowed = 1;
    Start(kSize, kSize);
    ASSERT_EQ(KX_SetMode(kSize, kSize, 60), 1);
  }

  static void ClearMethods() {
    for (auto& m : KX_LightMethod) m = nullptr;
    KX_PixelShaderMethod = nullptr;
    KX_MethodsInitialized = 0;
  }
};
