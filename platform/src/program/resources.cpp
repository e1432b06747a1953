// The running program's string table, icons and version block.
#include "kxp/resources.h"

#include <strings.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

#include "windows.h"
#include "winver.h"

namespace kxp {
namespace {

// What the program handed over through SetProgramResources; every lookup below reads it. Until
// that call it is zeroed, so strings and icons are not found and the version calls fail.
ProgramResources g_resources{};

// The version block as GetFileVersionInfoA hands it out: a small header
// naming the block, then the fixed file information.
struct VersionBlock {
  // Three 2-byte words and the 16-byte key end at offset 22; alignment moves the fixed part to 24,
  // so readers take its place from offsetof, not from a sum.
  WORD length;
  WORD valueLength;
  WORD type;
  char key[16];
  VS_FIXEDFILEINFO fixed;
};
// Fifteen letters and the closing zero fill the array exactly, so the key is copied and compared
// with its zero.
constexpr char kVersionKey[16] = "VS_VERSION_INFO";

// Only the addresses matter: each one is a distinct, non-null handle, and asking for the same id
// again gives the same handle.
HICON__ g_icons[16];
HICON__ g_applicationIcon;

// A null instance counts as the program, as does the handle WinMain received.
bool IsProgram(HINSTANCE instance) { return !instance || instance == ProgramInstance(); }

// Whether a file name names the running program ("...\TaleOfVarn.exe" names
// the program file "TaleOfVarn").
bool NamesProgram(LPCSTR fileName) {
  if (!fileName || !*fileName) return false;
  std::string native = ResolvePath(fileName);
  std::string self = ProgramPath();
  if (native == self) return true;
  // With the ending in any case, the last four characters of the given name are dropped and the
  // rest is resolved again, so the shorter name gets its own lookup on disk.
  if (native.size() > 4 && strcasecmp(native.c_str() + native.size() - 4, ".exe") == 0)
    return ResolvePath((std::string(fileName).substr(0, std::strlen(fileName) - 4)).c_str()) == self;
  return false;
}

}  // namespace

// Replaces the whole set; nothing is merged with an earlier call.
bool SetProgramResources(const ProgramResources& resources) {
  g_resources = resources;
  return true;
}

const ProgramResources& CurrentProgramResources() { return g_resources; }

}  // namespace kxp

using namespace kxp;

extern "C" {

int WINAPI LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int bufferMax) {
  if (!buffer) return 0;
  const char* text = nullptr;
  if (IsProgram(instance)) {
    // The loop runs to the end, so of two entries with the same id the later one wins.
    for (size_t i = 0; i < g_resources.stringCount; ++i)
      if (g_resources.strings[i].id == id) text = g_resources.strings[i].text;
  }
  if (!text) {
    // With a size of zero, not even the terminator may be written.
    if (bufferMax > 0) buffer[0] = 0;
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  int len = static_cast<int>(std::strlen(text));
  if (bufferMax == 0) {
    // A zero-sized buffer asks for a pointer to the resource text itself.
    const char* p = text;
    // Here the buffer is really the caller's pointer variable and must have room for a pointer;
    // the text itself is not copied.
    std::memcpy(buffer, &p, sizeof(p));
    return len;
  }
  if (bufferMax < 0) return 0;
  // One byte is kept for the terminator: a 20-character text with a size of 10 gives 9 characters
  // and returns 9.
  int n = std::min(len, bufferMax - 1);
  std::memcpy(buffer, text, static_cast<size_t>(n));
  buffer[n] = 0;
  return n;
}

HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name) {
  // Icons are known by number only; a name given as text finds nothing.
  if (!IS_INTRESOURCE(name)) return nullptr;
  WORD id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
  if (!instance) return id >= 32512 && id <= 32518 ? &g_applicationIcon : nullptr;
  if (!IsProgram(instance)) return nullptr;
  // The second bound keeps the index inside g_icons; an icon listed after the sixteenth is not
  // found.
  for (size_t i = 0; i < g_resources.iconCount && i < 16; ++i)
    if (g_resources.icons[i] == id) return &g_icons[i];
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return nullptr;
}

DWORD WINAPI GetFileVersionInfoSizeA(LPCSTR fileName, LPDWORD handle) {
  if (handle) *handle = 0;
  if (!NamesProgram(fileName)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  if (!g_resources.version) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return 0;
  }
  return sizeof(VersionBlock);
}

BOOL WINAPI GetFileVersionInfoA(LPCSTR fileName, DWORD, DWORD length, LPVOID data) {
  if (!data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!NamesProgram(fileName) || !g_resources.version) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return FALSE;
  }
  // The caller needs at least the size GetFileVersionInfoSizeA returned; a shorter buffer is left
  // untouched rather than partly filled.
  if (length < sizeof(VersionBlock)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  const VersionResource& v = *g_resources.version;
  VersionBlock b{};
  b.length = sizeof(VersionBlock);
  b.valueLength = sizeof(VS_FIXEDFILEINFO);
  std::memcpy(b.key, kVersionKey, sizeof(b.key));
  b.fixed.dwSignature = VS_FFI_SIGNATURE;
  b.fixed.dwStrucVersion = VS_FFI_STRUCVERSION;
  b.fixed.dwFileVersionMS = (DWORD(v.file[0]) << 16) | v.file[1];
  b.fixed.dwFileVersionLS = (DWORD(v.file[2]) << 16) | v.file[3];
  b.fixed.dwProductVersionMS = (DWORD(v.product[0]) << 16) | v.product[1];
  b.fixed.dwProductVersionLS = (DWORD(v.product[2]) << 16) | v.product[3];
  b.fixed.dwFileFlagsMask = 0x3F;
  b.fixed.dwFileOS = VOS__WINDOWS32;
  b.fixed.dwFileType = VFT_APP;
  std::memcpy(data, &b, sizeof(b));
  return TRUE;
}

// Accepts only a block that GetFileVersionInfoA filled, and the whole block must be readable
// because it is copied before it is checked. The result points into the caller's block, so it
// lasts only as long as that memory.
BOOL WINAPI VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, UINT* length) {
  if (!block || !subBlock || !buffer) return FALSE;
  VersionBlock b;
  std::memcpy(&b, block, sizeof(b));
  if (b.length != sizeof(VersionBlock) || std::memcmp(b.key, kVersionKey, sizeof(kVersionKey)) != 0 ||
      b.fixed.dwSignature != VS_FFI_SIGNATURE)
    return FALSE;
  // Only the root block (the fixed file information) is kept.
  if (std::strcmp(subBlock, "\\") != 0 && std::strcmp(subBlock, "/") != 0) return FALSE;
  *buffer = const_cast<char*>(static_cast<const char*>(block) + offsetof(VersionBlock, fixed));
  if (length) *length = sizeof(VS_FIXEDFILEINFO);
  return TRUE;
}

}  // extern "C"
