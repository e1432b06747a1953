// The game program's resources: its title string, its icon and its version.
#include <windows.h>

#include "kxp/resources.h"

namespace {

const kxp::StringResource kStrings[] = {{102, "Tale of Varn"}};
const UINT kIcons[] = {101};
const kxp::VersionResource kVersion = {{1, 0, 0, 0}, {1, 0, 0, 0}};

const bool kInstalled = kxp::SetProgramResources({kStrings, 1, kIcons, 1, &kVersion});

}  // namespace
