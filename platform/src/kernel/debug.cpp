// The debugger channel and the thread's last-error code.
#include "kxp/debug_test.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "windows.h"

namespace kxp {
namespace {

// Enough for any test; older text is dropped first.
constexpr size_t kKeep = 1 << 20;

struct DebugState {
  std::mutex lock;
  std::string text;
};

DebugState& Debug() {
  static DebugState* d = new DebugState;
  return *d;
}

thread_local DWORD g_lastError = 0;

}  // namespace

std::string DebugOutput() {
  std::lock_guard<std::mutex> g(Debug().lock);
  return Debug().text;
}

void ClearDebugOutput() {
  std::lock_guard<std::mutex> g(Debug().lock);
  Debug().text.clear();
}

}  // namespace kxp

extern "C" {

void WINAPI OutputDebugStringA(LPCSTR text) {
  if (!text) return;
  kxp::DebugState& d = kxp::Debug();
  {
    std::lock_guard<std::mutex> g(d.lock);
    d.text += text;
    if (d.text.size() > kxp::kKeep) d.text.erase(0, d.text.size() - kxp::kKeep);
  }
  const char* copy = std::getenv("KXP_DEBUG_OUTPUT");
  if (copy && *copy && *copy != '0') std::fputs(text, stderr);
}

DWORD WINAPI GetLastError(void) { return kxp::g_lastError; }

void WINAPI SetLastError(DWORD code) { kxp::g_lastError = code; }

}  // extern "C"
