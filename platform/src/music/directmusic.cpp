// The DirectMusic object: made and released; the performance plays.
#include <atomic>

#include "kxp/com.h"
#include "kxp/modules.h"
#include "music_internal.h"

namespace kxp::music {
namespace {

class DirectMusic final : public IDirectMusic {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IDirectMusic) return E_NOINTERFACE;
    *out = static_cast<IDirectMusic*>(this);
    ++refs_;
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }

 private:
  ~DirectMusic() = default;
  std::atomic<ULONG> refs_{1};
};

}  // namespace

HRESULT CreateDirectMusic(REFIID iid, void** out) {
  DirectMusic* m = new DirectMusic;
  HRESULT hr = m->QueryInterface(iid, out);
  m->Release();
  return hr;
}

namespace {
const bool kRegistered = RegisterModule("dmusic.dll", {}) &&
                         RegisterComClass(CLSID_DirectMusic, "dmusic.dll", &CreateDirectMusic);
}  // namespace

}  // namespace kxp::music
