// Model-reader tests: a device for the textures, the file layer in a fresh
// folder, the maths chosen, the material table, palette tables, projection
// and camera list put back after each case, and the readers' exit path
// recorded instead of ending the process.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "KX_Camera.h"
#include "KX_Globals.h"
#include "KX_Material.h"
#include "KX_Math.h"
#include "KX_ModelFiles.h"
#include "KX_ModelInternal.h"
#include "KX_Object.h"
#include "KX_Surface.h"
#include "KX_SurfaceInternal.h"
#include "texture_fixture.h"

class ModelTest : public TextureDeviceTest {
 protected:
  void SetUp() override {
    TextureDeviceTest::SetUp();
    KX_ResetLWOProjection();
    KX_InitializeMath();
    KX_Globals.MaterialTable = nullptr;
    KX_Globals.MaterialCount = 0;
    KX_Globals.CameraList = nullptr;
    KX_Globals.ActiveCamera = nullptr;
    savedColors_ = NumMaterialColors;
    savedBaseNumber_ = KX_BaseMaterialNumber;
    savedBaseColor_ = KX_BaseMaterialColor;
    std::memcpy(savedExtension_, L3DS_TextureExtension, sizeof savedExtension_);
    std::memcpy(savedPalette_, MaterialColors, sizeof savedPalette_);
    NumMaterialColors = 0;
    KX_BaseMaterialNumber = 0;
    KX_BaseMaterialColor = 0;
    Exits().clear();
    KX_ModelExitHook = [](int32_t code) { Exits().push_back(code); };
  }

  void TearDown() override {
    KX_ModelExitHook = nullptr;
    while (KX_Camera* camera = KX_GetFirstCamera()) KX_DeleteCamera(camera);
    KX_DeleteAllMaterials();
    NumMaterialColors = savedColors_;
    KX_BaseMaterialNumber = savedBaseNumber_;
    KX_BaseMaterialColor = savedBaseColor_;
    std::memcpy(L3DS_TextureExtension, savedExtension_, sizeof savedExtension_);
    std::memcpy(MaterialColors, savedPalette_, sizeof savedPalette_);
    for (int32_t i = 0; i < KX_MATERIAL_COLORS; ++i) MaterialColorTextures[i] = MaterialColorEnvMaps[i] = -1;
    KX_ResetLWOProjection();
    TextureDeviceTest::TearDown();
  }

  // Exit codes the readers asked for since the case began.
  static std::vector<int32_t>& Exits() {
    static std::vector<int32_t> exits;
    return exits;
  }

  static int32_t AddMaterial(const char* name) {
    KX_Material m{};
    std::strncpy(m.Name, name, sizeof m.Name - 1);
    return KX_AddMaterial(&m);
  }

 private:
  int32_t savedColors_ = 0, savedBaseNumber_ = 0, savedBaseColor_ = 0;
  char savedExtension_[3] = {};
  uint8_t savedPalette_[KX_MATERIAL_COLORS][3] = {};
};
