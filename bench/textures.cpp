// Loading 16 PNG and JPEG textures (1024 x 1024) by name through
// KX_LoadTexture onto a real device, against the same decoders (libpng,
// libjpeg, both to red, green, blue, alpha) plus a plain glTexImage2D of the
// decoded level, in the same run and context, in alternating rounds. The
// difference is the engine's own cost: the file layer, the decoder glue, the
// conversion into texels and the upload. The ratio is our time over the
// peer's (1.0 = as fast).
#include <benchmark/benchmark.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <jpeglib.h>

#include <d3d8.h>
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>

#include "KXLIB.h"
#include "KX_Globals.h"
#include "KX_Image.h"
#include "KX_Memory.h"
#include "KX_Texture.h"
#include "KX_TextureFormats.h"
#include "datawriters/PngFile.h"
#include "kxp/d3d_test.h"
#include "paired_rounds.h"
#include "texture_device.h"
#include "short_round.h"

namespace {

constexpr int kSide = 1024;
constexpr int kFilesPerKind = 8;

struct TextureSet : TextureDevice {
  std::filesystem::path dir;
  std::vector<std::string> png, jpg;  // full paths

  TextureSet() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    dir = std::filesystem::temp_directory_path() / ("kx_tex_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    KX_InitMemoryTracking();
    KXLIB_Initialize();

    std::vector<uint8_t> rgba((size_t)kSide * kSide * 4);
    for (int f = 0; f < kFilesPerKind; ++f) {
      // Smooth content with some detail, as textures have.
      for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
          uint8_t* p = &rgba[((size_t)y * kSide + x) * 4];
          p[0] = (uint8_t)(x + f * 16);
          p[1] = (uint8_t)(y ^ (x >> 3));
          p[2] = (uint8_t)((x * y) >> 8);
          p[3] = 255;
        }
      png.push_back((dir / ("tex" + std::to_string(f) + ".png")).string());
      kxdata::WritePng(png.back(), kxdata::Canvas::FromRgba(rgba.data(), kSide, kSide));
      jpg.push_back((dir / ("tex" + std::to_string(f) + ".jpg")).string());
      KX_SaveJPG(jpg.back().c_str(), 85, rgba.data(), kSide, kSide);
    }

    const bool opened = Open();
    KX_SetTextureFormat(16);  // 8-8-8-8: no packing loss against the decoders' output
    if (opened) KX_FindTextureFormats();
  }
  ~TextureSet() { std::filesystem::remove_all(dir); }
};

TextureSet& Set() {
  static TextureSet s;
  return s;
}

// libpng straight from the file into an RGBA buffer.
void DecodePngDirect(const std::string& path, std::vector<uint8_t>& out) {
  png_image img = {};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path.c_str())) return;
  img.format = PNG_FORMAT_RGBA;
  out.resize(PNG_IMAGE_SIZE(img));
  png_image_finish_read(&img, nullptr, out.data(), 0, nullptr);
}

// libjpeg straight from the file into an RGBA buffer, as the engine decodes.
void DecodeJpgDirect(const std::string& path, std::vector<uint8_t>& out) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return;
  jpeg_decompress_struct c;
  jpeg_error_mgr e;
  c.err = jpeg_std_error(&e);
  jpeg_create_decompress(&c);
  jpeg_stdio_src(&c, f);
  jpeg_read_header(&c, TRUE);
  c.out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(&c);
  const size_t row = (size_t)c.output_width * c.output_components;
  out.resize(row * c.output_height);
  while (c.output_scanline < c.output_height) {
    JSAMPROW r = out.data() + row * c.output_scanline;
    jpeg_read_scanlines(&c, &r, 1);
  }
  jpeg_finish_decompress(&c);
  jpeg_destroy_decompress(&c);
  fclose(f);
}

// Arguments: 0 PNG, 1 JPEG.
void BM_DirectDecode(benchmark::State& state) {
  TextureSet& s = Set();
  const bool jpeg = state.range(0) == 1;
  for (auto _ : state) {
    // A new picture each time, as a loader hands out.
    for (const auto& p : jpeg ? s.jpg : s.png) {
      std::vector<uint8_t> buffer;
      jpeg ? DecodeJpgDirect(p, buffer) : DecodePngDirect(p, buffer);
      benchmark::DoNotOptimize(buffer.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * kFilesPerKind);
  state.SetLabel(jpeg ? "jpeg" : "png");
}
BENCHMARK(BM_DirectDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_EngineDecode(benchmark::State& state) {
  TextureSet& s = Set();
  const bool jpeg = state.range(0) == 1;
  for (auto _ : state) {
    int32_t w, h;
    for (const auto& p : jpeg ? s.jpg : s.png) KX_free((jpeg ? KX_LoadJPG : KX_LoadPNG)(p.c_str(), &w, &h));
  }
  state.SetItemsProcessed(state.iterations() * kFilesPerKind);
  state.SetLabel(jpeg ? "jpeg" : "png");
}
BENCHMARK(BM_EngineDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Ours against the peer in alternating rounds: each side loads all 16
// pictures; what the load made is deleted outside the timing.
void BM_LoadTexture(benchmark::State& state) {
  TextureSet& s = Set();
  if (!s.dev) {
    state.SkipWithError("no device");
    return;
  }
  std::vector<GLuint> names(2 * kFilesPerKind);
  bool loaded = true;
  paired::RunRounds(
      state, "KX_LoadTexture of 16 pictures of 1024 x 1024 (PNG and JPEG)", paired::Direction::OursOverPeer,
      [&] {
        for (const auto& p : s.png) loaded &= KX_LoadTexture(p.c_str()) >= 0;
        for (const auto& p : s.jpg) loaded &= KX_LoadTexture(p.c_str()) >= 0;
      },
      [&] {
        // The peer of a texture load: decode, then one plain upload of the level.
        size_t n = 0;
        for (int jpeg = 0; jpeg < 2; ++jpeg)
          for (const auto& p : jpeg ? s.jpg : s.png) {
            std::vector<uint8_t> buffer;
            jpeg ? DecodeJpgDirect(p, buffer) : DecodePngDirect(p, buffer);
            glGenTextures(1, &names[n]);
            glBindTexture(GL_TEXTURE_2D, names[n++]);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSide, kSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, buffer.data());
          }
        glBindTexture(GL_TEXTURE_2D, 0);
      },
      [&] {
        KX_DeleteAllTextures();
        KX_AllocTextures(2 * kFilesPerKind);
      },
      [&] {
        glDeleteTextures((GLsizei)names.size(), names.data());
        // The device keeps its own record of what OpenGL holds: the peer's
        // calls changed the context behind it.
        kxp::d3dtest::ForgetGLState(s.dev);
      });
  if (!loaded) state.SkipWithError("a texture did not load");
  state.SetItemsProcessed(state.iterations() * kFilesPerKind * 2);
}
BENCHMARK(BM_LoadTexture)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kxbench::Rounds(15));

// A loaded name costs one look-up and no file access.
void BM_LoadTextureAgain(benchmark::State& state) {
  TextureSet& s = Set();
  if (!s.dev) {
    state.SkipWithError("no device");
    return;
  }
  KX_AllocTextures(2 * kFilesPerKind);
  for (const auto& p : s.png) KX_LoadTexture(p.c_str());
  for (const auto& p : s.jpg) KX_LoadTexture(p.c_str());
  for (auto _ : state) {
    for (const auto& p : s.jpg) benchmark::DoNotOptimize(KX_LoadTexture(p.c_str()));
  }
  KX_DeleteAllTextures();
  state.SetItemsProcessed(state.iterations() * kFilesPerKind);
}
BENCHMARK(BM_LoadTextureAgain);

}  // namespace

int main(int argc, char** argv) { return paired::Main(argc, argv); }
