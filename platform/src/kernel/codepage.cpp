// Conversion between the system code page (UTF-8 here) and wide characters
// (UTF-32 wchar_t); bytes that are no UTF-8 become U+FFFD.
#include <cstring>
#include <string>

#include "windows.h"

namespace {

// Each call converts the whole text into a temporary string, which Deliver then measures or copies
// out, so a buffer that is too small is left untouched. Malformed input does not fail a call; it
// turns into this character. The code page and flags are ignored.
constexpr wchar_t kReplacement = 0xFFFD;

std::wstring Decode(const unsigned char* s, size_t n) {
  static const uint32_t kLeast[4] = {0, 0x80, 0x800, 0x10000};  // shorter forms are refused
  std::wstring out;
  for (size_t i = 0; i < n;) {
    unsigned char c = s[i];
    if (c < 0x80) {
      out += wchar_t(c);
      ++i;
      continue;
    }
    // The lead byte's top bits give the number of continuation bytes; a stray continuation byte
    // gives -1.
    int extra = (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
    bool ok = extra > 0 && i + size_t(extra) < n;
    // The mask keeps the lead byte's payload bits. For E2 82 AC, extra is 2 and the mask 0x0F, so
    // cp goes 0x2, 0x82, 0x20AC.
    uint32_t cp = ok ? c & (0x3F >> extra) : 0;
    for (int k = 1; ok && k <= extra; ++k) {
      unsigned char d = s[i + size_t(k)];
      ok = (d & 0xC0) == 0x80;
      cp = (cp << 6) | (d & 0x3F);
    }
    // ok is tested first, which keeps an extra of -1 from indexing kLeast.
    if (!ok || cp < kLeast[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out += kReplacement;
      // Only one byte is skipped, so decoding picks up at the next valid character: E2 82 41 gives
      // two replacements and then A.
      ++i;
      continue;
    }
    out += wchar_t(cp);
    i += size_t(extra) + 1;
  }
  return out;
}

std::string Encode(const wchar_t* s, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    uint32_t cp = uint32_t(s[i]);
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
    if (cp < 0x80) {
      out += char(cp);
    } else if (cp < 0x800) {
      out += char(0xC0 | (cp >> 6));
      out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += char(0xE0 | (cp >> 12));
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    } else {
      out += char(0xF0 | (cp >> 18));
      out += char(0x80 | ((cp >> 12) & 0x3F));
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

template <class Out>
int Deliver(const Out& text, typename Out::value_type* out, int outCount) {
  // A zero outCount asks for the needed size, in elements of the output type.
  if (outCount == 0) return int(text.size());
  if (int(text.size()) > outCount) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(out, text.data(), text.size() * sizeof(typename Out::value_type));
  return int(text.size());
}

}  // namespace

extern "C" {

int WINAPI MultiByteToWideChar(UINT, DWORD, LPCSTR text, int count, LPWSTR out, int outCount) {
  if (!text || count == 0 || outCount < 0 || (outCount > 0 && !out)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A negative count means zero-terminated text, and the terminator is converted and counted too:
  // "ab" gives 3. With an explicit count no terminator is added.
  size_t n = count < 0 ? std::strlen(text) + 1 : size_t(count);
  return Deliver(Decode(reinterpret_cast<const unsigned char*>(text), n), out, outCount);
}

int WINAPI WideCharToMultiByte(UINT, DWORD, LPCWSTR text, int count, LPSTR out, int outCount, LPCSTR,
                               LPBOOL usedDefault) {
  if (!text || count == 0 || outCount < 0 || (outCount > 0 && !out)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (usedDefault) *usedDefault = FALSE;
  size_t n = count < 0 ? std::wcslen(text) + 1 : size_t(count);
  return Deliver(Encode(text, n), out, outCount);
}

}  // extern "C"
