// Every program of ours starts here, the way Windows starts a program: the
// layer records where the program lives and its command line, then hands over
// to the program's WinMain, and tears down what it left alive when it returns.
#include <windows.h>

#include <string>

int main(int argc, char** argv) {
  kxp::StartProgram(argc, argv);
  // A program whose folder its Windows-shaped paths cannot reach would read
  // and write its files elsewhere: it is not started, as Windows starts no
  // program from a folder past its limit.
  const std::string refusal = kxp::ProgramFolderRefusal();
  if (!refusal.empty()) {
    MessageBoxA(nullptr, refusal.c_str(), "Program not started", MB_OK | MB_ICONSTOP);
    return kxp::EndProgram(1);
  }
  return kxp::EndProgram(WinMain(kxp::ProgramInstance(), nullptr, kxp::ProgramCommandLine(), SW_SHOWDEFAULT));
}
