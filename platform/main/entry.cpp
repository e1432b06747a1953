// Every program of ours starts here, the way Windows starts a program: the
// layer records where the program lives and its command line, then hands over
// to the program's WinMain, and tears down what it left alive when it returns.
#include <windows.h>

int main(int argc, char** argv) {
  kxp::StartProgram(argc, argv);
  return kxp::EndProgram(WinMain(kxp::ProgramInstance(), nullptr, kxp::ProgramCommandLine(), SW_SHOWDEFAULT));
}
