// Runs each test in a fresh temporary folder with the allocator tracking,
// fatal errors recorded instead of ending the process, and the file layer
// started; the file layer, its loaders and the tracking end after each test.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "KXLIB.h"
#include "KXZIP.h"
#include "KX_Log.h"
#include "KX_Memory.h"
#include "KX_NTK.h"
#include "fatal_record.h"
#include "temp_folder.h"

using Bytes = std::vector<uint8_t>;

using kxtest::Fatals;
using kxtest::RecordFatal;

class FileLayerTest : public kxtest::TempFolderTest {
 protected:
  explicit FileLayerTest(std::string prefix) : kxtest::TempFolderTest(std::move(prefix)) {}

  void SetUp() override {
    kxtest::TempFolderTest::SetUp();
    KX_InitMemoryTracking();
    Fatals().clear();
    KX_RegisterErrorHandler(RecordFatal);
    KXLIB_Initialize();
  }
  void TearDown() override {
    KXLIB_CloseLibrary();
    KXLIB_DefaultCloseLibrary();
    KXZIP_CloseLibrary();
    KX_EndMemoryTracking();
    kxtest::TempFolderTest::TearDown();
  }
};
