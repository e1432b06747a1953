// Overlay and texture-font tests: the frame queue's 64 x 64 device with a
// texture table, and sprite entities drawing one solid-colour texture.
#pragma once

#include <cstring>

#include "KX_Entity.h"
#include "KX_Memory.h"
#include "KX_Overlay.h"
#include "KX_RenderState.h"
#include "KX_Texture.h"
#include "frame_fixture.h"

class OverlayTest : public FrameTest {
 protected:
  static constexpr int32_t kCutOutText = 20;  // the texture fonts' method
  static constexpr int32_t kTransGour = 71;

  void SetUp() override {
    FrameTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(StartFrames());
    KX_AllocTextures(8);
    KX_SetTextureFormat(4);
  }
  void TearDown() override {
    for (KX_Entity* e : entities_) KX_FreeEntity(e);
    for (KX_Object* o : sprites_) KX_FreeObject(o);
    if (KX_Globals.Textures) KX_DeleteAllTextures();
    FrameTest::TearDown();
  }

  // A sprite entity whose material draws a 2 x 2 texture of one colour.
  KX_Entity* Sprite(int32_t method, uint8_t r, uint8_t g, uint8_t b) {
    auto* pixels = static_cast<uint8_t*>(KX_malloc(16));
    for (int i = 0; i < 4; ++i) pixels[i * 4] = r, pixels[i * 4 + 1] = g, pixels[i * 4 + 2] = b, pixels[i * 4 + 3] = 255;
    static int serial = 0;
    const std::string name = "solid" + std::to_string(serial++);
    const int32_t texture = KX_AddTexture32(name.c_str(), pixels, 2, 2);
    const int32_t material = AddMaterial(method, 0, 0, 0);
    KX_Globals.MaterialTable[material].Texture = texture;
    sprites_.push_back(KX_AllocSprite(material));
    entities_.push_back(KX_CreateEntity(sprites_.back(), "overlay"));
    return entities_.back();
  }

  static KX_Segment& SegmentOf(KX_Entity* e) { return e->Object->Segments[0]; }

  std::vector<KX_Object*> sprites_;
  std::vector<KX_Entity*> entities_;
};
