// Private profile (.ini) files: GetPrivateProfileStringA, GetPrivateProfileIntA
// and WritePrivateProfileStringA, which keeps comments and other keys.
#include "winbase.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kxp/paths.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

bool SameName(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

enum class Kind { Other, Section, Entry };

struct Line {
  std::string text;  // the line as it is in the file, without its line end
  Kind kind = Kind::Other;
  std::string name;   // section name or key
  std::string value;  // an entry's value, trimmed, quotes kept
};

Line ParseLine(std::string text) {
  Line l;
  l.text = std::move(text);
  const std::string t = Trim(l.text);
  if (t.empty() || t[0] == ';') return l;
  if (t[0] == '[') {
    const size_t close = t.find(']');
    l.kind = Kind::Section;
    l.name = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    return l;
  }
  const size_t eq = t.find('=');
  if (eq == std::string::npos) return l;  // a line without '=' is kept but is no entry
  l.kind = Kind::Entry;
  l.name = Trim(t.substr(0, eq));
  l.value = Trim(t.substr(eq + 1));
  return l;
}

// The whole file, split into lines. A missing file reads as an empty one.
struct Profile {
  std::string path;  // native path
  bool exists = false;
  bool readable = true;
  struct stat st {};
  std::vector<Line> lines;
  const char* eol = "\r\n";  // new files get the Windows line end; others keep theirs
};

Profile Load(const char* fileName) {
  Profile p;
  p.path = kxp::ResolvePath(fileName);
  if (p.path.empty()) {
    p.readable = false;
    return p;
  }
  if (stat(p.path.c_str(), &p.st) != 0) return p;
  p.exists = true;
  if (S_ISDIR(p.st.st_mode)) {
    p.readable = false;
    return p;
  }
  FILE* f = std::fopen(p.path.c_str(), "rb");
  if (!f) {
    p.readable = false;
    return p;
  }
  std::string data;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
  if (std::ferror(f)) p.readable = false;
  std::fclose(f);
  if (data.size() >= 3 && data.compare(0, 3, "\xEF\xBB\xBF") == 0) data.erase(0, 3);
  const size_t firstLf = data.find('\n');
  if (firstLf != std::string::npos && (firstLf == 0 || data[firstLf - 1] != '\r')) p.eol = "\n";
  size_t start = 0;
  while (start < data.size()) {
    size_t end = data.find('\n', start);
    if (end == std::string::npos) end = data.size();
    std::string text = data.substr(start, end - start);
    if (!text.empty() && text.back() == '\r') text.pop_back();
    p.lines.push_back(ParseLine(std::move(text)));
    start = end + 1;
  }
  return p;
}

// Index of the first header of the section, or -1; *end is the index of the
// line after the section's last line.
long FindSection(const Profile& p, const char* section, size_t* end) {
  for (size_t i = 0; i < p.lines.size(); ++i) {
    if (p.lines[i].kind == Kind::Section && SameName(p.lines[i].name, section)) {
      size_t j = i + 1;
      while (j < p.lines.size() && p.lines[j].kind != Kind::Section) ++j;
      if (end) *end = j;
      return static_cast<long>(i);
    }
  }
  return -1;
}

long FindKey(const Profile& p, size_t from, size_t to, const char* key) {
  for (size_t i = from; i < to; ++i) {
    if (p.lines[i].kind == Kind::Entry && SameName(p.lines[i].name, key)) return static_cast<long>(i);
  }
  return -1;
}

bool Lookup(const char* section, const char* key, const char* fileName, std::string* out) {
  if (!section || !key || !fileName) return false;
  const Profile p = Load(fileName);
  size_t end = 0;
  const long s = FindSection(p, section, &end);
  if (s < 0) return false;
  const long k = FindKey(p, static_cast<size_t>(s) + 1, end, key);
  if (k < 0) return false;
  std::string v = p.lines[static_cast<size_t>(k)].value;
  if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0]) v = v.substr(1, v.size() - 2);
  *out = std::move(v);
  return true;
}

DWORD CopyValue(const std::string& v, char* buffer, DWORD size) {
  const size_t n = v.size() < size ? v.size() : size - 1;
  v.copy(buffer, n);
  buffer[n] = '\0';
  return static_cast<DWORD>(n);
}

// A list of names, each ending in a zero, the whole list in a second zero.
DWORD CopyList(const std::vector<std::string>& names, char* buffer, DWORD size) {
  std::string all;
  for (const auto& n : names) {
    all += n;
    all += '\0';
  }
  if (size == 1) {
    buffer[0] = '\0';
    return 0;
  }
  if (all.size() + 1 <= size) {
    all.copy(buffer, all.size());
    buffer[all.size()] = '\0';
    if (all.empty() && size >= 2) buffer[1] = '\0';
    return static_cast<DWORD>(all.size());
  }
  all.copy(buffer, size - 2);
  buffer[size - 2] = '\0';
  buffer[size - 1] = '\0';
  return size - 2;
}

bool Save(Profile& p) {
  std::string data;
  for (const auto& l : p.lines) {
    data += l.text;
    data += p.eol;
  }
  // Written to a file beside the target and moved over it, so a failed write
  // never leaves a half-written settings file behind.
  std::string target = p.path;
  if (p.exists) {
    if (char* real = realpath(p.path.c_str(), nullptr)) {
      target = real;
      std::free(real);
    }
  }
  std::string tmp = target + ".XXXXXX";
  int fd = mkstemp(tmp.data());
  if (fd < 0) return false;
  bool ok = true;
  size_t done = 0;
  while (ok && done < data.size()) {
    const ssize_t w = write(fd, data.data() + done, data.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) ok = false;
    else done += static_cast<size_t>(w);
  }
  // A new file gets the usual rw-r--r--; an existing one keeps its mode.
  const mode_t mode = p.exists ? (p.st.st_mode & 07777) : 0644;
  if (ok && fchmod(fd, mode) != 0) ok = false;
  if (close(fd) != 0) ok = false;
  if (ok && rename(tmp.c_str(), target.c_str()) != 0) ok = false;
  if (!ok) unlink(tmp.c_str());
  return ok;
}

}  // namespace

extern "C" {

DWORD WINAPI GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR buffer, DWORD size,
                                      LPCSTR fileName) {
  if (!buffer || size == 0) return 0;
  if (!fileName) {
    buffer[0] = '\0';
    return 0;
  }
  if (!section || !key) {
    const Profile p = Load(fileName);
    std::vector<std::string> names;
    if (!section) {
      for (const auto& l : p.lines)
        if (l.kind == Kind::Section) names.push_back(l.name);
    } else {
      size_t end = 0;
      const long s = FindSection(p, section, &end);
      if (s >= 0) {
        for (size_t i = static_cast<size_t>(s) + 1; i < end; ++i)
          if (p.lines[i].kind == Kind::Entry) names.push_back(p.lines[i].name);
      }
    }
    return CopyList(names, buffer, size);
  }
  std::string value;
  if (!Lookup(section, key, fileName, &value)) {
    value = def ? def : "";
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
  }
  return CopyValue(value, buffer, size);
}

UINT WINAPI GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT def, LPCSTR fileName) {
  std::string value;
  if (!Lookup(section, key, fileName, &value) || value.empty()) return static_cast<UINT>(def);
  size_t i = 0;
  bool negative = false;
  if (value[i] == '-' || value[i] == '+') negative = value[i++] == '-';
  // Digits beyond the 32 bits wrap around, as unsigned arithmetic does.
  UINT n = 0;
  for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) n = n * 10u + static_cast<UINT>(value[i] - '0');
  return negative ? 0u - n : n;
}

BOOL WINAPI WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
  if (!section) return (!key && !value) ? TRUE : FALSE;  // all null: flush; there is no cache to flush
  if (!fileName) return FALSE;
  Profile p = Load(fileName);
  if (!p.readable) return FALSE;  // never overwrite a file we could not read
  if (p.exists && (p.st.st_mode & S_IWUSR) == 0) return FALSE;  // the read-only attribute

  size_t end = 0;
  const long s = FindSection(p, section, &end);
  if (!key) {
    if (s < 0) return TRUE;
    p.lines.erase(p.lines.begin() + s, p.lines.begin() + static_cast<long>(end));
    return Save(p) ? TRUE : FALSE;
  }
  const std::string text = value ? std::string(key) + "=" + value : std::string();
  if (s < 0) {
    if (!value) return TRUE;
    if (!p.lines.empty() && !Trim(p.lines.back().text).empty()) p.lines.push_back(ParseLine(""));
    p.lines.push_back(ParseLine("[" + std::string(section) + "]"));
    p.lines.push_back(ParseLine(text));
    return Save(p) ? TRUE : FALSE;
  }
  const long k = FindKey(p, static_cast<size_t>(s) + 1, end, key);
  if (k >= 0) {
    if (value) p.lines[static_cast<size_t>(k)] = ParseLine(text);
    else p.lines.erase(p.lines.begin() + k);
  } else {
    if (!value) return TRUE;
    // After the section's last entry, so the blank lines and comments that
    // lead into the next section stay where they are.
    size_t at = static_cast<size_t>(s) + 1;
    for (size_t i = at; i < end; ++i)
      if (p.lines[i].kind == Kind::Entry) at = i + 1;
    p.lines.insert(p.lines.begin() + static_cast<long>(at), ParseLine(text));
  }
  return Save(p) ? TRUE : FALSE;
}

}  // extern "C"
