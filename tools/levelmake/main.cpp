// levelmake: writes level archives and packages from a text description.
//   levelmake SCRIPT FOLDER
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include <d3d8.h>

#include "KXLIB.h"
#include "KX_Globals.h"
#include "KX_Memory.h"
#include "levelmake/LevelScript.h"
#include "../ToolArguments.h"
#include "../ToolDevice.h"

int main(int argc, char** argv) {
  return kxtool::GuardedMain("levelmake", [&] {
    if (argc != 3) {
      std::fprintf(stderr, "usage: levelmake SCRIPT FOLDER\n");
      // Exit code 2 marks a wrong call; the failures below return 1.
      return 2;
    }
    if (!kxtool::CheckInputFile("levelmake", "SCRIPT", argv[1])) return 1;
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
      kxtool::Refuse("levelmake", "SCRIPT", argv[1], std::string("cannot be read: ") + std::strerror(errno));
      return 1;
    }
    // Read before the folder is made, because the longest path to be written depends on the names
    // in the script.
    const std::string script{std::istreambuf_iterator<char>(in), {}};
    if (!kxtool::MakeOutputFolder("levelmake", "FOLDER", argv[2], levelmake::LongestPathBelow(script))) return 1;
    // Opened only after the checks above, so that their early returns leave no device to close.
    if (!OpenDevice()) {
      std::fprintf(stderr, "levelmake: no device for the picture writers\n");
      return 1;
    }
    std::string error;
    // The result is kept rather than returned at once, so that CloseDevice also runs when the
    // script fails.
    const bool ok = levelmake::MakeFromScript(script, argv[2], &error);
    CloseDevice();
    if (!ok) std::fprintf(stderr, "levelmake: %s: %s\n", argv[1], error.c_str());
    return ok ? 0 : 1;
  });
}
