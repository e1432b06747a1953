// Windows multimedia: the millisecond timer, simple sound playing, the wave
// format record and the buffered multimedia file functions (mmio).
#pragma once

#include "wintypes.h"

#define TIMERR_NOERROR 0
#define SND_SYNC 0x0000
#define SND_ASYNC 0x0001
#define SND_NODEFAULT 0x0002
#define SND_MEMORY 0x0004
#define SND_LOOP 0x0008
#define SND_NOSTOP 0x0010
#define SND_NOWAIT 0x00002000L
#define SND_FILENAME 0x00020000L

typedef UINT MMRESULT;
typedef DWORD FOURCC;

#define MMSYSERR_NOERROR 0
#define MMSYSERR_ERROR 1
#define MMSYSERR_INVALHANDLE 5
#define MMSYSERR_INVALPARAM 11

#define mmioFOURCC(c0, c1, c2, c3) \
  ((FOURCC)(BYTE)(c0) | ((FOURCC)(BYTE)(c1) << 8) | ((FOURCC)(BYTE)(c2) << 16) | ((FOURCC)(BYTE)(c3) << 24))
#define FOURCC_RIFF mmioFOURCC('R', 'I', 'F', 'F')
#define FOURCC_LIST mmioFOURCC('L', 'I', 'S', 'T')

// The wave format record: 18 bytes, packed, followed by cbSize extra bytes.
#define WAVE_FORMAT_PCM 1
#pragma pack(push, 1)
typedef struct tWAVEFORMATEX {
  WORD wFormatTag;
  WORD nChannels;
  DWORD nSamplesPerSec;
  DWORD nAvgBytesPerSec;
  WORD nBlockAlign;
  WORD wBitsPerSample;
  WORD cbSize;
} WAVEFORMATEX, *PWAVEFORMATEX, *LPWAVEFORMATEX;
typedef const WAVEFORMATEX* LPCWAVEFORMATEX;
#pragma pack(pop)

// mmio: buffered reading of RIFF files. Only reading is offered.
#define MMIOERR_BASE 256
#define MMIOERR_FILENOTFOUND (MMIOERR_BASE + 1)
#define MMIOERR_OUTOFMEMORY (MMIOERR_BASE + 2)
#define MMIOERR_CANNOTOPEN (MMIOERR_BASE + 3)
#define MMIOERR_CANNOTREAD (MMIOERR_BASE + 5)
#define MMIOERR_CANNOTWRITE (MMIOERR_BASE + 6)
#define MMIOERR_CANNOTSEEK (MMIOERR_BASE + 7)
#define MMIOERR_CANNOTEXPAND (MMIOERR_BASE + 8)
#define MMIOERR_CHUNKNOTFOUND (MMIOERR_BASE + 9)
#define MMIOERR_UNBUFFERED (MMIOERR_BASE + 10)

#define MMIO_READ 0x00000000
#define MMIO_WRITE 0x00000001
#define MMIO_READWRITE 0x00000002
#define MMIO_CREATE 0x00001000
#define MMIO_ALLOCBUF 0x00010000
#define MMIO_DIRTY 0x10000000
#define MMIO_FINDCHUNK 0x0010
#define MMIO_FINDRIFF 0x0020
#define MMIO_FINDLIST 0x0040

typedef struct _MMIOINFO_KXP* HMMIO;

typedef struct _MMIOINFO {
  DWORD dwFlags;
  FOURCC fccIOProc;
  void* pIOProc;
  UINT wErrorRet;
  void* htask;
  LONG cchBuffer;   // size of the read buffer
  char* pchBuffer;  // start of the read buffer
  char* pchNext;    // next byte to read
  char* pchEndRead; // one past the last byte read into the buffer
  char* pchEndWrite;
  LONG lBufOffset;  // file offset of pchBuffer
  LONG lDiskOffset; // file offset the next refill reads from
  DWORD adwInfo[3];
  DWORD dwReserved1;
  DWORD dwReserved2;
  HMMIO hmmio;
} MMIOINFO, *PMMIOINFO, *LPMMIOINFO;
typedef const MMIOINFO* LPCMMIOINFO;

typedef struct _MMCKINFO {
  FOURCC ckid;
  DWORD cksize;
  FOURCC fccType;
  DWORD dwDataOffset;  // file offset of the chunk's data
  DWORD dwFlags;
} MMCKINFO, *PMMCKINFO, *LPMMCKINFO;
typedef const MMCKINFO* LPCMMCKINFO;

extern "C" {

DWORD WINAPI timeGetTime(void);
MMRESULT WINAPI timeBeginPeriod(UINT period);
MMRESULT WINAPI timeEndPeriod(UINT period);
// Plays a WAV file; never blocks the caller for long, silent without a sound device.
// SND_ASYNC returns at once and a new sound replaces the one playing; a
// null name stops it. FALSE when the file is not a PCM WAV file.
BOOL WINAPI sndPlaySoundA(LPCSTR sound, UINT flags);

// Opens a file for buffered reading (MMIO_READ, MMIO_ALLOCBUF); null with
// info->wErrorRet set when it cannot be opened. Other modes are refused.
HMMIO WINAPI mmioOpenA(LPSTR fileName, LPMMIOINFO info, DWORD flags);
MMRESULT WINAPI mmioClose(HMMIO mmio, UINT flags);
// Bytes read (0 at the end of the file), -1 on an error.
LONG WINAPI mmioRead(HMMIO mmio, char* buffer, LONG count);
// The new file offset, -1 on an error. origin: SEEK_SET, SEEK_CUR, SEEK_END.
LONG WINAPI mmioSeek(HMMIO mmio, LONG offset, int origin);
// Enters the chunk at the current offset, or with MMIO_FINDRIFF,
// MMIO_FINDLIST or MMIO_FINDCHUNK the first one of that id (and form type)
// inside parent; the file is left at the chunk's data.
MMRESULT WINAPI mmioDescend(HMMIO mmio, LPMMCKINFO chunk, LPCMMCKINFO parent, UINT flags);
// Leaves a chunk: moves to the end of its data, rounded up to even.
MMRESULT WINAPI mmioAscend(HMMIO mmio, LPMMCKINFO chunk, UINT flags);
// The buffer pointers, for reading straight from the buffer.
MMRESULT WINAPI mmioGetInfo(HMMIO mmio, LPMMIOINFO info, UINT flags);
MMRESULT WINAPI mmioSetInfo(HMMIO mmio, LPCMMIOINFO info, UINT flags);
// Refills the buffer from pchNext on (MMIO_READ); at the end of the file it
// succeeds with pchNext == pchEndRead.
MMRESULT WINAPI mmioAdvance(HMMIO mmio, LPMMIOINFO info, UINT flags);

}  // extern "C"

#define sndPlaySound sndPlaySoundA
#define mmioOpen mmioOpenA
#include "mmsystem_mci.h"
