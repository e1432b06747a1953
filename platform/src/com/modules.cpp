// The registry of stand-in components behind LoadLibraryA and GetProcAddress.
#include "kxp/modules.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "windows.h"

namespace kxp {
namespace {

// Keeps the table of named components and answers the Windows loader calls from it. Components are
// registered under a normalised name, LoadLibraryA and FreeLibrary count loads, and GetProcAddress
// looks in the export table of the module behind a handle. A module can be marked missing, by call
// or by environment variable, which makes loading it fail while it stays registered. One lock
// guards the table, and helpers ending in Locked expect the caller to hold it.
struct Module {
  HINSTANCE__ handle{};  // its address is the HMODULE
  std::string name;      // as first registered, for the file name
  std::map<std::string, FARPROC> exports;
  int loads = 0;
};

struct ModuleRegistry {
  std::mutex lock;
  // Each Module has its own allocation and is never removed, so the address used as its HMODULE
  // stays valid.
  std::map<std::string, std::unique_ptr<Module>> modules;  // by Key()
  // Holds keys in the form Key() gives, and may name modules that were never registered.
  std::set<std::string> missing;
};

ModuleRegistry& Modules() {
  static ModuleRegistry* r = new ModuleRegistry;  // components register before main and stay
  return *r;
}

// "C:\Windows\System\D3D8.DLL" and "d3d8" both become "d3d8.dll".
std::string Key(const char* name) {
  std::string s(name ? name : "");
  size_t slash = s.find_last_of("/\\");
  if (slash != std::string::npos) s.erase(0, slash + 1);
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // "D3D8." becomes "d3d8" and gets no ".dll", so it is a different key from "D3D8".
  if (!s.empty() && s.back() == '.') {
    s.pop_back();  // a trailing dot means "no extension"
  } else if (!s.empty() && s.find('.') == std::string::npos) {
    s += ".dll";
  }
  return s;
}

bool MissingLocked(ModuleRegistry& r, const std::string& key) {
  if (r.missing.count(key)) return true;
  // Read afresh on each check, so a change to the variable takes effect at the next load.
  const char* env = std::getenv("KXP_MISSING_MODULES");
  if (!env) return false;
  std::string list(env), item;
  // Runs one step past the end so that the last item is closed like the others. "d3d8; Foo.dll"
  // gives the items "d3d8" and "Foo.dll", each compared through Key(); spaces are dropped.
  for (size_t i = 0; i <= list.size(); ++i) {
    if (i == list.size() || list[i] == ';' || list[i] == ',') {
      if (!item.empty() && Key(item.c_str()) == key) return true;
      item.clear();
    } else if (!std::isspace(static_cast<unsigned char>(list[i]))) {
      item += list[i];
    }
  }
  return false;
}

// Only compares addresses and never reads through h, so a stale or made-up handle simply finds
// nothing.
Module* ByHandleLocked(ModuleRegistry& r, HMODULE h) {
  if (!h) return nullptr;
  for (auto& [k, m] : r.modules)
    if (&m->handle == h) return m.get();
  return nullptr;
}

Module* AddLocked(ModuleRegistry& r, const char* name) {
  std::string key = Key(name);
  auto& slot = r.modules[key];
  // The first registration fixes the display name; later ones with the same key get the same
  // Module back.
  if (!slot) {
    slot = std::make_unique<Module>();
    slot->name = name;
    size_t cut = slot->name.find_last_of("/\\");
    if (cut != std::string::npos) slot->name.erase(0, cut + 1);
  }
  return slot.get();
}

// The program's folder in Windows form, without a trailing backslash.
std::string ProgramFolder() {
  std::string p = ToWindowsPath(ProgramPath());
  size_t cut = p.find_last_of('\\');
  return cut == std::string::npos ? p : p.substr(0, cut);
}

DWORD CopyOut(const std::string& s, LPSTR buf, DWORD size) {
  if (!buf || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // The terminating zero needs room too. "abc" with size 3 stores "ab" and returns 3 with the
  // error set; with size 4 it stores all of it and also returns 3, so only the last error tells
  // the two apart.
  if (s.size() >= size) {
    std::memcpy(buf, s.data(), size - 1);
    buf[size - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::memcpy(buf, s.data(), s.size());
  buf[s.size()] = 0;
  return static_cast<DWORD>(s.size());
}

}  // namespace

// Registering a name again adds to its exports, and an export of the same name is replaced.
bool RegisterModule(const char* name, std::initializer_list<ModuleExport> exports) {
  ModuleRegistry& r = Modules();
  std::lock_guard<std::mutex> g(r.lock);
  Module* m = AddLocked(r, name);
  for (const ModuleExport& e : exports)
    if (e.name) m->exports[e.name] = e.proc;
  return true;
}

HMODULE LibraryModule(const char* name) {
  ModuleRegistry& r = Modules();
  std::lock_guard<std::mutex> g(r.lock);
  Module* m = AddLocked(r, name);
  // Counts as one load however often this is called, so GetModuleHandleA finds the module without
  // a LoadLibraryA.
  if (m->loads == 0) m->loads = 1;  // loaded for the whole run
  return &m->handle;
}

void SetModuleMissing(const char* name, bool missing) {
  ModuleRegistry& r = Modules();
  std::lock_guard<std::mutex> g(r.lock);
  if (missing) {
    r.missing.insert(Key(name));
  } else {
    r.missing.erase(Key(name));
  }
}

void ClearMissingModules() {
  ModuleRegistry& r = Modules();
  std::lock_guard<std::mutex> g(r.lock);
  r.missing.clear();
}

bool ModuleAvailable(const char* name) {
  ModuleRegistry& r = Modules();
  std::lock_guard<std::mutex> g(r.lock);
  std::string key = Key(name);
  // True for a registered module even when nobody has loaded it.
  return r.modules.count(key) && !MissingLocked(r, key);
}

}  // namespace kxp

using namespace kxp;

extern "C" {

HMODULE WINAPI LoadLibraryA(LPCSTR name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  ModuleRegistry& r = Modules();
  std::lock_guard<std::mutex> g(r.lock);
  std::string key = Key(name);
  auto it = r.modules.find(key);
  // An unknown module and one marked missing give the same error, so the caller cannot tell them
  // apart.
  if (it == r.modules.end() || MissingLocked(r, key)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  ++it->second->loads;
  return &it->second->handle;
}

BOOL WINAPI FreeLibrary(HMODULE module) {
  // The program itself is not counted, so freeing it succeeds and changes nothing.
  if (module && module == ProgramInstance()) return TRUE;
  ModuleRegistry& r = Modules();
  std::lock_guard<std::mutex> g(r.lock);
  Module* m = ByHandleLocked(r, module);
  if (!m || m->loads <= 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // At zero the module stays registered and can be loaded again, but GetModuleHandleA no longer
  // finds it.
  --m->loads;
  return TRUE;
}

FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name) {
  // Lookup by ordinal, where the pointer holds a small number and no text, must be turned away
  // before name is read as a string.
  if (!name || IS_INTRESOURCE(name)) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  ModuleRegistry& r = Modules();
  std::lock_guard<std::mutex> g(r.lock);
  Module* m = ByHandleLocked(r, module);
  if (!m) {
    // The program's own handle is valid but has no export table here, so it gets a different error
    // from an unknown handle.
    SetLastError(module == ProgramInstance() ? ERROR_PROC_NOT_FOUND : ERROR_INVALID_HANDLE);
    return nullptr;
  }
  auto it = m->exports.find(name);  // entry-point names keep their case
  if (it == m->exports.end()) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return it->second;
}

HMODULE WINAPI GetModuleHandleA(LPCSTR name) {
  if (!name) return ProgramInstance();
  ModuleRegistry& r = Modules();
  std::lock_guard<std::mutex> g(r.lock);
  auto it = r.modules.find(Key(name));
  // Registration alone is not enough: the module must be loaded at the time of the call.
  if (it == r.modules.end() || it->second->loads <= 0) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  return &it->second->handle;
}

DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
  if (!module || module == ProgramInstance()) return CopyOut(ToWindowsPath(ProgramPath()), fileName, size);
  std::string name;
  {
    ModuleRegistry& r = Modules();
    std::lock_guard<std::mutex> g(r.lock);
    Module* m = ByHandleLocked(r, module);
    if (!m) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return 0;
    }
    // Copied so that the lock can be released before the path is built.
    name = m->name;
  }
  // Modules have no file of their own here, so the path places the registered name in the
  // program's folder.
  return CopyOut(ProgramFolder() + "\\" + name, fileName, size);
}

}  // extern "C"
