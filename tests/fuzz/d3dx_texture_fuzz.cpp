// Pictures through D3DXCreateTextureFromFileA (every menu picture takes this
// way): PNG, JPEG and BMP by their first bytes, TGA by the name, which always
// ends in ".tga" here. Every level of a texture made is read back whole.
#include <d3dx8.h>

#include "KX_Globals.h"
#include "fuzz_input.h"

KXFUZZ_MAX_LEN(64 * 1024)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kxfuzz::StartEngineOnce();
  kxfuzz::OpenDeviceOnce();
  const std::string file = kxfuzz::InputFile(data, size, "in.tga");
  IDirect3DTexture8* texture = nullptr;
  if (FAILED(D3DXCreateTextureFromFileA(KX_Globals.Device, file.c_str(), &texture)) || !texture) return 0;
  volatile uint32_t sum = 0;
  for (DWORD level = 0; level < texture->GetLevelCount(); ++level) {
    D3DSURFACE_DESC desc{};
    D3DLOCKED_RECT locked{};
    if (FAILED(texture->GetLevelDesc(level, &desc)) || FAILED(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY)))
      continue;
    for (UINT y = 0; y < desc.Height; ++y)
      sum = sum + kxfuzz::Touch(static_cast<const uint8_t*>(locked.pBits) + size_t(y) * size_t(locked.Pitch), size_t(desc.Width) * 4);
    texture->UnlockRect(level);
  }
  texture->Release();
  return 0;
}
