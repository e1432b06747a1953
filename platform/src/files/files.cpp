// File and folder calls. Every path goes through kxp::ResolvePath, so data
// files may name paths with backslashes and in any letter case.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "windows.h"

namespace {

// Carries out Win32 file and folder calls with POSIX ones and turns errno into Win32 codes through
// ErrorOf. A search is a snapshot: FindFirstFileA reads the whole folder, filters it with
// PatternMatches, fills the entries with FillFind, sorts them and returns the address of a
// FindState as the handle. FindNextFileA steps through that list and FindClose frees it.
// CopyFileA, and MoveFileA between file systems, share CopyContents.
struct FindState {
  std::vector<WIN32_FIND_DATAA> found;
  size_t next = 0;
};

// Guards the set of open searches and the position in each. A handle is looked up in the set
// before it is dereferenced, so one that is not there gives ERROR_INVALID_HANDLE instead of a bad
// read.
std::mutex g_findLock;
std::set<FindState*>& Finds() {
  static auto* s = new std::set<FindState*>;
  return *s;
}

// ENOENT depends on the call, so the caller may choose its code: for a source it means a missing
// file, for something about to be created a missing folder on the way.
DWORD ErrorOf(int e, DWORD missing = ERROR_FILE_NOT_FOUND) {
  switch (e) {
    case ENOENT: return missing;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_ACCESS_DENIED;
  }
}

// Windows wildcards without regard to case: '*' any run, '?' one character.
bool WildMatch(const char* pat, const char* name) {
  // Where to resume after the last '*'. On a mismatch the star takes one more character and
  // matching starts again behind it. For *b against abb, the first b uses up the pattern with a b
  // still left, so the star grows to ab and the last b matches.
  const char* starPat = nullptr;
  const char* starName = nullptr;
  while (*name) {
    if (*pat == '*') {
      starPat = ++pat;
      starName = name;
    } else if (*pat == '?' ||
               std::tolower(static_cast<unsigned char>(*pat)) == std::tolower(static_cast<unsigned char>(*name))) {
      ++pat;
      ++name;
    } else if (starPat) {
      pat = starPat;
      name = ++starName;
    } else {
      return false;
    }
  }
  while (*pat == '*') ++pat;
  // Anything but stars left in the pattern wants a character the name no longer has.
  return *pat == 0;
}

// "*.*" matches every name, and "name.*" a name without extension too.
bool PatternMatches(const std::string& pattern, const char* name) {
  if (WildMatch(pattern.c_str(), name)) return true;
  // For README, *.* is cut to * and README.* to README, and both match. A name with a dot gets
  // only the plain match above.
  if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0 && !std::strchr(name, '.'))
    return WildMatch(pattern.substr(0, pattern.size() - 2).c_str(), name);
  return false;
}

// 11644473600 is the number of seconds from 1601 to 1970, where Unix time starts, so Unix time 0
// gives 116444736000000000.
FILETIME FileTimeOf(const struct timespec& t) {
  // 100-nanosecond steps since 1601.
  unsigned long long v = (static_cast<unsigned long long>(t.tv_sec) + 11644473600ULL) * 10000000ULL +
                         static_cast<unsigned long long>(t.tv_nsec) / 100;
  return FILETIME{static_cast<DWORD>(v), static_cast<DWORD>(v >> 32)};
}

// Read-only reflects the owner's write bit alone, not whether this process may write. A leading
// dot counts as hidden, except in the entries . and .. themselves.
DWORD AttributesOf(const char* name, const struct stat& st) {
  DWORD a = 0;
  if (S_ISDIR(st.st_mode)) a |= FILE_ATTRIBUTE_DIRECTORY;
  else a |= FILE_ATTRIBUTE_ARCHIVE;
  if (!(st.st_mode & S_IWUSR)) a |= FILE_ATTRIBUTE_READONLY;
  if (name && name[0] == '.' && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0)
    a |= FILE_ATTRIBUTE_HIDDEN;
  return a;
}

bool StatOf(const std::string& native, struct stat& st) { return stat(native.c_str(), &st) == 0; }

bool FillFind(const std::string& dir, const char* name, WIN32_FIND_DATAA& d) {
  size_t len = std::strlen(name);
  // cFileName has room for MAX_PATH bytes with the terminator; a longer name is left out, not cut
  // to one that names no file.
  if (len >= MAX_PATH) return false;
  struct stat st;
  std::string full = dir == "/" ? "/" + std::string(name) : dir + "/" + name;
  if (!StatOf(full, st)) return false;  // a dangling link
  d = WIN32_FIND_DATAA{};
  d.dwFileAttributes = AttributesOf(name, st);
  // This is the time of the last status change, which a chmod also moves; struct stat has no
  // creation time.
  d.ftCreationTime = FileTimeOf(st.st_ctim);
  d.ftLastAccessTime = FileTimeOf(st.st_atim);
  d.ftLastWriteTime = FileTimeOf(st.st_mtim);
  unsigned long long size = S_ISDIR(st.st_mode) ? 0 : static_cast<unsigned long long>(st.st_size);
  d.nFileSizeHigh = static_cast<DWORD>(size >> 32);
  d.nFileSizeLow = static_cast<DWORD>(size);
  std::memcpy(d.cFileName, name, len + 1);
  return true;
}

// Copies a regular file through a temporary beside the target, so a failed
// copy never leaves a half-written target behind.
bool CopyContents(const std::string& from, const std::string& to) {
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    SetLastError(ErrorOf(errno));
    return false;
  }
  struct stat st;
  fstat(in, &st);
  // In the target's folder, so the rename below stays within one file system and replaces the
  // target in one step.
  std::string tmp = to + ".kxpcopy-XXXXXX";
  int out = mkstemp(tmp.data());
  if (out < 0) {
    SetLastError(ErrorOf(errno, ERROR_PATH_NOT_FOUND));
    close(in);
    return false;
  }
  char buf[65536];
  bool ok = true;
  for (;;) {
    ssize_t n = read(in, buf, sizeof(buf));
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    for (ssize_t done = 0; done < n;) {
      // write may take fewer bytes than asked; the rest is offered again from done.
      ssize_t w = write(out, buf + done, static_cast<size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        ok = false;
        break;
      }
      done += w;
    }
    if (!ok) break;
  }
  // Saved before fchmod and close can overwrite it.
  int err = errno;
  // mkstemp creates the file for its owner alone, so the source's permission bits are put on
  // before it takes the target's name.
  fchmod(out, st.st_mode & 07777);
  // A delayed write error may show up only at close, so this must come before the rename.
  if (close(out) != 0) ok = false;
  close(in);
  if (ok && rename(tmp.c_str(), to.c_str()) != 0) {
    err = errno;
    ok = false;
  }
  if (!ok) {
    unlink(tmp.c_str());
    SetLastError(ErrorOf(err));
  }
  return ok;
}

}  // namespace

extern "C" {

HANDLE WINAPI FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data) {
  if (!pattern || !data || !*pattern) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::string p(pattern);
  size_t cut = p.find_last_of("/\\");
  std::string dirPart, namePart;
  if (cut == std::string::npos) {
    if (p.size() >= 2 && p[1] == ':') {
      dirPart = p.substr(0, 2) + "\\";
      namePart = p.substr(2);
    } else {
      namePart = p;
    }
  } else {
    dirPart = p.substr(0, cut + 1);
    namePart = p.substr(cut + 1);
  }
  // A pattern that ends in a separator names no entry.
  if (namePart.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  std::string dir = dirPart.empty() ? std::string(".") : kxp::ResolvePath(dirPart.c_str());
  if (dir.empty()) dir = ".";
  DIR* d = opendir(dir.c_str());
  if (!d) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  auto* state = new FindState;
  bool root = dir == "/";
  while (dirent* e = readdir(d)) {
    // Windows lists no . or .. in a drive's root, and the native root follows that.
    if (root && (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)) continue;
    if (!PatternMatches(namePart, e->d_name)) continue;
    WIN32_FIND_DATAA fd;
    if (FillFind(dir, e->d_name, fd)) state->found.push_back(fd);
  }
  closedir(d);
  // The order a Windows folder listing gives: by name, without regard to case.
  std::sort(state->found.begin(), state->found.end(), [](const WIN32_FIND_DATAA& a, const WIN32_FIND_DATAA& b) {
    int c = strcasecmp(a.cFileName, b.cFileName);
    // Names that differ only in case, such as A.txt and a.txt, fall back to byte order, so the
    // listing does not depend on the order readdir gives.
    return c != 0 ? c < 0 : std::strcmp(a.cFileName, b.cFileName) < 0;
  });
  if (state->found.empty()) {
    delete state;
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  *data = state->found[0];
  // Entry 0 goes out with this call, so FindNextFileA begins at 1.
  state->next = 1;
  std::lock_guard<std::mutex> g(g_findLock);
  Finds().insert(state);
  return static_cast<HANDLE>(state);
}

BOOL WINAPI FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data) {
  std::lock_guard<std::mutex> g(g_findLock);
  auto* state = static_cast<FindState*>(find);
  if (!data || !Finds().count(state)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (state->next >= state->found.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  *data = state->found[state->next++];
  return TRUE;
}

BOOL WINAPI FindClose(HANDLE find) {
  std::lock_guard<std::mutex> g(g_findLock);
  auto* state = static_cast<FindState*>(find);
  // Erased under the lock before the delete, so a second close of the handle finds nothing to
  // free.
  if (!Finds().erase(state)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  delete state;
  return TRUE;
}

DWORD WINAPI GetFileAttributesA(LPCSTR path) {
  if (!path || !*path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_FILE_ATTRIBUTES;
  }
  std::string native = kxp::ResolvePath(path);
  struct stat st;
  if (!StatOf(native, st)) {
    SetLastError(ErrorOf(errno));
    return INVALID_FILE_ATTRIBUTES;
  }
  // AttributesOf judges hidden by the first character, so it needs the last component alone:
  // /data/.x is hidden, /data/.x/a is not.
  size_t cut = native.find_last_of('/');
  return AttributesOf(native.c_str() + (cut == std::string::npos ? 0 : cut + 1), st);
}

BOOL WINAPI CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES) {
  if (!path || !*path) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  if (mkdir(kxp::ResolvePath(path).c_str(), 0777) != 0) {
    SetLastError(ErrorOf(errno, ERROR_PATH_NOT_FOUND));
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI RemoveDirectoryA(LPCSTR path) {
  if (!path || rmdir(kxp::ResolvePath(path).c_str()) != 0) {
    SetLastError(path ? ErrorOf(errno) : ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI CopyFileA(LPCSTR from, LPCSTR to, BOOL failIfExists) {
  if (!from || !to) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string src = kxp::ResolvePath(from), dst = kxp::ResolvePath(to);
  struct stat s, d;
  if (!StatOf(src, s)) {
    SetLastError(ErrorOf(errno));
    return FALSE;
  }
  if (S_ISDIR(s.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (StatOf(dst, d)) {
    // The same device and inode mean one file under two names. Tested before failIfExists, so this
    // case reports a sharing violation whatever the flag says.
    if (s.st_dev == d.st_dev && s.st_ino == d.st_ino) {
      SetLastError(ERROR_SHARING_VIOLATION);
      return FALSE;
    }
    if (failIfExists) {
      SetLastError(ERROR_FILE_EXISTS);
      return FALSE;
    }
    if (S_ISDIR(d.st_mode)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
  }
  return CopyContents(src, dst) ? TRUE : FALSE;
}

BOOL WINAPI DeleteFileA(LPCSTR path) {
  if (!path) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  std::string native = kxp::ResolvePath(path);
  struct stat st;
  // lstat looks at a link itself, so a link to a folder is not refused as a folder, and a dangling
  // link can be deleted.
  if (lstat(native.c_str(), &st) != 0) {
    SetLastError(ErrorOf(errno));
    return FALSE;
  }
  if (S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (unlink(native.c_str()) != 0) {
    SetLastError(ErrorOf(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI MoveFileA(LPCSTR from, LPCSTR to) {
  if (!from || !to) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string src = kxp::ResolvePath(from), dst = kxp::ResolvePath(to);
  struct stat s, d;
  if (lstat(src.c_str(), &s) != 0) {
    SetLastError(ErrorOf(errno));
    return FALSE;
  }
  // With lstat, a dangling link under the target's name counts as existing too.
  if (lstat(dst.c_str(), &d) == 0) {
    if (s.st_dev == d.st_dev && s.st_ino == d.st_ino) return TRUE;  // the same file, named in another case
    SetLastError(ERROR_ALREADY_EXISTS);
    return FALSE;
  }
  // The flag makes the kernel itself refuse an existing target, even one created since the lstat
  // above.
  if (renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE) == 0) return TRUE;
  // The file system or the kernel does not know the flag. If plain rename fails as well, its errno
  // is what the EXDEV test below sees.
  if (errno == EINVAL || errno == ENOSYS) {
    if (rename(src.c_str(), dst.c_str()) == 0) return TRUE;
  }
  // s comes from lstat, so only regular files are copied across; a folder or a link falls through
  // to the error below.
  if (errno == EXDEV && S_ISREG(s.st_mode)) {
    // Another file system: copy, then remove the original.
    if (!CopyContents(src, dst)) return FALSE;
    unlink(src.c_str());
    return TRUE;
  }
  SetLastError(ErrorOf(errno, ERROR_PATH_NOT_FOUND));
  return FALSE;
}

}  // extern "C"
