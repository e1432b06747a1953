// The game program's entry point.
#include <windows.h>

#include <cstdio>

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int) {
  std::printf("TaleOfVarn: started from %s\n", kxp::ProgramPath());
  return 0;
}
