// A level file's bytes read in order, straight from the open package when it
// can: the arrays fill from the archive without a copy of the whole member.
#include "KXBSP_Internal.h"
#include "KXLIB.h"
#include "KXLIB_Internal.h"
#include "KX_ArchiveFileInternal.h"

#include <cstring>

KXBSP_MemberReader::KXBSP_MemberReader(const char* name) {
  if (!name) return;
  KXLIB_MemberRange range{};
  if (KXLIB_FindMemberRange(name, &range)) {
    archive_ = range.File;
    start_ = range.Offset;
    size_ = range.Size;
    open_ = true;
    return;
  }
  whole_ = KXLIB_fopen(name);
  if (!whole_) return;
  size_ = whole_->Size > 0 ? (uint64_t)whole_->Size : 0;
  open_ = true;
}

KXBSP_MemberReader::~KXBSP_MemberReader() {
  if (whole_) KXLIB_fclose(whole_);
}

bool KXBSP_MemberReader::Read(void* out, uint64_t n) {
  if (!open_ || n > size_ - position_) return false;
  if (whole_) {
    if (n) std::memcpy(out, whole_->Buffer + position_, (size_t)n);
  } else if (n && KX_ReadFileAt(archive_, out, (size_t)n, start_ + position_) != n) {
    open_ = false;  // the archive cannot be read: nothing more comes
    return false;
  }
  position_ += n;
  return true;
}
