// Linked into every engine test program: the engine's exported records and
// switches are put back as they were after each test, so a program passes run
// whole as it does one test a process (the platform's stand-ins are put back
// by platform_state_guard.cpp). A test keeps restoring what it changes beyond
// these.
#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>

#include "KXLIB.h"
#include "KX_D3D.h"
#include "KX_Globals.h"
#include "KX_Log.h"
#include "KX_Memory.h"

namespace {

// A plain record saved byte for byte.
template <class T>
struct Saved {
  static_assert(std::is_trivially_copyable_v<T>);
  explicit Saved(T& live) : live_(live) { std::memcpy(&copy_, &live, sizeof(T)); }
  void Restore() const { std::memcpy(&live_, &copy_, sizeof(T)); }
  T& live_;
  T copy_;
};

class EngineStateGuard : public ::testing::EmptyTestEventListener {
  struct Snapshot {
    Saved<KX_SettingsRecord> settings{KX_Settings};
    Saved<KX_GlobalsRecord> globals{KX_Globals};
    Saved<KXLIB_SettingsRecord> library{KXLIB_Settings};
    Saved<KX_ErrorHandlerProc> errorHandler{KX_ErrorHandler};
    Saved<KX_DeviceSelectionProc> deviceSelection{KX_DeviceSelectionCallback};
    Saved<int32_t> debugMemory{DebugMemory};
  };

  void OnTestStart(const ::testing::TestInfo&) override { snapshot_ = new Snapshot; }

  void OnTestEnd(const ::testing::TestInfo&) override {
    if (!snapshot_) return;
    snapshot_->settings.Restore();
    snapshot_->globals.Restore();
    snapshot_->library.Restore();
    snapshot_->errorHandler.Restore();
    snapshot_->deviceSelection.Restore();
    snapshot_->debugMemory.Restore();
    delete snapshot_;
    snapshot_ = nullptr;
  }

  Snapshot* snapshot_ = nullptr;
};

const bool g_installed = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new EngineStateGuard);
  return true;
}();

}  // namespace
