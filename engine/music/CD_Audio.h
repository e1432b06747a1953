// CD audio playback: audio tracks of the disc in the default CD device,
// played through MCI, their volume set through the mixer's CD line.
#pragma once

#include <cstdint>

#include <windows.h>

#include "KX_Export.h"

struct CD_GlobalsRecord {
  int32_t Tracks;        // 0 when the device did not open
  int32_t CurrentTrack;  // from 1
  float Volume;          // 0.0 .. 1.0
  int32_t Playing;
  int32_t Initialised;
  // The MCI parameter blocks of the calls; Open.wDeviceID is the CD device
  // (-1 before opening, 0 after a failed open).
  MCI_STATUS_PARMS Status;
  MCI_OPEN_PARMSA Open;
  MCI_SET_PARMS Set;
  MCI_PLAY_PARMS Play;
  // The mixer: its index (-1 when none fits), capabilities, wave-output line
  // and volume control, and the compact-disc line and volume control.
  int32_t MixerIndex;
  MIXERCAPSA MixerCaps;
  MIXERLINEA WaveLine;
  MIXERCONTROLA WaveVolume;
  int32_t CDLineFound;
  MIXERLINEA CDLine;
  MIXERCONTROLA CDVolume;
};

KX_API CD_GlobalsRecord CD_Globals;

KX_API CD_GlobalsRecord* KX_GetCDGlobals(void);

// Returns the result of setting the CD line's volume (1 set, 0 not).
KX_API int32_t CD_Initialize(void);
// The MCI error, or 0 with the device id in deviceIdOut.
KX_API MCIERROR CD_Open(MCIDEVICEID* deviceIdOut);
// 1 when an audio track started.
KX_API int32_t CD_Play(int32_t track);
KX_API MCIERROR CD_Stop(void);
KX_API int32_t CD_Next(void);
KX_API int32_t CD_Previous(void);
// 1 when the mixer took the volume (0.0 .. 1.0).
KX_API int32_t CD_SetVolume(float volume);
KX_API void CD_Close(void);
