// The filter graph: its filters, intelligent connection and rendering, and
// the control, seeking, position, event and volume interfaces over them.
#include <chrono>
#include <cstdio>
#include <deque>
#include <set>
#include <unordered_map>

#include "../sound/audio_core.h"
#include "kxp/clock_test.h"
#include "kxp/paths.h"
#include "media_internal.h"
#include "windows.h"

namespace kxp::media {

IEnumFilters* NewFilterEnumerator(std::vector<IBaseFilter*> filters);

namespace {

constexpr int kMaxChainDepth = 4;
constexpr auto kClockPoll = std::chrono::milliseconds(2);
constexpr REFERENCE_TIME kUnitsPerSecond = 10000000;

std::string Narrow(LPCWSTR text) {
  std::string out;
  if (!text) return out;
  int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return out;
  out.resize(size_t(n));
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  out.resize(size_t(n - 1));
  return out;
}

struct Event {
  long code;
  LONG_PTR param1, param2;
};

// The names the filters of a graph go by. A filter that wants a name in use
// gets the name followed by the lowest number from 1 up that no filter goes
// by; the numbers known to be taken are kept, so the k-th filter of one name
// does not try the k - 1 numbers before its own again.
class FilterNames {
 public:
  // The wanted name when it is free, else its first free numbered form.
  std::wstring Unused(const std::wstring& wanted) {
    if (!InUse(wanted)) return wanted;
    Numbering& numbers = numbering_[wanted];
    if (!numbers.free.empty()) return Numbered(wanted, *numbers.free.begin());
    while (InUse(Numbered(wanted, numbers.next))) ++numbers.next;
    return Numbered(wanted, numbers.next);
  }

  // A filter joined under the name; Give: a filter under it left.
  void Take(const std::wstring& name) {
    if (++uses_[name] > 1) return;
    int n = 0;
    if (Numbering* numbers = NumberingOf(name, &n)) numbers->free.erase(n);
  }

  void Give(const std::wstring& name) {
    auto it = uses_.find(name);
    if (it == uses_.end() || --it->second > 0) return;
    uses_.erase(it);
    int n = 0;
    if (Numbering* numbers = NumberingOf(name, &n)) numbers->free.insert(n);
  }

 private:
  // For a name wanted while in use: every "name n" with n below next is in
  // use, except the numbers in free.
  struct Numbering {
    int next = 1;
    std::set<int> free;
  };

  bool InUse(const std::wstring& name) const { return uses_.count(name) != 0; }

  static std::wstring Numbered(const std::wstring& base, int n) { return base + L" " + std::to_wstring(n); }

  // The numbering a name of the form "base n" falls under, with n, when n is
  // below its next; else null.
  Numbering* NumberingOf(const std::wstring& name, int* number) {
    constexpr size_t kMaxDigits = 9;  // fits an int; no graph numbers that far
    const size_t space = name.rfind(L' ');
    if (space == std::wstring::npos) return nullptr;
    const size_t digits = name.size() - space - 1;
    if (digits == 0 || digits > kMaxDigits || name[space + 1] == L'0') return nullptr;
    int n = 0;
    for (size_t i = space + 1; i < name.size(); ++i) {
      if (name[i] < L'0' || name[i] > L'9') return nullptr;
      n = n * 10 + int(name[i] - L'0');
    }
    auto it = numbering_.find(name.substr(0, space));
    if (it == numbering_.end() || n >= it->second.next) return nullptr;
    *number = n;
    return &it->second;
  }

  std::unordered_map<std::wstring, int> uses_;  // how many filters go by each name
  std::unordered_map<std::wstring, Numbering> numbering_;
};

// Waits on wake until ready holds: for ever when milliseconds is negative, not
// at all when it is 0.
template <class Ready>
void WaitUpTo(std::condition_variable& wake, std::unique_lock<std::mutex>& g, long milliseconds, Ready ready) {
  if (milliseconds < 0)
    wake.wait(g, ready);
  else if (milliseconds > 0)
    wake.wait_for(g, std::chrono::milliseconds(milliseconds), ready);
}

class FilterGraph final : public com::Unknown<IGraphBuilder, IMediaControl, IMediaSeeking, IMediaPosition,
                                              IMediaEvent, IBasicAudio>,
                          public Graph {
 public:
  // IFilterGraph
  HRESULT STDMETHODCALLTYPE AddFilter(IBaseFilter* filter, LPCWSTR name) override {
    if (!filter) return E_POINTER;
    std::lock_guard<std::recursive_mutex> g(api_);
    for (Entry& e : filters_) {
      if (e.filter == filter) return VFW_E_DUPLICATE_NAME;
    }
    std::wstring wanted = name && *name ? name : L"Filter";
    std::wstring unique = names_.Unused(wanted);
    filter->AddRef();
    filters_.push_back({filter, NodeOf(filter)});
    filter->JoinFilterGraph(this, unique.c_str());
    if (Node* node = filters_.back().node) node->graph_ = this;
    // Kept as the filter answers with it (a long name cut short), which is
    // what FindFilterByName matches.
    FILTER_INFO info{};
    if (SUCCEEDED(filter->QueryFilterInfo(&info))) {
      if (info.pGraph) info.pGraph->Release();
      joinedAs_[filter] = info.achName;
      names_.Take(info.achName);
    }
    return unique == wanted ? S_OK : VFW_S_DUPLICATE_NAME;
  }

  HRESULT STDMETHODCALLTYPE RemoveFilter(IBaseFilter* filter) override {
    std::lock_guard<std::recursive_mutex> g(api_);
    for (size_t i = 0; i < filters_.size(); ++i) {
      if (filters_[i].filter != filter) continue;
      StopGraph();
      if (Node* node = filters_[i].node) {
        // A disconnection may take pins away (a splitter's streams): scan again each time.
        for (Pin* p = Connected(node); p; p = Connected(node)) p->Disconnect();
        node->graph_ = nullptr;
      }
      filter->JoinFilterGraph(nullptr, nullptr);
      if (auto joined = joinedAs_.find(filter); joined != joinedAs_.end()) {
        names_.Give(joined->second);
        joinedAs_.erase(joined);
      }
      filters_.erase(filters_.begin() + long(i));
      filter->Release();
      return S_OK;
    }
    return VFW_E_NOT_FOUND;
  }

  HRESULT STDMETHODCALLTYPE EnumFilters(IEnumFilters** out) override {
    if (!out) return E_POINTER;
    std::lock_guard<std::recursive_mutex> g(api_);
    std::vector<IBaseFilter*> list;
    for (Entry& e : filters_) list.push_back(e.filter);
    *out = NewFilterEnumerator(std::move(list));
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE FindFilterByName(LPCWSTR name, IBaseFilter** out) override {
    if (!name || !out) return E_POINTER;
    std::lock_guard<std::recursive_mutex> g(api_);
    *out = Find(name);
    if (!*out) return VFW_E_NOT_FOUND;
    (*out)->AddRef();
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE ConnectDirect(IPin* out, IPin* in, const AM_MEDIA_TYPE* mt) override {
    if (!out || !in) return E_POINTER;
    std::lock_guard<std::recursive_mutex> g(api_);
    return out->Connect(in, mt);
  }
  HRESULT STDMETHODCALLTYPE Reconnect(IPin*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Disconnect(IPin* pin) override {
    if (!pin) return E_POINTER;
    std::lock_guard<std::recursive_mutex> g(api_);
    return pin->Disconnect();
  }
  HRESULT STDMETHODCALLTYPE SetDefaultSyncSource() override { return S_OK; }

  // IGraphBuilder
  HRESULT STDMETHODCALLTYPE Connect(IPin* out, IPin* in) override {
    if (!out || !in) return E_POINTER;
    std::lock_guard<std::recursive_mutex> g(api_);
    auto* o = dynamic_cast<Pin*>(out);
    auto* i = dynamic_cast<Pin*>(in);
    if (!o || !i || o->dir_ != PINDIR_OUTPUT || i->dir_ != PINDIR_INPUT) return VFW_E_CANNOT_CONNECT;
    if (o->peer_ || i->peer_) return VFW_E_ALREADY_CONNECTED;
    return Chain(o, i, 0) ? S_OK : VFW_E_CANNOT_CONNECT;
  }

  HRESULT STDMETHODCALLTYPE Render(IPin* out) override {
    if (!out) return E_POINTER;
    std::lock_guard<std::recursive_mutex> g(api_);
    auto* o = dynamic_cast<Pin*>(out);
    if (!o || o->dir_ != PINDIR_OUTPUT) return VFW_E_CANNOT_RENDER;
    if (o->peer_) return VFW_E_ALREADY_CONNECTED;
    int rendered = 0, missed = 0;
    RenderPin(o, 0, rendered, missed);
    if (rendered == 0) return VFW_E_CANNOT_RENDER;
    return missed ? VFW_S_PARTIAL_RENDER : S_OK;
  }

  HRESULT STDMETHODCALLTYPE RenderFile(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }

  HRESULT STDMETHODCALLTYPE AddSourceFilter(LPCWSTR file, LPCWSTR name, IBaseFilter** out) override {
    if (!file || !out) return E_POINTER;
    *out = nullptr;
    std::string path = ResolvePath(Narrow(file).c_str());
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    std::fclose(f);
    Filter* source = NewFileSource(path);
    HRESULT hr = AddFilter(source, name ? name : file);
    if (FAILED(hr)) {
      source->Release();
      return hr;
    }
    *out = source;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE SetLogFile(DWORD_PTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Abort() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ShouldOperationContinue() override { return S_OK; }

  // IMediaControl
  HRESULT STDMETHODCALLTYPE Run() override {
    std::lock_guard<std::recursive_mutex> g(api_);
    if (!running_) StartGraph();
    return S_OK;
  }
  // Pausing is not offered: the graph keeps running.
  HRESULT STDMETHODCALLTYPE Pause() override { return Run(); }
  HRESULT STDMETHODCALLTYPE Stop() override {
    std::lock_guard<std::recursive_mutex> g(api_);
    StopGraph();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetState(LONG, OAFilterState* state) override {
    if (!state) return E_POINTER;
    *state = running_ ? State_Running : State_Stopped;
    return S_OK;
  }

  // IMediaSeeking
  HRESULT STDMETHODCALLTYPE GetDuration(LONGLONG* duration) override {
    if (!duration) return E_POINTER;
    std::lock_guard<std::recursive_mutex> g(api_);
    *duration = Duration();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetStopPosition(LONGLONG* stop) override { return GetDuration(stop); }
  HRESULT STDMETHODCALLTYPE GetCurrentPosition(LONGLONG* current) override {
    if (!current) return E_POINTER;
    std::lock_guard<std::recursive_mutex> g(api_);
    *current = Current();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG*, DWORD) override {
    std::lock_guard<std::recursive_mutex> g(api_);
    DWORD how = currentFlags & AM_SEEKING_PositioningBitsMask;
    if (how == AM_SEEKING_NoPositioning) return S_OK;
    if (!current) return E_POINTER;
    REFERENCE_TIME t = how == AM_SEEKING_AbsolutePositioning ? *current : Current() + *current;
    SeekTo(t);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPositions(LONGLONG* current, LONGLONG* stop) override {
    std::lock_guard<std::recursive_mutex> g(api_);
    if (current) *current = Current();
    if (stop) *stop = Duration();
    return S_OK;
  }

  // IMediaPosition
  HRESULT STDMETHODCALLTYPE get_Duration(REFTIME* length) override {
    if (!length) return E_POINTER;
    std::lock_guard<std::recursive_mutex> g(api_);
    *length = double(Duration()) / kUnitsPerSecond;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_CurrentPosition(REFTIME time) override {
    std::lock_guard<std::recursive_mutex> g(api_);
    SeekTo(REFERENCE_TIME(time * kUnitsPerSecond));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_CurrentPosition(REFTIME* time) override {
    if (!time) return E_POINTER;
    std::lock_guard<std::recursive_mutex> g(api_);
    *time = double(Current()) / kUnitsPerSecond;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_StopTime(REFTIME* time) override { return get_Duration(time); }
  // Playback always runs to the end.
  HRESULT STDMETHODCALLTYPE put_StopTime(REFTIME) override { return S_OK; }

  // IMediaEvent
  HRESULT STDMETHODCALLTYPE GetEventHandle(OAEVENT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetEvent(long* code, LONG_PTR* param1, LONG_PTR* param2, long milliseconds) override {
    if (!code || !param1 || !param2) return E_POINTER;
    std::unique_lock<std::mutex> g(eventLock_);
    WaitUpTo(eventCame_, g, milliseconds, [&] { return !events_.empty(); });
    if (events_.empty()) return E_ABORT;
    *code = events_.front().code;
    *param1 = events_.front().param1;
    *param2 = events_.front().param2;
    events_.pop_front();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE WaitForCompletion(long milliseconds, long* code) override {
    if (!code) return E_POINTER;
    std::unique_lock<std::mutex> g(eventLock_);
    WaitUpTo(eventCame_, g, milliseconds, [&] { return complete_.load(); });
    *code = complete_ ? EC_COMPLETE : 0;
    return complete_ ? S_OK : E_ABORT;
  }
  HRESULT STDMETHODCALLTYPE CancelDefaultHandling(long) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE RestoreDefaultHandling(long) override { return S_OK; }
  // Event parameters here are plain numbers: nothing to free.
  HRESULT STDMETHODCALLTYPE FreeEventParams(long, LONG_PTR, LONG_PTR) override { return S_OK; }

  // IBasicAudio: the graph's sound renderers.
  HRESULT STDMETHODCALLTYPE put_Volume(long volume) override {
    if (volume < -10000 || volume > 0) return E_INVALIDARG;
    std::lock_guard<std::recursive_mutex> g(api_);
    bool any = false;
    for (Entry& e : filters_) any = SoundRendererVolume(e.node, nullptr, &volume) || any;
    return any ? S_OK : E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_Volume(long* volume) override {
    if (!volume) return E_POINTER;
    std::lock_guard<std::recursive_mutex> g(api_);
    for (Entry& e : filters_) {
      if (SoundRendererVolume(e.node, volume, nullptr)) return S_OK;
    }
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE put_Balance(long) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Balance(long*) override { return E_NOTIMPL; }

  // Graph (streaming threads)
  REFERENCE_TIME StreamTime() override { return Elapsed(true) + segmentStart_; }
  void RendererEnded() override {
    // The sound that clocks the graph has ended: from here the clock goes on
    // from the layer's clock, so pictures after the sound still come.
    if (Node* clock = clockNode_.load(); clock && clock->ended_ && !soundEnded_) {
      REFERENCE_TIME heard = 0;
      SoundRendererClock(clock, &heard, nullptr);
      soundEndHeard_ = heard;
      soundEndClock_ = ClockMicroseconds();
      soundEndRendered_ = audio::RenderedFrames();
      soundEndRate_ = audio::OutputRate();
      soundEnded_ = true;
    }
    std::lock_guard<std::mutex> g(eventLock_);
    if (++endedRenderers_ < renderers_ || complete_) return;
    complete_ = true;
    events_.push_back({EC_COMPLETE, 0, 0});
    eventCame_.notify_all();
  }
  bool Streaming() const override { return streaming_; }
  bool WaitForTime(REFERENCE_TIME time) override {
    ThreadWaits(this, time);
    std::unique_lock<std::mutex> g(clockLock_);
    while (streaming_ && StreamTime() < time) clockWake_.wait_for(g, kClockPoll);
    g.unlock();
    ThreadResumes();
    return streaming_;
  }

 private:
  struct Entry {
    IBaseFilter* filter;
    Node* node;  // null for a filter of another kind
  };

  ~FilterGraph() override {
    std::lock_guard<std::recursive_mutex> g(api_);
    StopGraph();
    while (!filters_.empty()) RemoveFilter(filters_.back().filter);
  }

  IBaseFilter* Find(const std::wstring& name) {
    for (Entry& e : filters_) {
      FILTER_INFO info{};
      if (SUCCEEDED(e.filter->QueryFilterInfo(&info))) {
        if (info.pGraph) info.pGraph->Release();
        if (name == info.achName) return e.filter;
      }
    }
    return nullptr;
  }

  static Pin* Connected(Node* node) {
    for (auto& p : node->pins_) {
      if (p->peer_) return p.get();
    }
    return nullptr;
  }

  Pin* FreeInput(Node* node, const Format& offer) {
    for (auto& p : node->pins_) {
      if (p->dir_ == PINDIR_INPUT && !p->peer_ && node->Accepts(p.get(), offer)) return p.get();
    }
    return nullptr;
  }

  // Intermediate filters for an output: unconnected ones of the graph first,
  // then new ones. A new filter is added only while it is used.
  template <class Try>
  bool ForEachIntermediate(Pin* out, Try attempt) {
    std::vector<Entry> present = filters_;
    for (Entry& e : present) {
      if (!e.node || e.node->IsRenderer() || e.node == out->owner_) continue;
      Pin* in = FreeInput(e.node, out->format_);
      if (in && attempt(e.node, in)) return true;
    }
    for (Filter* (*make)() : {&NewSplitter, &NewAudioDecoder, &NewVideoDecoder, &NewColourConverter}) {
      Filter* f = make();
      Pin* in = FreeInput(f, out->format_);
      if (!in) {
        f->Release();
        continue;
      }
      AddFilter(f, nullptr);
      f->Release();
      if (attempt(f, in)) return true;
      RemoveFilter(f);
    }
    return false;
  }

  // Connects out to in, through intermediate filters when needed.
  bool Chain(Pin* out, Pin* in, int depth) {
    if (in->owner_->Accepts(in, out->format_)) return SUCCEEDED(in->ReceiveConnection(out, nullptr));
    if (depth >= kMaxChainDepth) return false;
    return ForEachIntermediate(out, [&](Node* node, Pin* mid) {
      if (FAILED(mid->ReceiveConnection(out, nullptr))) return false;
      for (size_t i = 0; i < node->pins_.size(); ++i) {
        Pin* next = node->pins_[i].get();
        if (next->dir_ == PINDIR_OUTPUT && !next->peer_ && Chain(next, in, depth + 1)) return true;
      }
      out->Disconnect();
      return false;
    });
  }

  // Renders out into the graph's renderers; a video stream with no renderer
  // in the graph is left unconnected.
  void RenderPin(Pin* out, int depth, int& rendered, int& missed) {
    for (Entry& e : std::vector<Entry>(filters_)) {
      if (!e.node || !e.node->IsRenderer()) continue;
      Pin* in = FreeInput(e.node, out->format_);
      if (in && SUCCEEDED(in->ReceiveConnection(out, nullptr))) {
        ++rendered;
        return;
      }
    }
    if (out->format_.kind == Kind::Pcm) {
      if (Filter* r = NewSoundRenderer()) {
        AddFilter(r, L"Default DirectSound Device");
        r->Release();
        Pin* in = FreeInput(r, out->format_);
        if (in && SUCCEEDED(in->ReceiveConnection(out, nullptr))) {
          ++rendered;
          return;
        }
        RemoveFilter(r);
      }
      ++missed;
      return;
    }
    if (depth < kMaxChainDepth &&
        ForEachIntermediate(out, [&](Node* node, Pin* mid) {
          if (FAILED(mid->ReceiveConnection(out, nullptr))) return false;
          int done = 0;
          for (size_t i = 0; i < node->pins_.size(); ++i) {
            Pin* next = node->pins_[i].get();
            if (next->dir_ == PINDIR_OUTPUT && !next->peer_) RenderPin(next, depth + 1, done, missed);
          }
          if (done > 0) {
            rendered += done;
            return true;
          }
          out->Disconnect();
          return false;
        }))
      return;
    ++missed;
  }

  REFERENCE_TIME Duration() {
    REFERENCE_TIME longest = 0;
    for (Entry& e : filters_) {
      REFERENCE_TIME d = 0;
      if (e.node && e.node->Seekable(&d)) longest = std::max(longest, d);
    }
    return longest;
  }

  // Stream time since the segment started: the sound renderer's while its
  // sound lasts, then on from where the sound ended (SinceSoundEnded); the
  // layer's clock alone without a sound renderer. `ahead`: what the audio
  // core was given, for frame times.
  REFERENCE_TIME Elapsed(bool ahead) {
    if (!streaming_) return 0;
    REFERENCE_TIME heard = 0, pulled = 0;
    if (Node* clock = clockNode_.load(); clock && SoundRendererClock(clock, &heard, &pulled)) {
      if (soundEnded_) return soundEndHeard_ + SinceSoundEnded();
      return ahead ? pulled : heard;
    }
    return REFERENCE_TIME(ClockMicroseconds() - runClock_) * 10;
  }

  // The time since the sound that clocked the graph ended: the layer's clock,
  // or under the loopback device what the listener has been given since,
  // whichever moved further. A test (or a script) moves the listener's time
  // by rendering sound, which need not move the layer's clock: on the
  // layer's clock alone the picture would stand at the sound's end for good.
  REFERENCE_TIME SinceSoundEnded() {
    const REFERENCE_TIME byClock = REFERENCE_TIME(ClockMicroseconds() - soundEndClock_) * 10;
    const uint64_t rate = soundEndRate_;
    const REFERENCE_TIME byListener =
        rate ? REFERENCE_TIME((audio::RenderedFrames() - soundEndRendered_) * uint64_t(kUnitsPerSecond) / rate) : 0;
    return std::max(byClock, byListener);
  }

  REFERENCE_TIME Current() {
    REFERENCE_TIME end = Duration();
    if (complete_) return end;
    if (!running_) return std::min(position_, end);
    return std::min(segmentStart_ + Elapsed(false), end);
  }

  void SeekTo(REFERENCE_TIME t) {
    t = std::clamp<REFERENCE_TIME>(t, 0, Duration());
    bool wasRunning = running_;
    StopGraph();
    position_ = t;
    complete_ = false;
    if (wasRunning) StartGraph();
  }

  void StartGraph() {
    renderers_ = 0;
    clockNode_ = nullptr;
    soundEnded_ = false;
    for (Entry& e : filters_) {
      if (!e.node || !e.node->IsRenderer()) continue;
      bool connected = false;
      for (auto& p : e.node->pins_) connected = connected || p->peer_;
      e.node->ended_ = false;
      if (!connected) continue;
      ++renderers_;
      if (!clockNode_ && SoundRendererClock(e.node, nullptr, nullptr)) clockNode_ = e.node;
    }
    {
      std::lock_guard<std::mutex> g(eventLock_);
      endedRenderers_ = 0;
      complete_ = false;
    }
    segmentStart_ = position_;
    runClock_ = ClockMicroseconds();
    streaming_ = true;
    running_ = true;
    for (Entry& e : filters_) {
      if (e.node) e.node->OnRun();
    }
    for (Entry& e : filters_) {
      if (e.node) e.node->StartStreaming(position_);
    }
    if (renderers_ == 0) RendererEnded();
  }

  void StopGraph() {
    if (!running_) return;
    position_ = Current();
    {
      std::lock_guard<std::mutex> g(clockLock_);
      streaming_ = false;
      clockWake_.notify_all();
    }
    for (Entry& e : filters_) {
      if (e.node) e.node->OnStop();
    }
    for (Entry& e : filters_) {
      if (e.node) e.node->StopStreaming();
    }
    for (Entry& e : filters_) {
      if (e.node) e.node->Flush();
    }
    running_ = false;
  }

  void* Find(REFIID iid) override {
    if (iid == IID_IUnknown || iid == IID_IGraphBuilder || iid == IID_IFilterGraph)
      return static_cast<IGraphBuilder*>(this);
    if (iid == IID_IMediaControl) return static_cast<IMediaControl*>(this);
    if (iid == IID_IMediaSeeking) return static_cast<IMediaSeeking*>(this);
    if (iid == IID_IMediaPosition) return static_cast<IMediaPosition*>(this);
    if (iid == IID_IMediaEvent) return static_cast<IMediaEvent*>(this);
    if (iid == IID_IBasicAudio) return static_cast<IBasicAudio*>(this);
    return nullptr;
  }

  std::recursive_mutex api_;
  std::vector<Entry> filters_;
  FilterNames names_;
  std::unordered_map<IBaseFilter*, std::wstring> joinedAs_;  // the name each filter answered with on joining
  bool running_ = false;
  std::atomic<bool> streaming_{false};
  std::atomic<Node*> clockNode_{nullptr};
  std::atomic<bool> soundEnded_{false};            // the clock node's sound has ended in this run
  std::atomic<REFERENCE_TIME> soundEndHeard_{0};   // its clock then
  std::atomic<uint64_t> soundEndClock_{0};         // and the layer's clock then
  std::atomic<uint64_t> soundEndRendered_{0};      // and the loopback device's frames rendered then
  std::atomic<uint64_t> soundEndRate_{0};          // at this output rate
  REFERENCE_TIME position_ = 0;  // where the next run starts
  std::atomic<REFERENCE_TIME> segmentStart_{0};
  std::atomic<uint64_t> runClock_{0};
  std::mutex clockLock_;
  std::condition_variable clockWake_;

  std::mutex eventLock_;
  std::condition_variable eventCame_;
  std::deque<Event> events_;
  int renderers_ = 0;
  int endedRenderers_ = 0;
  std::atomic<bool> complete_{false};
};

}  // namespace

HRESULT CreateFilterGraph(REFIID iid, void** out) { return com::HandOut(new FilterGraph, iid, out); }

HRESULT CreateSoundRenderer(REFIID iid, void** out) {
  Filter* r = NewSoundRenderer();
  if (!r) return E_FAIL;
  return com::HandOut(r, iid, out);
}

}  // namespace kxp::media
