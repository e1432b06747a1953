// minizip's access to a ZIP archive kept open: reads at an offset of the
// open file through a small buffer, so a seek costs no system call, and the
// central directory held in memory once the archive is indexed.
#pragma once

#include <minizip/ioapi.h>

#include <cstdint>
#include <cstdio>

struct KXZIP_Reader;

// Where unzOpen2_64 gets the file from: file (kept open by the caller, which
// closes it after the archive) of size bytes. made receives the reader
// minizip opens, null until then; the struct must outlive the archive.
struct KXZIP_ReaderSource {
  FILE* file = nullptr;
  uint64_t size = 0;
  KXZIP_Reader* made = nullptr;
};

// minizip's file functions over source, for unzOpen2_64 (with any path).
void KXZIP_FillReaderFunctions(zlib_filefunc64_def* def, KXZIP_ReaderSource* source);

// From now on the reader notes the lowest and highest offsets read.
void KXZIP_TrackReads(KXZIP_Reader* reader);

// Keeps the bytes read since KXZIP_TrackReads in memory, so reading them again
// costs no system call; nothing is kept when they are more than
// kKXZIP_MostResident bytes or cannot be read.
constexpr uint64_t kKXZIP_MostResident = 64u << 20;
void KXZIP_KeepTrackedReads(KXZIP_Reader* reader);
