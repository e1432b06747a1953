// The file of an archive kept open between reads: what tells one state of it
// from another, so that a file changed or replaced on disk is noticed, and
// reads at an offset that leave the file's position alone.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

struct KX_FileStamp {
  int64_t Size = -1;
  int64_t Modified = 0;  // nanoseconds
  uint64_t Device = 0;
  uint64_t Inode = 0;
  bool operator==(const KX_FileStamp&) const = default;
};

inline void KX_FillStamp(const struct stat& st, KX_FileStamp& out) {
  out.Size = (int64_t)st.st_size;
  out.Modified = (int64_t)st.st_mtim.tv_sec * 1000000000 + st.st_mtim.tv_nsec;
  out.Device = (uint64_t)st.st_dev;
  out.Inode = (uint64_t)st.st_ino;
}

// The stamp of the file a path names; false when it names none.
inline bool KX_StampFile(const char* path, KX_FileStamp& out) {
  struct stat st;
  if (stat(path, &st) != 0) return false;
  KX_FillStamp(st, out);
  return true;
}

// The stamp of an open file; false when the file has been removed from its
// folder (deleted or replaced), so its path must be looked at again.
inline bool KX_StampOpenFile(FILE* file, KX_FileStamp& out) {
  struct stat st;
  if (fstat(fileno(file), &st) != 0 || st.st_nlink == 0) return false;
  KX_FillStamp(st, out);
  return true;
}

// Reads up to size bytes at offset; the count read, less only where the
// file ends or cannot be read.
inline size_t KX_ReadFileAt(FILE* file, void* out, size_t size, uint64_t offset) {
  auto* p = static_cast<uint8_t*>(out);
  size_t got = 0;
  while (got < size) {
    const ssize_t n = pread(fileno(file), p + got, size - got, (off_t)(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += (size_t)n;
  }
  return got;
}
