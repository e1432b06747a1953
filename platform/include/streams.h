// DirectShow's base classes for filters written by a program: the media type
// record with its accessors and the base video renderer. A renderer derives
// from CBaseVideoRenderer, decides which types it takes (CheckMediaType),
// learns the one connected (SetMediaType) and draws each sample
// (DoRenderSample, on the graph's streaming thread when the sample's time
// has come).
#pragma once

#include <atomic>

#include "dshow.h"

#define NAME(x) (x)

namespace kxp::media {
class VideoRendererNode;
}

class CMediaType : public AM_MEDIA_TYPE {
 public:
  CMediaType();
  explicit CMediaType(const AM_MEDIA_TYPE& mt);
  ~CMediaType();
  CMediaType(const CMediaType&) = delete;
  CMediaType& operator=(const CMediaType&) = delete;

  const GUID* Type() const { return &majortype; }
  const GUID* Subtype() const { return &subtype; }
  const GUID* FormatType() const { return &formattype; }
  BYTE* Format() const { return pbFormat; }
  ULONG FormatLength() const { return cbFormat; }
};

class CBaseVideoRenderer : public IBaseFilter {
 public:
  // outer must be null (no aggregation); *hr receives the result.
  CBaseVideoRenderer(REFCLSID clsid, const char* name, LPUNKNOWN outer, HRESULT* hr);
  virtual ~CBaseVideoRenderer();

  virtual HRESULT SetMediaType(const CMediaType* mt);
  virtual HRESULT DoRenderSample(IMediaSample* sample) = 0;
  virtual HRESULT CheckMediaType(const CMediaType* mt) = 0;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override;
  HRESULT STDMETHODCALLTYPE Stop() override;
  HRESULT STDMETHODCALLTYPE Pause() override;
  HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME start) override;
  HRESULT STDMETHODCALLTYPE GetState(DWORD milliseconds, FILTER_STATE* state) override;
  HRESULT STDMETHODCALLTYPE EnumPins(IEnumPins** pins) override;
  HRESULT STDMETHODCALLTYPE FindPin(LPCWSTR id, IPin** pin) override;
  HRESULT STDMETHODCALLTYPE QueryFilterInfo(FILTER_INFO* info) override;
  HRESULT STDMETHODCALLTYPE JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override;
  HRESULT STDMETHODCALLTYPE QueryVendorInfo(LPWSTR* info) override;

 private:
  kxp::media::VideoRendererNode* node_;
  // Counted here rather than by the layer's shared IUnknown part: a program
  // derives from this class, and a public header cannot include the layer's
  // internal ones.
  std::atomic<long> refs_{1};
};
