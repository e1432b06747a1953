// WAV sounds loaded whole into static buffers, and finding them by name.
#include <cctype>
#include <cstring>

#include <kxp/byte_order.h>

#include "KXLIB.h"
#include "KX_Log.h"
#include "KX_Memory.h"
#include "SND_SoundInternal.h"

namespace {

constexpr uint32_t kRiffHeaderBytes = 12;
constexpr uint32_t kChunkHeaderBytes = 8;
constexpr uint32_t kPcmFormatBytes = 16;
constexpr uint32_t kFormType = 4;  // the form type is the first 4 bytes the RIFF size counts

constexpr uint32_t Tag(const char (&t)[5]) {
  return uint32_t(uint8_t(t[0])) | uint32_t(uint8_t(t[1])) << 8 | uint32_t(uint8_t(t[2])) << 16 |
         uint32_t(uint8_t(t[3])) << 24;
}

void LowerCase(char* s) {
  for (; *s; ++s) *s = char(std::tolower(static_cast<unsigned char>(*s)));
}

bool ReadExact(KXLIB_File* f, void* out, int32_t bytes) { return KXLIB_fread(out, 1, bytes, f) == bytes; }

// Moves on by `bytes`; false when that passes the end of the file.
bool Skip(KXLIB_File* f, uint64_t bytes) {
  uint64_t left = uint64_t(f->Size - KXLIB_ftell(f));
  if (bytes > left) return false;
  KXLIB_fseek(f, int32_t(bytes), SEEK_CUR);
  return true;
}

// Walks the chunks up to "data". On success the file stands at the data
// and *dataSize is the data chunk's own size: the pad byte after an odd
// chunk is not a sample.
bool FindPcmData(KXLIB_File* f, WAVEFORMATEX* format, uint64_t* dataSize) {
  uint8_t header[kRiffHeaderBytes];
  if (!ReadExact(f, header, kRiffHeaderBytes)) return false;
  uint64_t riffSize = kxp::LE32(header + 4);
  riffSize += riffSize & 1;
  if (kxp::LE32(header) != Tag("RIFF") || kxp::LE32(header + 8) != Tag("WAVE")) return false;
  *format = WAVEFORMATEX{};
  // Signed 64-bit, so that sizes near 4 GB count down below zero instead of wrapping.
  int64_t left = int64_t(riffSize) - kFormType;
  if (left <= 0) return false;
  for (;;) {
    uint8_t chunk[kChunkHeaderBytes];
    if (!ReadExact(f, chunk, kChunkHeaderBytes)) return false;
    uint32_t id = kxp::LE32(chunk);
    const uint64_t own = kxp::LE32(chunk + 4);
    const uint64_t size = own + (own & 1);
    left -= int64_t(size + kChunkHeaderBytes);
    if (id == Tag("data")) {
      *dataSize = own;
      return true;
    }
    if (id == Tag("fmt ")) {
      // A chunk too short for the fields would have them read from the next chunk.
      uint8_t b[kPcmFormatBytes];
      if (size < kPcmFormatBytes || !ReadExact(f, b, kPcmFormatBytes)) return false;
      *format = {
          kxp::LE16(b), kxp::LE16(b + 2), kxp::LE32(b + 4), kxp::LE32(b + 8), kxp::LE16(b + 12), kxp::LE16(b + 14), 0};
      if (!Skip(f, size - kPcmFormatBytes)) return false;
    } else if (!Skip(f, size)) {
      return false;
    }
    if (left <= 0 || KXLIB_feof(f)) return false;
  }
}

// A static 3D buffer holding the data chunk, or null.
IDirectSoundBuffer* LoadData(KXLIB_File* f, WAVEFORMATEX* format, uint64_t dataSize) {
  // A size past the end of the file makes no buffer larger than the data present.
  uint64_t present = uint64_t(f->Size - KXLIB_ftell(f));
  if (dataSize > present) dataSize = present;
  DSBUFFERDESC desc{sizeof(desc), DSBCAPS_STATIC | DSBCAPS_CTRL3D, DWORD(dataSize), 0, format};
  IDirectSoundBuffer* buffer = nullptr;
  if (FAILED(SND_Sound().DirectSound->CreateSoundBuffer(&desc, &buffer, nullptr))) return nullptr;
  void *first = nullptr, *second = nullptr;
  DWORD firstLength = 0, secondLength = 0;
  HRESULT hr = buffer->Lock(0, DWORD(dataSize), &first, &firstLength, &second, &secondLength, 0);
  if (hr == DSERR_BUFFERLOST) {
    buffer->Restore();
    hr = buffer->Lock(0, 0, &first, &firstLength, &second, &secondLength, DSBLOCK_ENTIREBUFFER);
  }
  if (FAILED(hr)) {
    buffer->Release();
    return nullptr;
  }
  KXLIB_fread(first, 1, int32_t(firstLength), f);
  if (FAILED(buffer->Unlock(first, firstLength, second, secondLength))) {
    buffer->Release();
    return nullptr;
  }
  return buffer;
}

}  // namespace

int32_t SND_LoadWAV(char* fileName) {
  if (!SND_Sound().DirectSound || !fileName) return -1;
  LowerCase(fileName);
  int32_t index = SND_FindFreeWAV();
  if (index < 0) return -1;
  KXLIB_File* f = KXLIB_fopen(fileName);
  if (!f) {
    KX_FatalError("Cannot open WAV file", fileName);
    return -1;
  }
  WAVEFORMATEX format;
  uint64_t dataSize = 0;
  IDirectSoundBuffer* buffer = nullptr;
  // A data chunk before any "fmt " chunk leaves the format tag 0: refused here.
  if (FindPcmData(f, &format, &dataSize) && format.wFormatTag == WAVE_FORMAT_PCM)
    buffer = LoadData(f, &format, dataSize);
  KXLIB_fclose(f);
  if (!buffer) return -1;
  size_t length = std::strlen(fileName) + 1;
  char* name = static_cast<char*>(KX_malloc(length));
  if (!name) {
    buffer->Release();
    return -1;
  }
  std::memcpy(name, fileName, length);
  SND_WAVList[index] = {name, 1, buffer};
  return index;
}

int32_t SND_FindSound(char* name) {
  if (SND_MaxWAV == 0 || !name) return -1;
  LowerCase(name);
  for (int32_t i = 0; i < SND_MaxWAV; ++i)
    if (SND_WAVList[i].Loaded && std::strcmp(SND_WAVList[i].Name, name) == 0) return i;
  return -1;
}
