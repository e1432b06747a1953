// The palettised readers and writers over 8-bit surfaces: each writer's
// file read back by its reader, and the writers' failures.
#include "texture_fixture.h"

namespace {

using ImageSurface = TextureDeviceTest;

TEST_F(ImageSurface, WritersRoundTripThroughTheirReaders) {
  const int32_t w = 13, h = 7;
  KX_Surface* surface = KX_AllocateSurface(w, h, D3DFMT_P8);
  ASSERT_NE(surface, nullptr);
  int32_t pitch = 0;
  auto* bits = (uint8_t*)KX_LockSurface(surface, &pitch);
  ASSERT_NE(bits, nullptr);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) bits[y * pitch + x] = (uint8_t)(x < 6 ? 200 : x * 19 + y * 3);
  KX_UnlockSurface(surface);
  Bytes palette(768);
  for (int i = 0; i < 768; ++i) palette[i] = (uint8_t)(i * 11 % 64);

  struct Case {
    const char* file;
    int32_t (*save)(const char*, KX_Surface*, const uint8_t*);
    KX_Surface* (*load)(const char*, uint8_t*);
  } cases[] = {{"s.bmp", KX_SaveBMP, KX_LoadBMP}, {"s.lbm", KX_SaveLBM, KX_LoadLBM}, {"s.pcx", KX_SavePCX, KX_LoadPCX}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_EQ(c.save(c.file, surface, palette.data()), 0);
    Bytes got(768, 0);
    KX_Surface* back = c.load(c.file, got.data());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(got, palette);
    ASSERT_EQ(KX_GetSurfaceWidth(back), w);
    ASSERT_EQ(KX_GetSurfaceHeight(back), h);
    int32_t backPitch = 0;
    auto* b = (uint8_t*)KX_LockSurface(back, &backPitch);
    ASSERT_NE(b, nullptr);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) ASSERT_EQ(b[y * backPitch + x], bits[y * pitch + x]) << x << "," << y;
    KX_UnlockSurface(back);
    KX_FreeSurface(back);

    // Failures: no file can be made, no surface given.
    EXPECT_EQ(c.save("no/such/folder/x.img", surface, palette.data()), 1);
    EXPECT_EQ(c.save("y.img", nullptr, palette.data()), 1);
    EXPECT_EQ(c.load("absent.img", got.data()), nullptr);
  }
  // The PCX reader may be given no palette; the others and the writers
  // survive a missing one.
  for (auto load : {KX_LoadPCX, KX_LoadBMP, KX_LoadLBM}) {
    KX_Surface* noPalette = load(load == KX_LoadPCX ? "s.pcx" : load == KX_LoadBMP ? "s.bmp" : "s.lbm", nullptr);
    EXPECT_NE(noPalette, nullptr);
    KX_FreeSurface(noPalette);
  }
  EXPECT_EQ(KX_SaveBMP("black.bmp", surface, nullptr), 0);
  KX_FreeSurface(surface);
}

}  // namespace
