// Texture fonts: the input as font.dat in a library with one page picture,
// loaded, every code's letter sizes asked, and the font freed.
#include "KX_Font.h"
#include "KX_Globals.h"
#include "KX_Material.h"
#include "KX_NTK.h"
#include "KX_NTKInternal.h"
#include "KX_Texture.h"
#include "fuzz_input.h"

namespace {

volatile int32_t g_sizes;

// The engine with a device on no window, a material and a texture table.
void OpenOnce() {
  static bool opened = false;
  if (opened) return;
  opened = true;
  kxfuzz::StartEngineOnce();
  kxfuzz::OpenDeviceOnce();
  KX_AllocMaterials(8);
  KX_AllocTextures(8);
}

// A 2 x 2 true-colour page picture, top row first.
const kxfuzz::Bytes& Page() {
  static const kxfuzz::Bytes page = [] {
    kxfuzz::Bytes tga(18 + 16, 0xFF);
    for (int i = 0; i < 18; ++i) tga[size_t(i)] = 0;
    tga[2] = 2, tga[12] = 2, tga[14] = 2, tga[16] = 32, tga[17] = 0x28;
    return tga;
  }();
  return page;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  OpenOnce();
  const std::string file = kxfuzz::InputFile(data, size, "font.dat");
  const NTK_WriteMember members[] = {{"FONT.DAT", data, uint32_t(size)},
                                     {"FONTP0.TGA", Page().data(), uint32_t(Page().size())}};
  if (!NTK_WriteLibrary("font.lib", NTK_LONG_FORM, NTK_DEFAULT_SEED, members, 2)) return 0;
  KX_Font* font = KX_LoadFont("font.lib");
  if (!font) return 0;
  KX_SetFont(font);
  int32_t sum = 0;
  for (int32_t code = -1; code <= 256; ++code) sum += KX_GetLetterWidth(code) + KX_GetLetterHeight(code);
  g_sizes = sum;
  KX_SetFont(nullptr);
  KX_FreeFont(font);
  return 0;
}
