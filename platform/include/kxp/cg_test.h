// Looking inside the Cg runtime stand-in, for tests: a compile without a
// device, and how often the compiler program has run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cgD3D8.h"

namespace kxp::cgtest {

struct Parameter {
  std::string name;
  int first;  // first constant register
  int count;  // registers
  bool operator==(const Parameter&) const = default;
};

struct Compiled {
  bool ok;                          // false: the listing says why
  std::string listing;              // "" after a success
  std::vector<DWORD> declaration;   // the device declaration, ending with D3DVSD_END
  std::vector<Parameter> parameters;
  std::string body;                 // GLSL over the device's register names
};

// Compiles as LoadCGProgramFromMemory does (through the same cache).
Compiled Compile(const char* source, const char* name, const cgVertexAttribute* attributes);

// What the runtime makes of SPIR-V the compiler gave for a source: the
// reflection and the link to the attributes, without the compiler program
// and without the cache.
Compiled CompileSpirv(const std::vector<uint32_t>& spirv, const char* name, const cgVertexAttribute* attributes);

// Drops the cached compiles (a fuzzer's inputs would fill the cache);
// programs already loaded keep theirs.
void ForgetPrograms();

// Starts `path` as the compiler program from now on (nullptr: our own again),
// so a test can show what a compiler that fails does.
void UseCompilerProgram(const char* path);

// The compiler program's runs since the process began (the cache's misses).
int CompilerRuns();

}  // namespace kxp::cgtest
