// DirectSound of the platform layer: the object, sound buffers, 3D buffers
// and the listener, position notification and property sets, with their
// identifiers, records and result codes.
#pragma once

#include "d3d8types.h"
#include "windows.h"

// --- Results ---
#define DS_OK S_OK
// MAKE_HRESULT sets the failure bit and puts 0x878 in the upper half, so this code is 0x8878000A.
#define DSERR_ALLOCATED MAKE_HRESULT(1, 0x878, 10)
#define DSERR_CONTROLUNAVAIL MAKE_HRESULT(1, 0x878, 30)
// An alias of a general COM code, as are GENERIC, OUTOFMEMORY, UNSUPPORTED and NOINTERFACE. A
// switch listing both names would have duplicate cases.
#define DSERR_INVALIDPARAM E_INVALIDARG
#define DSERR_INVALIDCALL MAKE_HRESULT(1, 0x878, 50)
#define DSERR_GENERIC E_FAIL
#define DSERR_PRIOLEVELNEEDED MAKE_HRESULT(1, 0x878, 70)
#define DSERR_OUTOFMEMORY E_OUTOFMEMORY
#define DSERR_BADFORMAT MAKE_HRESULT(1, 0x878, 100)
#define DSERR_UNSUPPORTED E_NOTIMPL
#define DSERR_NODRIVER MAKE_HRESULT(1, 0x878, 120)
#define DSERR_ALREADYINITIALIZED MAKE_HRESULT(1, 0x878, 130)
#define DSERR_NOAGGREGATION MAKE_HRESULT(1, 0x878, 140)
// The buffer's memory was taken away. Restore brings back the memory but not the sound, so the
// data must be written again.
#define DSERR_BUFFERLOST MAKE_HRESULT(1, 0x878, 150)
#define DSERR_OTHERAPPHASPRIO MAKE_HRESULT(1, 0x878, 160)
#define DSERR_UNINITIALIZED MAKE_HRESULT(1, 0x878, 170)
#define DSERR_NOINTERFACE E_NOINTERFACE

// --- Cooperative levels ---
#define DSSCL_NORMAL 0x00000001
// Levels are numbers to choose from, not flags to combine: 1 | 2 would give EXCLUSIVE. Setting the
// primary buffer's format needs at least this level, otherwise DSERR_PRIOLEVELNEEDED results.
#define DSSCL_PRIORITY 0x00000002
#define DSSCL_EXCLUSIVE 0x00000003
#define DSSCL_WRITEPRIMARY 0x00000004

// --- Buffer capabilities ---
#define DSBCAPS_PRIMARYBUFFER 0x00000001
#define DSBCAPS_STATIC 0x00000002
#define DSBCAPS_LOCHARDWARE 0x00000004
#define DSBCAPS_LOCSOFTWARE 0x00000008
// The CTRL flags must be requested when the buffer is created. Calling SetVolume, for example, on
// a buffer made without DSBCAPS_CTRLVOLUME fails with DSERR_CONTROLUNAVAIL.
#define DSBCAPS_CTRL3D 0x00000010
#define DSBCAPS_CTRLFREQUENCY 0x00000020
#define DSBCAPS_CTRLPAN 0x00000040
#define DSBCAPS_CTRLVOLUME 0x00000080
#define DSBCAPS_CTRLPOSITIONNOTIFY 0x00000100
#define DSBCAPS_STICKYFOCUS 0x00004000
#define DSBCAPS_GLOBALFOCUS 0x00008000
#define DSBCAPS_GETCURRENTPOSITION2 0x00010000
#define DSBCAPS_MUTE3DATMAXDISTANCE 0x00020000
#define DSBCAPS_LOCDEFER 0x00040000

#define DSBPLAY_LOOPING 0x00000001
// GetStatus can report several of these bits at once (a looping buffer that plays gives 1 | 4 =
// 5), so test with a mask rather than for equality.
#define DSBSTATUS_PLAYING 0x00000001
#define DSBSTATUS_BUFFERLOST 0x00000002
#define DSBSTATUS_LOOPING 0x00000004
// Makes Lock ignore its offset and start at the write cursor; DSBLOCK_ENTIREBUFFER makes it ignore
// the byte count.
#define DSBLOCK_FROMWRITECURSOR 0x00000001
#define DSBLOCK_ENTIREBUFFER 0x00000002

// Asks SetFrequency to go back to the rate in the buffer's format. It lies below DSBFREQUENCY_MIN,
// so it cannot be mistaken for a real rate.
#define DSBFREQUENCY_ORIGINAL 0
#define DSBFREQUENCY_MIN 100
#define DSBFREQUENCY_MAX 200000
#define DSBPAN_LEFT -10000
#define DSBPAN_CENTER 0
#define DSBPAN_RIGHT 10000
// Volumes are attenuation in hundredths of a decibel, with no amplification above 0. The scale is
// logarithmic: -600 is -6 dB, about half the amplitude, while -5000 is already close to silence.
#define DSBVOLUME_MIN -10000
#define DSBVOLUME_MAX 0
#define DSBSIZE_MIN 4
#define DSBSIZE_MAX 0x0FFFFFFF
// Used as a notification offset to signal when playback stops. It is larger than DSBSIZE_MAX, so
// no real offset collides with it.
#define DSBPN_OFFSETSTOP 0xFFFFFFFF

// --- 3D ---
#define DS3D_IMMEDIATE 0x00000000
// Holds the change back until the listener's CommitDeferredSettings, so that several moves cost
// one recalculation and take effect together.
#define DS3D_DEFERRED 0x00000001
#define DS3DMODE_NORMAL 0x00000000
// Position is taken relative to the listener, so the sound moves along with it.
#define DS3DMODE_HEADRELATIVE 0x00000001
#define DS3DMODE_DISABLE 0x00000002
#define DS3D_MINDISTANCEFACTOR 0.0f
#define DS3D_DEFAULTDISTANCEFACTOR 1.0f
#define DS3D_DEFAULTROLLOFFFACTOR 1.0f
#define DS3D_DEFAULTDOPPLERFACTOR 1.0f
#define DS3D_DEFAULTMINDISTANCE 1.0f
#define DS3D_DEFAULTMAXDISTANCE 1000000000.0f
#define DS3D_MINCONEANGLE 0
#define DS3D_MAXCONEANGLE 360
// A full circle puts all directions inside the cone, so by default orientation and outside volume
// change nothing.
#define DS3D_DEFAULTCONEANGLE DS3D_MAXCONEANGLE
#define DS3D_DEFAULTCONEOUTSIDEVOLUME DSBVOLUME_MAX

// --- Property sets ---
#define KSPROPERTY_SUPPORT_GET 0x00000001
#define KSPROPERTY_SUPPORT_SET 0x00000002
#define E_PROP_ID_UNSUPPORTED ((HRESULT)0x80070490L)
#define E_PROP_SET_UNSUPPORTED ((HRESULT)0x80070492L)

// --- Records ---
typedef struct _DSBUFFERDESC {
  // Set to the size of the structure before the call; DirectSound records use it to tell which
  // layout the caller was built with. The same holds for the other records here that begin with
  // dwSize.
  DWORD dwSize;
  DWORD dwFlags;
  // Two seconds of 44100 Hz 16-bit stereo take 44100 * 4 * 2 = 352,800 bytes. It must be 0 for the
  // primary buffer, whose size the device decides.
  DWORD dwBufferBytes;
  DWORD dwReserved;
  // Must be null for the primary buffer, which gets its format through SetFormat instead.
  LPWAVEFORMATEX lpwfxFormat;
  GUID guid3DAlgorithm;
} DSBUFFERDESC, *LPDSBUFFERDESC;
typedef const DSBUFFERDESC* LPCDSBUFFERDESC;

// Filled by IDirectSound::GetCaps. The dwMax fields give totals and the dwFree fields what is left
// at the moment of the call, which changes as buffers are created.
typedef struct _DSCAPS {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwMinSecondarySampleRate;
  DWORD dwMaxSecondarySampleRate;
  DWORD dwPrimaryBuffers;
  DWORD dwMaxHwMixingAllBuffers;
  DWORD dwMaxHwMixingStaticBuffers;
  DWORD dwMaxHwMixingStreamingBuffers;
  DWORD dwFreeHwMixingAllBuffers;
  DWORD dwFreeHwMixingStaticBuffers;
  DWORD dwFreeHwMixingStreamingBuffers;
  DWORD dwMaxHw3DAllBuffers;
  DWORD dwMaxHw3DStaticBuffers;
  DWORD dwMaxHw3DStreamingBuffers;
  DWORD dwFreeHw3DAllBuffers;
  DWORD dwFreeHw3DStaticBuffers;
  DWORD dwFreeHw3DStreamingBuffers;
  DWORD dwTotalHwMemBytes;
  DWORD dwFreeHwMemBytes;
  DWORD dwMaxContigFreeHwMemBytes;
  DWORD dwUnlockTransferRateHwBuffers;
  DWORD dwPlayCpuOverheadSwBuffers;
  DWORD dwReserved1;
  DWORD dwReserved2;
} DSCAPS, *LPDSCAPS;

typedef struct _DSBCAPS {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwBufferBytes;
  DWORD dwUnlockTransferRate;
  DWORD dwPlayCpuOverhead;
} DSBCAPS, *LPDSBCAPS;

typedef struct _DS3DBUFFER {
  DWORD dwSize;
  D3DVECTOR vPosition;
  D3DVECTOR vVelocity;
  // Degrees from 0 to 360, with the inside angle no larger than the outside one. Within the inner
  // cone the sound is at full volume, beyond the outer one lConeOutsideVolume is applied, and
  // between them it changes gradually.
  DWORD dwInsideConeAngle;
  DWORD dwOutsideConeAngle;
  D3DVECTOR vConeOrientation;
  LONG lConeOutsideVolume;
  // Closer than this the sound gets no louder. Beyond it, with rolloff 1, amplitude falls as
  // minimum / distance: at minimum 2 and distance 8 it is 2 / 8 = 0.25, about -12 dB.
  FLOAT flMinDistance;
  FLOAT flMaxDistance;
  DWORD dwMode;
} DS3DBUFFER, *LPDS3DBUFFER;
typedef const DS3DBUFFER* LPCDS3DBUFFER;

typedef struct _DS3DLISTENER {
  DWORD dwSize;
  D3DVECTOR vPosition;
  D3DVECTOR vVelocity;
  // Front and top should be at right angles; together they fix which side is left and which is
  // right.
  D3DVECTOR vOrientFront;
  D3DVECTOR vOrientTop;
  // Metres per unit of the caller's coordinates, needed for Doppler shift: a world measured in
  // feet uses 0.3048.
  FLOAT flDistanceFactor;
  FLOAT flRolloffFactor;
  FLOAT flDopplerFactor;
} DS3DLISTENER, *LPDS3DLISTENER;
typedef const DS3DLISTENER* LPCDS3DLISTENER;

typedef struct _DSBPOSITIONNOTIFY {
  // A byte offset into the buffer, or DSBPN_OFFSETSTOP. The event is signalled when the play
  // cursor reaches it.
  DWORD dwOffset;
  HANDLE hEventNotify;
} DSBPOSITIONNOTIFY, *LPDSBPOSITIONNOTIFY;
typedef const DSBPOSITIONNOTIFY* LPCDSBPOSITIONNOTIFY;

// --- Interfaces ---
struct IDirectSoundBuffer;

struct IDirectSound : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CreateSoundBuffer(LPCDSBUFFERDESC desc, IDirectSoundBuffer** buffer,
                                                     IUnknown* outer) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCaps(LPDSCAPS caps) = 0;
  // The duplicate shares the original's sample memory but has its own position and volume, so
  // writing to either changes what both play.
  virtual HRESULT STDMETHODCALLTYPE DuplicateSoundBuffer(IDirectSoundBuffer* original,
                                                        IDirectSoundBuffer** duplicate) = 0;
  // Call it right after creating the object, before buffers are played.
  virtual HRESULT STDMETHODCALLTYPE SetCooperativeLevel(HWND window, DWORD level) = 0;
  virtual HRESULT STDMETHODCALLTYPE Compact() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetSpeakerConfig(LPDWORD config) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetSpeakerConfig(DWORD config) = 0;
  // For objects made through COM creation. One from DirectSoundCreate is ready already and answers
  // DSERR_ALREADYINITIALIZED.
  virtual HRESULT STDMETHODCALLTYPE Initialize(const GUID* device) = 0;
};

struct IDirectSoundBuffer : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetCaps(LPDSBCAPS caps) = 0;
  // Both are byte offsets. The bytes from the play cursor up to the write cursor are already
  // committed to the device and must not be rewritten; new data goes after the write cursor.
  virtual HRESULT STDMETHODCALLTYPE GetCurrentPosition(LPDWORD play, LPDWORD write) = 0;
  // Formats vary in length, so a caller can first pass a null format to get the needed size
  // through written, then allocate and call again.
  virtual HRESULT STDMETHODCALLTYPE GetFormat(LPWAVEFORMATEX format, DWORD size, LPDWORD written) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetVolume(LPLONG volume) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPan(LPLONG pan) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFrequency(LPDWORD frequency) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetStatus(LPDWORD status) = 0;
  virtual HRESULT STDMETHODCALLTYPE Initialize(IDirectSound* ds, LPCDSBUFFERDESC desc) = 0;
  // The buffer is circular, so a range past its end comes back in two pieces. Locking 400 bytes at
  // offset 800 of a 1000-byte buffer gives 200 bytes at ptr1 and 200 at ptr2, which is the
  // buffer's start. When nothing wraps, ptr2 is null and bytes2 is 0.
  virtual HRESULT STDMETHODCALLTYPE Lock(DWORD offset, DWORD bytes, LPVOID* ptr1, LPDWORD bytes1, LPVOID* ptr2,
                                        LPDWORD bytes2, DWORD flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE Play(DWORD reserved, DWORD priority, DWORD flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetCurrentPosition(DWORD position) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetFormat(LPCWAVEFORMATEX format) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetVolume(LONG volume) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetPan(LONG pan) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetFrequency(DWORD frequency) = 0;
  virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
  // Takes the pointers that Lock returned and the number of bytes really written to each piece.
  // Keep the time between the two calls short, as the buffer may be playing.
  virtual HRESULT STDMETHODCALLTYPE Unlock(LPVOID ptr1, DWORD bytes1, LPVOID ptr2, DWORD bytes2) = 0;
  virtual HRESULT STDMETHODCALLTYPE Restore() = 0;
};

// Obtained by QueryInterface from a primary buffer created with DSBCAPS_CTRL3D. The apply argument
// of the setters is DS3D_IMMEDIATE or DS3D_DEFERRED.
struct IDirectSound3DListener : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetAllParameters(LPDS3DLISTENER listener) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDistanceFactor(FLOAT* factor) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDopplerFactor(FLOAT* factor) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetOrientation(D3DVECTOR* front, D3DVECTOR* top) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPosition(D3DVECTOR* position) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetRolloffFactor(FLOAT* factor) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetVelocity(D3DVECTOR* velocity) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetAllParameters(LPCDS3DLISTENER listener, DWORD apply) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDistanceFactor(FLOAT factor, DWORD apply) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDopplerFactor(FLOAT factor, DWORD apply) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetOrientation(FLOAT frontX, FLOAT frontY, FLOAT frontZ, FLOAT topX, FLOAT topY,
                                                  FLOAT topZ, DWORD apply) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetPosition(FLOAT x, FLOAT y, FLOAT z, DWORD apply) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetRolloffFactor(FLOAT factor, DWORD apply) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetVelocity(FLOAT x, FLOAT y, FLOAT z, DWORD apply) = 0;
  virtual HRESULT STDMETHODCALLTYPE CommitDeferredSettings() = 0;
};

// Obtained by QueryInterface from a secondary buffer created with DSBCAPS_CTRL3D. Its deferred
// changes are committed through the listener, as it has no commit method of its own.
struct IDirectSound3DBuffer : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetAllParameters(LPDS3DBUFFER buffer) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetConeAngles(LPDWORD inside, LPDWORD outside) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetConeOrientation(D3DVECTOR* orientation) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetConeOutsideVolume(LPLONG volume) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetMaxDistance(FLOAT* distance) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetMinDistance(FLOAT* distance) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetMode(LPDWORD mode) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPosition(D3DVECTOR* position) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetVelocity(D3DVECTOR* velocity) = 0;
  // Replaces all settings at once, so fill the record with GetAllParameters first when just some
  // fields are to change.
  virtual HRESULT STDMETHODCALLTYPE SetAllParameters(LPCDS3DBUFFER buffer, DWORD apply) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetConeAngles(DWORD inside, DWORD outside, DWORD apply) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetConeOrientation(FLOAT x, FLOAT y, FLOAT z, DWORD apply) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetConeOutsideVolume(LONG volume, DWORD apply) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetMaxDistance(FLOAT distance, DWORD apply) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetMinDistance(FLOAT distance, DWORD apply) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetMode(DWORD mode, DWORD apply) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetPosition(FLOAT x, FLOAT y, FLOAT z, DWORD apply) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetVelocity(FLOAT x, FLOAT y, FLOAT z, DWORD apply) = 0;
};

struct IDirectSoundNotify : public IUnknown {
  // The buffer needs DSBCAPS_CTRLPOSITIONNOTIFY and must be stopped during the call. A new array
  // replaces the earlier one.
  virtual HRESULT STDMETHODCALLTYPE SetNotificationPositions(DWORD count, LPCDSBPOSITIONNOTIFY positions) = 0;
};

struct IKsPropertySet : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Get(REFGUID set, ULONG id, LPVOID instance, ULONG instanceLength,
                                       LPVOID data, ULONG dataLength, PULONG returned) = 0;
  virtual HRESULT STDMETHODCALLTYPE Set(REFGUID set, ULONG id, LPVOID instance, ULONG instanceLength,
                                       LPVOID data, ULONG dataLength) = 0;
  // Stores the KSPROPERTY_SUPPORT_ bits: 1 | 2 = 3 means the property can be both read and
  // written. Ask this before Get or Set, since support depends on the device.
  virtual HRESULT STDMETHODCALLTYPE QuerySupport(REFGUID set, ULONG id, PULONG support) = 0;
};

typedef IDirectSound* LPDIRECTSOUND;
typedef IDirectSoundBuffer* LPDIRECTSOUNDBUFFER;
typedef IDirectSound3DListener* LPDIRECTSOUND3DLISTENER;
typedef IDirectSound3DBuffer* LPDIRECTSOUND3DBUFFER;
typedef IDirectSoundNotify* LPDIRECTSOUNDNOTIFY;
typedef IKsPropertySet* LPKSPROPERTYSET;

DEFINE_GUID(IID_IDirectSound, 0x279AFA83, 0x4981, 0x11CE, 0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60);
DEFINE_GUID(IID_IDirectSoundBuffer, 0x279AFA85, 0x4981, 0x11CE, 0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60);
DEFINE_GUID(IID_IDirectSound3DListener, 0x279AFA84, 0x4981, 0x11CE, 0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5,
            0x60);
DEFINE_GUID(IID_IDirectSound3DBuffer, 0x279AFA86, 0x4981, 0x11CE, 0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60);
DEFINE_GUID(IID_IDirectSoundNotify, 0xB0210783, 0x89CD, 0x11D0, 0xAF, 0x08, 0x00, 0xA0, 0xC9, 0x25, 0xCD, 0x16);
DEFINE_GUID(IID_IKsPropertySet, 0x31EFAC30, 0x515C, 0x11D0, 0xA9, 0xAA, 0x00, 0xAA, 0x00, 0x61, 0xBE, 0x93);

// Has the signature of DirectSoundCreate below, so its address can be kept in a variable; WINAPI
// has to match too, or the call would use the wrong convention.
typedef HRESULT(WINAPI* LPDIRECTSOUNDCREATE)(const GUID* device, LPDIRECTSOUND* ds, LPUNKNOWN outer);

extern "C" {

// Creates the DirectSound object on the default device (device null);
// DSERR_NODRIVER when no sound device can be opened.
HRESULT WINAPI DirectSoundCreate(const GUID* device, LPDIRECTSOUND* ds, LPUNKNOWN outer);

}  // extern "C"
