// DDS textures loaded into a windowless device; every level of every face
// is locked and read back.
#include <d3d8.h>

#include <cstdlib>

#include "KX_ImageDDS.h"
#include "fuzz_input.h"

// Each input becomes a file for the engine's DDS loader. A null texture ends the run early;
// otherwise the texture's type decides whether a single level chain or six cube faces pass through
// ReadLevels, and the texture is released last.
KXFUZZ_MAX_LEN(64 * 1024)

namespace {

volatile uint32_t g_sum;

// The face pack is empty for a plain texture and holds one face for a cube, so one body serves
// both LockRect signatures.
template <class Texture, class... Face>
void ReadLevels(Texture* texture, Face... face) {
  for (UINT level = 0; level < texture->GetLevelCount(); ++level) {
    D3DSURFACE_DESC desc = {};
    D3DLOCKED_RECT locked = {};
    if (texture->GetLevelDesc(level, &desc) != D3D_OK) std::abort();
    if (texture->LockRect(face..., level, &locked, nullptr, D3DLOCK_READONLY) != D3D_OK) std::abort();
    // Storing into a volatile keeps the compiler from dropping the reads.
    g_sum = kxfuzz::Touch(locked.pBits, desc.Size);
    texture->UnlockRect(face..., level);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kxfuzz::StartEngineOnce();
  kxfuzz::OpenDeviceOnce();
  const std::string file = kxfuzz::InputFile(data, size, "in.dds");
  int32_t width = 0, height = 0;
  IDirect3DBaseTexture8* texture = KX_LoadDDSTexture(file.c_str(), &width, &height);
  if (!texture) return 0;
  if (texture->GetType() == D3DRTYPE_CUBETEXTURE) {
    auto* cube = static_cast<IDirect3DCubeTexture8*>(texture);
    for (int face = D3DCUBEMAP_FACE_POSITIVE_X; face <= D3DCUBEMAP_FACE_NEGATIVE_Z; ++face)
      ReadLevels(cube, D3DCUBEMAP_FACES(face));
  } else {
    ReadLevels(static_cast<IDirect3DTexture8*>(texture));
  }
  texture->Release();
  return 0;
}
