// Writes the demo data set the game starts on into a folder: the rule files,
// an empty slot index, Config.ini when there is none, and the movies. The
// menu and HUD pictures, the logo and the click sound come from menuart.
#include <cstdio>

#include "DemoFiles.h"
#include "../ToolArguments.h"

namespace {

// The longest path demodata writes below its folder: the WAV lame encodes a
// story voice from, beside the voice.
constexpr char kLongestFile[] = "Dialogs/English/Voices/preMeadow1.mp3.wav";

}  // namespace

int main(int argc, char** argv) {
  return kxtool::GuardedMain("demodata", [&] {
    if (argc != 2) {
      std::fprintf(stderr, "usage: demodata FOLDER\n");
      return 2;
    }
    if (!kxtool::MakeOutputFolder("demodata", "FOLDER", argv[1], sizeof kLongestFile - 1)) return 1;
    return demodata::WriteDemoData(argv[1]) ? 0 : 1;
  });
}
