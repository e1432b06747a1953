// The multimedia file functions: buffered reading of RIFF files, with the
// chunk walk (mmioDescend, mmioAscend) and direct access to the buffer.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <kxp/byte_order.h>

#include "windows.h"

// The state behind a multimedia file handle. The read position is not stored as such: it is
// lBufOffset plus the distance from pchBuffer to pchNext, with pchBuffer <= pchNext <= pchEndRead.
struct _MMIOINFO_KXP {
  FILE* file = nullptr;
  // Measured once when the file is opened; 0 if the size could not be told.
  uint64_t fileSize = 0;
  // Must not be resized after opening, since info.pchBuffer points into it.
  std::vector<char> buffer;
  MMIOINFO info{};  // pchBuffer .. pchEndRead hold bytes from lBufOffset on
};

namespace {

constexpr LONG kDefaultBufferSize = 8192;
constexpr uint64_t kChunkHeader = 8;
// The form type counts as part of the chunk's data, so cksize includes these four bytes and
// dwDataOffset points at them.
constexpr uint64_t kFormTypeSize = 4;

// The caller's position in the file, not that of the FILE: with lBufOffset 8192 and pchNext 100
// bytes into the buffer it is 8292.
uint64_t Offset(const _MMIOINFO_KXP& m) { return uint64_t(m.info.lBufOffset) + uint64_t(m.info.pchNext - m.info.pchBuffer); }

// Empties the buffer at file offset `to`.
void MoveTo(_MMIOINFO_KXP& m, uint64_t to) {
  // The file itself is not moved here. An empty buffer makes the next read call Refill, which
  // seeks on its own.
  m.info.lBufOffset = LONG(to);
  m.info.lDiskOffset = LONG(to);
  m.info.pchNext = m.info.pchEndRead = m.info.pchBuffer;
}

// Reads the buffer full from the current offset; the bytes it holds.
LONG Refill(_MMIOINFO_KXP& m) {
  // Has to be taken before MoveTo, which overwrites the fields it is worked out from. Bytes not
  // yet read are dropped and come back as the first ones of the new buffer.
  uint64_t at = Offset(m);
  MoveTo(m, at);
  if (at >= m.fileSize || std::fseek(m.file, long(at), SEEK_SET) != 0) return 0;
  size_t n = std::fread(m.info.pchBuffer, 1, size_t(m.info.cchBuffer), m.file);
  m.info.pchEndRead = m.info.pchBuffer + n;
  m.info.lDiskOffset = LONG(at + n);
  return LONG(n);
}

bool ReadExact(_MMIOINFO_KXP& m, void* out, LONG n) { return mmioRead(&m, static_cast<char*>(out), n) == n; }

}  // namespace

extern "C" {

HMMIO WINAPI mmioOpenA(LPSTR fileName, LPMMIOINFO info, DWORD flags) {
  auto fail = [&](UINT error) -> HMMIO {
    if (info) info->wErrorRet = error;
    return nullptr;
  };
  // Only buffered reading of a named file is offered.
  if (!fileName || (flags & (MMIO_WRITE | MMIO_READWRITE | MMIO_CREATE))) return fail(MMSYSERR_INVALPARAM);
  std::string path = kxp::ResolvePath(fileName);
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return fail(MMIOERR_CANNOTOPEN);
  auto* m = new _MMIOINFO_KXP;
  m->file = file;
  std::fseek(file, 0, SEEK_END);
  long size = std::ftell(file);
  m->fileSize = size > 0 ? uint64_t(size) : 0;
  // Only the size is taken from the caller; the memory is always the handle's own.
  LONG bufferSize = info && info->cchBuffer > 0 ? info->cchBuffer : kDefaultBufferSize;
  m->buffer.resize(size_t(bufferSize));
  m->info.dwFlags = flags | MMIO_ALLOCBUF;
  m->info.cchBuffer = bufferSize;
  m->info.pchBuffer = m->buffer.data();
  m->info.hmmio = m;
  // Needs pchBuffer to be set already, as it copies that pointer into the other two.
  MoveTo(*m, 0);
  if (info) info->wErrorRet = MMSYSERR_NOERROR;
  return m;
}

MMRESULT WINAPI mmioClose(HMMIO mmio, UINT) {
  if (!mmio) return MMSYSERR_INVALHANDLE;
  std::fclose(mmio->file);
  delete mmio;
  return MMSYSERR_NOERROR;
}

// Returns the number of bytes copied, which is less than asked for near the end of the file and 0
// at the end; -1 means bad arguments.
LONG WINAPI mmioRead(HMMIO mmio, char* out, LONG count) {
  if (!mmio || count < 0 || (!out && count > 0)) return -1;
  LONG done = 0;
  // A request may be larger than the buffer: 20000 bytes from the start with the default size are
  // copied as 8192, 8192 and 3616.
  while (done < count) {
    LONG ready = LONG(mmio->info.pchEndRead - mmio->info.pchNext);
    if (ready == 0 && Refill(*mmio) == 0) break;
    ready = LONG(mmio->info.pchEndRead - mmio->info.pchNext);
    LONG n = std::min(ready, count - done);
    std::memcpy(out + done, mmio->info.pchNext, size_t(n));
    mmio->info.pchNext += n;
    done += n;
  }
  return done;
}

LONG WINAPI mmioSeek(HMMIO mmio, LONG offset, int origin) {
  if (!mmio) return -1;
  int64_t base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? int64_t(Offset(*mmio)) : int64_t(mmio->fileSize);
  if (origin != SEEK_SET && origin != SEEK_CUR && origin != SEEK_END) return -1;
  int64_t to = base + offset;
  // A position beyond the end of the file is accepted as long as it fits a LONG; reads from there
  // return 0.
  if (to < 0 || to > INT32_MAX) return -1;
  uint64_t start = uint64_t(mmio->info.lBufOffset);
  uint64_t held = uint64_t(mmio->info.pchEndRead - mmio->info.pchBuffer);
  // A target inside the buffer only moves the pointer, so the short hops of the chunk walk need no
  // new disk read. The end of the held bytes counts as inside: the next read finds nothing ready
  // and refills from there.
  if (uint64_t(to) >= start && uint64_t(to) <= start + held) {
    mmio->info.pchNext = mmio->info.pchBuffer + (to - int64_t(start));
  } else {
    MoveTo(*mmio, uint64_t(to));
  }
  return LONG(to);
}

// On success the position is just behind the chunk header, or behind the form type for RIFF and
// LIST. Without a find flag the first chunk at the current position is taken, whatever its id.
MMRESULT WINAPI mmioDescend(HMMIO mmio, LPMMCKINFO chunk, LPCMMCKINFO parent, UINT flags) {
  if (!mmio || !chunk) return MMSYSERR_INVALPARAM;
  // The search ends at the parent's end, or the file's; 64-bit so that sizes
  // near 4 GB cannot wrap.
  uint64_t end = mmio->fileSize;
  // For a RIFF chunk at offset 0 with a size of 36, the data starts at 8 and the search ends at
  // 44.
  if (parent) end = std::min(end, uint64_t(parent->dwDataOffset) + parent->cksize);
  // Saved first because `chunk` is both the request and the result: the loop overwrites these
  // fields with each header it reads.
  FOURCC wantId = chunk->ckid, wantType = chunk->fccType;
  if (flags & MMIO_FINDRIFF) wantId = FOURCC_RIFF;
  if (flags & MMIO_FINDLIST) wantId = FOURCC_LIST;
  bool find = flags & (MMIO_FINDRIFF | MMIO_FINDLIST | MMIO_FINDCHUNK);
  for (uint64_t at = Offset(*mmio); at + kChunkHeader <= end;) {
    uint8_t header[kChunkHeader];
    if (mmioSeek(mmio, LONG(at), SEEK_SET) < 0 || !ReadExact(*mmio, header, kChunkHeader))
      return MMIOERR_CHUNKNOTFOUND;
    chunk->ckid = kxp::LE32(header);
    chunk->cksize = kxp::LE32(header + 4);
    chunk->dwDataOffset = DWORD(at + kChunkHeader);
    chunk->dwFlags = 0;
    chunk->fccType = 0;
    bool hasType = chunk->ckid == FOURCC_RIFF || chunk->ckid == FOURCC_LIST;
    if (hasType) {
      uint8_t type[kFormTypeSize];
      if (!ReadExact(*mmio, type, kFormTypeSize)) return MMIOERR_CHUNKNOTFOUND;
      chunk->fccType = kxp::LE32(type);
    }
    // MMIO_FINDCHUNK compares the id alone, while a RIFF or LIST search also needs the form type
    // to match.
    bool match = !find || (chunk->ckid == wantId && (!(flags & (MMIO_FINDRIFF | MMIO_FINDLIST)) ||
                                                     chunk->fccType == wantType));
    if (match) return MMSYSERR_NOERROR;
    uint64_t size = chunk->cksize;
    // Chunks start at even distances, so an odd size is followed by a pad byte: from 12 with a
    // size of 5 the next header is at 12 + 8 + 5 + 1 = 26.
    at += kChunkHeader + size + (size & 1);
  }
  mmioSeek(mmio, LONG(std::min<uint64_t>(end, INT32_MAX)), SEEK_SET);
  return MMIOERR_CHUNKNOTFOUND;
}

// Works from dwDataOffset and cksize alone, so it does not matter how much of the chunk was read.
// The pad byte is skipped as in mmioDescend.
MMRESULT WINAPI mmioAscend(HMMIO mmio, LPMMCKINFO chunk, UINT) {
  if (!mmio || !chunk) return MMSYSERR_INVALPARAM;
  uint64_t end = uint64_t(chunk->dwDataOffset) + chunk->cksize + (chunk->cksize & 1);
  if (end > INT32_MAX) return MMIOERR_CANNOTSEEK;
  return mmioSeek(mmio, LONG(end), SEEK_SET) < 0 ? MMIOERR_CANNOTSEEK : MMSYSERR_NOERROR;
}

// The pointers in the copy lead into the live buffer. A caller can read from pchNext up to
// pchEndRead directly, then report its new pchNext through mmioSetInfo or mmioAdvance.
MMRESULT WINAPI mmioGetInfo(HMMIO mmio, LPMMIOINFO info, UINT) {
  if (!mmio || !info) return MMSYSERR_INVALPARAM;
  *info = mmio->info;
  return MMSYSERR_NOERROR;
}

MMRESULT WINAPI mmioSetInfo(HMMIO mmio, LPCMMIOINFO info, UINT) {
  if (!mmio || !info) return MMSYSERR_INVALPARAM;
  // Only the read position inside the buffer is taken back.
  if (info->pchNext < mmio->info.pchBuffer || info->pchNext > mmio->info.pchEndRead) return MMSYSERR_INVALPARAM;
  mmio->info.pchNext = info->pchNext;
  return MMSYSERR_NOERROR;
}

MMRESULT WINAPI mmioAdvance(HMMIO mmio, LPMMIOINFO info, UINT flags) {
  if (!mmio || (flags & MMIO_WRITE)) return MMSYSERR_INVALPARAM;
  if (info) {
    // The caller's position must be taken over before the refill, which starts at that position.
    MMRESULT r = mmioSetInfo(mmio, info, 0);
    if (r != MMSYSERR_NOERROR) return r;
  }
  Refill(*mmio);  // at the end of the file the buffer stays empty: still a success
  // The refill has changed the pointers and offsets, so the caller's copy is renewed.
  if (info) *info = mmio->info;
  return MMSYSERR_NOERROR;
}

}  // extern "C"
