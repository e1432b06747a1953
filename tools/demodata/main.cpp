// Writes the demo data set the game starts on into a folder: the rule files,
// an empty slot index, Config.ini when there is none, and the movies. The
// menu and HUD pictures, the logo and the click sound come from menuart.
#include <cstdio>

#include "DemoFiles.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: demodata <folder>\n");
    return 2;
  }
  return demodata::WriteDemoData(argv[1]) ? 0 : 1;
}
