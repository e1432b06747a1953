// Components made missing, so tests reach the failure paths of start-up.
#pragma once

namespace kxp {

// A test makes a component missing (LoadLibraryA fails with
// ERROR_MOD_NOT_FOUND, COM classes it serves are not registered) or present
// again. The environment variable KXP_MISSING_MODULES (names separated by
// ';' or ',') does the same for a whole program run.
void SetModuleMissing(const char* name, bool missing);
void ClearMissingModules();

}  // namespace kxp
