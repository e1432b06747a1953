// levelmake: writes level archives and packages from a text description.
//   levelmake SCRIPT FOLDER
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include <d3d8.h>

#include "KXLIB.h"
#include "KX_Globals.h"
#include "KX_Memory.h"
#include "levelmake/LevelScript.h"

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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: levelmake SCRIPT FOLDER\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "levelmake: cannot read %s\n", argv[1]);
    return 1;
  }
  const std::string script{std::istreambuf_iterator<char>(in), {}};
  if (!OpenDevice()) {
    std::fprintf(stderr, "levelmake: no device for the picture writers\n");
    return 1;
  }
  std::string error;
  const bool ok = levelmake::MakeFromScript(script, argv[2], &error);
  CloseDevice();
  if (!ok) std::fprintf(stderr, "levelmake: %s: %s\n", argv[1], error.c_str());
  return ok ? 0 : 1;
}
