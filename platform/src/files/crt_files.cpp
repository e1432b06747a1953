// The C runtime's file calls with the layer's path rule: _mkdir, and the kxp
// forms of fopen, remove and rename.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "files_internal.h"

extern "C" int _mkdir(const char* path) {
  if (!path || !*path) {
    errno = ENOENT;
    return -1;
  }
  return mkdir(kxp::ResolvePath(path).c_str(), 0777) == 0 ? 0 : -1;
}

namespace kxp {

namespace {

// A path the walk would give back unchanged once it found each component as
// written: no drive, no backslash, no "." or ".." (which the walk takes by
// name, not through links).
bool NativeShaped(const char* path) {
  if (path[0] && path[1] == ':') return false;
  for (const char* p = path; *p; ++p) {
    if (*p == '\\') return false;
    if (*p == '.' && (p == path || p[-1] == '/')) {
      const char* after = p[1] == '.' ? p + 2 : p + 1;
      if (*after == 0 || *after == '/') return false;
    }
  }
  return true;
}

}  // namespace

FILE* fopen(const char* path, const char* mode) {
  if (!path || !mode) {
    errno = EINVAL;
    return nullptr;
  }
  // A file read by the very name it has on disk needs no walk (a stat for
  // every folder on the way). Only for reading: a file made anew must take
  // the name of one there in another letter case.
  if (mode[0] == 'r' && NativeShaped(path))
    if (FILE* f = std::fopen(path, mode)) return f;
  return std::fopen(ResolvePath(path).c_str(), mode);
}

int remove(const char* path) {
  if (!path) {
    errno = EINVAL;
    return -1;
  }
  return std::remove(ResolvePath(path).c_str());
}

int rename(const char* from, const char* to) {
  if (!from || !to) {
    errno = EINVAL;
    return -1;
  }
  const std::string source = ResolvePath(from), target = ResolvePath(to);
  struct stat s, t;
  // The same file named in another case: Windows lets that pass.
  if (lstat(source.c_str(), &s) == 0 && lstat(target.c_str(), &t) == 0 && s.st_dev == t.st_dev &&
      s.st_ino == t.st_ino)
    return 0;
  // Refused atomically where the file system can; else checked first.
  if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  if (lstat(target.c_str(), &t) == 0) {
    errno = EEXIST;
    return -1;
  }
  return std::rename(source.c_str(), target.c_str());
}

}  // namespace kxp
