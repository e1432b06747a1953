// The Windows C runtime's drive and folder calls over this file system.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <string>

#include "direct.h"
#include "files_internal.h"
#include "windows.h"

namespace {

// Gives each drive letter a current folder although the process has only one. The native folder
// belongs to the current drive; DriveFolders keeps those of other drives by upper-case letter.
// _chdrive stores the folder being left and enters the one remembered, while _chdir with another
// drive's letter only updates the map. _splitpath works on the text alone.
bool IsDir(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// cap counts the terminator, so at most cap - 1 characters are copied and a longer part is cut. A
// null out skips a part the caller does not want.
void CopyPart(char* out, size_t cap, const char* from, size_t len) {
  if (!out) return;
  if (len >= cap) len = cap - 1;
  std::memcpy(out, from, len);
  out[len] = 0;
}

}  // namespace

std::map<char, std::string>& kxp::DriveFolders() {
  // Never freed, so it stays usable while the program exits.
  static auto* m = new std::map<char, std::string>;
  return *m;
}

using kxp::DriveFolders;

extern "C" {

void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext) {
  if (drive) drive[0] = 0;
  if (dir) dir[0] = 0;
  if (fname) fname[0] = 0;
  if (ext) ext[0] = 0;
  if (!path) return;
  const char* p = path;
  if (std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':') {
    CopyPart(drive, _MAX_DRIVE, p, 2);
    p += 2;
  }
  const char* lastSep = nullptr;
  for (const char* q = p; *q; ++q)
    if (*q == '\\' || *q == '/') lastSep = q;
  const char* name = p;
  if (lastSep) {
    CopyPart(dir, _MAX_DIR, p, static_cast<size_t>(lastSep + 1 - p));
    name = lastSep + 1;
  }
  // Searched only behind the last separator, so a dot in a folder name starts no extension:
  // C:\a.b\c.tar.gz gives C:, \a.b\, c.tar and .gz.
  const char* dot = std::strrchr(name, '.');
  size_t nameLen = dot ? static_cast<size_t>(dot - name) : std::strlen(name);
  CopyPart(fname, _MAX_FNAME, name, nameLen);
  if (dot) CopyPart(ext, _MAX_EXT, dot, std::strlen(dot));
}

int _getdrive(void) { return kxp::CurrentDrive() - 'A' + 1; }

int _chdrive(int drive) {
  if (drive < 1 || drive > 26) {
    errno = EACCES;
    return -1;
  }
  char letter = static_cast<char>('A' + drive - 1);
  std::string root = kxp::DriveRoot(letter);
  if (root.empty() || !IsDir(root)) {
    errno = EACCES;
    return -1;
  }
  char current = kxp::CurrentDrive();
  if (letter == current) return 0;
  // A folder that cannot be read is not kept: the drive would come back to
  // its root instead.
  if (std::string here = kxp::NativeCurrentFolder(); !here.empty()) DriveFolders()[current] = here;
  std::string target = root;
  auto it = DriveFolders().find(letter);
  // A remembered folder that is no longer there is passed over for the drive's root.
  if (it != DriveFolders().end() && IsDir(it->second)) target = it->second;
  return chdir(target.c_str()) == 0 ? 0 : -1;
}

char* _getcwd(char* buffer, int size) {
  std::string cwd = kxp::NativeCurrentFolder();
  if (cwd.empty()) return nullptr;
  std::string win = kxp::ToWindowsPath(cwd);
  size_t need = win.size() + 1;
  if (!buffer) {
    // With a null buffer, size is only a minimum: the block grows to fit the path, and the caller
    // frees it.
    size_t cap = size > 0 && static_cast<size_t>(size) > need ? static_cast<size_t>(size) : need;
    buffer = static_cast<char*>(std::malloc(cap));
    if (!buffer) {
      errno = ENOMEM;
      return nullptr;
    }
  } else if (size <= 0 || static_cast<size_t>(size) < need) {
    errno = ERANGE;
    return nullptr;
  }
  std::memcpy(buffer, win.c_str(), need);
  return buffer;
}

int _chdir(const char* path) {
  if (!path || !*path) {
    errno = ENOENT;
    return -1;
  }
  std::string native = kxp::ResolvePath(path);
  bool otherDrive = std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
                    std::toupper(static_cast<unsigned char>(path[0])) != kxp::CurrentDrive();
  if (otherDrive) {
    // Checked here because no chdir follows that would fail on a missing folder.
    if (!IsDir(native)) {
      errno = ENOENT;
      return -1;
    }
    DriveFolders()[static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])))] = native;
    return 0;
  }
  return chdir(native.c_str()) == 0 ? 0 : -1;
}

DWORD WINAPI GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
  const std::string here = kxp::NativeCurrentFolder();
  if (here.empty()) {
    // Never the root in its place: a caller would read and write there.
    SetLastError(ERROR_PATH_NOT_FOUND);
    return 0;
  }
  std::string win = kxp::ToWindowsPath(here);
  // The result has two meanings: a null or short buffer gives the size needed with the terminator,
  // success the length without it. For C:\data these are 8 and 7.
  if (!buffer || size < win.size() + 1) return static_cast<DWORD>(win.size() + 1);
  std::memcpy(buffer, win.c_str(), win.size() + 1);
  return static_cast<DWORD>(win.size());
}

BOOL WINAPI SetCurrentDirectoryA(LPCSTR path) {
  if (!path || chdir(kxp::ResolvePath(path).c_str()) != 0) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  return TRUE;
}

}  // extern "C"
