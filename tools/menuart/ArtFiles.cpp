// Writing PNG, TGA and WAV files.
#include "ArtFiles.h"

#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

// Makes the folders above the file; ones that already exist are no error.
bool MakeFolder(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  return !ec;
}

// Low byte first. Bits above the lowest 16 are dropped, which lets Put32 pass its whole word for
// the low half.
void Put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  Put16(b, v);
  Put16(b, v >> 16);
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  if (!MakeFolder(path)) return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

bool WritePng(const std::string& path, const Canvas& canvas) {
  if (!MakeFolder(path)) return false;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  std::vector<uint8_t> row(static_cast<size_t>(canvas.Width()) * 4);
  bool ok = png && info;
  // libpng reports an error by jumping back here, where setjmp then returns non-zero: the writing
  // is skipped and the clean-up below still runs. row is built before this point, so the jump
  // passes over no destructor of it.
  if (ok && setjmp(png_jmpbuf(png))) ok = false;
  if (ok) {
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(canvas.Width()), static_cast<png_uint_32>(canvas.Height()), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < canvas.Height(); ++y) {
      for (int x = 0; x < canvas.Width(); ++x) {
        const uint32_t p = canvas.At(x, y);
        uint8_t* o = &row[static_cast<size_t>(x) * 4];
        // A pixel is 0xAARRGGBB and the PNG row wants R, G, B, A: 0xFF2050A0 becomes 20 50 A0 FF.
        o[0] = static_cast<uint8_t>(p >> 16);
        o[1] = static_cast<uint8_t>(p >> 8);
        o[2] = static_cast<uint8_t>(p);
        o[3] = static_cast<uint8_t>(p >> 24);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
  }
  png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
  // fclose stands first in the test so that the file is closed even after a failure; it also
  // reports buffered data that could not be written.
  return std::fclose(f) == 0 && ok;
}

bool WriteTga(const std::string& path, const Canvas& canvas) {
  // 0x28 is 8 alpha bits plus the flag for a top-left origin, so the first row stored is the top
  // one.
  constexpr uint8_t kTrueColour = 2, kTopLeftWithAlpha = 0x28;
  std::vector<uint8_t> b = {0, 0, kTrueColour, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  Put16(b, static_cast<uint32_t>(canvas.Width()));
  Put16(b, static_cast<uint32_t>(canvas.Height()));
  b.push_back(32);
  b.push_back(kTopLeftWithAlpha);
  for (uint32_t p : canvas.Pixels()) Put32(b, p);  // B, G, R, A
  return WriteBytes(path, b);
}

bool WriteWav(const std::string& path, const std::vector<int16_t>& samples, int rate) {
  const uint32_t data = static_cast<uint32_t>(samples.size() * 2);
  std::vector<uint8_t> b = {'R', 'I', 'F', 'F'};
  // The RIFF size leaves out the 8 bytes up to its own end: 44 header bytes less 8 is 36. For 882
  // samples data is 1764 and this is 1800.
  Put32(b, 36 + data);
  for (char c : std::string("WAVEfmt ")) b.push_back(static_cast<uint8_t>(c));
  Put32(b, 16);
  Put16(b, 1);  // PCM
  Put16(b, 1);  // mono
  Put32(b, static_cast<uint32_t>(rate));
  // Bytes per second: a mono sample takes 2 bytes, so a rate of 22050 gives 44100.
  Put32(b, static_cast<uint32_t>(rate) * 2);
  Put16(b, 2);
  Put16(b, 16);
  for (char c : std::string("data")) b.push_back(static_cast<uint8_t>(c));
  Put32(b, data);
  for (int16_t s : samples) Put16(b, static_cast<uint16_t>(s));
  return WriteBytes(path, b);
}
