// The Cg compiler program the runtime starts for each new source: the source
// on standard input, the program's name as its one argument; SPIR-V or the
// listing on standard output (see compiler.h for the exit codes). A program
// of its own, so a source that brings the front end down takes only this.
#include <cstdio>
#include <iostream>
#include <iterator>

#include "compiler.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <program name> < source\n", argv[0]);
    return kxp::cg::kUsage;
  }
  std::ios::sync_with_stdio(false);
  const std::string source((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  std::vector<uint32_t> spirv;
  std::string listing;
  if (!kxp::cg::CompileToSpirv(source, argv[1], spirv, listing)) {
    std::fwrite(listing.data(), 1, listing.size(), stdout);
    return kxp::cg::kRefused;
  }
  std::fwrite(spirv.data(), sizeof(uint32_t), spirv.size(), stdout);
  return std::fflush(stdout) == 0 ? kxp::cg::kCompiled : kxp::cg::kUsage;
}
