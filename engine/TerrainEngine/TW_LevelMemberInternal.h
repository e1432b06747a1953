// Opening a file of the level: a member of the open level archive when an
// archive of the older library format is current, else the plain file. The
// terrain's tile map and the level project file are read this way, never
// through the engine's archive layer.
#pragma once

#include <cstdint>
#include <cstdio>

// An opened member or plain file and the bytes it may still give: a member
// ends at its size (or the archive's end, whichever comes first), a plain
// file at its end.
struct TW_MemberFile {
  FILE* File = nullptr;
  int64_t Remaining = 0;
  bool FromLibrary = false;  // an archive was current, whether or not it opened

  TW_MemberFile() = default;
  TW_MemberFile(const TW_MemberFile&) = delete;
  TW_MemberFile& operator=(const TW_MemberFile&) = delete;
  ~TW_MemberFile();

  // Reads exactly bytes (at least 1); false, with nothing consumed, when
  // fewer are left.
  bool Read(void* out, int64_t bytes);
  // Passes over bytes; false, with the rest consumed, when fewer are left.
  bool Skip(int64_t bytes);
};

// Opens name as a member of the current older-format archive, or as a plain
// file without one. False when the archive, the member or the plain file
// cannot be opened; FromLibrary tells which way was tried.
bool TW_OpenLevelMember(const char* name, TW_MemberFile& file);
