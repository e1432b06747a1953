// Indoor-level tests: each runs in a folder of its own, made the engine's
// start folder, with fatal errors recorded; afterwards the module is closed
// and its exported record, the start and user folders put back.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "../lib/method_fixture.h"
#include "KXBSP.h"
#include "KXBSP_Internal.h"
#include "KX_Globals.h"
#include "KX_Init.h"
#include "KX_Material.h"
#include "KX_Texture.h"
#include "KX_Log.h"
#include "KX_Memory.h"
#include "fatal_record.h"
#include "temp_folder.h"

using Bytes = std::vector<uint8_t>;

// Saves what the module's tests change outside the engine's own records.
class BspStateGuard {
 public:
  BspStateGuard() : module_(std::make_unique<KXBSP_GlobalsRecord>(KXBSP_Globals)) {
    std::memcpy(origpath_, origpath, sizeof origpath_);
    std::memcpy(userpath_, userpath, sizeof userpath_);
    // The start folder is the test's own folder.
    KX_InitPath(nullptr);
  }
  ~BspStateGuard() {
    KXBSP_CloseEngine();
    std::memcpy(&KXBSP_Globals, module_.get(), sizeof KXBSP_Globals);
    std::memcpy(origpath, origpath_, sizeof origpath_);
    std::memcpy(userpath, userpath_, sizeof userpath_);
  }

 private:
  std::unique_ptr<KXBSP_GlobalsRecord> module_;
  char origpath_[sizeof origpath];
  char userpath_[sizeof userpath];
};

inline Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write((const char*)bytes.data(), std::streamsize(bytes.size()));
}

inline bool HasFatalMessage(const std::string& message) {
  for (const auto& f : kxtest::Fatals())
    if (f.message == message) return true;
  return false;
}

// The module's tests that need no device.
class BspTest : public kxtest::TempFolderTest {
 protected:
  BspTest() : kxtest::TempFolderTest("kx_bsp_") {}

  void SetUp() override {
    kxtest::TempFolderTest::SetUp();
    guard_ = std::make_unique<BspStateGuard>();
    kxtest::Fatals().clear();
    KX_RegisterErrorHandler(kxtest::RecordFatal);
  }

  void TearDown() override {
    guard_.reset();
    kxtest::TempFolderTest::TearDown();
  }

  std::unique_ptr<BspStateGuard> guard_;
};

// The module's tests on a started engine with its mode set: textures,
// materials and rendering methods.
class BspDeviceTest : public MethodTest {
 protected:
  void SetUp() override {
    MethodTest::SetUp();
    guard_ = std::make_unique<BspStateGuard>();
  }

  void TearDown() override {
    guard_.reset();
    if (KX_Globals.Textures) KX_DeleteAllTextures();
    if (KX_Globals.MaterialTable) KX_DeleteAllMaterials();
    MethodTest::TearDown();
  }

  void Start() {
    ASSERT_NO_FATAL_FAILURE(StartWithMode());
    KX_AllocTextures(16);
    KX_AllocMaterials(16);
  }

  std::unique_ptr<BspStateGuard> guard_;
};
