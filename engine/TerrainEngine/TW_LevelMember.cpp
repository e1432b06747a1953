// Opening a level file as an archive member or a plain file.
#include <direct.h>

#include "KX_NTK.h"
#include "KX_NTKInternal.h"
#include "TW_LevelMemberInternal.h"

namespace {

// Opens a level file inside the current archive or on its own, and gives out its bytes against a
// budget, Remaining, which Read and Skip lower. TW_OpenLevelMember sets the budget with the file
// placed at its first data byte; BytesToEnd measures what follows and puts the position back. A
// failed fread or fseek zeroes the budget, so later reads fail as well.
int64_t BytesToEnd(FILE* f) {
  const long here = ftell(f);
  if (here < 0 || fseek(f, 0, SEEK_END) != 0) return 0;
  const long end = ftell(f);
  fseek(f, here, SEEK_SET);
  return end > here ? end - here : 0;
}

}  // namespace

TW_MemberFile::~TW_MemberFile() {
  if (!File) return;
  fclose(File);
  // Cleared only while it still holds this handle, since a later open may have replaced it.
  if (FromLibrary && libfile == File) libfile = nullptr;
}

bool TW_MemberFile::Read(void* out, int64_t bytes) {
  if (!File || bytes <= 0 || bytes > Remaining) return false;
  if (fread(out, 1, size_t(bytes), File) != size_t(bytes)) {
    Remaining = 0;
    return false;
  }
  Remaining -= bytes;
  return true;
}

bool TW_MemberFile::Skip(int64_t bytes) {
  if (!File || bytes < 0) return false;
  if (bytes > Remaining) {
    Remaining = 0;
    return false;
  }
  if (bytes > 0 && fseek(File, long(bytes), SEEK_CUR) != 0) {
    Remaining = 0;
    return false;
  }
  Remaining -= bytes;
  return true;
}

bool TW_OpenLevelMember(const char* name, TW_MemberFile& file) {
  if (libpath) {
    file.FromLibrary = true;
    file.File = kxp::fopen(libpath, "rb");
    if (!file.File) return false;
    libfile = file.File;
    readheader();
    findfile(name);
    if (!memberfound || fseek(file.File, long(memberoffset), SEEK_SET) != 0) return false;
    const int64_t left = BytesToEnd(file.File);
    // A member listed with 500 bytes when the archive has 300 left gives 300.
    file.Remaining = left < int64_t(membersize) ? left : int64_t(membersize);
    return true;
  }
  if (!name) return false;
  file.File = kxp::fopen(name, "rb");
  if (!file.File) return false;
  file.Remaining = BytesToEnd(file.File);
  return true;
}
