// The test hooks of kxp/paths_test.h that reach the C runtime's drives; those
// of the folder listings live beside them in folder_listings.cpp.
#include "files_internal.h"
#include "kxp/paths_test.h"

namespace kxp {

void ForgetDriveFolders() { DriveFolders().clear(); }

}  // namespace kxp
