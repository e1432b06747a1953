// Finding a texture's picture in a folder by the rules of level packages:
// exact names first, then names that agree in all but their last two
// characters; each folder read once while a load or a conversion keeps its
// listings.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <direct.h>
#include <windows.h>

#include "KXBSP_Internal.h"
#include "KX_Globals.h"
#include "KX_InitInternal.h"
#include "KX_Log.h"

namespace {

// The kinds of picture, in the order they are searched, by extension.
enum Kind { kTga, kJpg, kKinds };
constexpr const char* kExtensions[kKinds] = {".tga", ".jpg"};

std::string Stem(const std::string& file) { return file.substr(0, file.rfind('.')); }

std::string Lower(std::string text) {
  for (char& c : text) c = (char)std::tolower((unsigned char)c);
  return text;
}

// Whether a file is of the kind, as the listing's pattern "*.tga" matches
// names: by the extension, without regard to case.
bool IsKind(int kind, const std::string& file) {
  const std::string extension = kExtensions[kind];
  return file.size() >= extension.size() && Lower(file.substr(file.size() - extension.size())) == extension;
}

// Whether a comes before b in a folder's listing, which gives names in order
// without regard to case (and, of two that differ only in case, by their
// characters' codes).
bool ListedBefore(const std::string& a, const std::string& b) {
  const std::string lowerA = Lower(a), lowerB = Lower(b);
  return lowerA != lowerB ? lowerA < lowerB : a < b;
}

// The current folder's pictures of each kind, with the indexes a search
// needs made on its first use. Files are kept in listing order, then those
// the listing's owner added since; an index names, for each of its keys, the
// file a fresh listing would show first.
class Listing {
 public:
  Listing() {
    for (int k = 0; k < kKinds; ++k) files_[k] = List(("*" + std::string(kExtensions[k])).c_str());
  }

  // The first file of the kind whose name without extension is name.
  const std::string* Exact(int kind, const std::string& name) {
    std::unordered_map<std::string, size_t>& index = exact_[kind];
    if (!exactMade_[kind]) {
      exactMade_[kind] = true;
      for (size_t i = 0; i < files_[kind].size(); ++i) Keep(kind, index, Stem(files_[kind][i]), i);
    }
    const auto found = index.find(name);
    return found == index.end() ? nullptr : &files_[kind][found->second];
  }

  // The first file of the kind whose name without extension agrees with
  // name in its first n characters, without regard to case.
  const std::string* Near(int kind, const std::string& name, size_t n) {
    auto made = near_[kind].find(n);
    if (made == near_[kind].end()) {
      made = near_[kind].emplace(n, std::unordered_map<std::string, size_t>()).first;
      for (size_t i = 0; i < files_[kind].size(); ++i) KeepNear(kind, made->first, made->second, i);
    }
    const auto found = made->second.find(Lower(name.substr(0, n)));
    return found == made->second.end() ? nullptr : &files_[kind][found->second];
  }

  // A file just made in the folder: searches find it as they would in a
  // listing read anew, without the folder being read again.
  void Add(const std::string& file) {
    if (file.size() >= KXBSP_PATH_SIZE) return;  // as the listing leaves it out
    if (allMade_) all_.insert(Lower(file));
    for (int k = 0; k < kKinds; ++k) {
      if (!IsKind(k, file)) continue;
      files_[k].push_back(file);
      const size_t i = files_[k].size() - 1;
      if (exactMade_[k]) Keep(k, exact_[k], Stem(file), i);
      for (auto& [n, index] : near_[k]) KeepNear(k, n, index, i);
    }
  }

  // Whether the folder holds a file of that name, without regard to case
  // (as the file layer opens names).
  bool Has(const std::string& name) {
    if (!allMade_) {
      allMade_ = true;
      for (const std::string& file : List("*")) all_.insert(Lower(file));
    }
    return all_.count(Lower(name)) != 0;
  }

 private:
  // The files matching the pattern, in listing order; a name too long to
  // hand back is never an answer.
  static std::vector<std::string> List(const char* pattern) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA(pattern, &found);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && std::strlen(found.cFileName) < KXBSP_PATH_SIZE)
        names.emplace_back(found.cFileName);
    } while (FindNextFileA(find, &found));
    FindClose(find);
    return names;
  }

  // The kind's file i under key, unless a file listed before it is there.
  void Keep(int kind, std::unordered_map<std::string, size_t>& index, std::string key, size_t i) {
    const auto [at, added] = index.emplace(std::move(key), i);
    if (!added && ListedBefore(files_[kind][i], files_[kind][at->second])) at->second = i;
  }

  // The same in the index of names that agree in their first n characters.
  void KeepNear(int kind, size_t n, std::unordered_map<std::string, size_t>& index, size_t i) {
    const std::string stem = Stem(files_[kind][i]);
    if (stem.size() >= n) Keep(kind, index, Lower(stem.substr(0, n)), i);
  }

  std::vector<std::string> files_[kKinds];
  bool exactMade_[kKinds] = {};
  std::unordered_map<std::string, size_t> exact_[kKinds];
  // By the number of characters that must agree: lower-case beginnings.
  std::map<size_t, std::unordered_map<std::string, size_t>> near_[kKinds];
  bool allMade_ = false;
  std::unordered_set<std::string> all_;  // every file's name, lower case
};

const std::string* Search(Listing& listing, const std::string& name) {
  for (int k = 0; k < kKinds; ++k)
    if (const std::string* file = listing.Exact(k, name)) return file;
  // A name of two characters or fewer agrees with any file.
  const size_t agree = name.size() > 2 ? name.size() - 2 : 0;
  for (int k = 0; k < kKinds; ++k)
    if (const std::string* file = listing.Near(k, name, agree)) return file;
  return nullptr;
}

// The listings kept on this thread, by folder; null when none are kept.
using Listings = std::map<std::string, std::unique_ptr<Listing>>;
thread_local Listings* g_listings = nullptr;

// The kept listing of the current folder, read now if it is not kept yet;
// null when listings are not kept.
Listing* KeptListing() {
  if (!g_listings) return nullptr;
  const std::string folder = KX_GetCurrentFolder();
  if (folder.empty()) return nullptr;
  std::unique_ptr<Listing>& listing = (*g_listings)[folder];
  if (!listing) listing = std::make_unique<Listing>();
  return listing.get();
}

// A file just copied into the folder joins the folder's kept listing, if one
// is kept. Every listing is dropped when the folder cannot be named as the
// listings name it, or the file's name holds a folder of its own.
void AddToKeptListing(const std::string& folder, const char* fileName) {
  if (!g_listings) return;
  const std::string here = KX_GetCurrentFolder();
  if (!here.empty() && !std::strpbrk(fileName, "/\\:") && _chdir(folder.c_str()) == 0) {
    const auto kept = g_listings->find(KX_GetCurrentFolder());
    if (_chdir(here.c_str()) == 0) {
      if (kept != g_listings->end() && kept->second) kept->second->Add(fileName);
      return;
    }
  }
  g_listings->clear();
}

}  // namespace

KXBSP_FolderListings::KXBSP_FolderListings() {
  if (g_listings) return;
  g_listings = new Listings;
  owner_ = true;
}

KXBSP_FolderListings::~KXBSP_FolderListings() {
  if (!owner_) return;
  delete g_listings;
  g_listings = nullptr;
}

bool KXBSP_CopyToLevelTextures(const char* fileName) {
  const std::string folder = std::string(KX_GetStartFolder()) + "\\" + KXBSP_LEVEL_TEXTURES;
  if (!CopyFileA(fileName, (folder + "\\" + fileName).c_str(), TRUE)) return false;  // a file already there is kept
  AddToKeptListing(folder, fileName);
  return true;
}

bool KXBSP_HasFile(const char* fileName) {
  if (!fileName) return false;
  // A name with a folder in it is the file layer's to resolve.
  Listing* listing = std::strpbrk(fileName, "/\\:") ? nullptr : KeptListing();
  return listing ? listing->Has(fileName) : KX_FileExists(fileName) != 0;
}

int32_t KXBSP_FindImageFile(const char* fileName, char* out) {
  if (!out) return 0;
  out[0] = 0;
  if (!fileName) return 0;
  const std::string name = fileName;
  std::optional<Listing> once;
  Listing* listing = KeptListing();
  if (!listing) listing = &once.emplace();
  const std::string* file = Search(*listing, name);
  if (!file) return 0;
  std::memcpy(out, file->c_str(), file->size() + 1);
  return 1;
}
