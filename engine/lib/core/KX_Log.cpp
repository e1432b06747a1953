/*
 * Carries the engine's diagnostics along two routes: KX_LogMessage appends time-stamped lines to
 * kx.log, while KX_DebugMessage appends to a file the host names and stays silent when there is
 * none. KX_ReportError feeds the second route with texts for numbered statuses. KX_FatalError
 * leaves the decision to a registered handler or else ends the process. Both routes open and close
 * their file for each message, so earlier lines are already written out if the program dies.
 */
#include "KX_Log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "KX_Globals.h"
#include "KX_Init.h"
#include "KX_LogInternal.h"

KX_ErrorHandlerProc KX_ErrorHandler = nullptr;

namespace {

// D3D results are MAKE_HRESULT(1, 0x876, code).
constexpr HRESULT D3dResult(unsigned code) { return HRESULT(0x88760000u | code); }

struct ResultName {
  HRESULT code;
  const char* name;
};

// Searched from the top by KX_getErrorString. D3dResult(2152), for example, is 0x88760000 | 0x868
// = 0x88760868, the lost-device result.
const ResultName kResultNames[] = {
    {0, "DD_OK"},
    {D3dResult(2072), "D3DERR_WRONGTEXTUREFORMAT"},
    {D3dResult(2073), "D3DERR_UNSUPPORTEDCOLOROPERATION"},
    {D3dResult(2074), "D3DERR_UNSUPPORTEDCOLORARG"},
    {D3dResult(2075), "D3DERR_UNSUPPORTEDALPHAOPERATION"},
    {D3dResult(2076), "D3DERR_UNSUPPORTEDALPHAARG"},
    {D3dResult(2077), "D3DERR_TOOMANYOPERATIONS"},
    {D3dResult(2078), "D3DERR_CONFLICTINGTEXTUREFILTER"},
    {D3dResult(2079), "D3DERR_UNSUPPORTEDFACTORVALUE"},
    {D3dResult(2081), "D3DERR_CONFLICTINGRENDERSTATE"},
    {D3dResult(2082), "D3DERR_UNSUPPORTEDTEXTUREFILTER"},
    {D3dResult(2086), "D3DERR_CONFLICTINGTEXTUREPALETTE"},
    {D3dResult(2087), "D3DERR_DRIVERINTERNALERROR"},
    {D3dResult(2150), "D3DERR_NOTFOUND"},
    {D3dResult(2151), "D3DERR_MOREDATA"},
    {D3dResult(2152), "D3DERR_DEVICELOST"},
    {D3dResult(2153), "D3DERR_DEVICENOTRESET"},
    {D3dResult(2154), "D3DERR_NOTAVAILABLE"},
    {D3dResult(380), "D3DERR_OUTOFVIDEOMEMORY"},
    {D3dResult(2155), "D3DERR_INVALIDDEVICE"},
    {D3dResult(2156), "D3DERR_INVALIDCALL"},
    {D3dResult(2157), "D3DERR_DRIVERINVALIDCALL"},
};

// Null for a code without a text, such as -8 or any positive number; KX_ReportError then writes
// nothing.
const char* StatusText(int32_t code) {
  switch (code) {
    case -12: return "Error loading the shadetable";
    case -11: return "Shadetable deleted successfully";
    case -10: return "Shadetable array is full";
    case -9: return "Shadetable not found in array";
    case -7: return "Error loading the texture";
    case -6: return "Texture deleted successfully";
    case -5: return "Texture array is full";
    case -4: return "Texture map not found in array";
    case -3: return "Generic write error message";
    case -2: return "Generic read error message";
    case -1: return "Generic out of memory message";
    case 0: return "Generic Success message";
    default: return nullptr;
  }
}

// The debug file is a name the host chose, Windows-shaped like any other.
FILE* OpenHostFile(const char* name, const char* mode) {
  return kxp::fopen(name, mode);
}

}  // namespace

int KX_LogMessage(const char* format, ...) {
  char stamp[256];
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(stamp, sizeof(stamp), "%H:%M:%S ", &local);

  FILE* f = std::fopen("kx.log", "a");
  if (!f) return -1;
  std::fputs(stamp, f);
  va_list args;
  va_start(args, format);
  std::vfprintf(f, format, args);
  va_end(args);
  std::fputc('\n', f);
  // Closing flushes the line, so the result is 0 only when that succeeded; -1 above means the log
  // could not be opened.
  return std::fclose(f);
}

void KX_DebugMessage(const char* text, const char* detail) {
  // An empty name is the off switch. DebugFlags is not tested here: a caller that depends on a
  // flag checks it first, as KX_InitPath does.
  if (KX_Globals.DebugFile[0] == 0) return;
  FILE* f = OpenHostFile(KX_Globals.DebugFile, "a");
  if (!f) return;
  if (detail)
    std::fprintf(f, "%s (%s)\n", text, detail);
  else
    std::fprintf(f, "%s\n", text);
  std::fclose(f);
}

void KX_SetDebugFlag(int32_t flags) { KX_Globals.DebugFlags = flags; }

void KX_SetDebugFile(const char* name, int32_t flags) {
  // Null changes neither the name nor the flags.
  if (!name) return;
  // A name that does not fit the field is refused: debug messages stay off.
  if (std::strlen(name) >= sizeof(KX_Globals.DebugFile)) {
    // The 256-byte field needs room for the closing zero, so 255 characters fit and 256 are
    // refused. The flags are stored all the same.
    KX_Globals.DebugFile[0] = 0;
    KX_SetDebugFlag(flags);
    return;
  }
  std::strcpy(KX_Globals.DebugFile, name);
  KX_SetDebugFlag(flags);
  // Opening for writing empties what an earlier run left and shows whether the file can be
  // written. If not, the name is cleared so that KX_DebugMessage stops trying.
  FILE* f = OpenHostFile(KX_Globals.DebugFile, "w");
  if (!f) {
    KX_Globals.DebugFile[0] = 0;
    return;
  }
  std::fclose(f);
}

void KX_ReportError(int32_t code, const char* detail) {
  if (const char* text = StatusText(code)) KX_DebugMessage(text, detail);
}

KX_ErrorHandlerProc KX_RegisterErrorHandler(KX_ErrorHandlerProc handler) {
  KX_ErrorHandler = handler;
  // Hands back the handler just registered, not the one it replaced. Registering null restores the
  // default ending in KX_FatalError.
  return handler;
}

const char* KX_getErrorString(HRESULT code) {
  for (const ResultName& r : kResultNames)
    if (r.code == code) return r.name;
  return "Unknown Error Code";
}

int32_t KX_FileExists(const char* name) {
  if (!name) return 0;
  // Existence is judged by opening for reading, so a file that cannot be opened counts as absent.
  FILE* f = OpenHostFile(name, "rb");
  if (!f) return 0;
  std::fclose(f);
  return 1;
}

int32_t KX_FatalError(const char* message, const char* title) {
  KX_LOG("%s %s", message, title);
  // With a handler registered this function returns, so callers must be ready to go on after it;
  // without one it never does.
  if (KX_ErrorHandler) return KX_ErrorHandler(message, title);
  // Runs before the box, so the Direct3D device is already released while the message waits for an
  // answer.
  KX_ShutDown();
  KX_LOG("Shutting down Kexel");
  MessageBoxA(KX_Globals.GameWindow, message, title, MB_OK | MB_ICONSTOP | MB_SYSTEMMODAL | MB_SETFOREGROUND);
  std::exit(1);
}
