// ntkpack: builds a library archive in the engine's own format from files.
//
//   ntkpack [-s] [-seed N] ARCHIVE [NAME=]FILE...
//
// Each FILE becomes a member named after the file (without its folders), or
// NAME when given. Names are stored upper-cased; long records (the default)
// hold names of up to 119 characters, short records (-s) up to 14.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "KX_NTK.h"
#include "KX_NTKInternal.h"

namespace {

int Usage() {
  fprintf(stderr, "usage: ntkpack [-s] [-seed N] ARCHIVE [NAME=]FILE...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int32_t form = NTK_LONG_FORM;
  int32_t seed = NTK_DEFAULT_SEED;
  int i = 1;
  for (; i < argc && argv[i][0] == '-'; ++i) {
    if (strcmp(argv[i], "-s") == 0) {
      form = 0;
    } else if (strcmp(argv[i], "-seed") == 0 && i + 1 < argc) {
      seed = (int32_t)strtol(argv[++i], nullptr, 0);
    } else {
      return Usage();
    }
  }
  if (i >= argc) return Usage();
  const char* archive = argv[i++];

  std::vector<std::string> names;
  std::vector<std::vector<char>> contents;
  for (; i < argc; ++i) {
    std::string arg = argv[i], name, file = arg;
    if (const size_t eq = arg.find('='); eq != std::string::npos) {
      name = arg.substr(0, eq);
      file = arg.substr(eq + 1);
    } else {
      const size_t slash = file.find_last_of("/\\");
      name = slash == std::string::npos ? file : file.substr(slash + 1);
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      fprintf(stderr, "ntkpack: cannot read %s\n", file.c_str());
      return 1;
    }
    names.push_back(name);
    contents.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::vector<NTK_WriteMember> members;
  for (size_t m = 0; m < names.size(); ++m) {
    members.push_back({names[m].c_str(), contents[m].data(), (uint32_t)contents[m].size()});
  }
  if (!NTK_WriteLibrary(archive, form, seed, members.data(), (int32_t)members.size())) {
    fprintf(stderr, "ntkpack: cannot write %s (names must have 1 to %d characters)\n", archive,
            form == NTK_LONG_FORM ? NTK_LONG_NAME_MAX : NTK_SHORT_NAME_MAX);
    return 1;
  }
  return 0;
}
