// The streamed song's WAV reader, through the multimedia file functions:
// the format, the start of the sound data and buffered reads of it.
#include <cstring>
#include <string>

#include "KX_Memory.h"
#include "SND_SoundInternal.h"

namespace {

// Three steps share one open handle: opening descends into the RIFF chunk and copies the format
// out, finding descends into "data", and reading copies straight from the handle's own buffer. The
// chunk records held by the caller carry the state between calls: riff says where the search
// begins, and data->cksize is the number of bytes still unread. Opening comes first, then finding,
// then reading; finding again rewinds to the start of the sound.
constexpr LONG kPcmFormatBytes = 16;
constexpr LONG kFormTypeBytes = 4;

}  // namespace

int32_t SND_OpenWaveFile(const char* fileName, HMMIO* file, WAVEFORMATEX** format, MMCKINFO* riff) {
  *file = nullptr;
  *format = nullptr;
  std::string name = fileName ? fileName : "";
  HMMIO h = mmioOpenA(name.data(), nullptr, MMIO_ALLOCBUF | MMIO_READ);
  if (!h) return SND_WAVE_CANNOT_OPEN;
  WAVEFORMATEX* f = nullptr;
  // Failures after the open leave through here, so the handle is closed while the outputs are
  // still null.
  auto fail = [&](int32_t error) {
    KX_free(f);
    mmioClose(h, 0);
    return error;
  };
  if (mmioDescend(h, riff, nullptr, 0) != MMSYSERR_NOERROR || riff->ckid != FOURCC_RIFF ||
      riff->fccType != mmioFOURCC('W', 'A', 'V', 'E'))
    return fail(SND_WAVE_NOT_WAVE);
  MMCKINFO chunk{};
  chunk.ckid = mmioFOURCC('f', 'm', 't', ' ');
  if (mmioDescend(h, &chunk, riff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR || chunk.cksize < DWORD(kPcmFormatBytes))
    return fail(SND_WAVE_NOT_WAVE);
  WAVEFORMATEX pcm{};
  if (mmioRead(h, reinterpret_cast<char*>(&pcm), kPcmFormatBytes) != kPcmFormatBytes)
    return fail(SND_WAVE_CANNOT_READ);
  WORD extra = 0;
  // Only a format other than PCM has its extra size read; whatever else the chunk holds is passed
  // over by the ascend below.
  if (pcm.wFormatTag != WAVE_FORMAT_PCM &&
      mmioRead(h, reinterpret_cast<char*>(&extra), sizeof(extra)) != LONG(sizeof(extra)))
    return fail(SND_WAVE_CANNOT_READ);
  f = static_cast<WAVEFORMATEX*>(KX_malloc(sizeof(WAVEFORMATEX) + extra));
  if (!f) return fail(SND_WAVE_OUT_OF_MEMORY);
  std::memcpy(f, &pcm, kPcmFormatBytes);
  f->cbSize = extra;
  if (extra && mmioRead(h, reinterpret_cast<char*>(f + 1), extra) != LONG(extra)) return fail(SND_WAVE_NOT_WAVE);
  if (mmioAscend(h, &chunk, 0) != MMSYSERR_NOERROR) return fail(SND_WAVE_CANNOT_READ);
  *file = h;
  *format = f;
  return SND_WAVE_OK;
}

int32_t SND_FindWaveData(HMMIO file, MMCKINFO* data, const MMCKINFO* riff) {
  // The RIFF data starts with the 4-byte form type, so the chunk list starts after it: with
  // dwDataOffset 8 the search begins at byte 12, wherever earlier reads stopped.
  if (mmioSeek(file, LONG(riff->dwDataOffset) + kFormTypeBytes, SEEK_SET) < 0) return SND_WAVE_CANNOT_READ;
  data->ckid = mmioFOURCC('d', 'a', 't', 'a');
  if (mmioDescend(file, data, riff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR) return SND_WAVE_NOT_WAVE;
  // A size past the end of the file counts only the bytes present.
  LONG here = mmioSeek(file, 0, SEEK_CUR);
  LONG end = mmioSeek(file, 0, SEEK_END);
  mmioSeek(file, here, SEEK_SET);
  if (here >= 0 && end >= here && data->cksize > DWORD(end - here)) data->cksize = DWORD(end - here);
  return SND_WAVE_OK;
}

int32_t SND_ReadWaveData(HMMIO file, uint32_t count, uint8_t* destination, MMCKINFO* data, uint32_t* read) {
  *read = 0;
  // With 200 bytes left a request for 500 copies 200, and the next call succeeds with *read 0,
  // which is how the caller learns that the data has run out.
  if (count > data->cksize) count = data->cksize;
  data->cksize -= count;
  MMIOINFO info;
  if (mmioGetInfo(file, &info, 0) != MMSYSERR_NOERROR) return SND_WAVE_CANNOT_READ;
  for (uint32_t done = 0; done < count;) {
    if (info.pchNext == info.pchEndRead) {
      // A buffer still empty after advancing means the file has ended.
      if (mmioAdvance(file, &info, MMIO_READ) != MMSYSERR_NOERROR || info.pchNext == info.pchEndRead) {
        mmioSetInfo(file, &info, 0);
        return SND_WAVE_CORRUPT;
      }
    }
    uint32_t n = uint32_t(info.pchEndRead - info.pchNext);
    if (n > count - done) n = count - done;
    std::memcpy(destination + done, info.pchNext, n);
    info.pchNext += n;
    done += n;
  }
  // Hands the moved read pointer back to the handle; without it the next read would copy the same
  // bytes again.
  mmioSetInfo(file, &info, 0);
  *read = count;
  return SND_WAVE_OK;
}
