// The base video renderer a program derives from: its input pin "In" takes
// what CheckMediaType accepts and DoRenderSample draws each frame when its
// time has come.
#include <cstring>

#include "media_internal.h"
#include "objbase.h"
#include "streams.h"

namespace kxp::media {

// One frame handed to DoRenderSample; lives on the streaming thread's stack.
class FrameSample final : public IMediaSample {
 public:
  // Keeps a reference, not a copy, so the Data must outlive this object; Deliver meets that by
  // building the sample on its own stack for one call.
  FrameSample(const Data& d) : data_(d) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // No reference is counted for the pointer handed out, as AddRef and Release only return fixed
    // numbers. A program that keeps it past DoRenderSample holds a dangling pointer.
    if (iid != IID_IUnknown && iid != IID_IMediaSample) return E_NOINTERFACE;
    *out = static_cast<IMediaSample*>(this);
    return S_OK;
  }
  // Not counted: the sample ends with the call it is given to.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  // Hands out the delivered frame's own memory with const cast away, so whatever DoRenderSample
  // writes there changes the Data itself.
  HRESULT STDMETHODCALLTYPE GetPointer(BYTE** buffer) override {
    if (!buffer) return E_POINTER;
    *buffer = const_cast<BYTE*>(data_.bytes);
    return S_OK;
  }
  long STDMETHODCALLTYPE GetSize() override { return long(data_.size); }
  HRESULT STDMETHODCALLTYPE GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) override {
    if (!start || !end) return E_POINTER;
    *start = data_.start;
    *end = data_.end;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetTime(REFERENCE_TIME*, REFERENCE_TIME*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE IsSyncPoint() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetSyncPoint(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE IsPreroll() override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE SetPreroll(BOOL) override { return E_NOTIMPL; }
  long STDMETHODCALLTYPE GetActualDataLength() override { return long(data_.size); }
  HRESULT STDMETHODCALLTYPE SetActualDataLength(long) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetMediaType(AM_MEDIA_TYPE** type) override {
    if (!type) return E_POINTER;
    *type = nullptr;
    return S_FALSE;  // the type stays the connection's
  }
  HRESULT STDMETHODCALLTYPE SetMediaType(AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE IsDiscontinuity() override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE SetDiscontinuity(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetMediaTime(LONGLONG*, LONGLONG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetMediaTime(LONGLONG*, LONGLONG*) override { return E_NOTIMPL; }

 private:
  const Data& data_;
};

// Joins the graph's side to the program's class: the graph calls this node, and the node passes
// format checks and frames on to owner_. The owner creates and deletes it, so owner_ is a plain
// pointer without a reference.
class VideoRendererNode final : public Node {
 public:
  VideoRendererNode(CBaseVideoRenderer* owner, const CLSID& clsid) : Node(clsid), owner_(owner) {
    input_ = AddPin(PINDIR_INPUT, L"In");
  }
  IBaseFilter* Outer() override { return owner_; }
  bool IsRenderer() const override { return true; }

  bool Accepts(Pin* in, const Format& offer) override {
    if (in != input_) return false;
    AM_MEDIA_TYPE mt;
    offer.ToMediaType(mt);
    // From here type owns the format block in mt and frees it when it goes out of scope; freeing
    // mt as well would release the block twice.
    CMediaType type(mt);
    // Only S_OK accepts. S_FALSE is a success code too, yet here it refuses the offer.
    return owner_->CheckMediaType(&type) == S_OK;
  }
  HRESULT OnConnect(Pin*) override {
    AM_MEDIA_TYPE mt;
    input_->format_.ToMediaType(mt);
    CMediaType type(mt);
    HRESULT hr = owner_->SetMediaType(&type);
    // Other success codes, such as S_FALSE, are flattened to S_OK, so the caller sees either plain
    // success or the program's own failure.
    return FAILED(hr) ? hr : S_OK;
  }
  void Deliver(Pin*, Data& data) override {
    // Blocks the streaming thread until the frame's start time. When the wait returns false, or
    // there is no graph, the frame is dropped without being drawn.
    if (!graph_ || !graph_->WaitForTime(data.start)) return;
    FrameSample sample(data);
    owner_->DoRenderSample(&sample);
  }
  void EndOfStream(Pin*) override {
    // The exchange sets the flag and reads its old value in one step, so a repeated end of stream
    // does not report this renderer to the graph twice.
    if (!ended_.exchange(true) && graph_) graph_->RendererEnded();
  }

 private:
  CBaseVideoRenderer* owner_;
  Pin* input_;
};

}  // namespace kxp::media

// --- CMediaType ---

CMediaType::CMediaType() : AM_MEDIA_TYPE{} {}
// Takes over the format block of mt.
CMediaType::CMediaType(const AM_MEDIA_TYPE& mt) : AM_MEDIA_TYPE(mt) {}
// Frees the format block taken over by the constructor. A plain AM_MEDIA_TYPE copied from this
// object shares that block and must not be used after this.
CMediaType::~CMediaType() { FreeMediaType(*this); }

// --- CBaseVideoRenderer ---

CBaseVideoRenderer::CBaseVideoRenderer(REFCLSID clsid, const char*, LPUNKNOWN outer, HRESULT* hr)
    : node_(new kxp::media::VideoRendererNode(this, clsid)) {
  // A constructor cannot return a failure, so a refused outer object is reported through hr alone.
  // The node exists even then, which lets the destructor run as usual.
  if (hr) *hr = outer ? CLASS_E_NOAGGREGATION : S_OK;
}

CBaseVideoRenderer::~CBaseVideoRenderer() { delete node_; }

HRESULT CBaseVideoRenderer::SetMediaType(const CMediaType*) { return S_OK; }

HRESULT CBaseVideoRenderer::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Asked for the node, it answers with a borrowed pointer: no reference is added, so the caller
  // must not release it and may use it only while the renderer lives.
  if (iid == kxp::media::IID_KxpFilterNode) {
    *out = static_cast<kxp::media::Node*>(node_);
    return S_OK;
  }
  if (iid != IID_IUnknown && iid != IID_IBaseFilter) return E_NOINTERFACE;
  *out = static_cast<IBaseFilter*>(this);
  AddRef();
  return S_OK;
}

ULONG CBaseVideoRenderer::AddRef() { return ULONG(++refs_); }
ULONG CBaseVideoRenderer::Release() {
  // The count is kept in a local because refs_ is gone once delete this has run.
  long n = --refs_;
  if (n == 0) delete this;
  return ULONG(n);
}
HRESULT CBaseVideoRenderer::GetClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = node_->clsid_;
  return S_OK;
}
// The graph drives streaming; the filter's own state calls only answer.
HRESULT CBaseVideoRenderer::Stop() { return S_OK; }
HRESULT CBaseVideoRenderer::Pause() { return S_OK; }
HRESULT CBaseVideoRenderer::Run(REFERENCE_TIME) { return S_OK; }
// Answers stopped even after Run or Pause, since those calls record nothing.
HRESULT CBaseVideoRenderer::GetState(DWORD, FILTER_STATE* state) {
  if (!state) return E_POINTER;
  *state = State_Stopped;
  return S_OK;
}
HRESULT CBaseVideoRenderer::EnumPins(IEnumPins** pins) { return node_->EnumPins(pins); }
HRESULT CBaseVideoRenderer::FindPin(LPCWSTR id, IPin** pin) { return node_->FindPin(id, pin); }
HRESULT CBaseVideoRenderer::QueryFilterInfo(FILTER_INFO* info) { return node_->QueryFilterInfo(info); }
HRESULT CBaseVideoRenderer::JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) {
  return node_->JoinFilterGraph(graph, name);
}
HRESULT CBaseVideoRenderer::QueryVendorInfo(LPWSTR*) { return E_NOTIMPL; }
