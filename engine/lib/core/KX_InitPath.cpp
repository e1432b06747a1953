// The start and user folders: recorded at start-up, gone back to by the
// level and package loaders.
#include <direct.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "KX_Globals.h"
#include "KX_Init.h"
#include "KX_InitInternal.h"
#include "KX_Log.h"

namespace {

// A folder the path calls go back to. Its exported record holds 256
// characters, as the engine's callers read it; a longer folder is kept whole
// here, and the calls take the whole one while the record still holds what
// was recorded with it, so a caller that writes the record itself is obeyed.
struct KeptFolder {
  int32_t drive = 0;     // A = 1
  std::string whole;     // the folder however long
  std::string recorded;  // the record's text when `whole` was kept
};

KeptFolder g_start;
KeptFolder g_user;

void Keep(KeptFolder& kept, const std::string& whole, const char* record) {
  kept.whole = whole;
  kept.recorded = record;
}

const char* FolderOf(const KeptFolder& kept, const char* record) {
  return kept.recorded == record ? kept.whole.c_str() : record;
}

void DropTrailingSeparator(char* folder) {
  const size_t n = std::strlen(folder);
  if (n > 0 && (folder[n - 1] == '\\' || folder[n - 1] == '/')) folder[n - 1] = 0;
}

void DropTrailingSeparator(std::string& folder) {
  if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
}

// The folder part of a path after its drive, with its last separator, as
// _splitpath splits it but however long.
std::string FolderPart(const char* path) {
  std::string rest = path;
  if (rest.size() >= 2 && std::isalpha(static_cast<unsigned char>(rest[0])) && rest[1] == ':') rest.erase(0, 2);
  const size_t cut = rest.find_last_of("\\/");
  return cut == std::string::npos ? std::string() : rest.substr(0, cut + 1);
}

void ReportSwitchedPath(const char* text) {
  if (!(KX_Globals.DebugFlags & 2)) return;
  KX_DebugMessage(text, KX_GetCurrentFolder().c_str());
}

}  // namespace

void KX_InitPath(const char* path) {
  if (!path) path = "";
  char drive[_MAX_DRIVE];
  char dir[_MAX_DIR];
  char name[_MAX_FNAME];
  char ext[_MAX_EXT];
  _splitpath(path, drive, dir, name, ext);

  g_start.drive = drive[0] ? std::toupper(static_cast<unsigned char>(drive[0])) - 64 : _getdrive();
  std::string whole = dir[0] ? FolderPart(path) : KX_GetCurrentFolder();
  if (dir[0]) {
    std::strncpy(origpath, dir, sizeof(origpath) - 1);
    origpath[sizeof(origpath) - 1] = 0;
  } else if (!_getcwd(origpath, int(sizeof(origpath)))) {
    origpath[0] = 0;
  }
  DropTrailingSeparator(origpath);
  DropTrailingSeparator(whole);
  Keep(g_start, whole, origpath);

  KX_SetUserPath();
  if (KX_Globals.DebugFlags & 2) {
    KX_DebugMessage("Start Path", KX_GetStartFolder());
    KX_DebugMessage("User Path", FolderOf(g_user, userpath));
  }
}

void KX_SetUserPath(void) {
  g_user.drive = _getdrive();
  if (!_getcwd(userpath, int(sizeof(userpath)))) userpath[0] = 0;
  Keep(g_user, KX_GetCurrentFolder(), userpath);
}

// Failures to change drive or folder are ignored.
void KX_GoStartPath(void) {
  _chdrive(g_start.drive);
  _chdir(KX_GetStartFolder());
  ReportSwitchedPath("Start Switched path");
}

void KX_GoUserPath(void) {
  _chdrive(g_user.drive);
  _chdir(FolderOf(g_user, userpath));
  ReportSwitchedPath("User Switched path");
}

std::string KX_GetCurrentFolder(void) {
  char* here = _getcwd(nullptr, 0);
  if (!here) return std::string();
  std::string folder = here;
  std::free(here);
  return folder;
}

const char* KX_GetStartFolder(void) { return FolderOf(g_start, origpath); }
int32_t KX_GetStartDrive(void) { return g_start.drive; }
int32_t KX_GetUserDrive(void) { return g_user.drive; }
