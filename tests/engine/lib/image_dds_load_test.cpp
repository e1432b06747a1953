// DDS files made by the test, loaded into device textures and read back.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "KX_ImageDDS.h"
#include "image_dds_fixture.h"
#include "texture_format_device.h"

namespace {

using ddsfix::DXT;
using ddsfix::Make;
using ddsfix::Plain;

// Writes made-up DDS bytes to a real file, loads it through KX_LoadDDSTexture, and checks the
// texture both by locking its levels and by drawing it. Each test process has its own folder,
// named by process id and removed after the test. Load reuses one file name, so each call replaces
// the file before it. A texture it returns belongs to the test, which must release it.
class ImageDdsLoad : public EngineDeviceTest {
 protected:
  void SetUp() override {
    EngineDeviceTest::SetUp();
    dir_ = std::filesystem::temp_directory_path() / ("kx_dds_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    Open();
  }
  void TearDown() override {
    EngineDeviceTest::TearDown();
    std::filesystem::remove_all(dir_);
  }
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const auto path = (dir_ / name).string();
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before the path reaches the loader.
    std::ofstream(path, std::ios::binary).write((const char*)bytes.data(), (std::streamsize)bytes.size());
    return path;
  }
  IDirect3DBaseTexture8* Load(const std::vector<uint8_t>& bytes, int32_t* w = nullptr, int32_t* h = nullptr) {
    // Starting at -1 lets a caller see whether the loader wrote a size, as both values are passed
    // on even when the load fails.
    int32_t width = -1, height = -1;
    IDirect3DBaseTexture8* t = KX_LoadDDSTexture(Write("t.dds", bytes).c_str(), &width, &height);
    if (w) *w = width;
    if (h) *h = height;
    return t;
  }
  std::filesystem::path dir_;
};

// One DXT1 block: colour 0 red, colour 1 blue; the first row takes colour 1.
std::vector<uint8_t> Block() { return {0x00, 0xF8, 0x1F, 0x00, 0x55, 0x00, 0x00, 0x00}; }

TEST_F(ImageDdsLoad, DXT1LevelsAndDrawing) {
  std::vector<uint8_t> data;
  // The 8 x 8 level takes four 4 x 4 blocks and the 4 x 4 level one.
  for (int i = 0; i < 4 + 1; ++i) {
    const auto b = Block();
    data.insert(data.end(), b.begin(), b.end());
  }
  int32_t w = 0, h = 0;
  IDirect3DBaseTexture8* base = Load(Make(DXT("DXT1", 8, 8, 2), data), &w, &h);
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(w, 8);
  EXPECT_EQ(h, 8);
  EXPECT_EQ(base->GetLevelCount(), 2u);
  auto* t = static_cast<IDirect3DTexture8*>(base);
  D3DSURFACE_DESC d{};
  t->GetLevelDesc(0, &d);
  EXPECT_EQ(d.Format, D3DFMT_DXT1);
  D3DLOCKED_RECT lr{};
  ASSERT_EQ(t->LockRect(1, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(0, memcmp(lr.pBits, Block().data(), 8));
  t->UnlockRect(1);
  // Index byte 0x55 is four 2-bit ones, so only the top row of each block is blue. Texels (1, 0)
  // and (5, 4) lie in such rows, the second in the last block; (6, 3) is in a bottom row and stays
  // red.
  EXPECT_EQ(DrawAndRead(base, 8, 8, 1, 0), 0x0000FFu);
  EXPECT_EQ(DrawAndRead(base, 8, 8, 5, 4), 0x0000FFu);
  EXPECT_EQ(DrawAndRead(base, 8, 8, 6, 3), 0xFF0000u);
  base->Release();
}

TEST_F(ImageDdsLoad, UncompressedRowsGoToTheLockedPitch) {
  // 3 x 2 R5G6B5: red, green, blue / white, black, red.
  const std::vector<uint8_t> rows = {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0xF8};
  IDirect3DBaseTexture8* base = Load(Make(Plain(0x40, 16, 0xF800, 0x7E0, 0x1F, 0, 3, 2), rows));
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(base->GetLevelCount(), 1u) << "a mip-map count of 0 gives one level";
  auto* t = static_cast<IDirect3DTexture8*>(base);
  D3DLOCKED_RECT lr{};
  ASSERT_EQ(t->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  const auto* bits = static_cast<const uint8_t*>(lr.pBits);
  EXPECT_EQ(0, memcmp(bits, rows.data(), 6));
  // Rows are packed in the file, 3 texels x 2 bytes = 6, but the locked surface may pad them, so
  // the second row is found through Pitch.
  EXPECT_EQ(0, memcmp(bits + lr.Pitch, rows.data() + 6, 6));
  t->UnlockRect(0);
  EXPECT_EQ(DrawAndRead(base, 3, 2, 1, 0), 0x00FF00u);
  EXPECT_EQ(DrawAndRead(base, 3, 2, 2, 1), 0xFF0000u);
  base->Release();

  // A8R8G8B8 and A4R4G4B4 land with their own formats.
  base = Load(Make(Plain(0x41, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u, 1, 1), {0x33, 0x22, 0x11, 0xFF}));
  ASSERT_NE(base, nullptr);
  // The bytes are stored blue, green, red, alpha: read as a little-endian word they are
  // 0xFF112233.
  EXPECT_EQ(DrawAndRead(base, 1, 1, 0, 0), 0x112233u);
  base->Release();
  // The two bytes form 0xF00F: alpha 15, red 0, green 0, blue 15, and the 4-bit 15 widens to 0xFF.
  base = Load(Make(Plain(0x41, 16, 0xF00, 0xF0, 0xF, 0xF000, 1, 1), {0x0F, 0xF0}));
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(DrawAndRead(base, 1, 1, 0, 0), 0x0000FFu);
  base->Release();
}

TEST_F(ImageDdsLoad, CubeMapFacesInOrder) {
  // 6 faces x 3 levels of 4 x 4 A8R8G8B8; each level block filled with its
  // face and level.
  auto h = Plain(0x41, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u, 4, 4, 3);
  // The cube map bit 0x200 together with the six face bits, 0x400 to 0x8000.
  h.caps2 = 0xFE00;
  std::vector<uint8_t> data;
  for (int face = 0; face < 6; ++face)
    for (int level = 0; level < 3; ++level) {
      const size_t side = 4 >> level;
      // The fill differs for every face and level, from 0 up to 5 * 16 + 2 = 82, so a swapped face
      // or level shows. A face's levels lie together: 64 + 16 + 4 = 84 bytes, then the next face.
      data.insert(data.end(), side * side * 4, (uint8_t)(face * 16 + level));
    }
  int32_t w = 0, hh = 0;
  IDirect3DBaseTexture8* base = Load(Make(h, data), &w, &hh);
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(base->GetType(), D3DRTYPE_CUBETEXTURE);
  EXPECT_EQ(w, 4);
  auto* cube = static_cast<IDirect3DCubeTexture8*>(base);
  for (int face = 0; face < 6; ++face) {
    for (int level = 0; level < 3; ++level) {
      D3DLOCKED_RECT lr{};
      ASSERT_EQ(cube->LockRect((D3DCUBEMAP_FACES)face, level, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
      const auto* bits = static_cast<const uint8_t*>(lr.pBits);
      const int side = 4 >> level;
      EXPECT_EQ(bits[0], face * 16 + level);
      // The last byte of the level's last row, at 3 * Pitch + 15 for the 4 x 4 level and at 3 for
      // the 1 x 1 one.
      EXPECT_EQ(bits[(side - 1) * lr.Pitch + side * 4 - 1], face * 16 + level);
      cube->UnlockRect((D3DCUBEMAP_FACES)face, level);
    }
  }
  base->Release();

  // Five faces' data under a cube flag is refused.
  data.resize(data.size() - 84);
  // The header still claims six faces, 504 bytes, while 420 are left.
  EXPECT_EQ(Load(Make(h, data)), nullptr);
}

TEST_F(ImageDdsLoad, RefusedFilesGiveNull) {
  EXPECT_EQ(KX_LoadDDSTexture((dir_ / "missing.dds").string().c_str(), nullptr, nullptr), nullptr);
  int32_t w = -1, h = -1;
  // Four bytes are enough for one 32-bit texel, so it is the missing alpha mask that gets this
  // file refused, not its length.
  EXPECT_EQ(Load(Make(Plain(0x40, 32, 0xFF0000, 0xFF00, 0xFF, 0, 1, 1), {1, 2, 3, 4}), &w, &h), nullptr);
  // This -1 is the one Load starts from, since Load overwrites w in any case.
  EXPECT_EQ(w, -1) << "the size is left alone";
  // A truncated DXT5 file: one block of 16 bytes cut short.
  EXPECT_EQ(Load(Make(DXT("DXT5", 4, 4), std::vector<uint8_t>(15, 0))), nullptr);
  // A header alone.
  auto header = Make(DXT("DXT1", 4, 4), {});
  // Make gives 128 bytes even without level data; 64 ends the file inside the header, before the
  // pixel format.
  header.resize(64);
  EXPECT_EQ(Load(header), nullptr);
}

}  // namespace
