// Finding a texture's picture in a folder by the rules of level packages:
// exact names first, then names that agree in all but their last two
// characters.
#include <cstring>
#include <string>
#include <vector>

#include <windows.h>

#include "KXBSP.h"

namespace {

// The files matching the pattern in the current folder, in listing order.
std::vector<std::string> List(const char* pattern) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA(pattern, &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.emplace_back(found.cFileName);
  } while (FindNextFileA(find, &found));
  FindClose(find);
  return names;
}

std::string Stem(const std::string& file) { return file.substr(0, file.rfind('.')); }

bool Give(const std::string& file, char* out) {
  if (file.size() >= KXBSP_PATH_SIZE) return false;
  std::memcpy(out, file.c_str(), file.size() + 1);
  return true;
}

}  // namespace

int32_t KXBSP_FindImageFile(const char* fileName, char* out) {
  if (!out) return 0;
  out[0] = 0;
  if (!fileName) return 0;
  const std::string name = fileName;
  const std::vector<std::string> tga = List("*.tga"), jpg = List("*.jpg");
  for (const auto* files : {&tga, &jpg})
    for (const std::string& file : *files)
      if (Stem(file) == name && Give(file, out)) return 1;
  // A name of two characters or fewer agrees with any file.
  const size_t agree = name.size() > 2 ? name.size() - 2 : 0;
  for (const auto* files : {&tga, &jpg})
    for (const std::string& file : *files)
      if (strncasecmp(Stem(file).c_str(), name.c_str(), agree) == 0 && Give(file, out)) return 1;
  return 0;
}
