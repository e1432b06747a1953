// The loader and the segments it makes: a search folder and the segments
// loaded (kept until a search folder is set with clearing); every name goes
// through the layer's path resolution.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <map>

#include "kxp/paths.h"
#include "music_internal.h"
#include "windows.h"

namespace kxp::music {
namespace {

// Larger files are refused before reading (no music file comes near it).
constexpr long kMaxSegmentBytes = 64L * 1024 * 1024;

// The first call only measures. Length -1 makes the count include the terminator, so "abc" gives n
// = 4 and the final resize leaves 3 characters.
std::string Narrow(const WCHAR* text) {
  int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(size_t(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  out.resize(size_t(n - 1));
  return out;
}

bool ReadFile(const std::string& path, std::vector<uint8_t>& out) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  bool ok = std::fseek(f, 0, SEEK_END) == 0;
  long size = ok ? std::ftell(f) : -1;
  // The size is checked before the buffer is allocated. An empty file passes and yields an empty
  // vector, which the MIDI check then refuses.
  ok = ok && size >= 0 && size <= kMaxSegmentBytes && std::fseek(f, 0, SEEK_SET) == 0;
  if (ok) {
    out.resize(size_t(size));
    ok = std::fread(out.data(), 1, out.size(), f) == out.size();
  }
  std::fclose(f);
  return ok;
}

class Loader final : public com::UnknownOf<IDirectMusicLoader8, IID_IDirectMusicLoader8> {
 public:
  HRESULT STDMETHODCALLTYPE SetSearchDirectory(REFGUID, WCHAR* path, BOOL clear) override {
    if (!path) return E_POINTER;
    std::string folder = ResolvePath(Narrow(path).c_str());
    struct stat st {};
    if (folder.empty() || stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return DMUS_E_LOADER_BADPATH;
    std::lock_guard<std::mutex> g(lock_);
    // Reached only with an existing folder, so a bad path leaves both the cache and the old folder
    // as they were.
    if (clear) ClearCache();
    bool same = folder == folder_;
    folder_ = folder;
    return same ? S_FALSE : S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetObject(LPDMUS_OBJECTDESC desc, REFIID iid, LPVOID* out) override {
    if (!desc || !out) return E_POINTER;
    *out = nullptr;
    if (!(desc->dwValidData & DMUS_OBJ_FILENAME)) return DMUS_E_LOADER_NOFILENAME;
    if ((desc->dwValidData & DMUS_OBJ_CLASS) && desc->guidClass != CLSID_DirectMusicSegment)
      return DMUS_E_LOADER_FORMATNOTSUPPORTED;
    WCHAR name[DMUS_MAX_FILENAME];
    std::memcpy(name, desc->wszFileName, sizeof(name));
    // The caller's array may be filled to its last character, so the copy is cut off there before
    // Narrow looks for a terminator.
    name[DMUS_MAX_FILENAME - 1] = 0;
    std::string file = Narrow(name);
    if (file.empty()) return DMUS_E_LOADER_NOFILENAME;
    // Held through the read and the insertion, so two threads asking for the same file cannot both
    // load it.
    std::lock_guard<std::mutex> g(lock_);
    std::string path;
    // The search folder is tried first; a full path, an unset folder or a name not resolved under
    // it falls back to ordinary resolution.
    if ((desc->dwValidData & DMUS_OBJ_FULLPATH) || folder_.empty() || !ResolvePathUnder(folder_, file.c_str(), path))
      path = ResolvePath(file.c_str());
    auto cached = cache_.find(path);
    if (cached != cache_.end()) return cached->second->QueryInterface(iid, out);
    std::vector<uint8_t> bytes;
    if (!ReadFile(path, bytes)) return DMUS_E_LOADER_FAILEDOPEN;
    if (!IsStandardMidi(bytes)) return DMUS_E_LOADER_FORMATNOTSUPPORTED;
    auto* segment = new Segment(std::move(bytes));
    // The caller gets a reference of its own through QueryInterface, while the cache keeps the one
    // from creation. If the interface is refused, that one is released and nothing is cached.
    HRESULT hr = segment->QueryInterface(iid, out);
    if (SUCCEEDED(hr))
      cache_[path] = segment;
    else
      segment->Release();
    return hr;
  }

 private:
  ~Loader() override { ClearCache(); }
  void ClearCache() {
    // Drops only the cache's reference; a segment the program or a performance still holds lives
    // on.
    for (auto& [path, segment] : cache_) segment->Release();
    cache_.clear();
  }

  std::mutex lock_;
  std::string folder_;
  std::map<std::string, Segment*> cache_;
};

}  // namespace

HRESULT CreateLoader(REFIID iid, void** out) { return com::HandOut(new Loader, iid, out); }

HRESULT Segment::SetParam(REFGUID type, DWORD, DWORD, MUSIC_TIME, void* param) {
  if (type != GUID_Download && type != GUID_Unload) return DMUS_E_SET_UNSUPPORTED;
  if (!param) return E_POINTER;
  // The cast from void* is unchecked, so param must really be an IDirectMusicPerformance8 pointer.
  // An unload keeps the sound font, which other segments share.
  return DownloadInstruments(static_cast<IDirectMusicPerformance8*>(param), type == GUID_Download);
}

}  // namespace kxp::music
