// Texture tests: a fresh temporary folder, tracked memory, the file layer,
// fatal errors recorded instead of ending the process, device limits of a
// plain device, and (for TextureDeviceTest) a real device on no window with
// the engine's texture formats probed.
#pragma once

#include <gtest/gtest.h>

#include <d3d8.h>

#include <string>
#include <vector>

#include "KX_Globals.h"
#include "KX_Surface.h"
#include "KX_Texture.h"
#include "KX_TextureFormats.h"
#include "datawriters/TgaFile.h"
#include "engine_device.h"
#include "image_fixture.h"
#include "kxp/d3d_test.h"
#include "present.h"

class TextureTest : public ImageTest {
 protected:
  void SetUp() override {
    ImageTest::SetUp();
    Fatals().clear();
    KX_Settings.MaxTextureWidth = 2048;
    KX_Settings.MaxTextureHeight = 2048;
    KX_Settings.MaxSimultaneousTextures = 8;
    KX_Settings.MipMapLevels = 1;
    KX_Settings.LoadTexturePalette = 1;
  }
  void TearDown() override {
    KX_DeleteAllTextures();
    KX_SetTexturePath(nullptr);
    ImageTest::TearDown();
  }

  static KX_Texture& Tex(int32_t i) { return KX_Globals.Textures[i]; }

  // A w x h picture of one ARGB colour, written by the data writers' TGA writer.
  static void WriteTga(const std::string& name, int w, int h, uint32_t argb) {
    ASSERT_TRUE(kxdata::WriteTga(name, kxdata::Canvas(w, h, argb)));
  }
};

class TextureDeviceTest : public TextureTest {
 protected:
  void SetUp() override {
    TextureTest::SetUp();
    present_ = kxtest::WindowedPresent(64, 64);
    ASSERT_NO_FATAL_FAILURE(InstallEngineDevice(present_, &d3d_, &dev_));
    KX_FindTextureFormats();
  }
  void TearDown() override {
    KX_DeleteAllTextures();
    KX_FreeAllUserSurfaces();
    RemoveEngineDevice(d3d_, dev_);
    TextureTest::TearDown();
  }

  // The device texture of a record as a 2D texture, and its level-0 size.
  static D3DSURFACE_DESC LevelDesc(int32_t index) {
    D3DSURFACE_DESC d = {};
    auto* t = static_cast<IDirect3DTexture8*>(KX_Globals.Textures[index].DeviceTexture);
    EXPECT_NE(t, nullptr);
    if (t) t->GetLevelDesc(0, &d);
    return d;
  }

  IDirect3DBaseTexture8* Bound(DWORD stage) {
    IDirect3DBaseTexture8* t = nullptr;
    dev_->GetTexture(stage, &t);
    if (t) t->Release();
    return t;
  }

  IDirect3D8* d3d_ = nullptr;
  IDirect3DDevice8* dev_ = nullptr;
  D3DPRESENT_PARAMETERS present_ = {};
};
