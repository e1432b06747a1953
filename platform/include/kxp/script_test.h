// A script that plays a person at the program, started by the layer when the
// environment names one (KXP_SCRIPT=<file>): the test clock and the clock
// step go on, and at each Present the steps keyed by that frame run (keys,
// pointer, buttons, a picture or the sound written out). A bad line stops
// the run before the program starts, naming the line.
//
// One step a line, "#" starts a comment, blank lines are skipped:
//   <frame> key <DIK code> down|up          DirectInput code, decimal or 0x..
//   <frame> point <x> <y>                   pointer to a client position of the
//                                           program's front window
//   <frame> button left|right|middle down|up
//   <frame> capture <file.png>              the picture being presented
//   <frame> mix <file.wav>                  the sound mixed since the start,
//                                           16-bit stereo at 44,100 Hz
// Frames count presented pictures from 1; steps of one frame run in file
// order, after the picture is read and before it is shown. A file name is
// taken from the folder the program started in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kxp::script {

enum class StepKind { KeyDown, KeyUp, Point, ButtonDown, ButtonUp, Capture, SaveMix };

struct Step {
  uint64_t frame = 0;
  StepKind kind = StepKind::KeyDown;
  int a = 0;  // key code, x, or button (0 left, 1 right, 2 middle)
  int b = 0;  // y
  std::string file;
  int line = 0;  // in the script, from 1
};

// Reads a script's text into steps in file order. False on the first bad
// line, with `error` naming it ("line 3: unknown step 'jump'").
bool ParseScript(const std::string& text, std::vector<Step>& steps, std::string& error);

// Reads and starts the script file (what the layer does for KXP_SCRIPT).
// False, with `error` naming the file and the line, when it cannot be read.
bool StartScript(const std::string& path, std::string& error);

}  // namespace kxp::script
