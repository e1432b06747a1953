// The registry of the layer's stand-in components ("d3d8.dll", "DDRAW.DLL",
// ...), through which LoadLibraryA, GetProcAddress and CoCreateInstance find
// them. A component registers itself from a static initialiser inside the
// platform library:
//
//   static const bool registered =
//       kxp::RegisterModule("d3d8.dll", {{"Direct3DCreate8", (FARPROC)&Direct3DCreate8}});
//
// Names are matched without regard to case, with or without a folder and
// with or without the ".dll" extension.
#pragma once

#include <initializer_list>

#include "wintypes.h"

namespace kxp {

struct ModuleExport {
  const char* name;
  FARPROC proc;
};

// Adds a component (or further entry points to one already registered).
// Returns true, so it can initialise a static.
bool RegisterModule(const char* name, std::initializer_list<ModuleExport> exports);

// The module handle of a component that is part of this system but no
// stand-in (e.g. the engine library), registered on first use; its file name
// lies beside the program. Never null.
HMODULE LibraryModule(const char* name);

// A shared library of ours gets its DllMain called as Windows calls it: with
// DLL_PROCESS_ATTACH when the library loads and DLL_PROCESS_DETACH when it
// unloads. Place once in a source file of the library, after DllMain is
// declared (windows.h declares it):
//
//   KXP_DLL_ENTRY("Kexel.dll")
#define KXP_DLL_ENTRY(name)                                                              \
  namespace {                                                                            \
  struct KxpDllEntry {                                                                   \
    KxpDllEntry() { DllMain(::kxp::LibraryModule(name), DLL_PROCESS_ATTACH, nullptr); }  \
    ~KxpDllEntry() { DllMain(::kxp::LibraryModule(name), DLL_PROCESS_DETACH, nullptr); } \
  } kxpDllEntry;                                                                         \
  }

// True when the name denotes a registered, present component.
bool ModuleAvailable(const char* name);

}  // namespace kxp
