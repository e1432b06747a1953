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
#include "../ToolDevice.h"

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
