// The method state's pass fields as a drawer finds them and as it hands them
// to a rendering method: what the software path's last face may leave, and
// a note of what a method was called with.
#pragma once

#include <cstdint>
#include <ostream>

#include "KX_Globals.h"

namespace kxtest {

// The pass being drawn, the method's pass count and its pass flag.
struct MethodPassFields {
  int32_t pass = -1, passCount = -1, passFlag = -1;
  bool operator==(const MethodPassFields&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const MethodPassFields& f) {
  return out << "{pass " << f.pass << ", count " << f.passCount << ", flag " << f.passFlag << "}";
}

inline MethodPassFields MethodPassFieldsNow() {
  const KX_GlobalsRecord& g = KX_Globals;
  return {g.MethodPass, g.MethodPassCount, g.MethodPassFlag};
}

inline void SetMethodPassFields(const MethodPassFields& f) {
  KX_Globals.MethodPass = f.pass;
  KX_Globals.MethodPassCount = f.passCount;
  KX_Globals.MethodPassFlag = f.passFlag;
}

// What a software face may leave behind for the next drawer.
struct LeftPass {
  const char* what;
  MethodPassFields fields;
};
inline constexpr LeftPass kLeftPasses[] = {{"pass 2 of a two-pass face", {2, 2, 0}},
                                           {"a one-pass face", {1, 1, 0}},
                                           {"no face yet", {0, 0, 0}}};

}  // namespace kxtest
