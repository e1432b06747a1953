// A program's compiled-in resources: its string table, its icons and its
// version block, read through LoadStringA, LoadIconA and the version calls.
// Each program defines one table in a source file of its own:
//
//   static const kxp::StringResource kStrings[] = {{102, "Tale of Varn"}};
//   static const UINT kIcons[] = {101};
//   static const kxp::VersionResource kVersion = {{1, 0, 0, 0}, {1, 0, 0, 0}};
//   static const bool kResources = kxp::SetProgramResources({kStrings, 1, kIcons, 1, &kVersion});
#pragma once

#include <cstddef>

#include "kxp/wintypes.h"

namespace kxp {

struct StringResource {
  UINT id;
  const char* text;
};

struct VersionResource {
  WORD file[4];     // file version, most significant first: 1.2.3.4
  WORD product[4];  // product version
};

struct ProgramResources {
  const StringResource* strings;
  size_t stringCount;
  const UINT* icons;
  size_t iconCount;
  const VersionResource* version;  // null: the program file has no version block
};

// Installs the running program's resources (the tables must outlive the
// program). Returns true, so it can initialise a static.
bool SetProgramResources(const ProgramResources& resources);

}  // namespace kxp
