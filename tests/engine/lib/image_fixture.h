// Runs each image test in a fresh temporary folder with the allocator
// tracking and the file layer started, records fatal errors instead of
// ending the process, and builds picture files byte by byte or through the
// data writers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "KXLIB.h"
#include "KXZIP.h"
#include "KX_Image.h"
#include "KX_ImageInternal.h"
#include "KX_Log.h"
#include "KX_Memory.h"
#include "KX_NTK.h"
#include "byte_builder.h"
#include "datawriters/PngFile.h"
#include "datawriters/TgaFile.h"
#include "file_layer_fixture.h"

using kxtest::Put16;
using kxtest::Put32;
using kxtest::PutB16;
using kxtest::PutB32;
using kxtest::PutBytes;
using kxtest::PutText;

inline void WriteFile(const std::string& path, const Bytes& b) {
  std::ofstream out(path, std::ios::binary);
  out.write((const char*)b.data(), (std::streamsize)b.size());
}

inline Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The file an indexed-picture writer makes of w x h texels in rows of w bytes.
inline Bytes WrittenBy(KX_IndexedWriter writer, const Bytes& pixels, int w, int h, const Bytes& palette) {
  FILE* out = KX_CreateImageFile("tmp.img");
  EXPECT_TRUE(writer(out, pixels.data(), w, w, h, palette.data()));
  fclose(out);
  Bytes b = ReadFile("tmp.img");
  std::filesystem::remove("tmp.img");
  return b;
}

// A PNG or TGA file of a w x h picture in bytes R, G, B, A.
inline Bytes PngOf(const Bytes& rgba, int w, int h) {
  Bytes out = kxdata::PngBytes(kxdata::Canvas::FromRgba(rgba.data(), w, h));
  EXPECT_FALSE(out.empty());
  return out;
}
inline Bytes TgaOf(const Bytes& rgba, int w, int h) {
  return kxdata::TgaBytes(kxdata::Canvas::FromRgba(rgba.data(), w, h));
}

// A picture in the engine's 32-bit layout.
struct Rgba {
  int32_t width = 0, height = 0;
  Bytes pixels;
  const uint8_t* At(int x, int y) const { return &pixels[((size_t)y * width + x) * 4]; }
};

// A palettised picture as the decoders give it.
struct Indexed {
  bool ok = false;
  int32_t width = 0, height = 0;
  Bytes pixels;
  Bytes palette = Bytes(768, 0xEE);
};

using IndexedReader = bool (*)(KXLIB_File*, uint8_t*, KX_IndexedImage*);
using RgbaLoader = uint8_t* (*)(const char*, int32_t*, int32_t*);

class ImageTest : public FileLayerTest {
 protected:
  ImageTest() : FileLayerTest("kx_img_") {}

  // Decodes a file with one of the palettised decoders.
  static Indexed ReadIndexed(IndexedReader reader, const std::string& name, bool wantPalette = true) {
    Indexed r;
    KXLIB_File* f = KXLIB_fopen(name.c_str());
    if (!f) return r;
    KX_IndexedImage img;
    r.ok = reader(f, wantPalette ? r.palette.data() : nullptr, &img);
    KXLIB_fclose(f);
    if (r.ok) {
      r.width = img.Width;
      r.height = img.Height;
      r.pixels.assign(img.Pixels, img.Pixels + (size_t)img.Width * img.Height);
      KX_free(img.Pixels);
    } else {
      EXPECT_EQ(img.Pixels, nullptr);
    }
    return r;
  }

  // Loads a file with one of the 32-bit readers; ok is false for a null result.
  static std::pair<bool, Rgba> Load(RgbaLoader loader, const std::string& name) {
    Rgba r;
    r.width = r.height = -12345;
    uint8_t* p = loader(name.c_str(), &r.width, &r.height);
    if (!p) return {false, r};
    r.pixels.assign(p, p + (size_t)r.width * r.height * 4);
    KX_free(p);
    return {true, r};
  }
};

// The bad inputs every reader is tried on, made from a good file: empty,
// cut after a few bytes, cut in half, and its first bytes overwritten.
inline std::vector<std::pair<std::string, Bytes>> DamagedVersions(const Bytes& good) {
  std::vector<std::pair<std::string, Bytes>> v;
  v.push_back({"empty", {}});
  v.push_back({"three bytes", Bytes(good.begin(), good.begin() + 3)});
  v.push_back({"half", Bytes(good.begin(), good.begin() + (long)good.size() / 2)});
  Bytes magic = good;
  magic[0] ^= 0x5A;
  magic[1] ^= 0x33;
  v.push_back({"wrong magic", magic});
  return v;
}
