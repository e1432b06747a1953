// The multimedia control interface (MCI) for the "cdaudio" device and the
// audio mixer: command messages, their parameter records, time formats and
// the mixer's lines and controls.
#pragma once

#include "wintypes.h"

// Numbered from MCIERR_BASE (256), the same base as the MMIOERR_ codes, so 257 is a bad device id
// here but a file not found from mmio. A code can only be read knowing which call returned it.
typedef DWORD MCIERROR;
typedef UINT MCIDEVICEID;
typedef UINT MMVERSION;
typedef struct HMIXEROBJ__* HMIXEROBJ;

#define MAXPNAMELEN 32
#define MIXER_SHORT_NAME_CHARS 16
#define MIXER_LONG_NAME_CHARS 64

// Commands and their flags.
#define MCI_OPEN 0x0803
#define MCI_CLOSE 0x0804
#define MCI_PLAY 0x0806
#define MCI_STOP 0x0808
#define MCI_SET 0x080D
#define MCI_STATUS 0x0814

// Flags are bits to be combined, and many tell which fields of the parameter record are filled in:
// MCI_FROM stands for dwFrom, MCI_TO for dwTo, MCI_TRACK for dwTrack. Bits from 0x100 up depend on
// the command: 0x400 is MCI_OPEN_ALIAS with MCI_OPEN but MCI_SET_TIME_FORMAT with MCI_SET.
#define MCI_NOTIFY 0x00000001L
#define MCI_WAIT 0x00000002L
#define MCI_FROM 0x00000004L
#define MCI_TO 0x00000008L
#define MCI_TRACK 0x00000010L
#define MCI_OPEN_SHAREABLE 0x00000100L
#define MCI_OPEN_ELEMENT 0x00000200L
#define MCI_OPEN_ALIAS 0x00000400L
#define MCI_OPEN_TYPE_ID 0x00001000L
#define MCI_OPEN_TYPE 0x00002000L
#define MCI_STATUS_ITEM 0x00000100L
#define MCI_SET_TIME_FORMAT 0x00000400L
#define MCI_SET_AUDIO 0x00000800L

// Values for dwItem, given along with the MCI_STATUS_ITEM flag. They are plain numbers, not bits:
// 3 asks for the number of tracks, not for length and position together.
#define MCI_STATUS_LENGTH 0x00000001L
#define MCI_STATUS_POSITION 0x00000002L
#define MCI_STATUS_NUMBER_OF_TRACKS 0x00000003L
#define MCI_STATUS_MODE 0x00000004L
#define MCI_STATUS_MEDIA_PRESENT 0x00000005L
#define MCI_STATUS_TIME_FORMAT 0x00000006L
#define MCI_STATUS_READY 0x00000007L
#define MCI_STATUS_CURRENT_TRACK 0x00000008L
#define MCI_CDA_STATUS_TYPE_TRACK 0x00004001L
#define MCI_CD_OFFSET 1088
// The answers to MCI_CDA_STATUS_TYPE_TRACK: 1088 for an audio track, 1089 for another kind.
#define MCI_CDA_TRACK_AUDIO (MCI_CD_OFFSET + 0)
#define MCI_CDA_TRACK_OTHER (MCI_CD_OFFSET + 1)
#define MCI_MODE_NOT_READY 524
#define MCI_MODE_STOP 525
#define MCI_MODE_PLAY 526

// The format in force decides how dwFrom, dwTo and returned positions are packed, so a number must
// be built and taken apart with the macros of that same format.
#define MCI_FORMAT_MILLISECONDS 0
#define MCI_FORMAT_MSF 2
#define MCI_FORMAT_TMSF 10

// Arrives as the wParam of MM_MCINOTIFY, with the device id in lParam.
#define MCI_NOTIFY_SUCCESSFUL 0x0001
#define MCI_NOTIFY_SUPERSEDED 0x0002
#define MCI_NOTIFY_ABORTED 0x0004
#define MM_MCINOTIFY 0x3B9

#define MCIERR_BASE 256
#define MCIERR_INVALID_DEVICE_ID (MCIERR_BASE + 1)
#define MCIERR_UNRECOGNIZED_COMMAND (MCIERR_BASE + 5)
#define MCIERR_HARDWARE (MCIERR_BASE + 6)
#define MCIERR_INVALID_DEVICE_NAME (MCIERR_BASE + 7)
#define MCIERR_OUTOFRANGE (MCIERR_BASE + 26)
#define MCIERR_MISSING_PARAMETER (MCIERR_BASE + 17)
#define MCIERR_DEVICE_NOT_READY (MCIERR_BASE + 20)
#define MCIERR_BAD_TIME_FORMAT (MCIERR_BASE + 37)
#define MCIERR_NULL_PARAMETER_BLOCK (MCIERR_BASE + 41)

// Tracks/minutes/seconds/frames: one byte each, the track lowest.
#define MCI_MAKE_TMSF(t, m, s, f) \
  ((DWORD)(BYTE)(t) | ((DWORD)(BYTE)(m) << 8) | ((DWORD)(BYTE)(s) << 16) | ((DWORD)(BYTE)(f) << 24))
// Track 3, 2:15, frame 40 packs to 0x280F0203. The track is the low byte, 3; for the minute the
// WORD cast keeps 0x0203 and the shift leaves 2. Each part is cut to a byte when packed, so 256
// would become 0.
#define MCI_TMSF_TRACK(t) ((BYTE)(t))
#define MCI_TMSF_MINUTE(t) ((BYTE)(((WORD)(t)) >> 8))
#define MCI_TMSF_SECOND(t) ((BYTE)((t) >> 16))
#define MCI_TMSF_FRAME(t) ((BYTE)((t) >> 24))
// Without a track every part sits one byte lower than in TMSF: 2:15, frame 40 is 0x00280F02. Read
// with the TMSF macros, its minute would pass for the track.
#define MCI_MAKE_MSF(m, s, f) ((DWORD)(BYTE)(m) | ((DWORD)(BYTE)(s) << 8) | ((DWORD)(BYTE)(f) << 16))
#define MCI_MSF_MINUTE(msf) ((BYTE)(msf))
#define MCI_MSF_SECOND(msf) ((BYTE)(((WORD)(msf)) >> 8))
#define MCI_MSF_FRAME(msf) ((BYTE)((msf) >> 16))

// The other MCI records here also begin with dwCallback, so it is found at the same place
// whichever command is sent.
typedef struct tagMCI_GENERIC_PARMS {
  DWORD_PTR dwCallback;
} MCI_GENERIC_PARMS;

typedef struct tagMCI_OPEN_PARMSA {
  DWORD_PTR dwCallback;
  // Filled in by MCI_OPEN; later commands pass it as the device argument.
  MCIDEVICEID wDeviceID;
  LPCSTR lpstrDeviceType;
  LPCSTR lpstrElementName;
  LPCSTR lpstrAlias;
} MCI_OPEN_PARMSA, MCI_OPEN_PARMS;

typedef struct tagMCI_SET_PARMS {
  DWORD_PTR dwCallback;
  DWORD dwTimeFormat;
  DWORD dwAudio;
} MCI_SET_PARMS;

typedef struct tagMCI_STATUS_PARMS {
  DWORD_PTR dwCallback;
  // Receives the answer; pointer-wide, unlike the DWORD fields after it.
  DWORD_PTR dwReturn;
  DWORD dwItem;
  // Counts only with MCI_TRACK; without that flag a length is that of the whole disc.
  DWORD dwTrack;
} MCI_STATUS_PARMS;

typedef struct tagMCI_PLAY_PARMS {
  DWORD_PTR dwCallback;  // the window MM_MCINOTIFY goes to
  DWORD dwFrom;
  DWORD dwTo;
} MCI_PLAY_PARMS;

// The mixer.
#define MIXERR_BASE 1024
#define MIXERR_INVALLINE (MIXERR_BASE + 0)
#define MIXERR_INVALCONTROL (MIXERR_BASE + 1)
#define MIXERR_INVALVALUE (MIXERR_BASE + 2)
#define MMSYSERR_BADDEVICEID 2
#define MMSYSERR_NODRIVER 6
#define MMSYSERR_INVALFLAG 10

#define MIXER_OBJECTF_MIXER 0x00000000L
// This choice is zero and the component type (3) shares bits with the source and line id choices,
// so mask with MIXER_GETLINEINFOF_QUERYMASK and compare whole values instead of testing single
// bits.
#define MIXER_GETLINEINFOF_DESTINATION 0x00000000L
#define MIXER_GETLINEINFOF_SOURCE 0x00000001L
#define MIXER_GETLINEINFOF_LINEID 0x00000002L
#define MIXER_GETLINEINFOF_COMPONENTTYPE 0x00000003L
#define MIXER_GETLINEINFOF_QUERYMASK 0x0000000FL
#define MIXER_GETLINECONTROLSF_ALL 0x00000000L
#define MIXER_GETLINECONTROLSF_ONEBYID 0x00000001L
#define MIXER_GETLINECONTROLSF_ONEBYTYPE 0x00000002L
#define MIXER_GETLINECONTROLSF_QUERYMASK 0x0000000FL
#define MIXER_SETCONTROLDETAILSF_VALUE 0x00000000L
#define MIXER_GETCONTROLDETAILSF_VALUE 0x00000000L

#define MIXERLINE_COMPONENTTYPE_DST_SPEAKERS 0x00000004L
#define MIXERLINE_COMPONENTTYPE_SRC_FIRST 0x00001000L
#define MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC (MIXERLINE_COMPONENTTYPE_SRC_FIRST + 5)
#define MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT (MIXERLINE_COMPONENTTYPE_SRC_FIRST + 8)
#define MIXERLINE_LINEF_ACTIVE 0x00000001L
#define MIXERLINE_LINEF_SOURCE 0x80000000L
#define MIXERCONTROL_CONTROLTYPE_VOLUME 0x50030001L

typedef struct tagMIXERCAPSA {
  WORD wMid;
  WORD wPid;
  MMVERSION vDriverVersion;
  CHAR szPname[MAXPNAMELEN];
  DWORD fdwSupport;
  DWORD cDestinations;
} MIXERCAPSA, *LPMIXERCAPSA;

typedef struct tagMIXERLINEA {
  // The caller sets this to the size of the record before the call, as in the other mixer records
  // that start with cbStruct.
  DWORD cbStruct;
  DWORD dwDestination;
  DWORD dwSource;
  DWORD dwLineID;
  DWORD fdwLine;
  DWORD_PTR dwUser;
  DWORD dwComponentType;
  DWORD cChannels;
  DWORD cConnections;
  DWORD cControls;
  CHAR szShortName[MIXER_SHORT_NAME_CHARS];
  CHAR szName[MIXER_LONG_NAME_CHARS];
  struct {
    DWORD dwType;
    DWORD dwDeviceID;
    WORD wMid;
    WORD wPid;
    MMVERSION vDriverVersion;
    CHAR szPname[MAXPNAMELEN];
  } Target;
} MIXERLINEA, *LPMIXERLINEA;

typedef struct tagMIXERCONTROLA {
  DWORD cbStruct;
  DWORD dwControlID;
  DWORD dwControlType;
  DWORD fdwControl;
  DWORD cMultipleItems;
  CHAR szShortName[MIXER_SHORT_NAME_CHARS];
  CHAR szName[MIXER_LONG_NAME_CHARS];
  // Both pairs share the same bytes: a volume control's range is read through the unsigned pair.
  // The six reserved DWORDs fix the union at 24 bytes.
  union {
    struct {
      LONG lMinimum;
      LONG lMaximum;
    };
    struct {
      DWORD dwMinimum;
      DWORD dwMaximum;
    };
    DWORD dwReserved[6];
  } Bounds;
  union {
    DWORD cSteps;
    DWORD cbCustomData;
    DWORD dwReserved[6];
  } Metrics;
} MIXERCONTROLA, *LPMIXERCONTROLA;

typedef struct tagMIXERLINECONTROLSA {
  DWORD cbStruct;
  DWORD dwLineID;
  // One slot with two meanings: the id is read with MIXER_GETLINECONTROLSF_ONEBYID, the type with
  // MIXER_GETLINECONTROLSF_ONEBYTYPE.
  union {
    DWORD dwControlID;
    DWORD dwControlType;
  };
  DWORD cControls;
  // Size of one element of the caller's array at pamxctrl, which must have room for cControls
  // elements.
  DWORD cbmxctrl;
  LPMIXERCONTROLA pamxctrl;
} MIXERLINECONTROLSA, *LPMIXERLINECONTROLSA;

typedef struct tMIXERCONTROLDETAILS {
  DWORD cbStruct;
  DWORD dwControlID;
  DWORD cChannels;
  union {
    HWND hwndOwner;
    DWORD cMultipleItems;
  };
  // Size of one value, not of the whole array: two channels of MIXERCONTROLDETAILS_UNSIGNED give 4
  // here and need 8 bytes at paDetails.
  DWORD cbDetails;
  LPVOID paDetails;
} MIXERCONTROLDETAILS, *LPMIXERCONTROLDETAILS;

typedef struct tMIXERCONTROLDETAILS_UNSIGNED {
  DWORD dwValue;
} MIXERCONTROLDETAILS_UNSIGNED;

extern "C" {
// params carries the address of the record that belongs to the message, cast to an integer, so the
// compiler cannot notice a record of the wrong type.
MCIERROR WINAPI mciSendCommandA(MCIDEVICEID device, UINT message, DWORD_PTR flags, DWORD_PTR params);
UINT WINAPI mixerGetNumDevs(void);
UINT WINAPI mixerGetDevCapsA(UINT_PTR device, LPMIXERCAPSA caps, UINT size);
UINT WINAPI mixerGetLineInfoA(HMIXEROBJ mixer, LPMIXERLINEA line, DWORD flags);
UINT WINAPI mixerGetLineControlsA(HMIXEROBJ mixer, LPMIXERLINECONTROLSA controls, DWORD flags);
UINT WINAPI mixerSetControlDetails(HMIXEROBJ mixer, LPMIXERCONTROLDETAILS details, DWORD flags);
UINT WINAPI mixerGetControlDetailsA(HMIXEROBJ mixer, LPMIXERCONTROLDETAILS details, DWORD flags);
}  // extern "C"

#define mciSendCommand mciSendCommandA
#define mixerGetDevCaps mixerGetDevCapsA
#define mixerGetLineInfo mixerGetLineInfoA
#define mixerGetLineControls mixerGetLineControlsA
#define mixerGetControlDetails mixerGetControlDetailsA
typedef MIXERCAPSA MIXERCAPS;
typedef MIXERLINEA MIXERLINE;
typedef MIXERCONTROLA MIXERCONTROL;
typedef MIXERLINECONTROLSA MIXERLINECONTROLS;
