// Filters and pins: identity, connection bookkeeping, enumeration and the
// media types that describe a connection.
#include <cstdlib>
#include <cstring>

#include "media_internal.h"

namespace kxp::media {
namespace {

// Cuts a long name to capacity - 1 characters so that the terminator fits. The capacity must be at
// least 1, since 0 - 1 wraps round to a huge size.
void CopyName(WCHAR* to, size_t capacity, const std::wstring& name) {
  size_t n = std::min(name.size(), capacity - 1);
  std::memcpy(to, name.data(), n * sizeof(WCHAR));
  to[n] = 0;
}

// A snapshot of the list it was made from: it holds a reference on each item until it is
// destroyed, and items added to the source later do not show up.
template <class Interface, const IID& kIid, class Item>
class Enumerator final : public com::UnknownOf<Interface, kIid> {
 public:
  explicit Enumerator(std::vector<Item*> items) : items_(std::move(items)) {
    for (Item* i : items_) i->AddRef();
  }
  HRESULT STDMETHODCALLTYPE Next(ULONG count, Item** out, ULONG* fetched) override {
    if (!out) return E_POINTER;
    ULONG n = 0;
    // Each item handed out carries a reference the caller must release. With 3 items, a first
    // Next(2) gives 2 and S_OK, a second gives 1 and S_FALSE.
    while (n < count && next_ < items_.size()) {
      out[n] = items_[next_++];
      out[n]->AddRef();
      ++n;
    }
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
    // Going past the end stops at the end. With 3 items and next_ at 2, Skip(1) lands on 3 with
    // S_OK, while Skip(2) also lands on 3 but returns S_FALSE.
    if (next_ + count > items_.size()) {
      next_ = items_.size();
      return S_FALSE;
    }
    next_ += count;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Reset() override {
    next_ = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(Interface** out) override {
    if (!out) return E_POINTER;
    auto* e = new Enumerator(items_);
    e->next_ = next_;
    *out = e;
    return S_OK;
  }

 private:
  ~Enumerator() override {
    for (Item* i : items_) i->Release();
  }
  std::vector<Item*> items_;
  size_t next_ = 0;
};

}  // namespace

IEnumFilters* NewFilterEnumerator(std::vector<IBaseFilter*> filters) {
  return new Enumerator<IEnumFilters, IID_IEnumFilters, IBaseFilter>(std::move(filters));
}

// --- Format ---

Format::Format(const Format& o) { *this = o; }

// The codec parameters are owned, so they are copied and not shared. Without the self-assignment
// check, the free below would destroy the very parameters to be copied. The copy constructor comes
// through here too, so codec must be null or owned on entry.
Format& Format::operator=(const Format& o) {
  if (this == &o) return *this;
  avcodec_parameters_free(&codec);
  kind = o.kind;
  path = o.path;
  timeBase = o.timeBase;
  width = o.width;
  height = o.height;
  pixelFormat = o.pixelFormat;
  channels = o.channels;
  rate = o.rate;
  origin = o.origin;
  if (o.codec) {
    codec = avcodec_parameters_alloc();
    if (codec) avcodec_parameters_copy(codec, o.codec);
  }
  return *this;
}

Format::~Format() { avcodec_parameters_free(&codec); }

// Overwrites mt without freeing what it held. The format block comes from calloc because
// FreeMediaType, which the receiver should call, gives it to std::free.
void Format::ToMediaType(AM_MEDIA_TYPE& mt) const {
  std::memset(&mt, 0, sizeof(mt));
  mt.formattype = FORMAT_None;
  switch (kind) {
    case Kind::Stream:
      mt.majortype = MEDIATYPE_Stream;
      return;
    case Kind::CompressedAudio:
    case Kind::Pcm: {
      mt.majortype = MEDIATYPE_Audio;
      if (kind != Kind::Pcm) return;
      mt.subtype = MEDIASUBTYPE_PCM;
      mt.formattype = FORMAT_WaveFormatEx;
      auto* w = static_cast<WAVEFORMATEX*>(std::calloc(1, sizeof(WAVEFORMATEX)));
      w->wFormatTag = 3;  // IEEE float
      w->nChannels = WORD(channels);
      w->nSamplesPerSec = DWORD(rate);
      w->wBitsPerSample = 32;
      // A damaged file can claim any rate and channel count: unsigned, no overflow.
      w->nBlockAlign = WORD(uint32_t(channels) * 4u);
      // Stereo at 48000 gives a block of 2 * 4 = 8 bytes and 384000 bytes a second. The product is
      // formed in 64 bits and then cut to 32.
      w->nAvgBytesPerSec = DWORD(uint64_t(uint32_t(rate)) * uint32_t(channels) * 4u);
      mt.cbFormat = sizeof(WAVEFORMATEX);
      mt.pbFormat = reinterpret_cast<BYTE*>(w);
      return;
    }
    case Kind::CompressedVideo:
    case Kind::DecodedVideo:
    case Kind::Rgb24: {
      mt.majortype = MEDIATYPE_Video;
      if (kind == Kind::Rgb24) mt.subtype = MEDIASUBTYPE_RGB24;
      mt.formattype = FORMAT_VideoInfo;
      auto* v = static_cast<VIDEOINFOHEADER*>(std::calloc(1, sizeof(VIDEOINFOHEADER)));
      v->rcSource = {0, 0, width, height};
      v->rcTarget = v->rcSource;
      v->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
      v->bmiHeader.biWidth = width;
      v->bmiHeader.biHeight = height;
      v->bmiHeader.biPlanes = 1;
      v->bmiHeader.biBitCount = kind == Kind::Rgb24 ? 24 : 0;
      // Rows of RGB24 are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes
      // (15 + 3) & ~3 = 16. The other kinds report size 0.
      v->bmiHeader.biSizeImage = kind == Kind::Rgb24 ? DWORD(((width * 3 + 3) & ~3) * height) : 0;
      mt.cbFormat = sizeof(VIDEOINFOHEADER);
      mt.pbFormat = reinterpret_cast<BYTE*>(v);
      mt.bFixedSizeSamples = kind == Kind::Rgb24;
      mt.lSampleSize = v->bmiHeader.biSizeImage;
      return;
    }
  }
}

// --- Pin ---

HRESULT Pin::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (iid != IID_IUnknown && iid != IID_IPin) return E_NOINTERFACE;
  *out = static_cast<IPin*>(this);
  AddRef();
  return S_OK;
}

// A pin lives as long as its filter: its references are the filter's.
ULONG Pin::AddRef() { return owner_->Outer()->AddRef(); }
// Dropping the last reference through a pin can therefore end the filter, and the pin with it.
ULONG Pin::Release() { return owner_->Outer()->Release(); }

// The input side does the checks and sets both links. The graph's Chain and RenderPin call
// ReceiveConnection directly, so a check added here would not cover them.
HRESULT Pin::Connect(IPin* receive, const AM_MEDIA_TYPE*) {
  if (!receive) return E_POINTER;
  if (dir_ != PINDIR_OUTPUT) return E_UNEXPECTED;
  return receive->ReceiveConnection(this, nullptr);
}

HRESULT Pin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE*) {
  if (!connector) return E_POINTER;
  if (dir_ != PINDIR_INPUT) return E_UNEXPECTED;
  // Only this layer's own pins can connect, because the format and the links are read and set
  // directly on the other pin.
  auto* from = dynamic_cast<Pin*>(connector);
  if (!from || from->dir_ != PINDIR_OUTPUT) return VFW_E_NO_ACCEPTABLE_TYPES;
  if (peer_ || from->peer_) return VFW_E_ALREADY_CONNECTED;
  if (!owner_->Accepts(this, from->format_)) return VFW_E_NO_ACCEPTABLE_TYPES;
  format_ = from->format_;
  // Both links and the format are in place before OnConnect, so the owner can use them there. On
  // failure the links are undone. Neither link holds a reference.
  peer_ = from;
  from->peer_ = this;
  HRESULT hr = owner_->OnConnect(this);
  if (FAILED(hr)) {
    peer_ = nullptr;
    from->peer_ = nullptr;
    return hr;
  }
  return S_OK;
}

// Works from either end, but only the input's filter is told. It is told before the links are
// cleared, and it must leave them alone, as peer_ is still dereferenced afterwards.
HRESULT Pin::Disconnect() {
  if (!peer_) return S_FALSE;
  Pin* in = dir_ == PINDIR_INPUT ? this : peer_;
  in->owner_->OnDisconnect(in);
  peer_->peer_ = nullptr;
  peer_ = nullptr;
  return S_OK;
}

HRESULT Pin::ConnectedTo(IPin** pin) {
  if (!pin) return E_POINTER;
  *pin = peer_;
  if (!peer_) return VFW_E_NOT_CONNECTED;
  peer_->AddRef();
  return S_OK;
}

HRESULT Pin::ConnectionMediaType(AM_MEDIA_TYPE* mt) {
  if (!mt) return E_POINTER;
  if (!peer_) {
    // Cleared even on failure, so a caller that runs FreeMediaType regardless finds null pointers.
    std::memset(mt, 0, sizeof(*mt));
    return VFW_E_NOT_CONNECTED;
  }
  format_.ToMediaType(*mt);
  return S_OK;
}

HRESULT Pin::QueryPinInfo(PIN_INFO* info) {
  if (!info) return E_POINTER;
  info->pFilter = owner_->Outer();
  // The caller must release pFilter.
  info->pFilter->AddRef();
  info->dir = dir_;
  CopyName(info->achName, MAX_PIN_NAME, name_);
  return S_OK;
}

HRESULT Pin::QueryDirection(PIN_DIRECTION* dir) {
  if (!dir) return E_POINTER;
  *dir = dir_;
  return S_OK;
}

HRESULT Pin::QueryId(LPWSTR*) { return E_NOTIMPL; }
HRESULT Pin::QueryAccept(const AM_MEDIA_TYPE*) { return E_NOTIMPL; }
HRESULT Pin::EnumMediaTypes(IEnumMediaTypes**) { return E_NOTIMPL; }
HRESULT Pin::QueryInternalConnections(IPin**, ULONG*) { return E_NOTIMPL; }
// Streaming runs inside the layer; these calls from outside do nothing.
HRESULT Pin::EndOfStream() { return S_OK; }
HRESULT Pin::BeginFlush() { return S_OK; }
HRESULT Pin::EndFlush() { return S_OK; }
HRESULT Pin::NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) { return S_OK; }

// --- Node ---

Node::~Node() {
  // Links are plain pointers, so a pin still connected here would leave the other filter's pin
  // pointing at freed memory.
  for (size_t i = 0; i < pins_.size(); ++i) {
    if (pins_[i] && pins_[i]->peer_) pins_[i]->Disconnect();
  }
}

Pin* Node::AddPin(PIN_DIRECTION dir, const std::wstring& name) {
  // Pins are held by unique_ptr, so the returned pointer stays good when the vector grows.
  pins_.push_back(std::make_unique<Pin>(this, dir, name));
  return pins_.back().get();
}

Pin* Node::FindPinByName(const std::wstring& name) {
  for (auto& p : pins_) {
    if (p->name_ == name) return p.get();
  }
  return nullptr;
}

void Node::Push(Pin* out, Data& data) {
  // Runs the next filter's Deliver on the calling thread. Data for an unconnected output is
  // dropped.
  if (out->peer_) out->peer_->owner_->Deliver(out->peer_, data);
}

void Node::PushEnd(Pin* out) {
  if (out->peer_) out->peer_->owner_->EndOfStream(out->peer_);
}

HRESULT Node::EnumPins(IEnumPins** out) {
  if (!out) return E_POINTER;
  std::vector<IPin*> pins;
  for (auto& p : pins_) pins.push_back(p.get());
  *out = new Enumerator<IEnumPins, IID_IEnumPins, IPin>(std::move(pins));
  return S_OK;
}

// A pin's id is its name here, although QueryId does not report one. The first match wins.
HRESULT Node::FindPin(LPCWSTR id, IPin** pin) {
  if (!id || !pin) return E_POINTER;
  *pin = FindPinByName(id);
  if (!*pin) return VFW_E_NOT_FOUND;
  (*pin)->AddRef();
  return S_OK;
}

HRESULT Node::QueryFilterInfo(FILTER_INFO* info) {
  if (!info) return E_POINTER;
  CopyName(info->achName, MAX_FILTER_NAME, name_);
  info->pGraph = nullptr;  // the graph is not handed out: no cycle to release
  return S_OK;
}

// The graph argument is ignored: FilterGraph sets and clears graph_ itself. Removal passes a null
// name, which empties name_.
HRESULT Node::JoinFilterGraph(IFilterGraph*, LPCWSTR name) {
  name_ = name ? name : L"";
  return S_OK;
}

// --- Filter ---

HRESULT Filter::QueryInterface(REFIID iid, void** out) {
  if (out && iid == IID_KxpFilterNode) {
    *out = static_cast<Node*>(this);
    return S_OK;  // not referenced: an inside view
  }
  return UnknownOf::QueryInterface(iid, out);
}

HRESULT Filter::GetClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = clsid_;
  return S_OK;
}

HRESULT Filter::GetState(DWORD, FILTER_STATE* state) {
  // The running state is kept by the graph, not by its filters, so this answer is the same during
  // a run.
  if (!state) return E_POINTER;
  *state = State_Stopped;
  return S_OK;
}

// Null for a filter that does not know the private id. The pointer passes through void*, so
// QueryInterface must store exactly a Node*, and it must not be released by the caller.
Node* NodeOf(IBaseFilter* filter) {
  if (!filter) return nullptr;
  void* node = nullptr;
  if (FAILED(filter->QueryInterface(IID_KxpFilterNode, &node))) return nullptr;
  return static_cast<Node*>(node);
}

}  // namespace kxp::media

// Clears the fields as it frees them, so a second call on the same structure does nothing.
void WINAPI FreeMediaType(AM_MEDIA_TYPE& mt) {
  std::free(mt.pbFormat);
  mt.pbFormat = nullptr;
  mt.cbFormat = 0;
  if (mt.pUnk) mt.pUnk->Release();
  mt.pUnk = nullptr;
}

void WINAPI DeleteMediaType(AM_MEDIA_TYPE* mt) {
  if (!mt) return;
  FreeMediaType(*mt);
  // The structure itself must come from malloc or calloc too, not from new or the stack.
  std::free(mt);
}
