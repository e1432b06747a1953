// The "cgD3D8.dll" component: its registration and the state it keeps for
// the process (the front end is started once and finished at exit).
#include "cg_internal.h"
#include "kxp/modules.h"

namespace kxp::cg {

CgState::~CgState() {
  if (frontEndStarted) FinishFrontEnd();
}

CgState& Cg() {
  static CgState state;
  return state;
}

namespace {
const bool kRegistered = RegisterModule("cgD3D8.dll", {});
}  // namespace

}  // namespace kxp::cg
