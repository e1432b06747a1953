// Linked into every test program: what a test may change in the platform
// layer's stand-ins (capabilities, display modes, missing or replaced
// components) is put back after each test, so a program passes run whole as
// it does one test a process.
#include <gtest/gtest.h>

#include <d3d8.h>
#include <kxp/clock_test.h>
#include <kxp/d3d_test.h>
#include <kxp/frame_test.h>
#include <kxp/modules.h>
#include <kxp/modules_test.h>

namespace {

class PlatformStateGuard : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override {
    kxp::ClearMissingModules();
    kxp::RegisterModule("d3d8.dll", {{"Direct3DCreate8", reinterpret_cast<FARPROC>(&Direct3DCreate8)}});
    kxp::d3dtest::ResetCapsProfile();
    kxp::d3dtest::ResetDisplayModes();
    kxp::frametest::ResetFrames();
  }
};

const bool g_installed = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new PlatformStateGuard);
  return true;
}();

}  // namespace
