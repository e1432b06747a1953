// Windows multimedia: the millisecond timer and simple sound playing.
#pragma once

#include "kxp/wintypes.h"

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

extern "C" {

DWORD WINAPI timeGetTime(void);
MMRESULT WINAPI timeBeginPeriod(UINT period);
MMRESULT WINAPI timeEndPeriod(UINT period);
// Plays a WAV file; never blocks the caller for long, silent without a sound device.
BOOL WINAPI sndPlaySoundA(LPCSTR sound, UINT flags);

}  // extern "C"

#define sndPlaySound sndPlaySoundA
