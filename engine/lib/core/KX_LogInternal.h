// Inside the engine: one line per logged failure. Each macro tests the log
// switch itself, so a call site reads as the failure it reports.
#pragma once

#include "KX_Globals.h"
#include "KX_Log.h"

// Appends one line to the engine log when logging is on.
#define KX_LOG(...)                                         \
  do {                                                      \
    if (KX_Settings.LogEnabled) KX_LogMessage(__VA_ARGS__); \
  } while (0)

// A failed Direct3D call, with its source file, line and result name.
#define KX_LOG_D3D(hr)                              \
  do {                                              \
    if (KX_Settings.LogEnabled) KX_LogD3DError(hr); \
  } while (0)

// A failed device call, reported under the name of the unit that owns the
// hardware set-up.
#define KX_LOG_DEVICE(hr) KX_LOG("File: %s\nLine: %d\nError: %s\n", "KXHRDWRE", __LINE__, KX_getErrorString(hr))
