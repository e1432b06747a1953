// DirectMusic's performance, loader and segment interfaces: a performance
// plays one segment at a time through its default port; the loader finds
// segment files in its search folder.
#pragma once

#include "dmusicc.h"
#include "dsound.h"

// Plays music segments through COM interfaces, with one record describing what to load. A caller
// fills a DMUS_OBJECTDESC and passes it to the loader's GetObject, which hands back a segment. The
// performance must be initialised and given a port before it can sound anything; the segment is
// then downloaded through SetParam and started with PlaySegment. The segment state that
// PlaySegment returns identifies that one playback in later IsPlaying and Stop calls. CloseDown
// ends the performance and comes before its last Release.
typedef long MUSIC_TIME;
typedef LONGLONG REFERENCE_TIME;

#define DMUS_MAX_NAME 64
#define DMUS_MAX_CATEGORY 64
#define DMUS_MAX_FILENAME MAX_PATH

// Single-bit flags, combined with OR in dwValidData: a request by class and file name is 0x02 |
// 0x10 = 0x12.
#define DMUS_OBJ_OBJECT (1 << 0)
#define DMUS_OBJ_CLASS (1 << 1)
#define DMUS_OBJ_NAME (1 << 2)
#define DMUS_OBJ_CATEGORY (1 << 3)
#define DMUS_OBJ_FILENAME (1 << 4)
#define DMUS_OBJ_FULLPATH (1 << 5)

#define DMUS_SEGF_DEFAULT (1 << 14)

// The top bit of these codes is set, so FAILED() holds for them. The cast is needed because a
// literal such as 0x88781161L does not fit a signed 32-bit value.
#define DMUS_E_ALREADY_INITED ((HRESULT)0x88781161L)
#define DMUS_E_LOADER_NOFILENAME ((HRESULT)0x888100A1L)
#define DMUS_E_LOADER_FAILEDOPEN ((HRESULT)0x888100A2L)
#define DMUS_E_LOADER_FORMATNOTSUPPORTED ((HRESULT)0x888100A3L)
#define DMUS_E_LOADER_BADPATH ((HRESULT)0x888100A5L)
#define DMUS_E_NOT_INIT ((HRESULT)0x8878118FL)
#define DMUS_E_NOT_FOUND ((HRESULT)0x88781163L)
#define DMUS_E_SET_UNSUPPORTED ((HRESULT)0x88781168L)

DEFINE_GUID(CLSID_DirectMusicPerformance, 0xD2AC2881, 0xB39B, 0x11D1, 0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD);
DEFINE_GUID(CLSID_DirectMusicSegment, 0xD2AC2882, 0xB39B, 0x11D1, 0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD);
DEFINE_GUID(CLSID_DirectMusicLoader, 0xD2AC2892, 0xB39B, 0x11D1, 0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD);
DEFINE_GUID(GUID_DirectMusicAllTypes, 0xD2AC2893, 0xB39B, 0x11D1, 0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD);
DEFINE_GUID(GUID_Download, 0xD2AC28A7, 0xB39B, 0x11D1, 0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD);
DEFINE_GUID(GUID_Unload, 0xD2AC28A8, 0xB39B, 0x11D1, 0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD);
DEFINE_GUID(IID_IDirectMusicPerformance8, 0x679C4137, 0xC62E, 0x4147, 0xB2, 0xB4, 0x9D, 0x56, 0x9A, 0xCB, 0x25, 0x4C);
DEFINE_GUID(IID_IDirectMusicLoader8, 0x19E7C08C, 0x0A44, 0x4E6A, 0xA1, 0x16, 0x59, 0x5A, 0x7C, 0xD5, 0xDE, 0x8C);
DEFINE_GUID(IID_IDirectMusicSegment8, 0xC6784488, 0x41A3, 0x418F, 0xAA, 0x15, 0xB3, 0x50, 0x93, 0xBA, 0x42, 0xD4);

typedef struct _DMUS_VERSION {
  DWORD dwVersionMS;
  DWORD dwVersionLS;
} DMUS_VERSION;

typedef struct _DMUS_FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
} DMUS_FILETIME;

struct IStream;

// A field counts when its bit is set in dwValidData, so filling wszFileName without
// DMUS_OBJ_FILENAME leaves the name unseen. Set dwSize to the size of the record before passing it
// on.
typedef struct _DMUS_OBJECTDESC {
  DWORD dwSize;
  DWORD dwValidData;  // DMUS_OBJ_* of the fields given
  GUID guidObject;
  GUID guidClass;
  DMUS_FILETIME ftDate;
  DMUS_VERSION vVersion;
  // The capacity includes the terminating zero: 64 elements hold at most 63 characters.
  WCHAR wszName[DMUS_MAX_NAME];
  WCHAR wszCategory[DMUS_MAX_CATEGORY];
  WCHAR wszFileName[DMUS_MAX_FILENAME];
  LONGLONG llMemLength;
  BYTE* pbMemData;
  IStream* pStream;
} DMUS_OBJECTDESC, *LPDMUS_OBJECTDESC;

struct IDirectMusicSegmentState : public IUnknown {};
struct IDirectMusicPort : public IUnknown {};

// The GUID passed as type decides what param points to, so the compiler cannot check that the two
// match.
struct IDirectMusicSegment8 : public IUnknown {
  // GUID_Download / GUID_Unload with the performance as pParam.
  virtual HRESULT STDMETHODCALLTYPE SetParam(REFGUID type, DWORD groupBits, DWORD index, MUSIC_TIME time,
                                             void* param) = 0;
};
typedef IDirectMusicSegment8 IDirectMusicSegment;

struct IDirectMusicPerformance8 : public IUnknown {
  // *music null (or music null): the performance makes its own DirectMusic object.
  virtual HRESULT STDMETHODCALLTYPE Init(IDirectMusic** music, LPDIRECTSOUND sound, HWND window) = 0;
  virtual HRESULT STDMETHODCALLTYPE PlaySegment(IDirectMusicSegment* segment, DWORD flags, LONGLONG startTime,
                                                IDirectMusicSegmentState** state) = 0;
  virtual HRESULT STDMETHODCALLTYPE Stop(IDirectMusicSegment* segment, IDirectMusicSegmentState* state,
                                         MUSIC_TIME time, DWORD flags) = 0;
  // S_OK while the segment plays, S_FALSE otherwise.
  virtual HRESULT STDMETHODCALLTYPE IsPlaying(IDirectMusicSegment* segment, IDirectMusicSegmentState* state) = 0;
  // A null port adds the default port (the software synthesizer).
  virtual HRESULT STDMETHODCALLTYPE AddPort(IDirectMusicPort* port) = 0;
  virtual HRESULT STDMETHODCALLTYPE CloseDown() = 0;
};

struct IDirectMusicLoader8 : public IUnknown {
  // The iid must name the interface type that the caller's out pointer really has, since LPVOID*
  // hides any mismatch. On success the caller owns a reference and releases it.
  virtual HRESULT STDMETHODCALLTYPE GetObject(LPDMUS_OBJECTDESC desc, REFIID iid, LPVOID* out) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetSearchDirectory(REFGUID objectClass, WCHAR* path, BOOL clear) = 0;
};
