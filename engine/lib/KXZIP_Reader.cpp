// minizip's file functions for an archive kept open: positions are the
// reader's own, reads go through a buffer and, for the central directory, a
// copy held in memory. minizip reads a directory entry field by field after a
// seek, and seeks again before every block of a member; with the C library's
// streams each seek is a system call and refills the stream's buffer.
#include "KXZIP_ReaderInternal.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "KX_ArchiveFileInternal.h"

namespace {

// Large enough for a directory entry, or a small member's local header and
// data, in one read.
constexpr size_t kBufferSize = 8192;

}  // namespace

struct KXZIP_Reader {
  FILE* file = nullptr;
  uint64_t size = 0;      // of the file when it was indexed
  uint64_t position = 0;  // where minizip reads next
  bool failed = false;    // a read of the file failed (not just ended)
  // The last bytes read ahead: buffer[0, buffered) are the file's from bufferAt.
  std::vector<uint8_t> buffer = std::vector<uint8_t>(kBufferSize);
  uint64_t bufferAt = 0;
  size_t buffered = 0;
  // The central directory, from residentAt.
  std::vector<uint8_t> resident;
  uint64_t residentAt = 0;
  // The span read since tracking began.
  bool tracking = false;
  uint64_t low = UINT64_MAX, high = 0;
};

namespace {

// Copies what the span [at, at + length) holds of offset's bytes; the count.
size_t CopyFrom(const uint8_t* span, uint64_t at, size_t length, uint64_t offset, uint8_t* out, size_t want) {
  if (offset < at || offset >= at + length) return 0;
  const size_t n = std::min<uint64_t>(want, at + length - offset);
  std::memcpy(out, span + (offset - at), n);
  return n;
}

// Reads the file at offset straight into out; the count, 0 at its end.
size_t ReadFile(KXZIP_Reader& r, uint64_t offset, uint8_t* out, size_t want) {
  errno = 0;
  const size_t n = KX_ReadFileAt(r.file, out, want, offset);
  if (n < want && errno != 0) r.failed = true;
  return n;
}

uLong ZCALLBACK Read(voidpf, voidpf stream, void* buf, uLong size) {
  auto& r = *static_cast<KXZIP_Reader*>(stream);
  auto* out = static_cast<uint8_t*>(buf);
  const uint64_t start = r.position;
  size_t done = 0;
  while (done < size) {
    const size_t want = size - done;
    size_t n = CopyFrom(r.resident.data(), r.residentAt, r.resident.size(), r.position, out + done, want);
    if (!n) n = CopyFrom(r.buffer.data(), r.bufferAt, r.buffered, r.position, out + done, want);
    if (!n && want >= kBufferSize) {
      n = ReadFile(r, r.position, out + done, want);
      if (!n) break;
    } else if (!n) {
      r.buffered = ReadFile(r, r.position, r.buffer.data(), kBufferSize);
      r.bufferAt = r.position;
      if (!r.buffered) break;
      continue;
    }
    r.position += n;
    done += n;
  }
  if (r.tracking && done) {
    r.low = std::min(r.low, start);
    r.high = std::max(r.high, start + done);
  }
  return (uLong)done;
}

uLong ZCALLBACK Write(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK Tell(voidpf, voidpf stream) { return static_cast<KXZIP_Reader*>(stream)->position; }

long ZCALLBACK Seek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto& r = *static_cast<KXZIP_Reader*>(stream);
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET:
      r.position = offset;
      return 0;
    case ZLIB_FILEFUNC_SEEK_CUR:
      r.position += offset;
      return 0;
    case ZLIB_FILEFUNC_SEEK_END:
      r.position = r.size + offset;
      return 0;
    default:
      return -1;
  }
}

int ZCALLBACK Close(voidpf, voidpf stream) {
  delete static_cast<KXZIP_Reader*>(stream);
  return 0;
}

int ZCALLBACK Error(voidpf, voidpf stream) { return static_cast<KXZIP_Reader*>(stream)->failed ? 1 : 0; }

voidpf ZCALLBACK Open(voidpf opaque, const void*, int mode) {
  auto* source = static_cast<KXZIP_ReaderSource*>(opaque);
  // Only reading is offered.
  if (!source->file || (mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) return nullptr;
  auto* r = new KXZIP_Reader;
  r->file = source->file;
  r->size = source->size;
  source->made = r;
  return r;
}

}  // namespace

void KXZIP_FillReaderFunctions(zlib_filefunc64_def* def, KXZIP_ReaderSource* source) {
  def->zopen64_file = Open;
  def->zread_file = Read;
  def->zwrite_file = Write;
  def->ztell64_file = Tell;
  def->zseek64_file = Seek;
  def->zclose_file = Close;
  def->zerror_file = Error;
  def->opaque = source;
}

void KXZIP_TrackReads(KXZIP_Reader* reader) {
  if (!reader) return;
  reader->tracking = true;
  reader->low = UINT64_MAX;
  reader->high = 0;
}

void KXZIP_KeepTrackedReads(KXZIP_Reader* reader) {
  if (!reader) return;
  reader->tracking = false;
  reader->resident.clear();
  if (reader->low >= reader->high || reader->high - reader->low > kKXZIP_MostResident) return;
  std::vector<uint8_t> bytes(reader->high - reader->low);
  if (KX_ReadFileAt(reader->file, bytes.data(), bytes.size(), reader->low) != bytes.size()) return;
  reader->resident = std::move(bytes);
  reader->residentAt = reader->low;
}
