// Program start: the path, command line and instance handle WinMain receives.
#include "kxp/program.h"
#include "program_internal.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "files/files_internal.h"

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

// The program's path as the system links it, however long; empty when the
// system does not tell it (no /proc, or a path longer than it can give).
std::string LinkedProgramPath() {
  std::vector<char> buf(PATH_MAX);
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n <= 0) return std::string();
    if (static_cast<size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<size_t>(n));
    buf.resize(buf.size() * 2);  // filled to the end: maybe cut
  }
}

// The path the program was started by, made absolute; empty for a bare
// name (found on PATH: its folder is unknown) or when the current folder
// cannot be read. A relative path must never stand for the program: its
// folder would be taken from the root of a drive.
std::string StartedProgramPath(const char* argv0) {
  if (!argv0 || !*argv0) return std::string();
  const std::string started = argv0;
  if (started[0] == '/') return started;
  if (started.find('/') == std::string::npos) return std::string();
  const std::string here = NativeCurrentFolder();
  return here.empty() ? std::string() : here + "/" + started;
}

}  // namespace

void StartProgram(int argc, char** argv) {
  ProgramState& s = Program();
  s.path = LinkedProgramPath();
  if (s.path.empty() && argc > 0) s.path = StartedProgramPath(argv[0]);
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
  // Not started through the layer's main() (a test program): ask the system.
  if (s.path.empty()) s.path = LinkedProgramPath();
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
