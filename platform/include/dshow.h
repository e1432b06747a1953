// DirectShow: the filter graph, its filters and pins, media types and
// samples, and the graph's control, seeking, position, event and volume
// interfaces. The control, position and volume interfaces are plain COM
// interfaces here (no IDispatch); only the calls the engine makes exist.
#pragma once

#include "wintypes.h"
#include "mmsystem.h"

// Builds and drives media playback as a graph of filters joined pin to pin. A caller creates the
// graph, fills it through IGraphBuilder, then asks the same object for its control, seeking,
// position, event and audio interfaces. Pins agree on an AM_MEDIA_TYPE when they connect, and
// media samples then carry timed data in that format. Run, Pause and Stop move the whole graph
// between the filter states, while GetEvent reports completion or an abort. Most pointers handed
// out carry a COM reference or an allocation that the caller must give back.
typedef LONGLONG REFERENCE_TIME;  // 100-nanosecond units
typedef double REFTIME;           // seconds
typedef LONG_PTR OAEVENT;
typedef long OAFilterState;

#define MAX_FILTER_NAME 128
#define MAX_PIN_NAME 128

#define VFW_E_NOT_CONNECTED ((HRESULT)0x80040209L)
#define VFW_E_ALREADY_CONNECTED ((HRESULT)0x80040204L)
#define VFW_E_NO_ACCEPTABLE_TYPES ((HRESULT)0x80040207L)
#define VFW_E_CANNOT_CONNECT ((HRESULT)0x80040217L)
#define VFW_E_CANNOT_RENDER ((HRESULT)0x80040218L)
#define VFW_E_NOT_FOUND ((HRESULT)0x80040216L)
#define VFW_E_NOT_IN_GRAPH ((HRESULT)0x8004025FL)
#define VFW_E_DUPLICATE_NAME ((HRESULT)0x8004022EL)
#define VFW_E_UNKNOWN_FILE_TYPE ((HRESULT)0x80040240L)
#define VFW_E_INVALID_FILE_FORMAT ((HRESULT)0x80040241L)
#define VFW_E_WRONG_STATE ((HRESULT)0x80040227L)
// The top bit is clear, so SUCCEEDED() accepts this code although some streams were not rendered.
// Code that needs the full result must compare with it explicitly.
#define VFW_S_PARTIAL_RENDER ((HRESULT)0x00040242L)
// Also a success: the filter was added, but under a changed name, so a later FindFilterByName with
// the requested name finds the other filter.
#define VFW_S_DUPLICATE_NAME ((HRESULT)0x0004022DL)
#define E_ABORT ((HRESULT)0x80004004L)

// Event codes that GetEvent and WaitForCompletion store through their code argument. Each of the
// three means playback is over, but the graph does not stop itself: the caller still has to call
// Stop.
#define EC_COMPLETE 0x01
#define EC_USERABORT 0x02
#define EC_ERRORABORT 0x03

// These are values of a two-bit field, not separate flags: Incremental (3) equals Absolute (1) |
// Relative (2). Mask first, then compare, as in (flags & 0x3) == 0x1; testing the absolute bit
// alone would also match 3.
#define AM_SEEKING_NoPositioning 0x0
#define AM_SEEKING_AbsolutePositioning 0x1
#define AM_SEEKING_RelativePositioning 0x2
#define AM_SEEKING_IncrementalPositioning 0x3
#define AM_SEEKING_PositioningBitsMask 0x3

// A CLSID selects the object to create and an IID selects an interface on it. Many IIDs below
// differ in a digit or two of the first number (IGraphBuilder ends in A9, IFilterGraph in 9F), so
// a slip still compiles and asks for another interface.
DEFINE_GUID(CLSID_FilterGraph, 0xE436EBB3, 0x524F, 0x11CE, 0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
DEFINE_GUID(CLSID_DSoundRender, 0x79376820, 0x07D0, 0x11CF, 0xA2, 0x4D, 0x00, 0x20, 0xAF, 0xD7, 0x97, 0x67);
DEFINE_GUID(IID_IGraphBuilder, 0x56A868A9, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
DEFINE_GUID(IID_IFilterGraph, 0x56A8689F, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
DEFINE_GUID(IID_IMediaControl, 0x56A868B1, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
DEFINE_GUID(IID_IMediaPosition, 0x56A868B2, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
DEFINE_GUID(IID_IBasicAudio, 0x56A868B3, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
DEFINE_GUID(IID_IMediaEvent, 0x56A868B6, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
DEFINE_GUID(IID_IMediaSeeking, 0x36B73880, 0xC2C8, 0x11CF, 0x8B, 0x46, 0x00, 0x80, 0x5F, 0x6C, 0xEF, 0x60);
DEFINE_GUID(IID_IPin, 0x56A86891, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
DEFINE_GUID(IID_IEnumPins, 0x56A86892, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
DEFINE_GUID(IID_IEnumFilters, 0x56A86893, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
DEFINE_GUID(IID_IBaseFilter, 0x56A86895, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
DEFINE_GUID(IID_IMediaSample, 0x56A8689A, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);

DEFINE_GUID(MEDIATYPE_Video, 0x73646976, 0x0000, 0x0010, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71);
DEFINE_GUID(MEDIATYPE_Audio, 0x73647561, 0x0000, 0x0010, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71);
DEFINE_GUID(MEDIATYPE_Stream, 0xE436EB83, 0x524F, 0x11CE, 0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
DEFINE_GUID(MEDIASUBTYPE_RGB24, 0xE436EB7D, 0x524F, 0x11CE, 0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
DEFINE_GUID(MEDIASUBTYPE_RGB32, 0xE436EB7E, 0x524F, 0x11CE, 0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
DEFINE_GUID(MEDIASUBTYPE_PCM, 0x00000001, 0x0000, 0x0010, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71);
// The FORMAT_ identifiers go in formattype and tell which structure pbFormat points to. Check this
// and cbFormat before casting the block.
DEFINE_GUID(FORMAT_VideoInfo, 0x05589F80, 0xC356, 0x11CE, 0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A);
DEFINE_GUID(FORMAT_WaveFormatEx, 0x05589F81, 0xC356, 0x11CE, 0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A);
DEFINE_GUID(FORMAT_None, 0x0F6417D6, 0xC318, 0x11D0, 0xA4, 0x3F, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96);

#pragma pack(push, 2)
// The fields already fall on their natural offsets and add up to 40 bytes, so packing to 2 adds or
// removes no padding; it lowers the alignment the structure asks for.
typedef struct tagBITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;  // positive: bottom-up rows
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  // May be 0 for BI_RGB, in which case the size comes from the dimensions. Rows are padded to 4
  // bytes: at 101 pixels of 24 bits, (101 * 24 + 31) / 32 * 4 = 304 bytes, not 303, so 10 rows
  // take 3040. Use the absolute value of biHeight, which is negative for top-down images.
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
} BITMAPINFOHEADER, *LPBITMAPINFOHEADER;
#pragma pack(pop)
#ifndef BI_RGB
// Uncompressed pixels. Being 0, it is also what a zero-filled header declares.
#define BI_RGB 0
#endif

// The format block behind pbFormat when formattype is FORMAT_VideoInfo. The bitmap header starts
// at byte 48: two 16-byte rectangles, two 4-byte rates and an 8-byte frame time.
typedef struct tagVIDEOINFOHEADER {
  RECT rcSource;
  RECT rcTarget;
  DWORD dwBitRate;
  DWORD dwBitErrorRate;
  // Frame duration in 100-nanosecond units: 30 frames per second gives 10,000,000 / 30 = 333,333.
  REFERENCE_TIME AvgTimePerFrame;
  BITMAPINFOHEADER bmiHeader;
} VIDEOINFOHEADER;

// Owns the block at pbFormat and a reference in pUnk. A plain structure assignment copies just the
// pointers, so freeing both copies would free the same block twice.
typedef struct _AMMediaType {
  GUID majortype;
  GUID subtype;
  BOOL bFixedSizeSamples;
  BOOL bTemporalCompression;
  // Meaningful when bFixedSizeSamples is set; with variable-size samples, ask each sample for its
  // own length.
  ULONG lSampleSize;
  GUID formattype;
  IUnknown* pUnk;
  ULONG cbFormat;
  BYTE* pbFormat;
} AM_MEDIA_TYPE;

// Frees the format block of a media type (not the record itself).
void WINAPI FreeMediaType(AM_MEDIA_TYPE& mt);
// Frees the record as well as its format block, so it suits records allocated by the callee, such
// as the one from IMediaSample::GetMediaType. A record on the stack or inside another structure
// needs FreeMediaType instead.
void WINAPI DeleteMediaType(AM_MEDIA_TYPE* mt);

typedef enum _PinDirection { PINDIR_INPUT = 0, PINDIR_OUTPUT = 1 } PIN_DIRECTION;
// Paused lies between the other two: a filter passes through it on the way from stopped to
// running. IMediaControl::GetState reports these same numbers through an OAFilterState.
typedef enum _FilterState { State_Stopped = 0, State_Paused = 1, State_Running = 2 } FILTER_STATE;

// Declared ahead because the records and interfaces below refer to one another through pointers,
// for which an incomplete type is enough.
struct IBaseFilter;
struct IFilterGraph;
struct IEnumMediaTypes;

typedef struct _PinInfo {
  IBaseFilter* pFilter;  // referenced: the caller releases it
  PIN_DIRECTION dir;
  WCHAR achName[MAX_PIN_NAME];
} PIN_INFO;

typedef struct _FilterInfo {
  WCHAR achName[MAX_FILTER_NAME];
  IFilterGraph* pGraph;  // referenced when not null
} FILTER_INFO;

struct IMediaSample : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetPointer(BYTE** buffer) = 0;
  // The capacity of the buffer. The bytes that hold valid data are counted by GetActualDataLength,
  // which can be smaller, so readers must use that one.
  virtual long STDMETHODCALLTYPE GetSize() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) = 0;
  // Takes pointers so that null can stand for a sample without time stamps.
  virtual HRESULT STDMETHODCALLTYPE SetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) = 0;
  // Answers yes with S_OK and no with S_FALSE. Both pass SUCCEEDED(), so compare with S_OK;
  // IsPreroll and IsDiscontinuity work the same way.
  virtual HRESULT STDMETHODCALLTYPE IsSyncPoint() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetSyncPoint(BOOL sync) = 0;
  virtual HRESULT STDMETHODCALLTYPE IsPreroll() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetPreroll(BOOL preroll) = 0;
  virtual long STDMETHODCALLTYPE GetActualDataLength() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetActualDataLength(long length) = 0;
  // Gives a type when the format changes at this sample; otherwise it returns S_FALSE and a null
  // pointer. A returned record belongs to the caller, who ends it with DeleteMediaType.
  virtual HRESULT STDMETHODCALLTYPE GetMediaType(AM_MEDIA_TYPE** type) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetMediaType(AM_MEDIA_TYPE* type) = 0;
  virtual HRESULT STDMETHODCALLTYPE IsDiscontinuity() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDiscontinuity(BOOL discontinuity) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetMediaTime(LONGLONG* start, LONGLONG* end) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetMediaTime(LONGLONG* start, LONGLONG* end) = 0;
};

struct IPin : public IUnknown {
  // Called on the output pin, which offers types to the other pin through ReceiveConnection. A
  // null mt leaves the choice of type to the pins.
  virtual HRESULT STDMETHODCALLTYPE Connect(IPin* receive, const AM_MEDIA_TYPE* mt) = 0;
  virtual HRESULT STDMETHODCALLTYPE ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* mt) = 0;
  virtual HRESULT STDMETHODCALLTYPE Disconnect() = 0;
  // The returned pin is referenced and must be released. An unconnected pin fails with
  // VFW_E_NOT_CONNECTED.
  virtual HRESULT STDMETHODCALLTYPE ConnectedTo(IPin** pin) = 0;
  // Fills the caller's own record with a copy, whose format block must then be freed with
  // FreeMediaType.
  virtual HRESULT STDMETHODCALLTYPE ConnectionMediaType(AM_MEDIA_TYPE* mt) = 0;
  // Leaves a reference in pFilter even when the caller wants just the name or direction;
  // forgetting to release it keeps the filter alive. QueryDirection avoids this.
  virtual HRESULT STDMETHODCALLTYPE QueryPinInfo(PIN_INFO* info) = 0;
  virtual HRESULT STDMETHODCALLTYPE QueryDirection(PIN_DIRECTION* dir) = 0;
  virtual HRESULT STDMETHODCALLTYPE QueryId(LPWSTR* id) = 0;
  virtual HRESULT STDMETHODCALLTYPE QueryAccept(const AM_MEDIA_TYPE* mt) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumMediaTypes(IEnumMediaTypes** types) = 0;
  virtual HRESULT STDMETHODCALLTYPE QueryInternalConnections(IPin** pins, ULONG* count) = 0;
  virtual HRESULT STDMETHODCALLTYPE EndOfStream() = 0;
  // Between BeginFlush and EndFlush the pin refuses data, which lets a seek discard queued samples
  // without old ones slipping in behind them.
  virtual HRESULT STDMETHODCALLTYPE BeginFlush() = 0;
  virtual HRESULT STDMETHODCALLTYPE EndFlush() = 0;
  virtual HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) = 0;
};

struct IEnumPins : public IUnknown {
  // Returns S_OK when count pins were delivered and S_FALSE when fewer were left. A loop must
  // therefore test for S_OK, as SUCCEEDED() would never end it. Each pin delivered must be
  // released.
  virtual HRESULT STDMETHODCALLTYPE Next(ULONG count, IPin** pins, ULONG* fetched) = 0;
  virtual HRESULT STDMETHODCALLTYPE Skip(ULONG count) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
  virtual HRESULT STDMETHODCALLTYPE Clone(IEnumPins** out) = 0;
};

struct IBaseFilter : public IUnknown {
  // IPersist
  virtual HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) = 0;
  // IMediaFilter
  virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
  virtual HRESULT STDMETHODCALLTYPE Pause() = 0;
  // start is the reference clock time at which stream time is 0. With start = 50,000,000, a sample
  // stamped 10,000,000 is due at 60,000,000, six seconds on the clock.
  virtual HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME start) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetState(DWORD milliseconds, FILTER_STATE* state) = 0;
  // IBaseFilter
  virtual HRESULT STDMETHODCALLTYPE EnumPins(IEnumPins** pins) = 0;
  virtual HRESULT STDMETHODCALLTYPE FindPin(LPCWSTR id, IPin** pin) = 0;
  virtual HRESULT STDMETHODCALLTYPE QueryFilterInfo(FILTER_INFO* info) = 0;
  // A null graph tells the filter that it is leaving. In DirectShow the filter keeps the graph
  // pointer without a reference, since the graph already references the filter and a cycle would
  // keep both alive.
  virtual HRESULT STDMETHODCALLTYPE JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) = 0;
  virtual HRESULT STDMETHODCALLTYPE QueryVendorInfo(LPWSTR* info) = 0;
};

struct IEnumFilters : public IUnknown {
  // Adding or removing filters during the walk puts the enumerator out of step; call Reset and
  // start again after changing the graph.
  virtual HRESULT STDMETHODCALLTYPE Next(ULONG count, IBaseFilter** filters, ULONG* fetched) = 0;
  virtual HRESULT STDMETHODCALLTYPE Skip(ULONG count) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
  virtual HRESULT STDMETHODCALLTYPE Clone(IEnumFilters** out) = 0;
};

struct IFilterGraph : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE AddFilter(IBaseFilter* filter, LPCWSTR name) = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveFilter(IBaseFilter* filter) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumFilters(IEnumFilters** filters) = 0;
  virtual HRESULT STDMETHODCALLTYPE FindFilterByName(LPCWSTR name, IBaseFilter** filter) = 0;
  // Joins just these two pins, whereas IGraphBuilder::Connect may insert other filters between
  // them to convert the format.
  virtual HRESULT STDMETHODCALLTYPE ConnectDirect(IPin* out, IPin* in, const AM_MEDIA_TYPE* mt) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reconnect(IPin* pin) = 0;
  // Breaks one side of a connection; the pin at the other end needs its own call.
  virtual HRESULT STDMETHODCALLTYPE Disconnect(IPin* pin) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDefaultSyncSource() = 0;
};

struct IGraphBuilder : public IFilterGraph {
  virtual HRESULT STDMETHODCALLTYPE Connect(IPin* out, IPin* in) = 0;
  virtual HRESULT STDMETHODCALLTYPE Render(IPin* out) = 0;
  virtual HRESULT STDMETHODCALLTYPE RenderFile(LPCWSTR file, LPCWSTR playList) = 0;
  virtual HRESULT STDMETHODCALLTYPE AddSourceFilter(LPCWSTR file, LPCWSTR name, IBaseFilter** filter) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetLogFile(DWORD_PTR file) = 0;
  virtual HRESULT STDMETHODCALLTYPE Abort() = 0;
  virtual HRESULT STDMETHODCALLTYPE ShouldOperationContinue() = 0;
};

struct IMediaControl : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Run() = 0;
  virtual HRESULT STDMETHODCALLTYPE Pause() = 0;
  // Returns once the graph's streaming threads have ended.
  virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetState(LONG milliseconds, OAFilterState* state) = 0;
};

struct IMediaSeeking : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetDuration(LONGLONG* duration) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetStopPosition(LONGLONG* stop) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCurrentPosition(LONGLONG* current) = 0;
  // Each flags value says how its pointer is read. To seek to 2 seconds and keep the stop time,
  // pass current = 20,000,000 with AbsolutePositioning and NoPositioning for the stop.
  virtual HRESULT STDMETHODCALLTYPE SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop,
                                                 DWORD stopFlags) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPositions(LONGLONG* current, LONGLONG* stop) = 0;
};

// Covers the same ground as IMediaSeeking but in seconds as a double: 2.5 here is 25,000,000
// there.
struct IMediaPosition : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_Duration(REFTIME* length) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_CurrentPosition(REFTIME time) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentPosition(REFTIME* time) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_StopTime(REFTIME* time) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_StopTime(REFTIME time) = 0;
};

struct IMediaEvent : public IUnknown {
  // The handle remains the graph's property, so the caller waits on it but must not close it.
  virtual HRESULT STDMETHODCALLTYPE GetEventHandle(OAEVENT* event) = 0;
  // E_ABORT when no event came within the time (0: do not wait).
  virtual HRESULT STDMETHODCALLTYPE GetEvent(long* code, LONG_PTR* param1, LONG_PTR* param2, long milliseconds) = 0;
  virtual HRESULT STDMETHODCALLTYPE WaitForCompletion(long milliseconds, long* code) = 0;
  virtual HRESULT STDMETHODCALLTYPE CancelDefaultHandling(long code) = 0;
  virtual HRESULT STDMETHODCALLTYPE RestoreDefaultHandling(long code) = 0;
  // Call it after each successful GetEvent with the values received, since some events carry
  // allocated strings or references in their parameters.
  virtual HRESULT STDMETHODCALLTYPE FreeEventParams(long code, LONG_PTR param1, LONG_PTR param2) = 0;
};

struct IBasicAudio : public IUnknown {
  // Hundredths of a decibel, -10000 (silent) to 0 (full).
  virtual HRESULT STDMETHODCALLTYPE put_Volume(long volume) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Volume(long* volume) = 0;
  // Also in hundredths of a decibel, from -10000 to 10000, with 0 as centre. A positive value
  // quietens the left channel and a negative one the right.
  virtual HRESULT STDMETHODCALLTYPE put_Balance(long balance) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Balance(long* balance) = 0;
};
