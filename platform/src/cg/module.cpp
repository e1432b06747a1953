// The "cgD3D8.dll" component: its registration and the state it keeps for
// the process.
#include "cg_internal.h"
#include "kxp/modules.h"

namespace kxp::cg {

CgState& Cg() {
  static CgState state;
  return state;
}

namespace {
const bool kRegistered = RegisterModule("cgD3D8.dll", {});
}  // namespace

}  // namespace kxp::cg
