// The engine log "kx.log", the caller's debug file, status texts, Direct3D
// result names and fatal errors.
#pragma once

#include <cstdint>

#include <windows.h>

#include "KX_Export.h"

typedef int32_t (*KX_ErrorHandlerProc)(const char* message, const char* title);

// Called by KX_FatalError instead of ending the program; null at load.
KX_API KX_ErrorHandlerProc KX_ErrorHandler;

// Appends one line, stamped with the time of day, to "kx.log" in the current
// folder. Callers test LogEnabled first. Returns the result of closing the file.
KX_API int KX_LogMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
KX_API void KX_DebugMessage(const char* text, const char* detail);
KX_API void KX_SetDebugFile(const char* name, int32_t flags);
KX_API void KX_SetDebugFlag(int32_t flags);
KX_API void KX_ReportError(int32_t code, const char* detail);
KX_API KX_ErrorHandlerProc KX_RegisterErrorHandler(KX_ErrorHandlerProc handler);
// Returns only when a handler is registered, with the handler's result.
KX_API int32_t KX_FatalError(const char* message, const char* title);
KX_API const char* KX_getErrorString(HRESULT code);
KX_API int32_t KX_FileExists(const char* name);

// Logs a failed Direct3D call with its source file, line and result name.
#define KX_LogD3DError(hr) \
  KX_LogMessage("File: %s\nLine: %d\nError: %s\n", __FILE__, __LINE__, KX_getErrorString(hr))
