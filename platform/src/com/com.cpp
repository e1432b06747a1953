// COM start-up and CoCreateInstance over the registry of stand-in components.
#include "kxp/com.h"

#include <mutex>
#include <string>
#include <vector>

#include "kxp/modules.h"
#include "objbase.h"
#include "windows.h"

namespace kxp {
namespace {

// Keeps a process-wide table from class id to factory and creates objects from it.
// CoCreateInstance looks the class up, asks the module registry whether its component is
// available, and then calls the factory. The calling thread must have initialised COM first.
struct ComClass {
  CLSID clsid;
  std::string module;
  ComFactory create;
};

struct ComRegistry {
  std::mutex lock;
  std::vector<ComClass> classes;
};

// Built on first use and never destroyed, so static initialisers in other files can register in
// any order.
ComRegistry& Com() {
  static ComRegistry* r = new ComRegistry;
  return *r;
}

thread_local int g_comInits = 0;

}  // namespace

// Registering a class id again replaces its module and factory.
bool RegisterComClass(REFCLSID clsid, const char* module, ComFactory create) {
  ComRegistry& r = Com();
  std::lock_guard<std::mutex> g(r.lock);
  for (ComClass& c : r.classes) {
    if (c.clsid == clsid) {
      c.module = module ? module : "";
      c.create = create;
      return true;
    }
  }
  r.classes.push_back(ComClass{clsid, module ? module : "", create});
  return true;
}

}  // namespace kxp

extern "C" {

// The first call on a thread gives S_OK and nested ones S_FALSE; both count and need a matching
// CoUninitialize.
HRESULT WINAPI CoInitializeEx(LPVOID, DWORD) { return kxp::g_comInits++ == 0 ? S_OK : S_FALSE; }

HRESULT WINAPI CoInitialize(LPVOID reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

void WINAPI CoUninitialize(void) {
  if (kxp::g_comInits > 0) --kxp::g_comInits;
}

HRESULT WINAPI CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid, LPVOID* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (kxp::g_comInits == 0) return CO_E_NOTINITIALIZED;
  if (outer) return CLASS_E_NOAGGREGATION;
  if (!(context & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
  // Copied out under the lock and used after it is released, so a factory may call
  // CoCreateInstance itself without deadlock.
  kxp::ComFactory create = nullptr;
  std::string module;
  {
    kxp::ComRegistry& r = kxp::Com();
    std::lock_guard<std::mutex> g(r.lock);
    for (const kxp::ComClass& c : r.classes) {
      if (c.clsid == clsid) {
        create = c.create;
        module = c.module;
      }
    }
  }
  if (!create || (!module.empty() && !kxp::ModuleAvailable(module.c_str()))) return REGDB_E_CLASSNOTREG;
  return create(iid, out);
}

}  // extern "C"
