// Program start: the path, command line and instance handle WinMain receives.
#include "kxp/program.h"
#include "program_internal.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

namespace kxp {
namespace {

struct ProgramState {
  std::string path;
  std::string commandLine;
};

ProgramState& Program() {
  static ProgramState s;
  return s;
}

// The instance handle only has to be a unique, non-null value.
HINSTANCE__ g_instance;

}  // namespace

void StartProgram(int argc, char** argv) {
  ProgramState& s = Program();
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  if (n > 0) {
    buf[n] = 0;
    s.path = buf;
  } else if (argc > 0) {
    s.path = argv[0];
  }
  s.commandLine.clear();
  for (int i = 1; i < argc; ++i) {
    if (i > 1) s.commandLine += ' ';
    s.commandLine += argv[i];
  }
  StartScriptFromEnvironment();
}

int EndProgram(int exitCode) {
  TearDownProgram();
  return exitCode;
}

HINSTANCE ProgramInstance() { return &g_instance; }

char* ProgramCommandLine() { return Program().commandLine.data(); }

const char* ProgramPath() {
  ProgramState& s = Program();
  if (s.path.empty()) {
    // Not started through the layer's main() (a test program): ask the system.
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n > 0) s.path.assign(buf, static_cast<size_t>(n));
  }
  return s.path.c_str();
}

void SetProgramPath(const char* nativePath) { Program().path = nativePath ? nativePath : ""; }

bool UnderTest() {
  // Only the tests' own switch: a program merely started by a CI job (CI set)
  // must keep its message boxes, vsync and pages.
  const char* t = std::getenv("KXP_TEST");
  return t && *t && std::string(t) != "0";
}

}  // namespace kxp
