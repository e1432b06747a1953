// Every reader takes its file from a member of the open library, of the
// engine's own format or ZIP, as readily as from a plain file.
#include <minizip/zip.h>

#include "KX_ImageInternal.h"
#include "KX_NTKInternal.h"
#include "image_fixture.h"

namespace {

class ImageArchive : public ImageTest {};

TEST_F(ImageArchive, ReadersTakeLibraryAndZipMembers) {
  const int w = 5, h = 3;
  // The palette stays below 64 because the indexed formats give back six-bit channels, and alpha
  // is 255 throughout, so the pixels can be compared byte for byte after the round trip.
  Bytes index((size_t)w * h), palette(768), rgba((size_t)w * h * 4);
  for (size_t i = 0; i < index.size(); ++i) index[i] = (uint8_t)(i * 13);
  for (size_t i = 0; i < palette.size(); ++i) palette[i] = (uint8_t)(i % 64);
  for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = i % 4 == 3 ? 255 : (uint8_t)(i * 9);

  // KX_SaveJPG writes to a file name, so the JPEG goes through a temporary file that is read into
  // the member list and removed before any archive is opened.
  KX_SaveJPG("src.jpg", 90, rgba.data(), w, h);

  struct Member {
    std::string name;
    Bytes data;
  };
  // These names exist only inside the archives; no plain file is written under them, so a
  // successful read must have come from the open library.
  const std::vector<Member> members = {
      {"Gfx\\pic.bmp", WrittenBy(KX_WriteBMPIndexed, index, w, h, palette)},
      {"Gfx\\pic.pcx", WrittenBy(KX_WritePCXIndexed, index, w, h, palette)},
      {"Gfx\\pic.lbm", WrittenBy(KX_WriteLBMIndexed, index, w, h, palette)},
      {"Gfx\\pic.tga", TgaOf(rgba, w, h)},
      {"Gfx\\pic.png", PngOf(rgba, w, h)},
      {"Gfx\\pic.jpg", ReadFile("src.jpg")},
  };

  // The engine's own library.
  std::vector<NTK_WriteMember> list;
  // The list only points at the names and bytes held in members, so members has to stay alive and
  // unchanged until the library is encoded.
  for (const auto& m : members) list.push_back({m.name.c_str(), m.data.data(), (uint32_t)m.data.size()});
  Bytes lib;
  ASSERT_TRUE(NTK_EncodeLibrary(lib, NTK_LONG_FORM, NTK_DEFAULT_SEED, list.data(), (int32_t)list.size()));
  WriteFile("pics.lib", lib);
  // And a ZIP of the same members.
  zipFile zf = zipOpen("pics.zip", 0);
  ASSERT_NE(zf, nullptr);
  for (const auto& m : members) {
    zip_fileinfo info = {};
    ASSERT_EQ(zipOpenNewFileInZip(zf, m.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                  Z_DEFAULT_COMPRESSION),
              ZIP_OK);
    zipWriteInFileInZip(zf, m.data.data(), (unsigned)m.data.size());
    zipCloseFileInZip(zf);
  }
  ASSERT_EQ(zipClose(zf, nullptr), ZIP_OK);
  std::filesystem::remove("src.jpg");

  for (const char* archive : {"pics.lib", "pics.zip"}) {
    SCOPED_TRACE(archive);
    // Each archive is opened, read by every reader and closed again before the next one, so the
    // same member names cannot be served by the previous archive.
    ASSERT_EQ(KXLIB_OpenLibrary(archive), 1);
    // The reader's address picks the member that fits it. All three indexed files hold the same
    // pixels and palette, so one pair of expected values serves them all.
    for (auto reader : {KX_ReadBMPIndexed, KX_ReadPCXIndexed, KX_ReadLBMIndexed}) {
      const char* name = reader == KX_ReadBMPIndexed   ? "Gfx\\pic.bmp"
                         : reader == KX_ReadPCXIndexed ? "Gfx\\pic.pcx"
                                                       : "Gfx\\pic.lbm";
      SCOPED_TRACE(name);
      Indexed idx = ReadIndexed(reader, name);
      ASSERT_TRUE(idx.ok);
      EXPECT_EQ(idx.pixels, index);
      EXPECT_EQ(idx.palette, palette);
    }
    EXPECT_EQ(KX_GetBMPBitDepth("Gfx\\pic.bmp"), 8);
    const std::pair<RgbaLoader, const char*> loaders[] = {
        {KX_LoadTGA, "Gfx\\pic.tga"}, {KX_LoadPNG, "Gfx\\pic.png"}, {KX_LoadJPG, "Gfx\\pic.jpg"}};
    for (auto [loader, name] : loaders) {
      SCOPED_TRACE(name);
      auto [ok, img] = Load(loader, name);
      ASSERT_TRUE(ok);
      ASSERT_EQ(img.width, w);
      ASSERT_EQ(img.height, h);
      // JPEG is lossy, so only its size is compared; TGA and PNG must return the exact pixels.
      if (loader != KX_LoadJPG) {
        EXPECT_EQ(img.pixels, rgba);
      }
    }
    KXLIB_CloseLibrary();
  }
  // Checked after both rounds, so a fatal error raised with either archive fails the test even if
  // the pictures came out right.
  EXPECT_TRUE(Fatals().empty());
}

}  // namespace
