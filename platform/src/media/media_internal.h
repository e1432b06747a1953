// Inside the media layer: DirectShow's filter graph and its filters.
//
// What backs it: FFmpeg. The file source hands its resolved path to the
// splitter (libavformat, one output pin per audio or video stream, cover art
// left out); decoders are libavcodec, the colour converter is libswscale to
// bottom-up RGB24 with 4-byte rows, the sound renderer resamples with
// libswresample to stereo float and is a voice of the audio core. The video
// renderer is the base class the engine derives from (streams.h).
//
// Streaming: each connected splitter runs one streaming thread from Run to
// Stop; it reads packets and pushes them down its connections (decoder,
// converter, renderer) on that thread. Renderers wait there for a sample's
// time on the graph clock: the frames of the sound renderer the listener has
// been given when the graph has one, else the layer's clock (the test clock
// under test). EC_COMPLETE comes once every connected renderer has ended.
//
// Not covered yet: Pause (runs as Run), rates other than 1, stop positions
// other than the end, filters of other programs, the graph's own window.
//
// How tests look inside: kxp/media_test.h waits until every streaming thread
// waits for the clock, for queue room or has ended.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "com/unknown.h"
#include "dshow.h"

#include "ffmpeg_calls.h"

namespace kxp::media {

// Hands out the media layer's own view of a filter of ours.
DEFINE_GUID(IID_KxpFilterNode, 0x6B1E3A20, 0x5C21, 0x4F0B, 0x9A, 0x11, 0x3E, 0x52, 0x7D, 0x10, 0x44, 0x01);

class Graph;
class Node;

// The largest side of a texture the Direct3D layer makes, so of any movie a
// program can show: a stream claiming more is left out before anything is
// allocated for its pictures.
constexpr int kMaxVideoSide = 8192;

// The highest sample rate a sound file is played at (what studio formats
// use). The sound renderer's buffers grow with the rate, so a header claiming
// a rate of gigahertz would have it allocate gigabytes: such a stream is left
// out as a picture beyond any texture is.
constexpr int kMaxSoundRate = 384000;

// What flows through a connection.
enum class Kind { Stream, CompressedAudio, CompressedVideo, Pcm, DecodedVideo, Rgb24 };

struct Format {
  Kind kind = Kind::Stream;
  std::string path;                // Stream: the resolved file
  AVCodecParameters* codec = nullptr;  // compressed kinds (owned)
  AVRational timeBase{1, 1};       // of pts in compressed kinds and decoded frames
  int width = 0, height = 0, pixelFormat = -1;  // video kinds
  int channels = 0, rate = 0;      // Pcm (float samples, interleaved)
  REFERENCE_TIME origin = 0;       // the file's start time: stream time 0

  Format() = default;
  Format(const Format& o);
  Format& operator=(const Format& o);
  ~Format();
  // The DirectShow media type of this format (caller frees it).
  void ToMediaType(AM_MEDIA_TYPE& mt) const;
};

// One unit pushed along a connection. Times in 100-ns units of the stream.
struct Data {
  AVPacket* packet = nullptr;  // compressed kinds
  AVFrame* frame = nullptr;    // DecodedVideo, Pcm (float interleaved in frame)
  const uint8_t* bytes = nullptr;  // Rgb24
  size_t size = 0;
  REFERENCE_TIME start = 0, end = 0;
};

class Pin final : public IPin {
 public:
  Pin(Node* owner, PIN_DIRECTION dir, std::wstring name) : owner_(owner), dir_(dir), name_(std::move(name)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE Connect(IPin* receive, const AM_MEDIA_TYPE* mt) override;
  HRESULT STDMETHODCALLTYPE ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* mt) override;
  HRESULT STDMETHODCALLTYPE Disconnect() override;
  HRESULT STDMETHODCALLTYPE ConnectedTo(IPin** pin) override;
  HRESULT STDMETHODCALLTYPE ConnectionMediaType(AM_MEDIA_TYPE* mt) override;
  HRESULT STDMETHODCALLTYPE QueryPinInfo(PIN_INFO* info) override;
  HRESULT STDMETHODCALLTYPE QueryDirection(PIN_DIRECTION* dir) override;
  HRESULT STDMETHODCALLTYPE QueryId(LPWSTR* id) override;
  HRESULT STDMETHODCALLTYPE QueryAccept(const AM_MEDIA_TYPE* mt) override;
  HRESULT STDMETHODCALLTYPE EnumMediaTypes(IEnumMediaTypes** types) override;
  HRESULT STDMETHODCALLTYPE QueryInternalConnections(IPin** pins, ULONG* count) override;
  HRESULT STDMETHODCALLTYPE EndOfStream() override;
  HRESULT STDMETHODCALLTYPE BeginFlush() override;
  HRESULT STDMETHODCALLTYPE EndFlush() override;
  HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

  Node* owner_;
  PIN_DIRECTION dir_;
  std::wstring name_;
  Pin* peer_ = nullptr;
  Format format_;  // an output's offer; an input's connection
  int stream_ = -1;  // a splitter output's stream index
};

// Our view of any filter of the layer, whatever class the caller sees.
class Node {
 public:
  explicit Node(const CLSID& clsid) : clsid_(clsid) {}
  virtual ~Node();

  // The filter as callers see it (identity of QueryFilterInfo and pins).
  virtual IBaseFilter* Outer() = 0;

  // Connection: whether an input accepts what an output offers, and setting
  // up (outputs' offers made) once it does. Connected only on S_OK.
  virtual bool Accepts(Pin* in, const Format& offer) = 0;
  virtual HRESULT OnConnect(Pin* in) { return S_OK; }
  virtual void OnDisconnect(Pin* in) {}
  virtual bool IsRenderer() const { return false; }

  // Streaming (on the streaming thread).
  virtual void Deliver(Pin* in, Data& data) {}
  virtual void EndOfStream(Pin* in) {}
  // Streaming stopped or restarted at another position: drop what is held.
  virtual void Flush() {}
  // Run and stop of the graph (caller's thread).
  virtual void OnRun() {}
  virtual void OnStop() {}
  // The streaming threads this node drives (splitters).
  virtual void StartStreaming(REFERENCE_TIME from) {}
  virtual void StopStreaming() {}
  virtual bool Seekable(REFERENCE_TIME* duration) { return false; }

  // Pushes along an output.
  void Push(Pin* out, Data& data);
  void PushEnd(Pin* out);
  Pin* AddPin(PIN_DIRECTION dir, const std::wstring& name);
  Pin* FindPinByName(const std::wstring& name);

  // IBaseFilter on behalf of Outer().
  HRESULT EnumPins(IEnumPins** pins);
  HRESULT FindPin(LPCWSTR id, IPin** pin);
  HRESULT QueryFilterInfo(FILTER_INFO* info);
  HRESULT JoinFilterGraph(IFilterGraph* graph, LPCWSTR name);

  CLSID clsid_;
  std::vector<std::unique_ptr<Pin>> pins_;
  Graph* graph_ = nullptr;
  std::wstring name_;
  std::atomic<bool> ended_{false};  // renderers: end of stream reached
};

// The filters made by the layer itself: IBaseFilter over a Node.
class Filter : public com::UnknownOf<IBaseFilter, IID_IBaseFilter>, public Node {
 public:
  explicit Filter(const CLSID& clsid) : Node(clsid) {}
  IBaseFilter* Outer() override { return this; }

  // Also answers IID_KxpFilterNode with the node, unreferenced.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override;
  HRESULT STDMETHODCALLTYPE Stop() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Pause() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetState(DWORD, FILTER_STATE* state) override;
  HRESULT STDMETHODCALLTYPE EnumPins(IEnumPins** pins) override { return Node::EnumPins(pins); }
  HRESULT STDMETHODCALLTYPE FindPin(LPCWSTR id, IPin** pin) override { return Node::FindPin(id, pin); }
  HRESULT STDMETHODCALLTYPE QueryFilterInfo(FILTER_INFO* info) override { return Node::QueryFilterInfo(info); }
  HRESULT STDMETHODCALLTYPE JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override {
    return Node::JoinFilterGraph(graph, name);
  }
  HRESULT STDMETHODCALLTYPE QueryVendorInfo(LPWSTR*) override { return E_NOTIMPL; }

 protected:
  ~Filter() override = default;
};

// The view of a filter when it is ours (null for a filter of another kind).
Node* NodeOf(IBaseFilter* filter);

// The filters the graph may insert or add by itself.
Filter* NewFileSource(const std::string& path);
Filter* NewSplitter();
Filter* NewAudioDecoder();
Filter* NewVideoDecoder();
Filter* NewColourConverter();
Filter* NewSoundRenderer();
// The sound renderer's volume (hundredths of a decibel) and its clock.
bool SoundRendererVolume(Node* node, long* get, const long* set);
// A sound renderer's stream time: what the listener has heard, and what has
// been handed to the audio core (a few milliseconds ahead).
bool SoundRendererClock(Node* node, REFERENCE_TIME* heard, REFERENCE_TIME* pulled);

// The graph's clock and the streaming threads' waits.
class Graph {
 public:
  virtual ~Graph() = default;
  // The stream time now (100 ns) from the start of the current run.
  virtual REFERENCE_TIME StreamTime() = 0;
  // A renderer reached its end of stream.
  virtual void RendererEnded() = 0;
  // Whether the streaming threads should go on.
  virtual bool Streaming() const = 0;
  // Blocks the streaming thread until the stream time reaches `time` or
  // streaming stops; false when it stopped.
  virtual bool WaitForTime(REFERENCE_TIME time) = 0;
  // True while a splitter's reader waits for room: streams it holds up
  // get nothing more until a renderer moves on.
  bool Stalled() const { return stalledReaders > 0; }
  std::atomic<int> stalledReaders{0};
};

// Streaming threads' states, for kxp/media_test.h: a thread is busy from its
// start to its end, except while it waits for a time not yet come (target
// given) or for room (target -1).
void ThreadBusy(int delta);
// `pending`, when given, counts work that has come for the waiting thread:
// it is idle only while that is 0.
void ThreadWaits(Graph* graph, REFERENCE_TIME target, const std::atomic<int>* pending = nullptr);
void ThreadResumes();

}  // namespace kxp::media
