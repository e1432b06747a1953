// Vertex-format keywords to a flexible vertex format and its vertex size.
#include "KX_FVF.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <d3d8.h>

namespace {

constexpr uint32_t kDefaultFormat = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE;
constexpr uint32_t kDefaultStride = 28;
constexpr uint32_t kPositionBytes = 12;
constexpr uint32_t kBlendWeightBytes = 4;
constexpr uint32_t kTexPairBytes = 8;
constexpr int kMaxBlendWeights = 5;
constexpr int kMaxTexSets = 8;

struct Keyword {
  const char* Word;
  uint32_t Bits;
  uint32_t Bytes;
};
constexpr Keyword kKeywords[] = {
    {"D3DFVF_DIFFUSE", D3DFVF_DIFFUSE, 4},
    {"D3DFVF_NORMAL", D3DFVF_NORMAL, 12},
    {"D3DFVF_PSIZE", D3DFVF_PSIZE, 4},
    {"D3DFVF_SPECULAR", D3DFVF_SPECULAR, 4},
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// "PREFIXn" with n in 1..max gives n, else 0.
int NumberedKeyword(const std::string& word, const char* prefix, int max) {
  const size_t n = std::strlen(prefix);
  if (word.size() != n + 1 || word.compare(0, n, prefix) != 0) return 0;
  const int digit = word[n] - '0';
  return digit >= 1 && digit <= max ? digit : 0;
}

// The byte count after EXTRA on the same line; -1 when missing or negative.
long ExtraBytes(const char* rest, const char* end) {
  const std::string number(rest, end);
  const char* s = number.c_str();
  char* stop = nullptr;
  errno = 0;
  const long m = std::strtol(s, &stop, 0);
  if (stop == s || errno == ERANGE || m < 0) return -1;
  return m;
}

}  // namespace

uint32_t KX_ParseFVF(const char* text, uint32_t* stride) {
  if (!text || !*text) {
    if (stride) *stride = kDefaultStride;
    return kDefaultFormat;
  }
  uint32_t format = 0, bytes = 0;
  uint32_t positionType = 0, positionBytes = 0;
  for (const char* line = text; *line;) {
    const char* end = std::strchr(line, '\n');
    if (!end) end = line + std::strlen(line);
    const char* p = line;
    while (p < end && IsBlank(*p)) ++p;
    std::string word;
    while (p < end && !IsBlank(*p)) word += char(std::toupper((unsigned char)*p++));
    int n = 0;
    if (word == "D3DFVF_XYZ") {
      positionType = D3DFVF_XYZ;
      positionBytes = kPositionBytes;
    } else if ((n = NumberedKeyword(word, "D3DFVF_XYZB", kMaxBlendWeights)) != 0) {
      positionType = D3DFVF_XYZB1 + 2u * uint32_t(n - 1);  // 0x6, 0x8, ... 0xE
      positionBytes = kPositionBytes + kBlendWeightBytes * uint32_t(n);
    } else if ((n = NumberedKeyword(word, "D3DFVF_TEX", kMaxTexSets)) != 0) {
      format |= 0x100u * uint32_t(n);
      bytes += kTexPairBytes * uint32_t(n);
    } else if (word == "EXTRA") {
      // The vertex has bytes the format does not describe, whether or not
      // the line says how many; a missing or negative count adds none.
      format |= KX_FVF_EXTRA;
      const long m = ExtraBytes(p, end);
      if (m >= 0) bytes += uint32_t(m);
    } else {
      for (const Keyword& k : kKeywords)
        if (word == k.Word) {
          format |= k.Bits;
          bytes += k.Bytes;
        }
    }
    line = *end ? end + 1 : end;
  }
  if (stride) *stride = bytes + positionBytes;
  return format | positionType;
}
