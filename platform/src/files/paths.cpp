// Windows-shaped paths onto this file system: drive letters, backslashes and
// letter case resolved component by component.
#include "kxp/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <vector>

#include "files_internal.h"

namespace kxp {
namespace {

bool Exists(const std::string& p) {
  struct stat st;
  return lstat(p.c_str(), &st) == 0;
}

std::vector<std::string> SplitComponents(const std::string& s) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : s) {
    if (c == '/' || c == '\\') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir == "/") return "/" + name;
  return dir + "/" + name;
}

// Finds name inside dir, exactly or else without regard to case. Returns the
// name as it is on disk, or an empty string.
std::string MatchComponent(const std::string& dir, const std::string& name) {
  const std::string here = dir.empty() ? "." : dir;
  if (Exists(Join(here, name))) return name;
  return FindNameInFolder(here, name);
}

// Walks the components below base, matching each as it goes. ".." steps back
// lexically; depth counts how far below base the walk is (negative = above).
std::string Walk(std::string base, const std::vector<std::string>& parts, int* minDepth) {
  std::vector<std::string> stack;
  bool missing = false;
  int depth = 0;
  if (minDepth) *minDepth = 0;
  for (const std::string& comp : parts) {
    if (comp == ".") continue;
    if (comp == "..") {
      --depth;
      if (minDepth && depth < *minDepth) *minDepth = depth;
      if (!stack.empty()) {
        stack.pop_back();
      } else {
        base = base.empty() ? ".." : (base == "/" ? "/" : Join(base, ".."));
      }
      continue;
    }
    ++depth;
    std::string dir = base;
    for (const auto& s : stack) dir = Join(dir, s);
    if (!missing) {
      std::string m = MatchComponent(dir, comp);
      if (m.empty()) {
        missing = true;
        stack.push_back(comp);
      } else {
        stack.push_back(m);
      }
    } else {
      stack.push_back(comp);
    }
  }
  std::string out = base;
  for (const auto& s : stack) out = Join(out, s);
  if (out.empty()) out = ".";
  return out;
}

bool HasDrive(const std::string& s) {
  return s.size() >= 2 && std::isalpha(static_cast<unsigned char>(s[0])) && s[1] == ':';
}

// Whether root is native or a folder above it (on a component boundary).
bool Under(const std::string& native, const std::string& root) {
  if (root.empty() || root == "/") return !native.empty() && native[0] == '/';
  std::string r = root;
  while (r.size() > 1 && r.back() == '/') r.pop_back();
  return native.compare(0, r.size(), r) == 0 && (native.size() == r.size() || native[r.size()] == '/');
}

}  // namespace

std::string NativeCurrentFolder() {
  char* here = getcwd(nullptr, 0);  // sized to fit
  if (!here) return std::string();
  std::string folder = here;
  std::free(here);
  return folder;
}

char DriveOf(const std::string& native) {
  char best = 'C';
  size_t bestLen = 0;
  for (char l = 'A'; l <= 'Z'; ++l) {
    if (l == 'C') continue;
    std::string root = DriveRoot(l);
    if (root.empty() || root == "/") continue;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    if (Under(native, root) && root.size() > bestLen) {
      best = l;
      bestLen = root.size();
    }
  }
  return best;
}

// A folder that cannot be read lies on no mapped drive.
char CurrentDrive() { return DriveOf(NativeCurrentFolder()); }

std::string DriveRoot(char letter) {
  letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  if (letter == 'C') return "/";
  const std::string var = std::string("KXP_DRIVE_") + letter;
  if (const char* v = std::getenv(var.c_str())) {
    if (*v) return v;
  }
  return std::string();
}

std::string ResolvePath(const char* path) {
  if (!path) return std::string();
  std::string s(path);
  if (s.empty()) return s;
  std::string base;
  if (HasDrive(s)) {
    std::string root = DriveRoot(s[0]);
    if (root.empty()) {
      // An unmapped drive: keep a path that exists nowhere, so opening fails.
      std::string rest = s.substr(2);
      for (char& c : rest)
        if (c == '\\') c = '/';
      return "/nonexistent-drive-" + std::string(1, static_cast<char>(std::toupper(s[0]))) + "/" + rest;
    }
    base = root;
    s = s.substr(2);
  } else if (s[0] == '\\') {
    // Rooted without a drive: the root of the current drive.
    base = DriveRoot(CurrentDrive());
    if (base.empty()) base = "/";
  } else if (s[0] == '/') {
    base = "/";
  }
  return Walk(base, SplitComponents(s), nullptr);
}

bool ResolvePathUnder(const std::string& root, const char* path, std::string& out) {
  if (!path) return false;
  std::string s(path);
  if (HasDrive(s) || (!s.empty() && (s[0] == '/' || s[0] == '\\'))) return false;
  int minDepth = 0;
  std::string r = Walk(root, SplitComponents(s), &minDepth);
  if (minDepth < 0) return false;
  out = r;
  return true;
}

std::string ToWindowsPath(const std::string& native) {
  char drive = DriveOf(native);
  std::string rest = native;
  if (drive != 'C') {
    std::string root = DriveRoot(drive);
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    rest = native.substr(root.size());
  }
  std::string out(1, drive);
  out += ':';
  if (rest.empty() || rest[0] != '/') out += '\\';
  for (char c : rest) out += (c == '/') ? '\\' : c;
  return out;
}

}  // namespace kxp
