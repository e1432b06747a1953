// bspmake: writes indoor level packages with their "leveltex" pictures.
//   bspmake FOLDER rooms|building
//   bspmake FOLDER generated FACES SHADERS
#include <cstdio>
#include <cstdlib>
#include <string>

#include <d3d8.h>

#include "KX_Globals.h"
#include "BspLevels.h"

namespace {

// The engine's picture writers work on device surfaces: a device on no
// window is enough.
bool OpenDevice() {
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  if (!d3d) return false;
  D3DPRESENT_PARAMETERS pp = {};
  pp.BackBufferWidth = pp.BackBufferHeight = 32;
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  pp.BackBufferCount = 1;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.Windowed = TRUE;
  IDirect3DDevice8* device = nullptr;
  if (FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device))) {
    d3d->Release();
    return false;
  }
  KX_Globals.D3D = d3d;
  KX_Globals.Device = device;
  KX_Globals.ScreenFormat = D3DFMT_X8R8G8B8;
  return true;
}

void CloseDevice() {
  if (KX_Globals.Device) KX_Globals.Device->Release();
  if (KX_Globals.D3D) KX_Globals.D3D->Release();
  KX_Globals.Device = nullptr;
  KX_Globals.D3D = nullptr;
}

int Usage() {
  std::fprintf(stderr, "usage: bspmake FOLDER rooms|building\n       bspmake FOLDER generated FACES SHADERS\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::filesystem::path folder = std::filesystem::absolute(argv[1]);
  const std::string what = argv[2];
  bool ok = false;
  if (what == "generated" && argc == 5) {
    ok = bspmake::WriteGenerated(folder, std::atoi(argv[3]), std::atoi(argv[4]));
  } else if (what == "rooms" || what == "building") {
    if (!OpenDevice()) {
      std::fprintf(stderr, "bspmake: no device for the picture writers\n");
      return 1;
    }
    ok = what == "rooms" ? bspmake::WriteRooms(folder) : bspmake::WriteBuilding(folder);
    CloseDevice();
  } else {
    return Usage();
  }
  if (!ok) std::fprintf(stderr, "bspmake: %s not written\n", what.c_str());
  return ok ? 0 : 1;
}
