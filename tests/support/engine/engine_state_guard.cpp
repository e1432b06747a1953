// Linked into every engine test program: the engine's exported records and
// switches are put back as they were after each test, so a program passes run
// whole as it does one test a process (the platform's stand-ins are put back
// by platform_state_guard.cpp). A test keeps restoring what it changes beyond
// these.
#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>

#include "CHR_Character.h"
#include "KXBSP.h"
#include "KXLIB.h"
#include "KX_D3D.h"
#include "KX_Globals.h"
#include "KX_Log.h"
#include "KX_Memory.h"
#include "KX_Terrain.h"
#include "OM_ObjectManagerInternal.h"
#include "TW_Engine.h"
#include "TW_GameFunctionsInternal.h"
#include "TW_LevelInfo.h"
#include "TW_LightPointers.h"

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
    Saved<char[256]> startPath{origpath};
    // The world's records.
    Saved<TW_GlobalsRecord> world{Terrain_Globals};
    Saved<TW_LevelInfoRecord> levelInfo{LevelInfo};
    Saved<KX_TerrainGlobalsRecord> terrain{KX_TerrainGlobals};
    Saved<KX_Camera*> camera{EngineCamera};
    Saved<KX_LightList> lights{EngineLights};
    Saved<KX_Viewport> viewport{EngineViewport};
    Saved<OM_QuadNode*> quadTree{ObjectQuadTree};
    Saved<CHR_CharacterType*> characterTypes{CharacterTypes};
    Saved<int32_t> maxCharacterTypes{MaxCharacterTypes};
    Saved<int32_t> numCharacterTypes{NumCharacterTypes};
    Saved<KX_CharacterGlobalsRecord> characterGlobals{KX_CharacterGlobals};
    // The BSP shader clock, which every world frame advances.
    Saved<float> shaderClock{KXBSP_Globals.ShaderClock};
    // The game-function registry never shrinks by itself, and the level
    // change and the editor's rectangle are plain exported values.
    Saved<TW_GameFunctionTable> gameFunctions{TW_GameFunctions()};
    Saved<char[TW_LEVEL_NAME_SIZE]> nextLevel{NextLevelName};
    Saved<int32_t> changingLevel{ChangingLevel};
    Saved<int32_t> editX0{EditX0}, editX1{EditX1}, editY0{EditY0}, editY1{EditY1};
    Saved<int32_t> editValid{EditRectangleValid};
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
    snapshot_->startPath.Restore();
    snapshot_->world.Restore();
    snapshot_->levelInfo.Restore();
    snapshot_->terrain.Restore();
    snapshot_->camera.Restore();
    snapshot_->lights.Restore();
    snapshot_->viewport.Restore();
    snapshot_->quadTree.Restore();
    snapshot_->characterTypes.Restore();
    snapshot_->maxCharacterTypes.Restore();
    snapshot_->numCharacterTypes.Restore();
    snapshot_->characterGlobals.Restore();
    snapshot_->shaderClock.Restore();
    snapshot_->gameFunctions.Restore();
    snapshot_->nextLevel.Restore();
    snapshot_->changingLevel.Restore();
    for (const auto* edit : {&snapshot_->editX0, &snapshot_->editX1, &snapshot_->editY0, &snapshot_->editY1,
                             &snapshot_->editValid})
      edit->Restore();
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
