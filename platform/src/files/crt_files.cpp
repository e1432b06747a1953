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

FILE* fopen(const char* path, const char* mode) {
  if (!path || !mode) {
    errno = EINVAL;
    return nullptr;
  }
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
