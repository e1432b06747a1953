// Inside the component layer: the registry of stand-in components behind
// LoadLibraryA, GetProcAddress and GetModuleHandleA (kxp/modules.h), and COM
// start-up and CoCreateInstance over the classes they serve (kxp/com.h).
// The IUnknown part of the layer's COM objects is in unknown.h.
//
// Stands in for: the loader and COM's in-process servers ("ole32.dll").
// Backed by: tables in this library; each component registers itself from a
// static initialiser (its folder's module.cpp).
// Not covered yet: out-of-process servers, apartments (every thread counts
// its own CoInitialize), class factories, real shared libraries.
// Tests look inside through kxp/modules.h: a component made missing makes
// LoadLibraryA fail and its COM classes unregistered.
#pragma once

#include "kxp/com.h"
#include "kxp/modules.h"
#include "objbase.h"
#include "windows.h"
