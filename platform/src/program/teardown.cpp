// The end of a program: what its exits leave alive (a device the game never
// released, its window, the audio core) is torn down in a fixed order before
// the C library's own exit runs, and ExitProcess ends the process that way.
#include <cstdlib>
#include <mutex>

#include "program_internal.h"

namespace kxp {
namespace {

struct TeardownState {
  std::mutex lock;
  void (*parts[static_cast<int>(TeardownPhase::Count)])() = {};
  bool done = false;
};

TeardownState& Teardown() {
  static TeardownState* s = new TeardownState;
  return *s;
}

}  // namespace

bool RegisterTeardown(TeardownPhase phase, void (*tearDown)()) {
  TeardownState& s = Teardown();
  std::lock_guard<std::mutex> g(s.lock);
  s.parts[static_cast<int>(phase)] = tearDown;
  return true;
}

void TearDownProgram() {
  TeardownState& s = Teardown();
  {
    std::lock_guard<std::mutex> g(s.lock);
    if (s.done) return;
    s.done = true;
  }
  for (auto* part : s.parts)
    if (part) part();
}

}  // namespace kxp

extern "C" {

void WINAPI ExitProcess(UINT code) {
  kxp::TearDownProgram();
  std::exit(static_cast<int>(code));
}

}  // extern "C"
