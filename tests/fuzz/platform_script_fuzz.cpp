// Person-at-the-program scripts (KXP_SCRIPT): read into steps, each of which
// must lie in the ranges the reader promises.
#include <cstdlib>
#include <string>
#include <vector>

#include "kxp/script_test.h"

// Parses the bytes as a script and aborts when the result breaks a promise: a refusal must carry a
// message starting with "line ", and accepted steps must keep their frame order and the limits of
// their kind.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<kxp::script::Step> steps;
  std::string error;
  if (!kxp::script::ParseScript(std::string(reinterpret_cast<const char*>(data), size), steps, error)) {
    if (error.rfind("line ", 0) != 0) std::abort();
    return 0;
  }
  uint64_t last = 0;
  for (const kxp::script::Step& s : steps) {
    // Frames start at 1 and may repeat but not go back: 1, 1, 3 passes, 3 then 2 aborts.
    if (s.frame < 1 || s.frame < last) std::abort();
    last = s.frame;
    using kxp::script::StepKind;
    switch (s.kind) {
      case StepKind::KeyDown:
      case StepKind::KeyUp:
        if (s.a < 0 || s.a > 255) std::abort();
        break;
      case StepKind::ButtonDown:
      case StepKind::ButtonUp:
        if (s.a < 0 || s.a > 2) std::abort();
        break;
      case StepKind::Capture:
      case StepKind::SaveMix:
        if (s.file.empty()) std::abort();
        break;
      case StepKind::Point:
        break;
    }
  }
  return 0;
}
