// The IUnknown part the layer's COM objects share: a thread-safe reference
// count that deletes the object at its last release, and QueryInterface over
// the interfaces the object says it offers.
#pragma once

#include <atomic>

#include "objbase.h"

namespace kxp::com {

// Base of an object behind Interfaces...: it says in Find which interface an
// IID names. An object is made with one reference, its maker's.
template <class... Interfaces>
class Unknown : public Interfaces... {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = Find(iid);
    if (!*out) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }

 protected:
  virtual ~Unknown() = default;
  // The interface iid names, as this object's pointer to it; null when the
  // object does not offer it.
  virtual void* Find(REFIID iid) = 0;

 private:
  std::atomic<ULONG> refs_{1};
};

// An object behind one interface (and IUnknown).
template <class Interface, const IID& kIid>
class UnknownOf : public Unknown<Interface> {
 protected:
  void* Find(REFIID iid) override {
    return iid == IID_IUnknown || iid == kIid ? static_cast<Interface*>(this) : nullptr;
  }
};

// Hands out interface iid of a new object and drops its maker's reference,
// so the object goes at once when it does not offer iid.
template <class Object>
HRESULT HandOut(Object* object, REFIID iid, void** out) {
  HRESULT hr = object->QueryInterface(iid, out);
  object->Release();
  return hr;
}

}  // namespace kxp::com
